// The 2D value types besides the vectors: sizes, rectangles and affine transforms, the
// functions that apply transforms to points and rectangles, the parsers of the "{x,y}"
// and "{{x,y},{w,h}}" text forms that property lists use, and the two line functions
// that turn a polyline into a triangle strip (motion streaks). All plain values.
#pragma once

#include <string>
#include <vector>

#include "math/Mat4.h"
#include "math/Vec2.h"

namespace gx {

// ---------------------------------------------------------------------------
// Size
// ---------------------------------------------------------------------------

class Size {
 public:
  float width;
  float height;

  constexpr Size() : width(0.0f), height(0.0f) {}
  constexpr Size(float w, float h) : width(w), height(h) {}
  // A size from a vector's components (x as width, y as height).
  explicit constexpr Size(const Vec2& point) : width(point.x), height(point.y) {}

  void setSize(float w, float h) {
    width = w;
    height = h;
  }
  // Equal within 2^-23 in each dimension (strictly less).
  bool equals(const Size& target) const;

  Size operator+(const Size& right) const { return Size(width + right.width, height + right.height); }
  Size operator-(const Size& right) const { return Size(width - right.width, height - right.height); }
  Size operator*(float a) const { return Size(width * a, height * a); }
  Size operator/(float a) const { return Size(width / a, height / a); }
  bool operator==(const Size& right) const { return width == right.width && height == right.height; }
  bool operator!=(const Size& right) const { return !(*this == right); }
  // The size as a vector (width as x, height as y).
  explicit operator Vec2() const { return Vec2(width, height); }

  static const Size ZERO;  // (0, 0)
};

// ---------------------------------------------------------------------------
// Rect
// ---------------------------------------------------------------------------

class Rect {
 public:
  Vec2 origin;  // the corner of smallest x and y
  Size size;    // extent from the origin

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
  constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

  void setRect(float x, float y, float width, float height) {
    origin.set(x, y);
    size.setSize(width, height);
  }

  float getMinX() const { return origin.x; }
  float getMidX() const { return origin.x + size.width / 2.0f; }
  float getMaxX() const { return origin.x + size.width; }
  float getMinY() const { return origin.y; }
  float getMidY() const { return origin.y + size.height / 2.0f; }
  float getMaxY() const { return origin.y + size.height; }

  // Origins equal by Vec2::equals and sizes within 2^-23.
  bool equals(const Rect& rect) const;
  // Edges and corners count as inside.
  bool containsPoint(const Vec2& point) const;
  // Rectangles that only touch intersect.
  bool intersectsRect(const Rect& rect) const;
  // The smallest rectangle holding both.
  Rect unionWithRect(const Rect& rect) const;

  bool operator==(const Rect& rect) const { return origin == rect.origin && size == rect.size; }
  bool operator!=(const Rect& rect) const { return !(*this == rect); }

  static const Rect ZERO;  // all 0
};

// ---------------------------------------------------------------------------
// AffineTransform: (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty)
// ---------------------------------------------------------------------------

struct AffineTransform {
  float a, b, c, d;  // the linear part, column by column
  float tx, ty;      // the translation

  static const AffineTransform IDENTITY;  // (1, 0, 0, 1, 0, 0)
};

AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty);

// The point transformed in double precision and rounded to float once.
Vec2 __CCPointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// (x, y, 0, 1) transformed by the matrix; its x and y.
Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform);
Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t);
// The bounding box of the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);

// The translation applied in the transform's own space.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
// A rotation by `angle` radians applied in the transform's own space.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy);
// t1 followed by t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// m1 × m2 (m2 applied first).
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);
// The inverse; a singular transform is not detected and yields infinities or NaNs.
AffineTransform AffineTransformInvert(const AffineTransform& t);

// ---------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------

// Splits "{a,b}" into its two pieces appended to `pieces` (callers pass an empty list).
// False when the text is not of that form: then `pieces` is left alone or emptied.
bool splitWithForm(const std::string& text, std::vector<std::string>& pieces);
// "{x,y}"; Vec2::ZERO when the text does not fit.
Vec2 PointFromString(const std::string& text);
// "{w,h}"; Size::ZERO when the text does not fit.
Size SizeFromString(const std::string& text);
// "{{x,y},{w,h}}"; Rect::ZERO when the text does not fit.
Rect RectFromString(const std::string& text);

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

// Where the line PQ crosses the line AB, as a fraction T of AB. False for a degenerate
// line (A == B or P == Q) or parallel lines.
bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Px, float Py, float Qx, float Qy,
                           float* T);

// Turns points[offset] … points[offset + count − 1] of a polyline into a triangle strip of
// half-width stroke / 2: vertices 2i and 2i + 1 for point i. `points` holds at least
// offset + count points and `vertices` at least 2 × (offset + count).
void ccVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int count);

}  // namespace gx
