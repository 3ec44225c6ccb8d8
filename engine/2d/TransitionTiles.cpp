/*
 * Runs a tiled grid action on a NodeGrid proxy that stands in for a scene, and ends the transition
 * from the same action sequence. onEnter runs the base class, hands the proxy its scene, then
 * starts the effect; draw visits the proxy where that scene would be drawn; onExit releases the
 * proxy before the base class runs. The kinds share these methods and differ through virtual hooks
 * that build or ease the action. The proxy is made in the constructor and create checks it for
 * null, so the other methods use it unchecked.
 */
#include "2d/TransitionTiles.h"

#include "2d/ActionEase.h"
#include "2d/ActionGrid.h"
#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionTiledGrid.h"
#include "2d/NodeGrid.h"
#include "base/Director.h"

namespace gx {

namespace {

// Each split (opening, then closing) has three columns or rows.
const unsigned int kSplitParts = 3;

// The target is set first, so the proxy already carries its scene when it enters.
void enterProxy(NodeGrid* proxy, Scene* scene) {
  proxy->setTarget(scene);
  proxy->onEnter();
}

// Undoes enterProxy and must run while the transition still exists: the sequence from runOnProxy
// holds a raw pointer to it, and stopping the actions drops a hand-over that has not run yet.
void exitProxy(NodeGrid* proxy) {
  // An effect cut short keeps nothing alive through its action.
  proxy->stopAllActions();
  proxy->setTarget(nullptr);
  proxy->onExit();
}

// Tiles about square: twelve rows, and as many columns as the window's shape allows.
Size tileGridSize(const Size& window) {
  // The inner cast drops the fraction: a 960 by 640 window gives 18 columns, and 1136 by 640 gives
  // 21.3, so 21. The window height must not be zero.
  return Size(static_cast<float>(static_cast<int>(12 * window.width / window.height)), 12);
}

// The effect, then the hand-over, then the grid is switched off.
void runOnProxy(NodeGrid* proxy, ActionInterval* effect, TransitionScene* transition) {
  // Only the effect takes time, so finish() is called as soon as it ends. The callback keeps a
  // bare pointer, which is why exitProxy has to stop this sequence.
  proxy->runAction(Sequence::create(effect, CallFunc::create([transition] { transition->finish(); }),
                                    StopGrid::create(), nullptr));
}

}  // namespace

// A transition whose proxy could not be made has nothing to draw with.
#define GX_DEFINE_PROXY_TRANSITION_CREATE(Class, proxy)                                         \
  Class* Class::create(float t, Scene* scene) {                                                 \
    return gx::createFrom(new (std::nothrow) Class(), [&](Class* created) {                     \
      return created->proxy != nullptr && created->TransitionScene::initWithDuration(t, scene); \
    });                                                                                         \
  }

// The proxy is made with the transition and held as a link (see NodeLink.h): the transition
// draws it and tells it of entering and leaving.
#define GX_DEFINE_PROXY_TRANSITION_PROXY(Class, proxy)                   \
  Class::Class() {                                                       \
    proxy = NodeGrid::create();                                          \
  }                                                                      \
  Class::~Class() = default;                                             \
  void Class::appendLinkedNodes(std::vector<const Node*>& nodes) const { \
    TransitionScene::appendLinkedNodes(nodes);                           \
    appendLinks(nodes, {proxy});                                         \
  }

// ---------------------------------------------------------------------------
// TransitionTurnOffTiles
// ---------------------------------------------------------------------------

GX_DEFINE_PROXY_TRANSITION_CREATE(TransitionTurnOffTiles, _outSceneProxy)

GX_DEFINE_PROXY_TRANSITION_PROXY(TransitionTurnOffTiles, _outSceneProxy)

void TransitionTurnOffTiles::sceneOrder() {
  // The outgoing scene has to lie above the incoming one, or its vanishing tiles would uncover
  // nothing.
  _isInSceneOnTop = false;
}

// No easing by default. onEnter passes the effect through here before the hand-over is appended,
// so an override reshapes the effect alone.
ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action) {
  return action;
}

void TransitionTurnOffTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // Scene's draw is called by name, past the direct base class, because drawInOrder draws both
  // scenes itself with the proxy in place of the outgoing one.
  Scene::draw(renderer, transform, flags);
  drawInOrder(_outSceneProxy, _inScene, renderer, transform, flags);
}

void TransitionTurnOffTiles::onEnter() {
  TransitionScene::onEnter();
  enterProxy(_outSceneProxy, _outScene);
  // One pass fills the whole duration, unlike the splits, which halve it.
  ActionInterval* tiles = TurnOffTiles::create(_duration, tileGridSize(_director->getWinSize()));
  runOnProxy(_outSceneProxy, easeActionWithAction(tiles), this);
}

