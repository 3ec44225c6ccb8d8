// The page turn: the outgoing scene curls away like the page of a book and uncovers the
// incoming one, or, turning backwards, the incoming scene is laid down over the outgoing one
// by the same curl played in reverse. The scenes are drawn only through two grid nodes that
// carry them while the transition runs, so the curl can bend what they draw.
#pragma once

#include <cstdint>

#include "2d/Transition.h"

namespace gx {

class NodeGrid;

class TransitionPageTurn : public TransitionScene {
 public:
  static TransitionPageTurn* create(float t, Scene* scene, bool backwards);

  // The direction is stored first: the base initialisation asks for the drawing order,
  // which depends on it.
  bool initWithDuration(float t, Scene* scene, bool backwards);

  // The curl over a grid of `gridSize` tiles for the whole duration, reversed when turning
  // backwards.
  ActionInterval* actionWithSize(const Size& gridSize);

  void onEnter() override;
  void onExit() override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  void sceneOrder() override;
  // The proxies too: links (see NodeLink.h).
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  TransitionPageTurn();
  ~TransitionPageTurn() override;

  NodeLink<NodeGrid> _inSceneProxy{this};   // carries the incoming scene while running
  NodeLink<NodeGrid> _outSceneProxy{this};  // carries the outgoing scene while running
  bool _back = false;               // turning backwards
};

}  // namespace gx
