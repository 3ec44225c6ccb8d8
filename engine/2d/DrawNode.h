// A node that collects vector shapes: dots, thick segments, filled polygons with borders,
// triangles, points, lines, rectangles, circles, Bezier curves and splines. Shapes are
// tessellated once, when added, into three client-side vertex buffers (triangles, points,
// lines) that stay until `clear`; each non-empty buffer is drawn by one custom command per
// frame and uploaded to its GL buffer only after it changed.
//
// Triangle vertices carry, as texture coordinates, their place inside a unit disc: the
// program cuts every fragment outside the disc, which turns quads into dots and round caps.
// Point vertices carry their size in pixels; line vertices carry nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "2d/Node.h"
#include "base/Types.h"
#include "host/GLES.h"
#include "math/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/VertexTypes.h"

namespace gx {

class PointArray;
class Renderer;

class DrawNode : public Node {
 public:
  // Initial capacities, in vertices.
  static constexpr int INITIAL_TRIANGLE_CAPACITY = 512;
  static constexpr int INITIAL_POINT_CAPACITY = 64;
  static constexpr int INITIAL_LINE_CAPACITY = 256;
  // The most vertices one buffer may hold; appends beyond it are refused.
  static constexpr int MAX_BUFFER_VERTICES = 1 << 24;
  // The most segments a circle, Bézier or spline is cut into: finer than any screen shows.
  // Larger counts are drawn with this many.
  static constexpr unsigned int MAX_CURVE_SEGMENTS = 1 << 16;

  static DrawNode* create();

  bool init() override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

  // --- points and lines ------------------------------------------------------------------
  void drawPoint(const Vec2& point, float pointSize, const Color4F& color);
  void drawPoints(const Vec2* points, unsigned int count, const Color4F& color);
  void drawPoints(const Vec2* points, unsigned int count, float pointSize, const Color4F& color);
  void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
  void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
  void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
  void drawPoly(const Vec2* points, unsigned int count, bool closePolygon, const Color4F& color);
  void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  float scaleX, float scaleY, const Color4F& color);
  void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  const Color4F& color);
  void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                      const Color4F& color);
  void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                       const Vec2& destination, unsigned int segments, const Color4F& color);
  // An open line strip of segments + 1 points through every control point; nothing for a
  // null or empty array or no segments.
  void drawCardinalSpline(const PointArray* config, float tension, unsigned int segments,
                          const Color4F& color);
  // The cardinal spline of tension 0.5.
  void drawCatmullRom(const PointArray* points, unsigned int segments, const Color4F& color);

  // --- filled shapes ---------------------------------------------------------------------
  void drawDot(const Vec2& position, float radius, const Color4F& color);
  void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
  // The fill needs three points or more; a border of two points is drawn, fewer draw nothing.
  void drawPolygon(const Vec2* points, int count, const Color4F& fillColor, float borderWidth,
                   const Color4F& borderColor);
  void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
  void drawSolidPoly(const Vec2* points, unsigned int count, const Color4F& color);
  void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                       float scaleY, const Color4F& color);
  void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                       const Color4F& color);
  void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

  // Empties the three buffers; their capacities stay.
  void clear();

  const BlendFunc& getBlendFunc() const { return _blendFunc; }
  void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

  // The command callbacks.
  void onDraw(const Mat4& transform, uint32_t flags);
  void onDrawGLPoint(const Mat4& transform, uint32_t flags);
  void onDrawGLLine(const Mat4& transform, uint32_t flags);

  // Make room for `count` more vertices; false (logged) when the buffer cannot grow.
  bool ensureCapacity(int count);
  bool ensureCapacityGLPoint(int count);
  bool ensureCapacityGLLine(int count);

  // Counts and capacities, in vertices, and the vertices themselves.
  int getTriangleVertexCount() const { return _triangles.count; }
  int getTriangleCapacity() const { return _triangles.capacity; }
  int getPointVertexCount() const { return _points.count; }
  int getPointCapacity() const { return _points.capacity; }
  int getLineVertexCount() const { return _lines.count; }
  int getLineCapacity() const { return _lines.capacity; }
  const V2F_C4B_T2F* getTriangleVertices() const { return _triangles.vertices.data(); }
  const V2F_C4B_T2F* getLineVertices() const { return _lines.vertices.data(); }
  const V2F_C4B_T2F* getPointVertices() const { return _points.vertices.data(); }

 protected:
  // One of the three vertex buffers with its GL objects.
  struct Buffer {
    GLuint vao = 0;                     // GL vertex array object, 0 without shareable VAOs
    GLuint vbo = 0;                     // GL buffer object
    int capacity = 0;                   // vertices the array (and the GL buffer) holds
    int count = 0;                      // vertices in use
    std::vector<V2F_C4B_T2F> vertices;  // capacity entries; the first count are shapes
    bool dirty = false;                 // changed since the last upload
  };

  DrawNode();
  ~DrawNode() override;

  static bool grow(Buffer& buffer, int count);
  void createGLObjects(Buffer& buffer);
  // Binds, uploads when dirty, points the attributes and draws `mode`.
  void drawBuffer(Buffer& buffer, GLenum mode);
  void appendLine(const Vec2& from, const Vec2& to, const Color4B& color);

  Buffer _triangles;
  Buffer _points;
  Buffer _lines;
  BlendFunc _blendFunc;  // applied by the triangle draw only
  CustomCommand _customCommand;
  CustomCommand _customCommandGLPoint;
  CustomCommand _customCommandGLLine;
  Mat4 _drawTransform;      // the transform of the last visit, for the callbacks
  uint32_t _drawFlags = 0;  // the flags of the last visit
  bool _usesVAO = false;    // shareable VAOs were available at init
};

}  // namespace gx
