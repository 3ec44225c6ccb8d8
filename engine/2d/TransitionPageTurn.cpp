/*
 * Bends one of two grid nodes, the outgoing scene's when turning forwards and the incoming scene's
 * when turning backwards. The direction, stored at initialisation, decides the drawing order,
 * which proxy runs the action and whether the curl is reversed. The proxies live as long as the
 * transition but hold the scenes as targets only from onEnter to onExit.
 */
#include "2d/TransitionPageTurn.h"

#include "2d/ActionGrid.h"
#include "2d/ActionGrid3D.h"
#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/NodeGrid.h"
#include "base/Director.h"

namespace gx {

TransitionPageTurn::TransitionPageTurn() {
  _inSceneProxy = NodeGrid::create();
  _outSceneProxy = NodeGrid::create();
}

TransitionPageTurn::~TransitionPageTurn() {
  _inSceneProxy.reset();
  _outSceneProxy.reset();
}

void TransitionPageTurn::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  TransitionScene::appendLinkedNodes(nodes);
  appendLinks(nodes, {_inSceneProxy, _outSceneProxy});
}

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards) {
  return gx::createFrom(new (std::nothrow) TransitionPageTurn(), [&](TransitionPageTurn* created) {
    return created->initWithDuration(t, scene, backwards);
  });
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards) {
  // The constructor cannot report a proxy that failed to be made, so that is caught here, before
  // any state changes.
  if (_inSceneProxy == nullptr || _outSceneProxy == nullptr) return false;
  // The base's scene order reads the direction; a refused scene leaves the turn as it was.
  const bool before = _back;
  _back = backwards;
  if (TransitionScene::initWithDuration(t, scene)) return true;
  _back = before;
  return false;
}

void TransitionPageTurn::sceneOrder() {
  _isInSceneOnTop = _back;
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& gridSize) {
  ActionInterval* curl = PageTurn3D::create(_duration, gridSize);
  if (_back) return ReverseTime::create(curl);
  return curl;
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // Calls Scene::draw and not the base transition's draw, which would also draw the scenes flat.
  Scene::draw(renderer, transform, flags);
  drawInOrder(_outSceneProxy, _inSceneProxy, renderer, transform, flags);
}

void TransitionPageTurn::onEnter() {
  TransitionScene::onEnter();
  _inSceneProxy->setTarget(_inScene);
  _outSceneProxy->setTarget(_outScene);
  // The proxies are links, not children, so the transition has to enter and exit them itself.
  _inSceneProxy->onEnter();
  _outSceneProxy->onEnter();

  const Size& size = _director->getWinSize();
  // The longer side gets 16 tiles: a 960 by 640 window has tiles 60 points wide. A square window
  // takes 12 by 16.
  const Size gridSize = size.width > size.height ? Size(16, 12) : Size(12, 16);
  ActionInterval* curl = actionWithSize(gridSize);
  CallFunc* finishCall = CallFunc::create([this] { finish(); });
  if (_back) {
    // The reversed curl starts with the page turned away; left visible, the incoming scene would
    // lie flat over the outgoing one until the action's first step.
    _inSceneProxy->setVisible(false);
    _inSceneProxy->runAction(Sequence::create(Show::create(), curl, finishCall, StopGrid::create(), nullptr));
  } else {
    _outSceneProxy->runAction(Sequence::create(curl, finishCall, StopGrid::create(), nullptr));
  }
}

void TransitionPageTurn::onExit() {
  // A turn cut short keeps nothing alive through its action.
  _inSceneProxy->stopAllActions();
  _outSceneProxy->stopAllActions();
  _inSceneProxy->setTarget(nullptr);
  _outSceneProxy->setTarget(nullptr);
  _outSceneProxy->onExit();
  _inSceneProxy->onExit();
  TransitionScene::onExit();
}

}  // namespace gx
