/*
 * Deforms a node's tiled grid over time: tiles shake, shatter, trade places, shrink away, switch
 * off, wave, jump or slide apart in lines. Each update computes tiles from the grid's original
 * ones, not from the last frame's, so offsets do not build up and an effect depends on the time it
 * is given. The effects that need a random order or a window size prepare it in startWithTarget,
 * after the base class has started, and their updates rely on it. Tiles are numbered column by
 * column, index = column * rows + row, and the shuffled orders, the stored tiles and the loops all
 * have to agree on that. Without a tiled grid, updates change nothing.
 */
#include "2d/ActionTiledGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/Console.h"
#include "base/Director.h"

namespace gx {

namespace {

constexpr float kTiledGridPi = 3.1415927f;
// A seed of all bits set leaves the process-wide generator as it is.
constexpr unsigned int kNoSeed = UINT_MAX;

// Calls `visit` (column, row) for every tile, the column in the outer loop.
template <class Visit>
void forEachTile(const Size& gridSize, Visit&& visit) {
  // Fractions are cut off, and a size of zero or less visits nothing. The column-first order is
  // relied on by ShuffleTiles::update, which counts its tiles along with it.
  const int columns = static_cast<int>(gridSize.width);
  const int rows = static_cast<int>(gridSize.height);
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) visit(i, j);
  }
}

// Every tile read from the original tiles, changed by `move` (column, row, tile) and written.
template <class Move>
void moveAllTiles(TiledGrid3D* grid, const Size& gridSize, Move&& move) {
  forEachTile(gridSize, [&](int i, int j) {
    const Vec2 position(static_cast<float>(i), static_cast<float>(j));
    // Starting from the original tile is what keeps repeated updates from adding their offsets on
    // top of each other.
    Quad3 coords = grid->getOriginalTile(position);
    move(i, j, coords);
    grid->setTile(position, coords);
  });
}

// Adds `offset` to one coordinate of all four corners.
void offsetCorners(Quad3& coords, float Vec3::*axis, float offset) {
  for (Vec3* corner : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) corner->*axis += offset;
}

// Random whole offsets for every corner: x of bottom-left, bottom-right, top-left and
// top-right, then y in that order, then z when asked.
void shakeCorners(Quad3& coords, int range, bool shakeZ) {
  // The nesting fixes which random draw lands on which corner. Swapping the loops would give a
  // different picture for the same generator state.
  for (float Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
    // Leaving before z also leaves the generator undrawn: a tile takes 8 offsets without z and 12
    // with it.
    if (axis == &Vec3::z && !shakeZ) break;
    for (Vec3* corner : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) corner->*axis += shakeOffset(range);
  }
}

void turnOn(TiledGrid3D* grid, const Vec2& pos) {
  if (grid != nullptr) grid->setTile(pos, grid->getOriginalTile(pos));
}

void turnOff(TiledGrid3D* grid, const Vec2& pos) {
  // A default quad has its four corners in one place, so the tile covers no area and disappears.
  // turnOn brings it back from the original tiles.
  if (grid != nullptr) grid->setTile(pos, Quad3{});
}

// The Fisher-Yates shuffle the seeded effects share: from the last element down, each
// swapped with one drawn from those up to it.
void shuffleOrder(unsigned int* array, unsigned int len) {
  // The test happens before the decrement, so the unsigned counter stops cleanly at 0 and a length
  // of 0 does nothing. For a length of 4, k runs 3, 2, 1, 0 and r is drawn from 0 … k, which lets
  // an element stay where it is.
  for (unsigned int k = len; k-- > 0;) {
    const unsigned int r = static_cast<unsigned int>(std::rand()) % (k + 1);
    std::swap(array[k], array[r]);
  }
}

// The number of tiles to order: those of the grid the effect moves, none without one (the
// grid's mesh bounds the count, whatever size a script asked for).
unsigned int tilesOfPresentGrid(const TiledGrid3D* grid, const Size& gridSize) {
  return grid != nullptr ? static_cast<unsigned int>(gridSize.width * gridSize.height) : 0;
}

// Seeds the generator (unless told not to) and returns 0 … count − 1 shuffled.
void buildShuffledOrder(unsigned int seed, unsigned int count, std::vector<unsigned int>* order) {
  // This reseeds rand for the whole process, so later draws made elsewhere follow from it too.
  // With the same C library, the same seed and count give the same order.
  if (seed != kNoSeed) std::srand(seed);
  order->resize(count);
  for (unsigned int k = 0; k < count; ++k) (*order)[k] = k;
  shuffleOrder(order->data(), count);
}

}  // namespace

