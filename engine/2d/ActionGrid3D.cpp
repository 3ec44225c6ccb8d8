/*
 * Computes the bent shapes of a Grid3D, one effect per class, as a function of the progress handed
 * to update. The create functions pass their settings to an initialiser, and clones are rebuilt by
 * the same route from the stored settings. An update asks grid3D() for the present grid, returns
 * at once when there is none, and derives its per-frame values before visiting any point. The
 * general effects then give a small per-vertex function to the shared loops, which feed it
 * original vertices and store the results as drawn ones. The two flips instead share one routine
 * that places the four corners of a single cell.
 */
#include "2d/ActionGrid3D.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gx {

namespace {

// Single precision like the literal in phaseAt, so angles computed here and phases computed there
// use the same value of pi.
constexpr float kGrid3DPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// Moves the grid points of columns [firstColumn, lastColumn] and rows [firstRow, lastRow]:
// each point is read from the original vertices, changed by `move` (column, row, vertex)
// and written to the drawn vertices.
template <class Move>
void movePoints(Grid3D* grid, int firstColumn, int lastColumn, int firstRow, int lastRow, Move&& move) {
  // Both bounds are inclusive, and a last index below the first simply gives an empty loop.
  for (int i = firstColumn; i <= lastColumn; ++i) {
    for (int j = firstRow; j <= lastRow; ++j) {
      const Vec2 position(static_cast<float>(i), static_cast<float>(j));
      Vec3 vertex = grid->getOriginalVertex(position);
      move(i, j, vertex);
      grid->setVertex(position, vertex);
    }
  }
}

// Every point of the grid.
template <class Move>
void moveAllPoints(Grid3D* grid, const Size& gridSize, Move&& move) {
  // The size counts cells, and a row of n cells has n + 1 points, so the last index is the size
  // itself: a 4 x 3 grid has 5 x 4 = 20 points to move.
  movePoints(grid, 0, static_cast<int>(gridSize.width), 0, static_cast<int>(gridSize.height),
             std::forward<Move>(move));
}

}  // namespace

// ---------------------------------------------------------------------------
// Waves3D
// ---------------------------------------------------------------------------

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
  return createGridAction<Waves3D>(duration, gridSize, waves, amplitude);
}

Waves3D* Waves3D::clone() const {
  return create(_duration, _gridSize, _waves, _amplitude);
}

void Waves3D::update(float time) {
  Grid3D* grid = grid3D();
  if (grid == nullptr) return;
  const float phase = phaseAt(time);
  // The factor 0.01 turns position into phase, so one wave spans about 628 units of x + y. The
  // position term is there at time 0 too: with phase 0, a point where x + y is 157 already stands
  // at nearly the full scaled amplitude.
  moveAllPoints(grid, _gridSize,
                [&](int, int, Vec3& v) { v.z += scaledAmplitude(std::sin(phase + (v.x + v.y) * 0.01f)); });
}

// ---------------------------------------------------------------------------
// FlipX3D, FlipY3D
// ---------------------------------------------------------------------------

namespace {

// Flips initialise through the virtual initWithSize, which refuses any grid but 1 x 1.
template <class Flip>
Flip* createFlip(const Size& gridSize, float duration) {
  return gx::create<Flip>([&](Flip* self) { return self->initWithSize(gridSize, duration); });
}

// Turns a 1 x 1 grid over about its middle line across `axis` (x: FlipX3D, y: FlipY3D). The
// corners on one side take the coordinate d, lifted by dz; those on the other move back by
// d, lowered by dz. On a mirrored grid (its far corner not beyond its near one along the
// axis) the sides swap.
void flipGrid(Grid3D* grid, float time, float Vec3::*axis) {
  // The angle runs over half a turn. For an extent of 100, halfway through gives mz = 1 and m =
  // 0.707, hence d = 29.3 and dz = 25; at the end m is about 0 and d about 100, so the two sides
  // have changed places.
  const float angle = time * kGrid3DPi;
  const float mz = std::sin(angle);
  const float m = std::cos(angle * 0.5f);

  // Points (1, 1) and (0, 0) are opposite corners, so this one pair gives the extent along either
  // axis.
  const Vec3 p = grid->getOriginalVertex(Vec2(1, 1));
  const Vec3 q = grid->getOriginalVertex(Vec2(0, 0));
  const bool normal = p.*axis > q.*axis;
  const float extent = normal ? p.*axis : q.*axis;
  const float d = extent - extent * m;
  const float dz = std::fabs(std::floor(mz * extent * 0.25f));

  const bool alongX = axis == &Vec3::x;
  for (int side = 0; side <= 1; ++side) {
    // Normally side 0 takes d and side 1 moves back; on a mirrored grid side 0 holds the larger
    // coordinate, so the roles are exchanged.
    const bool takes = (side == 0) == normal;
    for (int k = 0; k <= 1; ++k) {
      const Vec2 position = alongX ? Vec2(static_cast<float>(side), static_cast<float>(k))
                                   : Vec2(static_cast<float>(k), static_cast<float>(side));
      Vec3 v = grid->getOriginalVertex(position);
      if (takes) {
        // This sets the coordinate outright while the other branch subtracts, so the sides swap
        // exactly only when the smaller coordinate is 0.
        v.*axis = d;
        v.z += dz;
      } else {
        v.*axis -= d;
        v.z -= dz;
      }
      grid->setVertex(position, v);
    }
  }
}

}  // namespace

