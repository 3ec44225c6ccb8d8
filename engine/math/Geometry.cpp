/*
 * Computes with 2D sizes, rectangles, affine transforms, coordinate texts and stroke outlines,
 * keeping no state between calls. Rectangles are transformed by sending their four corners through
 * the point functions and boxing the results, so the answer stays axis-aligned. The text parsers
 * build on one brace splitter and fall back to the zero value on malformed input. The stroke
 * builder first places a pair of vertices beside each point, then uses the line intersection to
 * put neighbouring pairs in matching order; that second pass needs the pairs already written.
 */
#include "math/Geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "math/MathUtil.h"

namespace gx {

const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
const AffineTransform AffineTransform::IDENTITY = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// ---------------------------------------------------------------------------
// Size and Rect
// ---------------------------------------------------------------------------

bool Size::equals(const Size& target) const {
  // The tolerance is absolute, about 1.2e-7, so it helps only near zero: floats of 1 and above are
  // spaced at least that far apart and must match exactly. A NaN in either size makes them
  // unequal.
  return std::fabs(width - target.width) < FLT_EPSILON && std::fabs(height - target.height) < FLT_EPSILON;
}

bool Rect::equals(const Rect& rect) const {
  return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::containsPoint(const Vec2& point) const {
  // Both edges are included, so a point on the border shared by two adjacent rectangles lies in
  // both.
  return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& rect) const {
  // Tests for a gap on either axis and negates it. The comparisons are strict, so rectangles that
  // merely touch along an edge or at a corner intersect.
  return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
           rect.getMaxY() < getMinY());
}

// An empty rectangle still counts as a point: the union of the zero rectangle with one at (10, 10)
// of size 5 by 5 is (0, 0, 15, 15).
Rect Rect::unionWithRect(const Rect& rect) const {
  const float minX = std::min(getMinX(), rect.getMinX());
  const float minY = std::min(getMinY(), rect.getMinY());
  const float maxX = std::max(getMaxX(), rect.getMaxX());
  const float maxY = std::max(getMaxY(), rect.getMaxY());
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---------------------------------------------------------------------------
// Transforms
// ---------------------------------------------------------------------------

namespace {

// The bounding box of four points.
Rect boundingBox(const Vec2 (&corners)[4]) {
  // Starts from a real corner rather than from zero, which would stretch the box to the origin.
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Vec2& corner : corners) {
    minX = std::min(minX, corner.x);
    maxX = std::max(maxX, corner.x);
    minY = std::min(minY, corner.y);
    maxY = std::max(maxY, corner.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
  return AffineTransform{a, b, c, d, tx, ty};
}

// Computes x' = a·x + c·y + tx and y' = b·x + d·y + ty. The sums run in double and are rounded to
// float once at the end, which limits error at large coordinates.
Vec2 __CCPointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
  const double x = point.x, y = point.y;
  return Vec2(static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y + t.tx),
              static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y + t.ty));
}

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
  return __CCPointApplyAffineTransform(point, t);
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform) {
  Vec3 result;
  // The fourth component of 1 makes the matrix's translation apply; the point lies at z = 0 and
  // the resulting z is dropped.
  transform.transformVector(point.x, point.y, 0.0f, 1.0f, &result);
  return Vec2(result.x, result.y);
}

// Leaves out tx and ty, since moving something does not change its size. The results are signed: a
// quarter turn (a = 0, b = 1, c = -1, d = 0) takes 10 by 20 to -20 by 10.
Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t) {
  return Size(t.a * size.width + t.c * size.height, t.b * size.width + t.d * size.height);
}

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
  const Vec2 corners[4] = {
      __CCPointApplyAffineTransform(Vec2(rect.getMinX(), rect.getMinY()), t),
      __CCPointApplyAffineTransform(Vec2(rect.getMaxX(), rect.getMinY()), t),
      __CCPointApplyAffineTransform(Vec2(rect.getMinX(), rect.getMaxY()), t),
      __CCPointApplyAffineTransform(Vec2(rect.getMaxX(), rect.getMaxY()), t),
  };
  // A rotated rectangle's corners change order, so the extremes are searched for. The quarter turn
  // above takes (0, 0, 10, 20) to (-20, 0, 20, 10), with positive sizes.
  return boundingBox(corners);
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform) {
  const Vec2 corners[4] = {
      PointApplyTransform(Vec2(rect.getMinX(), rect.getMinY()), transform),
      PointApplyTransform(Vec2(rect.getMaxX(), rect.getMinY()), transform),
      PointApplyTransform(Vec2(rect.getMinX(), rect.getMaxY()), transform),
      PointApplyTransform(Vec2(rect.getMaxX(), rect.getMaxY()), transform),
  };
  return boundingBox(corners);
}

