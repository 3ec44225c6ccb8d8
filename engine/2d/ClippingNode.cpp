#include "2d/ClippingNode.h"

#include <new>

#include "base/Console.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace gx {

namespace {

// The nesting level whose commands run: level L owns stencil bit 1 << L.
int s_currentStencilLayer = -1;

// Levels beyond the stencil buffer's bits (or the 31 an int mask holds) cannot clip.
bool stencilLevelAvailable(int layer) {
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  return layer < stencilBits && layer < 31;
}

void setProgramRecursively(Node* node, GLProgram* program) {
  node->setGLProgram(program);
  for (Node* child : node->getChildren()) setProgramRecursively(child, program);
}

}  // namespace

int ClippingNode::getCurrentStencilLayer() {
  return s_currentStencilLayer;
}

ClippingNode* ClippingNode::create() {
  return createFrom(new (std::nothrow) ClippingNode(), [&](ClippingNode* node) { return node->init(); });
}

ClippingNode* ClippingNode::create(Node* stencil) {
  return createFrom(new (std::nothrow) ClippingNode(),
                    [&](ClippingNode* node) { return node->init(stencil); });
}

ClippingNode::~ClippingNode() {
  if (_stencil != nullptr) {
    _stencil->stopAllActions();
    _stencil.reset();
  }
}

bool ClippingNode::init() {
  return init(nullptr);
}

bool ClippingNode::init(Node* stencil) {
  setStencil(stencil);
  _alphaThreshold = 1.0f;
  _inverted = false;
  return true;
}

void ClippingNode::setStencil(Node* stencil) {
  _stencil = stencil;
}

bool ClippingNode::hasContent() const {
  return !_children.empty();
}

// --- life events: the stencil is not a child, so it hears of them from here --------------

void ClippingNode::onEnter() {
  if (_scriptType == kScriptTypeJavascript &&
      ScriptEngineManager::sendNodeEventToJSExtended(this, NODE_ACTION_ENTER)) {
    return;
  }
  Node::onEnter();
  if (_stencil != nullptr) _stencil->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
  Node::onEnterTransitionDidFinish();
  if (_stencil != nullptr) _stencil->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
  if (_stencil != nullptr) _stencil->onExitTransitionDidStart();
  Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
  if (_stencil != nullptr) _stencil->onExit();
  Node::onExit();
}

// ---------------------------------------------------------------------------
// Visit
// ---------------------------------------------------------------------------

void ClippingNode::applyAlphaTestProgram() {
  GLProgram* program =
      GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
  if (program == nullptr || _stencil == nullptr) return;
  // The threshold itself is sent by the before-visit command, so that clipping nodes with
  // different thresholds do not overwrite each other's value before the frame is drawn.
  setProgramRecursively(_stencil, program);
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (!_visible || !hasContent()) return;

  const uint32_t flags = processParentFlags(parentTransform, parentFlags);

  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);

  // Everything up to the after-visit command stays together in a queue of its own.
  _groupCommand.init(_globalZOrder);
  renderer->addCommand(&_groupCommand);
  renderer->pushGroup(_groupCommand.getRenderQueueID());

  _beforeVisitCmd.init(_globalZOrder);
  _beforeVisitCmd.func = [this] { onBeforeVisit(); };
  renderer->addCommand(&_beforeVisitCmd);

  if (_alphaThreshold < 1.0f) applyAlphaTestProgram();
  if (_stencil != nullptr) _stencil->visit(renderer, _modelViewTransform, flags);

  _afterDrawStencilCmd.init(_globalZOrder);
  _afterDrawStencilCmd.func = [this] { onAfterDrawStencil(); };
  renderer->addCommand(&_afterDrawStencilCmd);

  visitChildrenAndSelf(renderer, flags);

  _afterVisitCmd.init(_globalZOrder);
  _afterVisitCmd.func = [this] { onAfterVisit(); };
  renderer->addCommand(&_afterVisitCmd);

  renderer->popGroup();
  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

// ---------------------------------------------------------------------------
// The commands (run by the renderer)
// ---------------------------------------------------------------------------

void ClippingNode::onBeforeVisit() {
  ++s_currentStencilLayer;
  _levelUnavailable = !stencilLevelAvailable(s_currentStencilLayer);

  _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
  GLint value = 0;
  glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
  _currentStencilWriteMask = static_cast<GLuint>(value);
  glGetIntegerv(GL_STENCIL_FUNC, &value);
  _currentStencilFunc = static_cast<GLenum>(value);
  glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
  glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
  _currentStencilValueMask = static_cast<GLuint>(value);
  glGetIntegerv(GL_STENCIL_FAIL, &value);
  _currentStencilFail = static_cast<GLenum>(value);
  glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
  _currentStencilPassDepthFail = static_cast<GLenum>(value);
  glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
  _currentStencilPassDepthPass = static_cast<GLenum>(value);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);

  if (_alphaThreshold < 1.0f) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    if (program != nullptr) {
      program->use();
      program->setUniformLocationWith1f(
          program->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), _alphaThreshold);
    }
  }

  glDepthMask(GL_FALSE);

  if (_levelUnavailable) {
    if (!_reportedUnavailable) {
      log("ClippingNode: no stencil bit for nesting level %d; clipping by the outer levels only",
          s_currentStencilLayer);
      _reportedUnavailable = true;
    }
    // The stencil's own draws must not reach the colour buffer.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    _mask_layer_le = 0;
    return;
  }

  const GLint mask = 1 << s_currentStencilLayer;
  _mask_layer_le = mask | (mask - 1);

  glEnable(GL_STENCIL_TEST);
  glStencilMask(static_cast<GLuint>(mask));

  // Clear this level's bit over the whole view (set it when inverted)...
  glStencilFunc(GL_NEVER, mask, static_cast<GLuint>(mask));
  glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
  drawFullScreenQuadClearStencil();

  // ... then let every fragment of the stencil fail the test and write the bit (clear it
  // when inverted); nothing of the stencil reaches the colour buffer.
  glStencilFunc(GL_NEVER, mask, static_cast<GLuint>(mask));
  glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void ClippingNode::drawFullScreenQuadClearStencil() {
  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadIdentityMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->pushMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  _director->loadIdentityMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);

  GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
  if (program != nullptr) {
    static const Vec2 vertices[] = {Vec2(-1.0f, -1.0f), Vec2(1.0f, -1.0f), Vec2(1.0f, 1.0f),
                                    Vec2(-1.0f, 1.0f)};
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    program->use();
    program->setUniformLocationWith4fv(program->getUniformLocationForName("u_color"), white, 1);
    program->setUniformsForBuiltins();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    Renderer* renderer = _director->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
  }

  _director->popMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

void ClippingNode::onAfterDrawStencil() {
  glDepthMask(_currentDepthWriteMask);
  if (_levelUnavailable) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return;
  }
  // From here on a fragment is drawn only where this level's bit and the bits of every
  // enclosing level are all set.
  glStencilFunc(GL_EQUAL, _mask_layer_le, static_cast<GLuint>(_mask_layer_le));
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterVisit() {
  if (!_levelUnavailable) {
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled) glDisable(GL_STENCIL_TEST);
  }
  --s_currentStencilLayer;
}

}  // namespace gx