// ---------------------------------------------------------------------------
// ShakyTiles3D, ShatteredTiles3D
// ---------------------------------------------------------------------------

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
  return createGridAction<ShakyTiles3D>(duration, gridSize, range, shakeZ);
}

ShakyTiles3D* ShakyTiles3D::clone() const {
  return create(_duration, _gridSize, _randrange, _shakeZ);
}

// New offsets are drawn on every update whatever the time is, which makes the tiles jitter for as
// long as the action runs.
void ShakyTiles3D::update(float) {
  TiledGrid3D* grid = tiledGrid();
  if (grid == nullptr) return;
  moveAllTiles(grid, _gridSize,
               [this](int, int, Quad3& coords) { shakeCorners(coords, _randrange, _shakeZ); });
}

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ) {
  return createGridAction<ShatteredTiles3D>(duration, gridSize, range, shatterZ);
}

ShatteredTiles3D* ShatteredTiles3D::clone() const {
  return create(_duration, _gridSize, _randrange, _shakeZ);
}

void ShatteredTiles3D::update(float) {
  if (_once) return;
  TiledGrid3D* grid = tiledGrid();
  if (grid == nullptr) return;
  moveAllTiles(grid, _gridSize,
               [this](int, int, Quad3& coords) { shakeCorners(coords, _randrange, _shakeZ); });
  // Set only after the tiles were moved, so an update that found no grid leaves the shattering to
  // a later one. From then on the broken tiles stay as they are.
  _once = true;
}

// ---------------------------------------------------------------------------
// ShuffleTiles
// ---------------------------------------------------------------------------

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed) {
  return createGridAction<ShuffleTiles>(duration, gridSize, seed);
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
  if (!GridAction::initWithDuration(duration, gridSize)) return false;
  _seed = seed;
  return true;
}

// The seed is handed on, not the order. The clone shuffles again at its own start and gets the
// same order for the same tile count, unless the seed is kNoSeed.
ShuffleTiles* ShuffleTiles::clone() const {
  return create(_duration, _gridSize, _seed);
}

void ShuffleTiles::shuffle(unsigned int* array, unsigned int len) {
  shuffleOrder(array, len);
}

// Returns how many columns and rows the tile has to travel. With 3 rows, the tile at (1, 2) has
// index 1 * 3 + 2 = 5; if the order holds 7 there, its destination is column 7 / 3 = 2, row 7 % 3
// = 1, and the result is (1, -1).
Size ShuffleTiles::getDelta(const Size& pos) const {
  const auto rows = static_cast<unsigned int>(_gridSize.height);
  const bool inside =
      pos.width >= 0 && pos.height >= 0 && pos.width < _gridSize.width && pos.height < _gridSize.height;
  // Computed only for a position inside the grid, because converting a negative float to an
  // unsigned type is undefined.
  const size_t index = inside ? static_cast<size_t>(pos.width * _gridSize.height + pos.height) : 0;
  // This also protects the division by rows below: a grid without rows has an empty order and
  // returns here.
  if (!inside || index >= _tilesOrder.size()) {
    log("ShuffleTiles: no destination for the tile at (%g, %g)", pos.width, pos.height);
    return Size::ZERO;
  }
  const unsigned int destination = _tilesOrder[index];
  const unsigned int column = destination / rows;
  const unsigned int row = destination % rows;
  // The subtraction is done in floats because the difference may be negative; in unsigned numbers,
  // column 0 minus column 2 would wrap around.
  return Size(static_cast<float>(static_cast<int>(static_cast<float>(column) - pos.width)),
              static_cast<float>(static_cast<int>(static_cast<float>(row) - pos.height)));
}

// Takes tile->position as an offset counted in tiles and scales it by the grid's step: 0.5 of a
// tile at a step of 41 is 20.5, cut to 20. Truncation goes towards zero, so both directions round
// alike.
void ShuffleTiles::placeTile(const Vec2& pos, Tile* tile) {
  TiledGrid3D* grid = tiledGrid();
  if (grid == nullptr || tile == nullptr) return;
  Quad3 coords = grid->getOriginalTile(pos);
  const Vec2& step = grid->getStep();
  // Whole points, so the slid tiles keep their texels on pixel boundaries.
  offsetCorners(coords, &Vec3::x, std::trunc(step.x * tile->position.x));
  offsetCorners(coords, &Vec3::y, std::trunc(step.y * tile->position.y));
  grid->setTile(pos, coords);
}