// The move happens before t, so it goes through t's own axes: adding (5, 0) to a scale by 2 gives
// tx = 10, not 5.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty) {
  return {t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

// The angle is in radians. The rotation is applied before t, which is why t's translation stays as
// it is.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle) {
  const float sine = std::sin(angle);
  const float cosine = std::cos(angle);
  return {t.a * cosine + t.c * sine,
          t.b * cosine + t.d * sine,
          t.c * cosine - t.a * sine,
          t.d * cosine - t.b * sine,
          t.tx,
          t.ty};
}

AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy) {
  return {t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

// Applies t1 first, then t2, so order matters: a move by (5, 0) followed by a scale by 2 has tx =
// 10, the reverse has tx = 5.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
  return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
          t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
          t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2) {
  return m1 * m2;
}

bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2) {
  // Exact comparison, unlike that of Size: transforms that differ only by rounding are unequal.
  return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
  // The determinant must not be zero, as it is when an axis is scaled to 0. For a scale by 2 with
  // tx = 10, q is 1/4, giving a = 0.5 and tx = -5, which takes 10 back to 0.
  const float q = 1.0f / (t.a * t.d - t.b * t.c);
  return {q * t.d, q * -t.b, q * -t.c, q * t.a, q * (t.c * t.ty - t.d * t.tx), q * (t.b * t.tx - t.a * t.ty)};
}

// ---------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------

bool splitWithForm(const std::string& text, std::vector<std::string>& pieces) {
  // The pieces are appended and then counted, so the caller must pass an empty vector. Failures up
  // to the brace checks leave it untouched; a wrong count clears it.
  if (text.empty()) return false;

  const size_t open = text.find('{');
  const size_t close = text.find('}');
  if (open == std::string::npos || close == std::string::npos || open > close) return false;

  // Text outside the braces is ignored: "a{3,4}b" gives the inner text "3,4".
  const std::string inner = text.substr(open + 1, close - open - 1);
  if (inner.empty() || inner.find_first_of("{}") != std::string::npos) return false;

  // Every piece counts, empty ones included, so "{3,}" and "{3,4,5}" both fail below.
  size_t start = 0;
  // The step expression runs after the body, so it searches from the start just moved past the
  // previous comma.
  for (size_t comma = inner.find(','); comma != std::string::npos; comma = inner.find(',', start)) {
    pieces.push_back(inner.substr(start, comma - start));
    start = comma + 1;
  }
  pieces.push_back(inner.substr(start));

  if (pieces.size() == 2 && !pieces[0].empty() && !pieces[1].empty()) return true;
  pieces.clear();
  return false;
}

namespace {

// The two numbers of a "{a,b}" text; false when the text does not have that form.
bool parsePair(const std::string& text, float* first, float* second) {
  std::vector<std::string> pieces;
  // On failure neither output is written.
  if (!splitWithForm(text, pieces)) return false;
  *first = static_cast<float>(MathUtil::parseDecimal(pieces[0].c_str()));
  *second = static_cast<float>(MathUtil::parseDecimal(pieces[1].c_str()));
  return true;
}

}  // namespace

Vec2 PointFromString(const std::string& text) {
  Vec2 point;
  // A malformed text gives the same result as "{0,0}", so callers cannot tell the two apart.
  return parsePair(text, &point.x, &point.y) ? point : Vec2::ZERO;
}

Size SizeFromString(const std::string& text) {
  Size size;
  return parsePair(text, &size.width, &size.height) ? size : Size::ZERO;
}