FlipX3D* FlipX3D::create(float duration) {
  return createFlip<FlipX3D>(Size(1, 1), duration);
}

bool FlipX3D::initWithSize(const Size& gridSize, float duration) {
  // flipGrid addresses just the points with indices 0 and 1, so on a larger grid the remaining
  // points would never be moved.
  if (gridSize.width != 1.0f || gridSize.height != 1.0f) return false;
  return GridAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const {
  return createFlip<FlipX3D>(_gridSize, _duration);
}

void FlipX3D::update(float time) {
  if (Grid3D* grid = grid3D()) flipGrid(grid, time, &Vec3::x);
}

FlipY3D* FlipY3D::create(float duration) {
  return createFlip<FlipY3D>(Size(1, 1), duration);
}

FlipY3D* FlipY3D::clone() const {
  // The type argument matters: the new object must be a FlipY3D for its update to turn the grid
  // along y.
  return createFlip<FlipY3D>(_gridSize, _duration);
}

void FlipY3D::update(float time) {
  if (Grid3D* grid = grid3D()) flipGrid(grid, time, &Vec3::y);
}

// ---------------------------------------------------------------------------
// Lens3D
// ---------------------------------------------------------------------------

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius) {
  return createGridAction<Lens3D>(duration, gridSize, position, radius);
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius) {
  if (!GridAction::initWithDuration(duration, gridSize)) return false;
  _position = Vec2(-1, -1);
  setPosition(position);
  _radius = radius;
  _lensEffect = 0.7f;
  _concave = false;
  // Set explicitly because setPosition returns early when the given position equals the (-1, -1)
  // stored above, and the first update must still compute the shape.
  _dirty = true;
  return true;
}

void Lens3D::setPosition(const Vec2& position) {
  if (position.equals(_position)) return;
  _position = position;
  _dirty = true;
}

Lens3D* Lens3D::clone() const {
  return create(_duration, _gridSize, _position, _radius);
}

void Lens3D::update(float) {
  if (!_dirty) return;
  Grid3D* grid = grid3D();
  // Returning here leaves _dirty set, so the shape is computed by a later update that does find a
  // grid.
  if (grid == nullptr) return;
  moveAllPoints(grid, _gridSize, [this](int, int, Vec3& v) {
    Vec2 vect = _position - Vec2(v.x, v.y);
    const float r = vect.length();
    // Written as a negation so that a distance that is not a number is skipped as well. A radius
    // of 0 lets no point through, which also keeps the division below from dividing by zero.
    if (!(r < _radius)) return;
    float pre = (_radius - r) / _radius;
    // Keeps the logarithm finite.
    if (pre == 0.0f) pre = 0.001f;
    // Together with the next line this is radius · pre^_lensEffect. With radius 100, distance 50
    // and effect 0.7, pre is 0.5 and newR is about 61.6; towards the rim pre nears 0 and so does
    // the lift, which joins the lens smoothly to the flat part.
    const float l = std::log(pre) * _lensEffect;
    const float newR = std::exp(l) * _radius;
    // A point exactly on the centre gives a zero vector, which has no direction to normalise; it
    // keeps its original height.
    if (r > 0.0f) {
      vect.normalize();
      vect *= newR;
      // The vector's length is newR here, so the lens effect acts twice, as exponent above and as
      // factor now: 61.6 · 0.7 lifts the example point by about 43.
      v.z += (_concave ? -1.0f : 1.0f) * vect.length() * _lensEffect;
    }
  });
  _dirty = false;
}

// ---------------------------------------------------------------------------
// Ripple3D
// ---------------------------------------------------------------------------

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           unsigned int waves, float amplitude) {
  return createGridAction<Ripple3D>(duration, gridSize, position, radius, waves, amplitude);
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude) {
  if (!WavesAction::initWithDuration(duration, gridSize, waves, amplitude)) return false;
  _position = position;
  _radius = radius;
  return true;
}

