/*
 * Wipes between scenes by freezing one of them in a render texture and running a progress timer
 * over that picture. onEnter drives it: setupTransition picks the scene and the percentages, the
 * scene is visited into the texture, the kind's override wraps the texture in a timer, and the
 * timer's action ends in `finish`. The kinds differ in their Wipe entry; the in-out kind also
 * swaps the scene and the direction of the percentages.
 */
#include "2d/TransitionProgress.h"

#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionProgressTimer.h"
#include "2d/RenderTexture.h"
#include "2d/Sprite.h"
#include "base/Console.h"
#include "base/Director.h"

namespace gx {

namespace {

using Type = ProgressTimer::Type;

// Each kind's timer, in the order of their classes below.
const TransitionProgress::Wipe kRadialCCW{Type::RADIAL, true, false, false, {}, {}, 100};
const TransitionProgress::Wipe kRadialCW{Type::RADIAL, true, true, false, {}, {}, 100};
// The rate of 1 across and 0 up changes only the bar's width: at 50 percent half the width of the
// picture is left.
const TransitionProgress::Wipe kHorizontal{Type::BAR, false, false, true, {1, 0}, {1, 0}, 100};
const TransitionProgress::Wipe kVertical{Type::BAR, false, false, true, {0, 0}, {0, 1}, 100};
// The last value is what the timer shows before its action first steps, so it has to equal the
// kind's `_from`: 0 here, where the picture grows, and 100 where it shrinks.
const TransitionProgress::Wipe kInOut{Type::BAR, false, false, true, {0.5f, 0.5f}, {1, 1}, 0};
const TransitionProgress::Wipe kOutIn{Type::BAR, false, false, true, {0.5f, 0.5f}, {1, 1}, 100};

}  // namespace

TransitionProgress* TransitionProgress::create(float, Scene*) {
  gx::log("TransitionProgress: the base wipe has no progress node; make one of its kinds");
  return nullptr;
}

void TransitionProgress::sceneOrder() {
  _isInSceneOnTop = false;
}

void TransitionProgress::setupTransition() {
  // The outgoing picture shrinks from 100 to 0 percent and so uncovers the incoming scene.
  _sceneToBeModified = _outScene;
  _to = 0;
  _from = 100;
}

ProgressTimer* TransitionProgress::progressTimerNodeWithRenderTexture(RenderTexture*) {
  return nullptr;
}

ProgressTimer* TransitionProgress::makeWipeNode(RenderTexture* texture, const Wipe& wipe) const {
  ProgressTimer* node = ProgressTimer::create(texture->getSprite());
  if (node == nullptr) return nullptr;
  // The render texture's picture is upside down in its texture.
  node->getSprite()->setFlippedY(true);
  node->setType(wipe.type);
  if (wipe.setsDirection) node->setReverseDirection(wipe.reverseDirection);
  if (wipe.setsBar) {
    node->setMidpoint(wipe.midpoint);
    node->setBarChangeRate(wipe.barChangeRate);
  }
  node->setPercentage(wipe.percentage);
  const Size& size = _director->getWinSize();
  node->setPosition(size.width / 2, size.height / 2);
  node->setAnchorPoint(Vec2(0.5f, 0.5f));
  return node;
}

void TransitionProgress::onEnter() {
  // The base enters the scenes first, so the snapshot below is taken of a scene that has been
  // entered.
  TransitionScene::onEnter();
  setupTransition();

  RenderTexture* texture = createSceneTexture("TransitionProgress");
  if (texture == nullptr) {
    // Without a timer no action would ever call `finish`, and the transition would not end.
    finish();
    return;
  }
  // Cleared to opaque black, so that parts the scene leaves empty do not let the other scene show
  // through the snapshot.
  texture->beginWithClear(0, 0, 0, 1);
  _sceneToBeModified->visit();
  texture->end();
  // The snapshot now stands for the outgoing scene, and the incoming one shows beneath it.
  if (_sceneToBeModified == _outScene) hideOutShowIn();

  ProgressTimer* node = progressTimerNodeWithRenderTexture(texture);
  if (node == nullptr) {
    gx::log("TransitionProgress: no progress node; the transition ends at once");
    finish();
    return;
  }
  node->runAction(Sequence::create(ProgressFromTo::create(_duration, _from, _to),
                                   CallFunc::create([this] { finish(); }), nullptr));
  // The positive z order puts the timer over the scenes, which the transition draws itself; the
  // tag is how onExit finds it.
  addChild(node, 2, PROGRESS_NODE_TAG);
}

void TransitionProgress::onExit() {
  // Removal with cleanup also stops the timer's action, whose callback holds a bare `this`.
  removeChildByTag(PROGRESS_NODE_TAG, true);
  TransitionScene::onExit();
}

// ---------------------------------------------------------------------------
// The kinds
// ---------------------------------------------------------------------------

#define GX_DEFINE_PROGRESS_TRANSITION(Class, wipe)                                   \
  GX_DEFINE_TRANSITION_CREATE(Class)                                                 \
  ProgressTimer* Class::progressTimerNodeWithRenderTexture(RenderTexture* texture) { \
    return makeWipeNode(texture, wipe);                                              \
  }

GX_DEFINE_PROGRESS_TRANSITION(TransitionProgressRadialCCW, kRadialCCW)
GX_DEFINE_PROGRESS_TRANSITION(TransitionProgressRadialCW, kRadialCW)
GX_DEFINE_PROGRESS_TRANSITION(TransitionProgressHorizontal, kHorizontal)
GX_DEFINE_PROGRESS_TRANSITION(TransitionProgressVertical, kVertical)
GX_DEFINE_PROGRESS_TRANSITION(TransitionProgressInOut, kInOut)
GX_DEFINE_PROGRESS_TRANSITION(TransitionProgressOutIn, kOutIn)

void TransitionProgressInOut::sceneOrder() {
  _isInSceneOnTop = false;
}

void TransitionProgressInOut::setupTransition() {
  // The incoming scene is the one pictured, so onEnter does not call hideOutShowIn: the outgoing
  // scene stays in view while the picture grows over it from 0 to 100 percent.
  _sceneToBeModified = _inScene;
  _to = 100;
  _from = 0;
}

}  // namespace gx