Rect RectFromString(const std::string& text) {
  if (text.empty()) return Rect::ZERO;

  // The outer braces: the first "{" and the third "}".
  const size_t open = text.find('{');
  size_t close = text.find('}');
  // Stops as soon as a brace is lacking, because npos + 1 wraps to 0 and the search would begin
  // again at the front. In "{{1,2},{3,4}}" close moves from 5 to 11 to 12, leaving "{1,2},{3,4}".
  for (int i = 0; i < 2 && close != std::string::npos; ++i) close = text.find('}', close + 1);
  if (open == std::string::npos || close == std::string::npos || close <= open) return Rect::ZERO;
  const std::string inner = text.substr(open + 1, close - open - 1);

  // "{x,y},{w,h}": the point ends at its "}", the size starts after the next ",".
  const size_t pointEnd = inner.find('}');
  if (pointEnd == std::string::npos) return Rect::ZERO;
  // Searching from the point's closing brace skips the comma between x and y.
  const size_t comma = inner.find(',', pointEnd);
  if (comma == std::string::npos) return Rect::ZERO;

  Rect rect;
  if (!parsePair(inner.substr(0, comma), &rect.origin.x, &rect.origin.y) ||
      !parsePair(inner.substr(comma + 1), &rect.size.width, &rect.size.height)) {
    // The point may already be filled in when the size fails, so a fresh zero is returned instead
    // of rect.
    return Rect::ZERO;
  }
  return rect;
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Px, float Py, float Qx, float Qy,
                           float* T) {
  // A segment of no length has no direction, and for AB the divisions by length would fail. T is
  // written only when the result is true.
  if ((Ax == Bx && Ay == By) || (Px == Qx && Py == Qy)) return false;

  // Move P and Q into the frame where A is the origin and AB the positive x axis.
  const float length = std::sqrt((By - Ay) * (By - Ay) + (Bx - Ax) * (Bx - Ax));
  const float cosine = (Bx - Ax) / length;
  const float sine = (By - Ay) / length;
  auto toFrame = [&](float x, float y) {
    return Vec2((x - Ax) * cosine + (y - Ay) * sine, (y - Ay) * cosine - (x - Ax) * sine);
  };
  const Vec2 p = toFrame(Px, Py);
  const Vec2 q = toFrame(Qx, Qy);
  // In this frame equal heights mean parallel or coincident lines, and the division below would be
  // by zero. T is the crossing's fraction of AB, with both lines taken as endless: A (0, 0), B (4,
  // 0), P (1, 1), Q (1, -1) give 0.25.
  if (p.y == q.y) return false;  // parallel

  *T = (q.x + (p.x - q.x) * q.y / (q.y - p.y)) / length;
  return true;
}

namespace {

// The offset direction at point i of a polyline of n points, before scaling by the
// half-width.
Vec2 strokeDirection(const Vec2* points, unsigned int i, unsigned int n) {
  constexpr float sharpCorner = 1.2217305f;     // 70 degrees
  constexpr float straightCorner = 2.9670596f;  // 170 degrees
  const Vec2& p1 = points[i];
  // The end points have one neighbour, so the offset is square to their only segment. This needs n
  // to be at least 2, which the caller ensures.
  if (i == 0) return (p1 - points[1]).getNormalized().getPerp();
  if (i == n - 1) return (points[i - 1] - p1).getNormalized().getPerp();

  const Vec2 toNext = (points[i + 1] - p1).getNormalized();
  const Vec2 toPrevious = (points[i - 1] - p1).getNormalized();
  // Clamped: rounding can push the dot product of two equal unit vectors past 1, where acos
  // gives NaN; a path that turns straight back would then get a strip of no width.
  const float angle = std::acos(std::clamp(toNext.dot(toPrevious), -1.0f, 1.0f));
  if (angle < sharpCorner) return toNext.getMidpoint(toPrevious).getNormalized().getPerp();
  // An ordinary corner is offset along its bisector, at plain half-width: for (0, 0), (10, 0),
  // (10, 10) and stroke 4, the middle point moves by about (-1.41, 1.41) and its opposite.
  if (angle < straightCorner) return toNext.getMidpoint(toPrevious).getNormalized();
  // Near a straight line the two unit vectors almost cancel and their midpoint gives no reliable
  // direction, so the line between the neighbours is used.
  return (points[i + 1] - points[i - 1]).getNormalized().getPerp();
}

}  // namespace

void ccVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int count) {
  // Indices count from the start of the polyline, so vertices needs room for 2 · (offset + count)
  // entries. Points before offset are still read as neighbours, but their pairs are not
  // recomputed.
  const unsigned int n = offset + count;
  if (n <= 1) return;

  const float halfWidth = stroke / 2.0f;
  for (unsigned int i = offset; i < n; ++i) {
    const Vec2 v = strokeDirection(points, i, n) * halfWidth;
    vertices[2 * i] = points[i] + v;
    vertices[2 * i + 1] = points[i] - v;
  }

  // Untwist: where the segment from one pair to the next crosses itself, swap the next pair.
  for (unsigned int i = offset == 0 ? 0 : offset - 1; i + 1 < n; ++i) {
    const Vec2 p1 = vertices[2 * i];
    const Vec2 p2 = vertices[2 * i + 1];
    const Vec2 p3 = vertices[2 * i + 2];
    const Vec2 p4 = vertices[2 * i + 3];
    float t = 0.0f;
    // Tests the diagonals p1-p4 and p2-p3, which cross when both pairs list their sides in the
    // same order.
    const bool crosses = ccVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &t);
    if (!crosses || t < 0.0f || t > 1.0f) {
      // For pairs (0, 1), (0, -1) and (4, -1), (4, 1) the diagonals are parallel, so the second
      // pair becomes (4, 1), (4, -1). The next round reads the swapped pair, carrying the order
      // along the strip.
      vertices[2 * i + 2] = p4;
      vertices[2 * i + 3] = p3;
    }
  }
}

}  // namespace gx