void ShuffleTiles::startWithTarget(Node* target) {
  GridAction::startWithTarget(target);
  _tilesCount = tilesOfPresentGrid(tiledGrid(), _gridSize);
  // Has to come before the loop below, since getDelta looks destinations up in _tilesOrder.
  buildShuffledOrder(_seed, _tilesCount, &_tilesOrder);
  _tiles.resize(_tilesCount);
  if (_tilesCount == 0) return;
  forEachTile(_gridSize, [this](int i, int j) {
    const Vec2 cell(static_cast<float>(i), static_cast<float>(j));
    Tile& tile = _tiles[static_cast<size_t>(i) * static_cast<size_t>(_gridSize.height) + j];
    tile.position = cell;
    tile.startPosition = cell;
    tile.delta = getDelta(Size(cell.x, cell.y));
  });
}

void ShuffleTiles::update(float time) {
  if (tiledGrid() == nullptr || _tiles.size() != _tilesCount) return;
  // Counting up matches the index startWithTarget stored each tile under, because both walk the
  // grid through forEachTile.
  size_t index = 0;
  forEachTile(_gridSize, [&](int i, int j) {
    Tile& tile = _tiles[index++];
    // From here on position holds the distance travelled so far, in tiles, and no longer the cell
    // set at the start. At time 1 it equals delta and the tile covers its destination.
    tile.position = Vec2(tile.delta.width, tile.delta.height) * time;
    placeTile(Vec2(static_cast<float>(i), static_cast<float>(j)), &tile);
  });
}

// ---------------------------------------------------------------------------
// FadeOutTRTiles and its variants
// ---------------------------------------------------------------------------

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize) {
  return createGridAction<FadeOutTRTiles>(duration, gridSize);
}

FadeOutTRTiles* FadeOutTRTiles::clone() const {
  return create(_duration, _gridSize);
}

// Returns the fraction of its size a tile keeps: 0 is gone, 1 or more is whole. On a 10 x 10 grid
// at time 0.5 the divisor is 10, so tile (2, 3) gets 0.5^6, about 0.016, and tile (5, 5) gets 1.
// The fade thus spreads from the origin, and the sixth power keeps its edge narrow.
float FadeOutTRTiles::testFunc(const Size& pos, float time) {
  const Size n = _gridSize * time;
  // At time 0 there is nothing to divide by, and every tile is still whole.
  if (n.width + n.height == 0.0f) return 1.0f;
  return std::pow((pos.width + pos.height) / (n.width + n.height), 6.0f);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos) {
  turnOn(tiledGrid(), pos);
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos) {
  turnOff(tiledGrid(), pos);
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance) {
  TiledGrid3D* grid = tiledGrid();
  if (grid == nullptr) return;
  Quad3 coords = grid->getOriginalTile(pos);
  const Vec2& step = grid->getStep();
  // Each side moves in by half of what is lost, keeping the tile centred. With a step of 40 and a
  // distance of 0.25, a is 20 * 0.75 = 15, which leaves a width of 10.
  const float a = (step.x * 0.5f) * (1.0f - distance);
  const float b = (1.0f - distance) * (step.y * 0.5f);
  coords.bl += Vec3(a, b, 0);
  coords.br += Vec3(-a, b, 0);
  coords.tl += Vec3(a, -b, 0);
  coords.tr += Vec3(-a, -b, 0);
  grid->setTile(pos, coords);
}

void FadeOutTRTiles::update(float time) {
  if (tiledGrid() == nullptr) return;
  forEachTile(_gridSize, [&](int i, int j) {
    const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
    const float distance = testFunc(Size(pos.x, pos.y), time);
    if (distance == 0.0f) {
      turnOffTile(pos);
    } else if (distance < 1.0f) {
      transformTile(pos, distance);
    } else {
      // Whole tiles are written back too, so one that was shrunk recovers if the time runs
      // backwards.
      turnOnTile(pos);
    }
  });
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize) {
  return createGridAction<FadeOutBLTiles>(duration, gridSize);
}

FadeOutBLTiles* FadeOutBLTiles::clone() const {
  return create(_duration, _gridSize);
}

float FadeOutBLTiles::testFunc(const Size& pos, float time) {
  // Here the front shrinks with time and the ratio is turned over, so the tiles farthest from the
  // origin go first. On a 10 x 10 grid at time 0.5, tile (9, 9) gets (10 / 18)^6, about 0.03.
  const Size n = _gridSize * (1.0f - time);
  if (pos.width + pos.height == 0.0f) return 1.0f;
  return std::pow((n.width + n.height) / (pos.width + pos.height), 6.0f);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize) {
  return createGridAction<FadeOutUpTiles>(duration, gridSize);
}

