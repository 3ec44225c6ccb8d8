// The tile transitions: a tiled grid effect runs on a grid node that stands in for a scene.
// The outgoing scene's tiles go off at random (`TransitionTurnOffTiles`) or fade out in a
// sweep towards a corner or edge (`TransitionFadeTR` and its kinds), uncovering the incoming
// scene beneath; or the outgoing scene splits open in columns or rows and the split closes
// again over the incoming scene (`TransitionSplitCols`, `TransitionSplitRows`).
#pragma once

#include <cstdint>

#include "2d/Transition.h"

namespace gx {

class NodeGrid;

class TransitionTurnOffTiles : public TransitionScene, public TransitionEaseScene {
 public:
  static TransitionTurnOffTiles* create(float t, Scene* scene);

  void sceneOrder() override;
  ActionInterval* easeActionWithAction(ActionInterval* action) override;
  void onEnter() override;
  void onExit() override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  // The proxy too: a link (see NodeLink.h).
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  TransitionTurnOffTiles();
  ~TransitionTurnOffTiles() override;

  NodeLink<NodeGrid> _outSceneProxy{this};  // carries the outgoing scene
};

class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
 public:
  static TransitionSplitCols* create(float t, Scene* scene);

  // The split of each half: three columns.
  virtual ActionInterval* action();
  ActionInterval* easeActionWithAction(ActionInterval* action) override;
  // Half-way: the proxy shows the incoming scene, over which the split then closes.
  void switchTargetToInscene();

  void onEnter() override;
  void onExit() override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  // The proxy too: a link (see NodeLink.h).
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  TransitionSplitCols();
  ~TransitionSplitCols() override;

  NodeLink<NodeGrid> _gridProxy{this};  // carries one scene, then the other
};

// Three rows instead of columns.
class TransitionSplitRows : public TransitionSplitCols {
 public:
  static TransitionSplitRows* create(float t, Scene* scene);
  ActionInterval* action() override;

 protected:
  TransitionSplitRows() = default;
};

// The outgoing scene's tiles fade out in a sweep towards the top-right corner.
class TransitionFadeTR : public TransitionScene, public TransitionEaseScene {
 public:
  static TransitionFadeTR* create(float t, Scene* scene);

  void sceneOrder() override;
  // The tile fade of the whole duration over a grid of `gridSize` tiles.
  virtual ActionInterval* actionWithSize(const Size& gridSize);
  ActionInterval* easeActionWithAction(ActionInterval* action) override;
  void onEnter() override;
  void onExit() override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  // The proxy too: a link (see NodeLink.h).
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  TransitionFadeTR();
  ~TransitionFadeTR() override;

  NodeLink<NodeGrid> _outSceneProxy{this};  // carries the outgoing scene
};

// Towards the bottom-left corner.
class TransitionFadeBL : public TransitionFadeTR {
 public:
  static TransitionFadeBL* create(float t, Scene* scene);
  ActionInterval* actionWithSize(const Size& gridSize) override;

 protected:
  TransitionFadeBL() = default;
};

// Upwards.
class TransitionFadeUp : public TransitionFadeTR {
 public:
  static TransitionFadeUp* create(float t, Scene* scene);
  ActionInterval* actionWithSize(const Size& gridSize) override;

 protected:
  TransitionFadeUp() = default;
};

// Downwards.
class TransitionFadeDown : public TransitionFadeTR {
 public:
  static TransitionFadeDown* create(float t, Scene* scene);
  ActionInterval* actionWithSize(const Size& gridSize) override;

 protected:
  TransitionFadeDown() = default;
};

}  // namespace gx
