/*
 * Clips children to a stencil by queuing renderer commands around two visits. visit queues the
 * stencil's drawing and then the children's, with the three custom commands before, between and
 * after them; the renderer later runs their callbacks, which drive _stencilLayer through begin,
 * afterDrawStencil and end. State is thus read at two times: the tree is walked in visit, while
 * _inverted and the threshold value are read when the commands run. Since the stencil is outside
 * the child list, life events and link walks are passed to it by hand.
 */
#include "2d/ClippingNode.h"

#include <new>

#include "base/Director.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"

namespace gx {

namespace {

// Descendants need the program as well, because their pixels are part of the stencil shape too.
void setProgramRecursively(Node* node, GLProgram* program) {
  node->setGLProgram(program);
  for (Node* child : node->getChildren()) setProgramRecursively(child, program);
}

}  // namespace

int ClippingNode::getCurrentStencilLayer() {
  return StencilLayer::currentLevel();
}

ClippingNode* ClippingNode::create() {
  return createFrom(new (std::nothrow) ClippingNode(), [&](ClippingNode* node) { return node->init(); });
}

ClippingNode* ClippingNode::create(Node* stencil) {
  return createFrom(new (std::nothrow) ClippingNode(),
                    [&](ClippingNode* node) { return node->init(stencil); });
}

ClippingNode::ClippingNode() {
  // The callbacks are bound once and capture this; the commands are members, so they live no
  // longer than the node they call.
  _beforeVisitCmd.func = [this] { onBeforeVisit(); };
  _afterDrawStencilCmd.func = [this] { onAfterDrawStencil(); };
  _afterVisitCmd.func = [this] { onAfterVisit(); };
}

ClippingNode::~ClippingNode() {
  if (_stencil != nullptr) {
    // The stencil is not a child, so its actions have to be stopped from here.
    _stencil->stopAllActions();
    _stencil.reset();
  }
}

bool ClippingNode::init() {
  return init(nullptr);
}

// Succeeds even when setStencil refuses the node; a new clipping node then simply has no stencil.
// The threshold must be set here, because the field starts at 0, which would switch the alpha test
// on.
bool ClippingNode::init(Node* stencil) {
  setStencil(stencil);
  _alphaThreshold = 1.0f;
  _inverted = false;
  return true;
}

void ClippingNode::setStencil(Node* stencil) {
  // The stencil is drawn and entered from this node's own visit and life events: one that
  // leads back here never ends them.
  if (!canLink(stencil, "ClippingNode::setStencil: the stencil")) return;
  _stencil = stencil;
}

void ClippingNode::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  // A walk over the children alone would miss the stencil.
  if (_stencil != nullptr) nodes.push_back(_stencil);
}

bool ClippingNode::hasContent() const {
  return !_children.empty();
}

// --- life events: the stencil is not a child, so it hears of them from here --------------

void ClippingNode::onEnter() {
  // When the script side reports the event as handled, neither Node's onEnter nor the stencil's is
  // run from here.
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
  // On the way out the stencil goes first, the reverse of entering, so it is told while this node
  // is still fully entered.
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
  // Without children nothing is queued at all, not even the stencil, and this holds for an
  // inverted node too.
  if (!_visible || !hasContent()) return;
  // Comes before the queuing because it brings _modelViewTransform up to date, which both the
  // group and the stencil's visit use.
  const uint32_t flags = processParentFlags(parentTransform, parentFlags);
  queueStencilClippedVisit(
      renderer, _director, _modelViewTransform, _globalZOrder,
      {_groupCommand, _beforeVisitCmd, _afterDrawStencilCmd, _afterVisitCmd},
      [&] {
        // Assigned on each visit, so nodes added to the stencil since the last frame get the
        // program as well.
        if (_alphaThreshold < 1.0f) applyAlphaTestProgram();
        if (_stencil != nullptr) _stencil->visit(renderer, _modelViewTransform, flags);
      },
      [&] { visitChildrenAndSelf(renderer, flags); });
}

// ---------------------------------------------------------------------------
// The commands (run by the renderer)
// ---------------------------------------------------------------------------

void ClippingNode::onBeforeVisit() {
  if (_alphaThreshold < 1.0f) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    if (program != nullptr) {
      // GL sets a uniform on the program in use, so this has to precede the upload.
      program->use();
      program->setUniformLocationWith1f(
          program->getUniformLocationForName(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), _alphaThreshold);
    }
  }
  _stencilLayer.begin(_inverted);
}

void ClippingNode::onAfterDrawStencil() {
  _stencilLayer.afterDrawStencil();
}

void ClippingNode::onAfterVisit() {
  // Closes the level opened in onBeforeVisit, once the children have been drawn.
  _stencilLayer.end();
}

}  // namespace gx
