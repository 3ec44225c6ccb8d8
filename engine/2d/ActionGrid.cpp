#include "2d/ActionGrid.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "2d/NodeGrid.h"
#include "base/Console.h"

namespace gx {

namespace {

// The target as a node grid; logs (naming `who`) when it is something else.
NodeGrid* nodeGridOf(Node* target, const char* who) {
  auto* nodeGrid = dynamic_cast<NodeGrid*>(target);
  if (nodeGrid == nullptr) log("%s: the target is not a NodeGrid; the action does nothing", who);
  return nodeGrid;
}

// A grid an action of `gridSize` can move: of kind T, of that size, with a mesh.
template <class T>
T* movableGrid(GridBase* grid, const Size& gridSize) {
  auto* typed = dynamic_cast<T*>(grid);
  if (typed == nullptr || typed->getGridSize() != gridSize || typed->getIndices().empty()) return nullptr;
  return typed;
}

template <class T>
T* presentGrid(const NodeGrid* nodeGrid, const Size& gridSize) {
  return nodeGrid != nullptr ? movableGrid<T>(nodeGrid->getGrid(), gridSize) : nullptr;
}

}  // namespace

float shakeOffset(int range) {
  if (range == 0) return 0.0f;
  // In 64 bits: twice a large range does not fit an int. The remainder keeps the sign of
  // rand(), which is never negative.
  const long long twice = 2LL * range;
  return static_cast<float>(static_cast<long long>(std::rand()) % twice - range);
}

// ---------------------------------------------------------------------------
// GridAction
// ---------------------------------------------------------------------------

bool GridAction::initWithDuration(float duration, const Size& gridSize) {
  if (!ActionInterval::initWithDuration(duration)) return false;
  _gridSize = gridSize;
  return true;
}

ActionInterval* GridAction::reverse() const {
  return ReverseTime::create(clone());
}

GridBase* GridAction::getGrid() {
  return nullptr;
}

void GridAction::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  _gridNodeTarget = nodeGridOf(target, "GridAction");
  if (_gridNodeTarget == nullptr) return;

  GridBase* targetGrid = _gridNodeTarget->getGrid();
  if (targetGrid != nullptr && targetGrid->getReuseGrid() > 0) {
    // A grid of another kind or size cannot be reused: the effect would address points or
    // tiles it does not have. Such a grid is replaced by a fresh one below.
    const bool fits = targetGrid->getGridSize() == _gridSize && isGridOfItsKind(targetGrid);
    if (fits) {
      if (targetGrid->isActive()) targetGrid->reuse();
      return;
    }
  }

  if (targetGrid != nullptr && targetGrid->isActive()) targetGrid->setActive(false);
  GridBase* grid = getGrid();
  if (grid == nullptr) {
    log("GridAction: no grid of %gx%g cells could be made", _gridSize.width, _gridSize.height);
    return;
  }
  _gridNodeTarget->setGrid(grid);
  grid->setActive(true);
}

bool GridAction::isGridOfItsKind(const GridBase*) const {
  return false;
}

// ---------------------------------------------------------------------------
// Grid3DAction
// ---------------------------------------------------------------------------

GridBase* Grid3DAction::getGrid() {
  return Grid3D::create(_gridSize);
}

bool Grid3DAction::isGridOfItsKind(const GridBase* grid) const {
  return dynamic_cast<const Grid3D*>(grid) != nullptr;
}

Grid3D* Grid3DAction::grid3D() const {
  return presentGrid<Grid3D>(_gridNodeTarget, _gridSize);
}

Vec3 Grid3DAction::getOriginalVertex(const Vec2& position) const {
  Grid3D* grid = grid3D();
  return grid != nullptr ? grid->getOriginalVertex(position) : Vec3::ZERO;
}

void Grid3DAction::setVertex(const Vec2& position, const Vec3& vertex) {
  if (Grid3D* grid = grid3D()) grid->setVertex(position, vertex);
}

// ---------------------------------------------------------------------------
// TiledGrid3DAction
// ---------------------------------------------------------------------------

GridBase* TiledGrid3DAction::getGrid() {
  return TiledGrid3D::create(_gridSize);
}

bool TiledGrid3DAction::isGridOfItsKind(const GridBase* grid) const {
  return dynamic_cast<const TiledGrid3D*>(grid) != nullptr;
}

TiledGrid3D* TiledGrid3DAction::tiledGrid() const {
  return presentGrid<TiledGrid3D>(_gridNodeTarget, _gridSize);
}

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& position) const {
  TiledGrid3D* grid = tiledGrid();
  return grid != nullptr ? grid->getOriginalTile(position) : Quad3{};
}

void TiledGrid3DAction::setTile(const Vec2& position, const Quad3& coords) {
  if (TiledGrid3D* grid = tiledGrid()) grid->setTile(position, coords);
}

// ---------------------------------------------------------------------------
// StopGrid, ReuseGrid
// ---------------------------------------------------------------------------

namespace {

// The node grid's grid when it is there and active.
GridBase* activeGridOf(const NodeGrid* nodeGrid) {
  GridBase* grid = nodeGrid != nullptr ? nodeGrid->getGrid() : nullptr;
  return grid != nullptr && grid->isActive() ? grid : nullptr;
}

}  // namespace

StopGrid* StopGrid::create() {
  return gx::create<StopGrid>([](StopGrid*) { return true; });
}

void StopGrid::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  _gridNodeTarget = nodeGridOf(target, "StopGrid");
  if (GridBase* grid = activeGridOf(_gridNodeTarget)) grid->setActive(false);
}

StopGrid* StopGrid::clone() const {
  return create();
}

StopGrid* StopGrid::reverse() const {
  return clone();
}

ReuseGrid* ReuseGrid::create(int times) {
  return gx::create<ReuseGrid>([times](ReuseGrid* self) { return self->initWithTimes(times); });
}

bool ReuseGrid::initWithTimes(int times) {
  _times = times;
  return true;
}

void ReuseGrid::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  _gridNodeTarget = nodeGridOf(target, "ReuseGrid");
  GridBase* grid = activeGridOf(_gridNodeTarget);
  if (grid == nullptr) return;
  // Saturated: counts from scripts may be anything.
  const long long count = static_cast<long long>(grid->getReuseGrid()) + _times;
  grid->setReuseGrid(static_cast<int>(std::clamp<long long>(count, INT_MIN, INT_MAX)));
}

ReuseGrid* ReuseGrid::clone() const {
  return create(_times);
}

ReuseGrid* ReuseGrid::reverse() const {
  return clone();
}

}  // namespace gx
