// The effects that move the tiles of a TiledGrid3D: each update reads tiles from the grid's
// original tiles, moves their corners and writes them back, so nothing accumulates between
// frames except where a class says so (ShatteredTiles3D scatters once and keeps the result).
//
// ShuffleTiles and TurnOffTiles seed the process-wide generator with their seed at every
// start (unless the seed is the unsigned value of −1), so a seeded effect replays the same
// order on every run; ShakyTiles3D and ShatteredTiles3D draw from that same generator.
#pragma once

#include <vector>

#include "2d/ActionGrid.h"

namespace gx {

// The path of one tile of ShuffleTiles: where it is (in cells), where it started and the
// cells it travels.
struct Tile {
  Vec2 position;
  Vec2 startPosition;
  Size delta;
};

// Every tile's corners jump by random whole offsets each frame; a range of 0 keeps them still.
class ShakyTiles3D : public ShakeAction<TiledGrid3DAction> {
 public:
  static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

  ShakyTiles3D* clone() const override;
  void update(float time) override;
};

// Scatters every tile's corners by random whole offsets at the first update, then leaves
// them there for the rest of its life (a restart keeps the scattered tiles); a range of 0
// scatters nothing.
class ShatteredTiles3D : public ShakeAction<TiledGrid3DAction> {
 public:
  static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);

  ShatteredTiles3D* clone() const override;
  void update(float time) override;

 protected:
  bool _once = false;  // the tiles have been scattered (z too when the shake flag is set)
};

// Every tile slides in a straight line, in whole points, to the cell a shuffled order gives
// it, arriving at the end of the run.
class ShuffleTiles : public TiledGrid3DAction {
 public:
  static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);
  bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

  // Shuffles `array` in place with the process-wide generator (from the last element down).
  void shuffle(unsigned int* array, unsigned int len);
  // The cells from tile `pos` to its destination. Before the first start, or for a position
  // outside the grid, there is no destination: (0, 0), logged.
  Size getDelta(const Size& pos) const;
  // Draws tile `pos` moved by the tile record's position (in cells, whole points).
  void placeTile(const Vec2& pos, Tile* tile);

  ShuffleTiles* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  unsigned int _seed = 0;
  unsigned int _tilesCount = 0;
  std::vector<unsigned int> _tilesOrder;  // the destination of each tile; built at each start
  std::vector<Tile> _tiles;               // one per tile, in tile order; built at each start
};

// Tiles fade out from the bottom-left corner towards the top-right: those the front has
// passed vanish, those near it shrink towards their centres.
class FadeOutTRTiles : public TiledGrid3DAction {
 public:
  static FadeOutTRTiles* create(float duration, const Size& gridSize);

  // How whole tile `pos` is at `time`: 0 vanished, below 1 shrunk by transformTile, 1 or
  // more whole.
  virtual float testFunc(const Size& pos, float time);
  // Shrinks tile `pos` by `distance` (0 … 1) towards its centre.
  virtual void transformTile(const Vec2& pos, float distance);
  // The original tile at `pos`.
  void turnOnTile(const Vec2& pos);
  // Collapses the tile at `pos` to one point, so it vanishes.
  void turnOffTile(const Vec2& pos);

  FadeOutTRTiles* clone() const override;
  void update(float time) override;
};

// Fades from the top-right corner towards the bottom-left.
class FadeOutBLTiles : public FadeOutTRTiles {
 public:
  static FadeOutBLTiles* create(float duration, const Size& gridSize);

  float testFunc(const Size& pos, float time) override;
  FadeOutBLTiles* clone() const override;
};

// Fades row by row from the bottom upwards; tiles shrink vertically.
class FadeOutUpTiles : public FadeOutTRTiles {
 public:
  static FadeOutUpTiles* create(float duration, const Size& gridSize);

  float testFunc(const Size& pos, float time) override;
  // Shrinks tile `pos` by `distance` towards its middle line.
  void transformTile(const Vec2& pos, float distance) override;
  FadeOutUpTiles* clone() const override;
};

// Fades row by row from the top downwards.
class FadeOutDownTiles : public FadeOutUpTiles {
 public:
  static FadeOutDownTiles* create(float duration, const Size& gridSize);

  float testFunc(const Size& pos, float time) override;
  FadeOutDownTiles* clone() const override;
};

// Tiles vanish one by one in a shuffled order, a share t of them at progress t.
class TurnOffTiles : public TiledGrid3DAction {
 public:
  // Seed 0.
  static TurnOffTiles* create(float duration, const Size& gridSize);
  static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);
  bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

  // As ShuffleTiles::shuffle.
  void shuffle(unsigned int* array, unsigned int len);
  void turnOnTile(const Vec2& pos);
  void turnOffTile(const Vec2& pos);

  TurnOffTiles* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  unsigned int _seed = 0;
  unsigned int _tilesCount = 0;
  std::vector<unsigned int> _tilesOrder;  // the order tiles go off in; built at each start
};

// Every tile rises and sinks as a whole on a wave running diagonally across the grid.
class WavesTiles3D : public WavesAction<TiledGrid3DAction> {
 public:
  static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

  WavesTiles3D* clone() const override;
  void update(float time) override;
};

// Tiles jump in z, neighbours in opposite phase.
// The number of jumps is the effect's number of waves.
class JumpTiles3D : public WavesAction<TiledGrid3DAction> {
 public:
  static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int numberOfJumps,
                             float amplitude);

  JumpTiles3D* clone() const override;
  void update(float time) override;
};

// Rows slide out sideways, alternately left (even rows) and right, by the window's width in
// pixels over the run.
class SplitRows : public TiledGrid3DAction {
 public:
  static SplitRows* create(float duration, unsigned int nRows);
  bool initWithDuration(float duration, unsigned int nRows);

  SplitRows* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  unsigned int _rows = 0;
  Size _winSize;  // the window in pixels, taken at each start
};

// Columns slide out, alternately down (even columns) and up, by the window's height in
// pixels over the run.
class SplitCols : public TiledGrid3DAction {
 public:
  static SplitCols* create(float duration, unsigned int nCols);
  bool initWithDuration(float duration, unsigned int nCols);

  SplitCols* clone() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  unsigned int _cols = 0;
  Size _winSize;  // the window in pixels, taken at each start
};

}  // namespace gx