Ripple3D* Ripple3D::clone() const {
  return create(_duration, _gridSize, _position, _radius, _waves, _amplitude);
}

void Ripple3D::update(float time) {
  Grid3D* grid = grid3D();
  if (grid == nullptr) return;
  const float phase = phaseAt(time);
  moveAllPoints(grid, _gridSize, [&](int, int, Vec3& v) {
    const float r = (_position - Vec2(v.x, v.y)).length();
    // As in the lens, this also skips every point when the radius is 0, before anything is divided
    // by it.
    if (!(r < _radius)) return;
    const float rr = _radius - r;
    const float quotient = rr / _radius;
    // Squaring makes the waves fade faster than linearly: halfway to the edge a point gets a
    // quarter of the amplitude, and at the edge nothing.
    const float rate = quotient * quotient;
    // The phase grows with the distance from the edge, so as time advances the crests travel
    // outwards from the centre. One wave spans about 63 units.
    v.z += rate * scaledAmplitude(std::sin(phase + rr * 0.1f));
  });
}

// ---------------------------------------------------------------------------
// Shaky3D
// ---------------------------------------------------------------------------

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
  return createGridAction<Shaky3D>(duration, gridSize, range, shakeZ);
}

Shaky3D* Shaky3D::clone() const {
  return create(_duration, _gridSize, _randrange, _shakeZ);
}

void Shaky3D::update(float) {
  Grid3D* grid = grid3D();
  if (grid == nullptr) return;
  moveAllPoints(grid, _gridSize, [this](int, int, Vec3& v) {
    // Each coordinate gets its own draw, so a point moves independently in x and y; the draw for z
    // is made only when asked for.
    v.x += shakeOffset(_randrange);
    v.y += shakeOffset(_randrange);
    if (_shakeZ) v.z += shakeOffset(_randrange);
  });
}

// ---------------------------------------------------------------------------
// Liquid
// ---------------------------------------------------------------------------

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
  return createGridAction<Liquid>(duration, gridSize, waves, amplitude);
}

Liquid* Liquid::clone() const {
  return create(_duration, _gridSize, _waves, _amplitude);
}

void Liquid::update(float time) {
  Grid3D* grid = grid3D();
  if (grid == nullptr) return;
  const float phase = phaseAt(time);
  // The border stays where it is, so the grabbed picture keeps its frame.
  movePoints(grid, 1, static_cast<int>(_gridSize.width) - 1, 1, static_cast<int>(_gridSize.height) - 1,
             [&](int, int, Vec3& v) {
               // Each coordinate sways by its own value, which squeezes and stretches the picture
               // along both axes. A grid with a single column or row has no inner points, so
               // nothing moves there.
               v.x += scaledAmplitude(std::sin(phase + v.x * 0.01f));
               v.y += scaledAmplitude(std::sin(phase + v.y * 0.01f));
             });
}

// ---------------------------------------------------------------------------
// Waves
// ---------------------------------------------------------------------------

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                     bool horizontal, bool vertical) {
  return createGridAction<Waves>(duration, gridSize, waves, amplitude, horizontal, vertical);
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                             bool horizontal, bool vertical) {
  if (!WavesAction::initWithDuration(duration, gridSize, waves, amplitude)) return false;
  _horizontal = horizontal;
  _vertical = vertical;
  return true;
}

Waves* Waves::clone() const {
  return create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical);
}

void Waves::update(float time) {
  Grid3D* grid = grid3D();
  if (grid == nullptr) return;
  const float phase = phaseAt(time);
  moveAllPoints(grid, _gridSize, [&](int, int, Vec3& v) {
    if (_vertical) v.x += scaledAmplitude(std::sin(phase + v.y * 0.01f));
    // With both directions on, this reads the x already shifted by the line above, so swapping the
    // two lines would change the shape.
    if (_horizontal) v.y += scaledAmplitude(std::sin(phase + v.x * 0.01f));
  });
}

// ---------------------------------------------------------------------------
// Twirl
// ---------------------------------------------------------------------------

Twirl* Twirl::create(float duration, const Size& gridSize, Vec2 position, unsigned int twirls,
                     float amplitude) {
  return createGridAction<Twirl>(duration, gridSize, position, twirls, amplitude);
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, Vec2 position, unsigned int twirls,
                             float amplitude) {
  if (!GridAction::initWithDuration(duration, gridSize)) return false;
  _position = position;
  _twirls = twirls;
  _amplitude = amplitude;
  // AmplitudeAction has no initialiser of its own, so the rate is reset here, as WavesAction does
  // for the wave effects.
  _amplitudeRate = 1.0f;
  return true;
}

