// Grid actions: timed actions that deform what a `NodeGrid` draws by moving the vertices of
// its grid. When one starts it makes sure the node grid holds an active grid of the size and
// kind it wants, either the grid already there (when a reuse was asked for) or a fresh, flat
// one; its `update` then moves that grid's vertices (`Grid3DAction`) or tiles
// (`TiledGrid3DAction`). `StopGrid` ends an effect (the node grid draws plainly again) and
// `ReuseGrid` makes the next effects start from the shape the last one left.
//
// The target must be a `NodeGrid`; on any other node a grid action logs once at its start
// and changes nothing. Vertex and tile access always goes to the node grid's present grid,
// and an update whose grid is missing, of another kind or size, or without a mesh (too many
// points for 16-bit indices) does nothing, so no update ever touches memory outside a grid.
#pragma once

#include <utility>

#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/Grid.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

namespace gx {

class NodeGrid;

class GridAction : public ActionInterval {
 public:
  // The interval initialisation, then the grid size; false only when the former fails.
  bool initWithDuration(float duration, const Size& gridSize);

  const Size& getGridSize() const { return _gridSize; }

  GridAction* clone() const override = 0;
  // A ReverseTime over a clone: every effect reverses by running a copy backwards in time.
  ActionInterval* reverse() const override;
  void startWithTarget(Node* target) override;

  // A new autoreleased grid for this action; null in the base.
  virtual GridBase* getGrid();

 protected:
  GridAction() = default;
  ~GridAction() override = default;

  // Whether `grid` is of the kind getGrid makes (a started action may reuse it).
  virtual bool isGridOfItsKind(const GridBase* grid) const;

  Size _gridSize;                       // columns and rows of the grid this action wants
  NodeGrid* _gridNodeTarget = nullptr;  // the target seen as a node grid; not retained
};

// Bends a Grid3D: one vertex per grid point, shared by the cells around it.
class Grid3DAction : public GridAction {
 public:
  GridBase* getGrid() override;

  // Point (column, row) of the present grid; zero and nothing written when there is none.
  Vec3 getOriginalVertex(const Vec2& position) const;
  void setVertex(const Vec2& position, const Vec3& vertex);

 protected:
  bool isGridOfItsKind(const GridBase* grid) const override;
  // The grid an update works on, or null (the update then does nothing).
  Grid3D* grid3D() const;
};

// Moves the tiles of a TiledGrid3D: four vertices of their own per cell.
class TiledGrid3DAction : public GridAction {
 public:
  GridBase* getGrid() override;

  // Tile (column, row) of the present grid; zero and nothing written when there is none.
  Quad3 getOriginalTile(const Vec2& position) const;
  void setTile(const Vec2& position, const Quad3& coords);

 protected:
  bool isGridOfItsKind(const GridBase* grid) const override;
  // The grid an update works on, or null (the update then does nothing).
  TiledGrid3D* tiledGrid() const;
};

// The amplitude of a wave-like effect and the rate that scales it (1 unless set; an
// accelerating wrapper may vary it while the effect runs). Clones start again at rate 1.
template <class Base>
class AmplitudeAction : public Base {
 public:
  float getAmplitude() const { return _amplitude; }
  void setAmplitude(float amplitude) { _amplitude = amplitude; }
  float getAmplitudeRate() const { return _amplitudeRate; }
  void setAmplitudeRate(float amplitudeRate) { _amplitudeRate = amplitudeRate; }

 protected:
  // The amplitude as the formulas use it: amplitude · rate.
  float scaledAmplitude(float wave) const { return wave * _amplitude * _amplitudeRate; }

  float _amplitude = 0;
  float _amplitudeRate = 1.0f;
};

// An amplitude effect of a number of periods (waves, jumps) over its run.
template <class Base>
class WavesAction : public AmplitudeAction<Base> {
 public:
  bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!Base::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    this->_amplitude = amplitude;
    this->_amplitudeRate = 1.0f;
    return true;
  }

 protected:
  // The phase after `_waves` full periods at `time`: t·π·waves·2.
  float phaseAt(float time) const { return time * 3.1415927f * static_cast<float>(_waves) * 2.0f; }

  unsigned int _waves = 0;
};

// An effect that moves vertices by random whole offsets of up to `range`, in z only when
// asked.
template <class Base>
class ShakeAction : public Base {
 public:
  bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    if (!Base::initWithDuration(duration, gridSize)) return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
  }

 protected:
  int _randrange = 0;
  bool _shakeZ = false;
};

// A new autoreleased effect of type T set up by its initWithDuration (args...); null when
// that fails.
template <class T, class... Args>
T* createGridAction(Args&&... args) {
  return gx::create<T>([&](T* self) { return self->initWithDuration(std::forward<Args>(args)...); });
}

// One random offset of the shaking effects: (rand() mod 2·range) − range, a whole number
// from −range to range − 1 drawn from the process-wide generator. A range of 0 shakes
// nothing and draws nothing.
float shakeOffset(int range);

// Deactivates the node grid's grid: the grid stays, and the node grid draws its children
// directly again.
class StopGrid : public ActionInstant {
 public:
  static StopGrid* create();

  void startWithTarget(Node* target) override;
  StopGrid* clone() const override;
  StopGrid* reverse() const override;

 protected:
  NodeGrid* _gridNodeTarget = nullptr;  // not retained
};

// Adds `times` to the reuse count of the node grid's active grid: that many of the next grid
// actions of the same size start from the shape the grid has when they start.
class ReuseGrid : public ActionInstant {
 public:
  static ReuseGrid* create(int times);

  bool initWithTimes(int times);

  void startWithTarget(Node* target) override;
  ReuseGrid* clone() const override;
  ReuseGrid* reverse() const override;

 protected:
  NodeGrid* _gridNodeTarget = nullptr;  // not retained
  int _times = 0;
};

}  // namespace gx