FadeOutUpTiles* FadeOutUpTiles::clone() const {
  return create(_duration, _gridSize);
}

// Only the row counts, so a whole row fades together, the lowest first. With 10 rows at time 0.5,
// row 2 gets (2 / 5)^6, about 0.004, and row 5 is still whole.
float FadeOutUpTiles::testFunc(const Size& pos, float time) {
  const Size n = _gridSize * time;
  if (n.height == 0.0f) return 1.0f;
  return std::pow(pos.height / n.height, 6.0f);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance) {
  TiledGrid3D* grid = tiledGrid();
  if (grid == nullptr) return;
  Quad3 coords = grid->getOriginalTile(pos);
  // Only the height closes in on the middle. The width stays, so neighbours in a row keep touching
  // and the row thins like a slat.
  const float b = (grid->getStep().y * 0.5f) * (1.0f - distance);
  coords.bl.y += b;
  coords.br.y += b;
  coords.tl.y -= b;
  coords.tr.y -= b;
  grid->setTile(pos, coords);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize) {
  return createGridAction<FadeOutDownTiles>(duration, gridSize);
}

FadeOutDownTiles* FadeOutDownTiles::clone() const {
  return create(_duration, _gridSize);
}

float FadeOutDownTiles::testFunc(const Size& pos, float time) {
  const Size n = _gridSize * (1.0f - time);
  if (pos.height == 0.0f) return 1.0f;
  // With 10 rows at time 0.5, row 9 gets (5 / 9)^6, about 0.03, while row 5 gets 1: the highest
  // rows go first.
  return std::pow(n.height / pos.height, 6.0f);
}

// ---------------------------------------------------------------------------
// TurnOffTiles
// ---------------------------------------------------------------------------

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) {
  // 0 is an ordinary seed, not kNoSeed, so this overload reseeds the generator at each start and
  // repeats its order.
  return create(duration, gridSize, 0);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed) {
  return createGridAction<TurnOffTiles>(duration, gridSize, seed);
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
  if (!GridAction::initWithDuration(duration, gridSize)) return false;
  _seed = seed;
  return true;
}

TurnOffTiles* TurnOffTiles::clone() const {
  return create(_duration, _gridSize, _seed);
}

void TurnOffTiles::shuffle(unsigned int* array, unsigned int len) {
  shuffleOrder(array, len);
}

void TurnOffTiles::turnOnTile(const Vec2& pos) {
  turnOn(tiledGrid(), pos);
}

void TurnOffTiles::turnOffTile(const Vec2& pos) {
  turnOff(tiledGrid(), pos);
}

void TurnOffTiles::startWithTarget(Node* target) {
  GridAction::startWithTarget(target);
  _tilesCount = tilesOfPresentGrid(tiledGrid(), _gridSize);
  buildShuffledOrder(_seed, _tilesCount, &_tilesOrder);
}

void TurnOffTiles::update(float time) {
  TiledGrid3D* grid = tiledGrid();
  if (grid == nullptr || _tilesOrder.size() != _tilesCount) return;
  // An overshooting ease may pass a progress outside 0 … 1; beyond the ends nothing changes.
  const float progress = std::clamp(time, 0.0f, 1.0f);
  // The first turnedOff entries of the order are dark: 12 tiles at 0.5 give 6. As the order stays
  // fixed during a run, a tile that went dark remains so while the time grows, and comes back if
  // it falls.
  const auto turnedOff = static_cast<unsigned int>(static_cast<float>(_tilesCount) * progress);
  const auto rows = static_cast<unsigned int>(_gridSize.height);
  for (unsigned int k = 0; k < _tilesCount; ++k) {
    const unsigned int tile = _tilesOrder[k];
    // Turns the index back into a cell: with 3 rows, tile 7 is column 2, row 1.
    const Vec2 pos(static_cast<float>(static_cast<unsigned int>(static_cast<float>(tile) / _gridSize.height)),
                   static_cast<float>(tile % rows));
    if (k < turnedOff) {
      turnOff(grid, pos);
    } else {
      turnOn(grid, pos);
    }
  }
}

// ---------------------------------------------------------------------------
// WavesTiles3D, JumpTiles3D
// ---------------------------------------------------------------------------

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves,
                                   float amplitude) {
  return createGridAction<WavesTiles3D>(duration, gridSize, waves, amplitude);
}