Twirl* Twirl::clone() const {
  return create(_duration, _gridSize, _position, _twirls, _amplitude);
}

void Twirl::update(float time) {
  Grid3D* grid = grid3D();
  if (grid == nullptr) return;
  const Vec2 c = _position;
  const float amp = _amplitude * 0.1f * _amplitudeRate;
  // Adding a quarter turn makes this minus the sine of the phase: 0 at the start, then swinging
  // both ways. With one twirl it is -1 at time 0.25 and 1 at time 0.75.
  const float turn = std::cos(kHalfPi + time * kGrid3DPi * static_cast<float>(_twirls) * 2.0f);
  const Vec2 middle(_gridSize.width * 0.5f, _gridSize.height * 0.5f);
  moveAllPoints(grid, _gridSize, [&](int i, int j, Vec3& v) {
    // The distance from the middle in grid units, not points.
    const float r = (Vec2(static_cast<float>(i), static_cast<float>(j)) - middle).length();
    // The angle in radians grows with the distance from the grid's middle. On a 10 x 10 grid a
    // corner has r = 7.07, so amplitude 1 and a turn of -1 give about -0.71.
    const float a = amp * (r * turn);
    // A plain rotation about c, which keeps each point's distance from it. Both offsets are
    // computed before v is written, since each needs the old x and y.
    const float dx = std::sin(a) * (v.y - c.y) + std::cos(a) * (v.x - c.x);
    const float dy = std::cos(a) * (v.y - c.y) - std::sin(a) * (v.x - c.x);
    v.x = c.x + dx;
    v.y = c.y + dy;
  });
}

// ---------------------------------------------------------------------------
// PageTurn3D
// ---------------------------------------------------------------------------

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize) {
  return createGridAction<PageTurn3D>(duration, gridSize);
}

GridBase* PageTurn3D::getGrid() {
  Grid3D* grid = Grid3D::create(_gridSize);
  // Applies to a grid made here; when startWithTarget keeps a fitting grid for reuse, this
  // function is not called. A null result is passed on for startWithTarget to log.
  if (grid != nullptr) grid->setNeedDepthTestForBlit(true);
  return grid;
}

PageTurn3D* PageTurn3D::clone() const {
  return create(_duration, _gridSize);
}

void PageTurn3D::update(float time) {
  Grid3D* grid = grid3D();
  if (grid == nullptr) return;
  // The apex stays at -100 for the first quarter of the run, then sinks ever faster, to about -381
  // at the end.
  const float tt = std::max(0.0f, time - 0.25f);
  const float ay = -500.0f * tt * tt - 100.0f;
  // Falls from a quarter turn towards 0, quickly at first because of the square root: at time 0.25
  // it is already half way. At the start sinTheta is 1, and the formulas below return a point's
  // own x and y, so the page begins flat.
  const float theta = std::sqrt(time) * -kHalfPi + kHalfPi;
  const float sinTheta = std::sin(theta);
  const float cosTheta = std::cos(theta);

  moveAllPoints(grid, _gridSize, [&](int, int, Vec3& v) {
    // The point's place on a cone whose apex lies below the page at (0, ay).
    const float R = std::sqrt(v.x * v.x + (v.y - ay) * (v.y - ay));
    const float r = R * sinTheta;
    // The ratio stays within -1 and 1 because R is at least |x|. R is 0 only at the apex, and ay
    // is never above -100, so points with y of 0 or more stay clear of it.
    const float alpha = std::asin(v.x / R);
    // Since r is R · sinTheta, r · beta equals R · alpha: the arc a point lies along keeps its
    // length, so the page rolls up without stretching.
    const float beta = alpha / sinTheta;
    const float cosBeta = std::cos(beta);
    // Past half a turn the point has curled under: it is laid on the fold. A beta that is
    // not a number (the last frame, where sinTheta is 0) lands there too.
    v.x = static_cast<double>(beta) <= M_PI ? r * std::sin(beta) : 0.0f;
    v.y = (R + ay) - r * (1 - cosBeta) * sinTheta;
    // Dividing by 7 flattens the curl, keeping its height small beside its width.
    v.z = (r * (1 - cosBeta) * cosTheta) / 7;
    // Slightly above the flat page, so the curl is drawn over it.
    if (v.z < 0.5f) v.z = 0.5f;
  });
}

}  // namespace gx
