#include "2d/StencilLayer.h"

#include <string>

#include "base/Console.h"
#include "base/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/Renderer.h"

namespace gx {

namespace {

int s_currentLevel = -1;  // the level whose commands run; the render commands run on the main thread

// Levels beyond the stencil buffer's bits (or the 31 an int mask holds) cannot clip.
bool stencilLevelAvailable(int level) {
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  return level >= 0 && level < stencilBits && level < 31;
}

}  // namespace

int StencilLayer::currentLevel() {
  return s_currentLevel;
}

void StencilLayer::begin(bool inverted) {
  const int level = ++s_currentLevel;
  _unavailable = !stencilLevelAvailable(level);

  _stencilEnabled = glIsEnabled(GL_STENCIL_TEST);
  GLint value = 0;
  glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
  _stencilWriteMask = static_cast<GLuint>(value);
  glGetIntegerv(GL_STENCIL_FUNC, &value);
  _stencilFunc = static_cast<GLenum>(value);
  glGetIntegerv(GL_STENCIL_REF, &_stencilRef);
  glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
  _stencilValueMask = static_cast<GLuint>(value);
  glGetIntegerv(GL_STENCIL_FAIL, &value);
  _stencilFail = static_cast<GLenum>(value);
  glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
  _stencilPassDepthFail = static_cast<GLenum>(value);
  glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
  _stencilPassDepthPass = static_cast<GLenum>(value);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &_depthWriteMask);

  glDepthMask(GL_FALSE);

  if (_unavailable) {
    if (!_reportedUnavailable) {
      log("%s: no stencil bit for nesting level %d; clipping by the outer levels only", _owner, level);
      _reportedUnavailable = true;
    }
    // The stencil's own draws must not reach the colour buffer.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    _maskLayerLE = 0;
    return;
  }

  const GLint mask = 1 << level;
  _maskLayerLE = mask | (mask - 1);

  glEnable(GL_STENCIL_TEST);
  glStencilMask(static_cast<GLuint>(mask));

  // Clear this level's bit over the whole view (set it when inverted)...
  glStencilFunc(GL_NEVER, mask, static_cast<GLuint>(mask));
  glStencilOp(inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
  drawFullScreenQuad();

  // ... then let every fragment of the stencil fail the test and write the bit (clear it
  // when inverted); nothing of the stencil reaches the colour buffer.
  glStencilFunc(GL_NEVER, mask, static_cast<GLuint>(mask));
  glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilLayer::drawFullScreenQuad() {
  Director* director = Director::getInstance();
  director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  director->loadIdentityMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  director->pushMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  director->loadIdentityMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);

  // The cache's key made once: a key built per call would allocate on every clipped frame.
  static const std::string kProgramKey = GLProgram::SHADER_NAME_POSITION_U_COLOR;
  GLProgram* program = GLProgramCache::getInstance()->getGLProgram(kProgramKey);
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
    Renderer* renderer = director->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(4);
  }

  director->popMatrix(MATRIX_STACK_TYPE::PROJECTION_STACK);
  director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

void StencilLayer::afterDrawStencil() {
  glDepthMask(_depthWriteMask);
  if (_unavailable) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return;
  }
  // From here on a fragment is drawn only where this level's bit and the bits of every
  // enclosing level are all set.
  glStencilFunc(GL_EQUAL, _maskLayerLE, static_cast<GLuint>(_maskLayerLE));
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilLayer::end() {
  if (!_unavailable) {
    glStencilFunc(_stencilFunc, _stencilRef, _stencilValueMask);
    glStencilOp(_stencilFail, _stencilPassDepthFail, _stencilPassDepthPass);
    glStencilMask(_stencilWriteMask);
    if (!_stencilEnabled) glDisable(GL_STENCIL_TEST);
  }
  --s_currentLevel;
}

void beginStencilClippedVisit(Renderer* renderer, Director* director, const Mat4& modelView, float globalZOrder,
                              const StencilVisitCommands& commands) {
  director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, modelView);

  commands.group.init(globalZOrder);
  renderer->addCommand(&commands.group);
  renderer->pushGroup(commands.group.getRenderQueueID());

  commands.before.init(globalZOrder);
  renderer->addCommand(&commands.before);
}

void queueStencilClippedContent(Renderer* renderer, float globalZOrder, const StencilVisitCommands& commands) {
  commands.afterStencil.init(globalZOrder);
  renderer->addCommand(&commands.afterStencil);
}

void endStencilClippedVisit(Renderer* renderer, Director* director, float globalZOrder,
                            const StencilVisitCommands& commands) {
  commands.after.init(globalZOrder);
  renderer->addCommand(&commands.after);

  renderer->popGroup();
  director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

}  // namespace gx