WavesTiles3D* WavesTiles3D::clone() const {
  return create(_duration, _gridSize, _waves, _amplitude);
}

void WavesTiles3D::update(float time) {
  TiledGrid3D* grid = tiledGrid();
  if (grid == nullptr) return;
  const float phase = phaseAt(time);
  moveAllTiles(grid, _gridSize, [&](int, int, Quad3& coords) {
    // One height, taken from the bottom-left corner, serves all four corners, so a tile rises flat
    // instead of bending. The factor 0.01 puts tiles whose x + y differ by 100 one radian apart.
    const float z = scaledAmplitude(std::sin(phase + (coords.bl.x + coords.bl.y) * 0.01f));
    for (Vec3* corner : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) corner->z = z;
  });
}

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps,
                                 float amplitude) {
  return createGridAction<JumpTiles3D>(duration, gridSize, numberOfJumps, amplitude);
}

JumpTiles3D* JumpTiles3D::clone() const {
  return create(_duration, _gridSize, _waves, _amplitude);
}

void JumpTiles3D::update(float time) {
  TiledGrid3D* grid = tiledGrid();
  if (grid == nullptr) return;
  const float jumps = static_cast<float>(_waves);
  const float sinz = scaledAmplitude(std::sin(phaseAt(time)));
  // Adding 1 before multiplying by pi shifts this sine by half a turn. With one jump at time 0.25
  // it is sin(1.5 pi) = -1, and at time 0 it is about 0.
  const float sinz2 = scaledAmplitude(std::sin((time * jumps * 2.0f + 1.0f) * kTiledGridPi));
  moveAllTiles(grid, _gridSize, [&](int i, int j, Quad3& coords) {
    // Odd and even sums of column and row form a checkerboard, so tiles sharing an edge take
    // different heights.
    offsetCorners(coords, &Vec3::z, (i + j) % 2 ? sinz2 : sinz);
  });
}

// ---------------------------------------------------------------------------
// SplitRows, SplitCols
// ---------------------------------------------------------------------------

namespace {

// Slides each line of tiles (rows along x, or columns along y) by t·distance, even lines
// backwards and odd ones forwards.
void splitLines(TiledGrid3D* grid, unsigned int lines, bool rows, float distance, float time) {
  for (unsigned int k = 0; k < lines; ++k) {
    const Vec2 pos = rows ? Vec2(0, static_cast<float>(k)) : Vec2(static_cast<float>(k), 0);
    Quad3 coords = grid->getOriginalTile(pos);
    const float direction = k % 2 == 0 ? -1.0f : 1.0f;
    offsetCorners(coords, rows ? &Vec3::x : &Vec3::y, time * (distance * direction));
    grid->setTile(pos, coords);
  }
}

}  // namespace

SplitRows* SplitRows::create(float duration, unsigned int nRows) {
  return createGridAction<SplitRows>(duration, nRows);
}

bool SplitRows::initWithDuration(float duration, unsigned int nRows) {
  _rows = nRows;
  // The grid is one column wide, so a tile is a whole row and splitLines can address it as (0, k).
  return GridAction::initWithDuration(duration, Size(1, static_cast<float>(nRows)));
}

SplitRows* SplitRows::clone() const {
  return create(_duration, _rows);
}

void SplitRows::startWithTarget(Node* target) {
  GridAction::startWithTarget(target);
  // Taken once per start: a window resized during the run does not change how far the rows slide.
  _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float time) {
  if (TiledGrid3D* grid = tiledGrid()) splitLines(grid, _rows, true, _winSize.width, time);
}

SplitCols* SplitCols::create(float duration, unsigned int nCols) {
  return createGridAction<SplitCols>(duration, nCols);
}

bool SplitCols::initWithDuration(float duration, unsigned int nCols) {
  _cols = nCols;
  // One row high, so a tile is a whole column, addressed as (k, 0).
  return GridAction::initWithDuration(duration, Size(static_cast<float>(nCols), 1));
}

SplitCols* SplitCols::clone() const {
  return create(_duration, _cols);
}

void SplitCols::startWithTarget(Node* target) {
  GridAction::startWithTarget(target);
  _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float time) {
  // Columns slide along y, hence the window's height as the distance, where SplitRows uses its
  // width.
  if (TiledGrid3D* grid = tiledGrid()) splitLines(grid, _cols, false, _winSize.height, time);
}

}  // namespace gx