void TransitionTurnOffTiles::onExit() {
  // The reverse of onEnter: the proxy lets go of the outgoing scene before the base class does its
  // own leaving work.
  exitProxy(_outSceneProxy);
  TransitionScene::onExit();
}

// ---------------------------------------------------------------------------
// TransitionSplitCols and TransitionSplitRows
// ---------------------------------------------------------------------------

GX_DEFINE_PROXY_TRANSITION_CREATE(TransitionSplitCols, _gridProxy)
GX_DEFINE_PROXY_TRANSITION_CREATE(TransitionSplitRows, _gridProxy)

GX_DEFINE_PROXY_TRANSITION_PROXY(TransitionSplitCols, _gridProxy)

ActionInterval* TransitionSplitCols::action() {
  // Half the duration, because onEnter plays this action and then its reverse: a transition of 1
  // second opens for 0.5 and closes for 0.5.
  return SplitCols::create(_duration / 2, kSplitParts);
}

ActionInterval* TransitionSplitRows::action() {
  return SplitRows::create(_duration / 2, kSplitParts);
}

// Eases opening and closing as one action, so the motion is slow at both ends and fastest around
// the switch of scenes. With rate 3, a quarter of the time gives 0.5 cubed, halved: 0.0625 of the
// whole, or an eighth of the opening.
ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
  return EaseInOut::create(action, 3.0f);
}

// Only the target changes; the proxy and its running action stay, so the closing half continues on
// the incoming scene.
void TransitionSplitCols::switchTargetToInscene() {
  _gridProxy->setTarget(_inScene);
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  Scene::draw(renderer, transform, flags);
  // Only the proxy is visited, so one scene shows at a time and no drawing order between the two
  // is needed.
  _gridProxy->visit(renderer, transform, flags);
}

void TransitionSplitCols::onEnter() {
  TransitionScene::onEnter();
  enterProxy(_gridProxy, _outScene);
  ActionInterval* split = action();
  // Both halves last equally long, which puts the switch exactly in the middle, when the outgoing
  // scene is fully split. The closing half is derived from the opening one, so an override of
  // action() changes both.
  ActionInterval* openAndClose = Sequence::create(
      split, CallFunc::create([this] { switchTargetToInscene(); }), split->reverse(), nullptr);
  runOnProxy(_gridProxy, easeActionWithAction(openAndClose), this);
}

void TransitionSplitCols::onExit() {
  exitProxy(_gridProxy);
  TransitionScene::onExit();
}

// ---------------------------------------------------------------------------
// TransitionFadeTR and its kinds
// ---------------------------------------------------------------------------

GX_DEFINE_PROXY_TRANSITION_CREATE(TransitionFadeTR, _outSceneProxy)
GX_DEFINE_PROXY_TRANSITION_CREATE(TransitionFadeBL, _outSceneProxy)
GX_DEFINE_PROXY_TRANSITION_CREATE(TransitionFadeUp, _outSceneProxy)
GX_DEFINE_PROXY_TRANSITION_CREATE(TransitionFadeDown, _outSceneProxy)

GX_DEFINE_PROXY_TRANSITION_PROXY(TransitionFadeTR, _outSceneProxy)

void TransitionFadeTR::sceneOrder() {
  // On top for the same reason as in TransitionTurnOffTiles: the fading tiles reveal what lies
  // beneath.
  _isInSceneOnTop = false;
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& gridSize) {
  return FadeOutTRTiles::create(_duration, gridSize);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& gridSize) {
  return FadeOutBLTiles::create(_duration, gridSize);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& gridSize) {
  return FadeOutUpTiles::create(_duration, gridSize);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& gridSize) {
  return FadeOutDownTiles::create(_duration, gridSize);
}

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action) {
  return action;
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  Scene::draw(renderer, transform, flags);
  drawInOrder(_outSceneProxy, _inScene, renderer, transform, flags);
}

void TransitionFadeTR::onEnter() {
  TransitionScene::onEnter();
  enterProxy(_outSceneProxy, _outScene);
  // The virtual call picks the direction of the sweep; the kinds override nothing else of this
  // sequence.
  ActionInterval* tiles = actionWithSize(tileGridSize(_director->getWinSize()));
  runOnProxy(_outSceneProxy, easeActionWithAction(tiles), this);
}

void TransitionFadeTR::onExit() {
  exitProxy(_outSceneProxy);
  TransitionScene::onExit();
}

}  // namespace gx
