/*
 * Turns shape calls into coloured vertices and replays them through OpenGL ES every frame until
 * they are cleared. A shape call first reserves room with `grow`, then writes behind the vertices
 * in use, and last raises the count and marks the buffer dirty; curves are sampled into a
 * temporary point list and end in `drawPoly` or `drawPolygon`. On a visit `draw` only queues
 * commands, whose callbacks later choose a program and hand one buffer to `drawBuffer`, which
 * uploads it if it is dirty. `init` has to succeed before that, since it makes the arrays and GL
 * objects the drawing relies on.
 */
#include "2d/DrawNode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "2d/ActionCatmullRom.h"
#include "2d/DrawPrimitives.h"
#include "base/Configuration.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace gx {

namespace {

constexpr float kTwoPi = 6.2831855f;  // 2π as a float, as the circle walks use it

// Turns the vector a quarter circle counter-clockwise and keeps its length: (1, 0) becomes (0, 1).
// Applied twice it gives the opposite vector, which `drawSegment` uses to get from a normal to the
// line's own axis.
Vec2 perp(const Vec2& v) {
  return Vec2(-v.y, v.x);
}

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Vec2& texCoord) {
  V2F_C4B_T2F result;
  result.vertices = position;
  result.colors = color;
  result.texCoords.u = texCoord.x;
  result.texCoords.v = texCoord.y;
  return result;
}

// A temporary array of points; false when it cannot be had (nothing is drawn then). More
// points than a line buffer could ever take (two vertices a point, plus the two extra points
// of a circle) are refused before any memory is asked for.
bool allocatePoints(std::vector<Vec2>& points, size_t count) {
  if (count > static_cast<size_t>(DrawNode::MAX_BUFFER_VERTICES / 2 + 2)) {
    log("DrawNode: %zu curve points do not fit in a buffer", count);
    return false;
  }
  // `resize` can throw for lack of memory or for an impossible length; both derive from
  // `std::exception`, so neither leaves a draw call.
  try {
    points.resize(count);
    return true;
  } catch (const std::exception&) {
    log("DrawNode: no memory for %zu curve points", count);
    return false;
  }
}

// A curve's segment count as drawn: a script's count can be anything, the points it costs
// must stay small.
unsigned int curveSegments(unsigned int segments) {
  // Zero passes through unchanged, so each caller has to cope with it: the circles return at once,
  // and the Bezier curves end up with a single point, for which an open `drawPoly` adds nothing.
  if (segments <= DrawNode::MAX_CURVE_SEGMENTS) return segments;
  log("DrawNode: %u curve segments drawn as %u", segments, DrawNode::MAX_CURVE_SEGMENTS);
  return DrawNode::MAX_CURVE_SEGMENTS;
}

// The pointers are byte offsets into whatever buffer is bound to GL_ARRAY_BUFFER at the time of
// the call, so the right vertex buffer must be bound first. Colours are normalised: a byte of 255
// reaches the program as 1.0.
void setVertexPointers() {
  constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, vertices)));
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, colors)));
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const GLvoid*>(offsetof(V2F_C4B_T2F, texCoords)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------

DrawNode::DrawNode() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED) {}

DrawNode::~DrawNode() {
  for (Buffer* buffer : {&_triangles, &_points, &_lines}) {
    // A name of 0 means the object was never made, as after an `init` that failed while reserving
    // its arrays.
    if (buffer->vbo != 0) glDeleteBuffers(1, &buffer->vbo);
    buffer->vbo = 0;
  }
  if (_usesVAO) {
    // Unbinds first, so that none of the arrays deleted below is the current one.
    GL::bindVAO(0);
    for (Buffer* buffer : {&_triangles, &_points, &_lines}) {
      if (buffer->vao != 0) glDeleteVertexArraysOES(1, &buffer->vao);
      buffer->vao = 0;
    }
  }
}

DrawNode* DrawNode::create() {
  return createFrom(new (std::nothrow) DrawNode(), [&](DrawNode* node) { return node->init(); });
}

bool DrawNode::init() {
  _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  setGLProgramState(
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

  // The arrays must have their size before the GL buffers are made, because `createGLObjects`
  // uploads the full capacity from them. From a capacity of 0, `grow` takes the requested number
  // exactly: 0 + max(0, 512) gives 512 triangle vertices.
  if (!ensureCapacity(INITIAL_TRIANGLE_CAPACITY) || !ensureCapacityGLPoint(INITIAL_POINT_CAPACITY) ||
      !ensureCapacityGLLine(INITIAL_LINE_CAPACITY)) {
    return false;
  }

  // Has to be settled before `createGLObjects`, which reads it to decide whether to make a vertex
  // array object.
  _usesVAO = Configuration::getInstance()->supportsShareableVAO();
  for (Buffer* buffer : {&_triangles, &_lines, &_points}) createGLObjects(*buffer);
  // `createGLObjects` leaves its buffer bound; later code that passes client memory to
  // `glVertexAttribPointer` would have its pointers read as offsets into it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  _triangles.dirty = _points.dirty = _lines.dirty = true;
  return true;
}

void DrawNode::createGLObjects(Buffer& buffer) {
  if (_usesVAO) {
    glGenVertexArraysOES(1, &buffer.vao);
    GL::bindVAO(buffer.vao);
  }
  glGenBuffers(1, &buffer.vbo);
  // Bound before `setVertexPointers`, because the vertex array object stores the buffer bound at
  // that moment with each pointer. Later uploads replace the contents under the same buffer name,
  // so the recorded state stays valid when the array grows.
  glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * buffer.capacity,
               buffer.vertices.data(), GL_STREAM_DRAW);
  if (_usesVAO) {
    // The VAO records the enabled arrays and pointers once.
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setVertexPointers();
    GL::bindVAO(0);
  }
}

// ---------------------------------------------------------------------------
// Capacity
// ---------------------------------------------------------------------------

bool DrawNode::grow(Buffer& buffer, int count) {
  // Subtracting from the limit, rather than adding to the count, keeps a huge `count` from
  // overflowing the int. On success the vector may have moved, so callers take their write pointer
  // only after this call.
  if (count < 0 || count > MAX_BUFFER_VERTICES - buffer.count) {
    log("DrawNode: %d more vertices do not fit in a buffer of %d", count, buffer.count);
    return false;
  }
  if (buffer.count + count <= buffer.capacity) return true;
  // At least double, so appending stays amortised constant.
  const int newCapacity = std::min(MAX_BUFFER_VERTICES, buffer.capacity + std::max(buffer.capacity, count));
  // With 510 of 512 vertices used, 6 more give 512 + max(512, 6) = 1024, while 2000 more give
  // 2512. Where the limit cuts the new size short it still suffices, since the first check made
  // sure that the total fits under it.
  try {
    buffer.vertices.resize(static_cast<size_t>(newCapacity));
  } catch (const std::exception&) {
    log("DrawNode: no memory for %d vertices", newCapacity);
    return false;
  }
  // Set only once the resize has succeeded, so the capacity never claims more entries than the
  // vector has; uploads read that many.
  buffer.capacity = newCapacity;
  return true;
}

bool DrawNode::ensureCapacity(int count) {
  return grow(_triangles, count);
}

bool DrawNode::ensureCapacityGLPoint(int count) {
  return grow(_points, count);
}

bool DrawNode::ensureCapacityGLLine(int count) {
  return grow(_lines, count);
}

void DrawNode::clear() {
  for (Buffer* buffer : {&_triangles, &_points, &_lines}) {
    // The old vertices stay in the array behind the count and are overwritten by the next shapes.
    // An empty buffer queues no command, so the dirty mark waits until something is drawn again.
    buffer->count = 0;
    buffer->dirty = true;
  }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // The callbacks read the transform from the node: binding it into each callback would
  // allocate every frame.
  _drawTransform = transform;
  _drawFlags = flags;
  // The queued callbacks capture `this`, so the node must outlive the renderer's run through its
  // commands. An empty buffer queues nothing and costs no draw call.
  if (_triangles.count > 0) {
    _customCommand.init(_globalZOrder, transform, flags);
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
    renderer->addCommand(&_customCommand);
  }
  if (_points.count > 0) {
    _customCommandGLPoint.init(_globalZOrder, transform, flags);
    _customCommandGLPoint.func = [this] { onDrawGLPoint(_drawTransform, _drawFlags); };
    renderer->addCommand(&_customCommandGLPoint);
  }
  if (_lines.count > 0) {
    _customCommandGLLine.init(_globalZOrder, transform, flags);
    _customCommandGLLine.func = [this] { onDrawGLLine(_drawTransform, _drawFlags); };
    renderer->addCommand(&_customCommandGLLine);
  }
}

void DrawNode::drawBuffer(Buffer& buffer, GLenum mode) {
  if (buffer.dirty) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    // Uploads the whole capacity, not just the vertices in use, so the GL buffer always matches
    // the array's size after it has grown.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * buffer.capacity,
                 buffer.vertices.data(), GL_STREAM_DRAW);
    buffer.dirty = false;
  }
  if (_usesVAO) {
    GL::bindVAO(buffer.vao);
  } else {
    // Without a vertex array object nothing remembers the attribute setup, so it is repeated for
    // each draw, with the buffer bound before the pointers are set.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    glBindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    setVertexPointers();
  }
  glDrawArrays(mode, 0, buffer.count);
  // Leaves no buffer or vertex array bound, so that the attribute calls of later commands neither
  // read from this buffer nor alter the recorded state.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (_usesVAO) GL::bindVAO(0);

  Renderer* renderer = _director->getRenderer();
  renderer->addDrawnBatches(1);
  renderer->addDrawnVertices(buffer.count);
}

void DrawNode::onDraw(const Mat4& transform, uint32_t) {
  GLProgram* program = getGLProgram();
  // Returns before `drawBuffer`, so the dirty mark survives and the upload happens on the first
  // draw that has a program.
  if (program == nullptr) return;
  program->use();
  program->setUniformsForBuiltins(transform);
  GL::blendFunc(_blendFunc.src, _blendFunc.dst);
  drawBuffer(_triangles, GL_TRIANGLES);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t) {
  // Points keep whatever blend state the previous command left.
  GLProgram* program =
      GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
  if (program == nullptr) return;
  program->use();
  program->setUniformsForBuiltins(transform);
  drawBuffer(_points, GL_POINTS);
}

// Takes its program from the cache, as the points do, so a different program set on the node
// changes only the triangles.
void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t) {
  GLProgram* program =
      GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
  if (program == nullptr) return;
  program->use();
  program->setUniformsForBuiltins(transform);
  // One width for all lines, set at draw time and not stored per vertex. GL limits it to the range
  // the device supports, and it stays in force for later line draws that set none.
  glLineWidth(2.0f);
  drawBuffer(_lines, GL_LINES);
}

// ---------------------------------------------------------------------------
// Points and lines
// ---------------------------------------------------------------------------

void DrawNode::drawPoint(const Vec2& point, float pointSize, const Color4F& color) {
  drawPoints(&point, 1, pointSize, color);
}

void DrawNode::drawPoints(const Vec2* points, unsigned int count, const Color4F& color) {
  drawPoints(points, count, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* points, unsigned int count, float pointSize, const Color4F& color) {
  if (points == nullptr || count == 0) return;
  // The count is compared while still unsigned, because a value above INT_MAX would not survive
  // the cast to int.
  if (count > static_cast<unsigned int>(MAX_BUFFER_VERTICES) || !grow(_points, static_cast<int>(count)))
    return;
  const Color4B color4B(color);
  V2F_C4B_T2F* out = &_points.vertices[_points.count];
  // The size travels in the first texture coordinate, so points of different sizes share one
  // buffer and one draw call.
  for (unsigned int i = 0; i < count; ++i) out[i] = vertex(points[i], color4B, Vec2(pointSize, 0.0f));
  _points.count += static_cast<int>(count);
  _points.dirty = true;
}

// Neither checks for room nor marks the buffer dirty: the caller must have reserved two vertices
// per line with `grow` and must set the mark itself. That lets `drawPoly` reserve once for all its
// edges.
void DrawNode::appendLine(const Vec2& from, const Vec2& to, const Color4B& color) {
  V2F_C4B_T2F* out = &_lines.vertices[_lines.count];
  out[0] = vertex(from, color, Vec2::ZERO);
  out[1] = vertex(to, color, Vec2::ZERO);
  _lines.count += 2;
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
  if (!grow(_lines, 2)) return;
  appendLine(origin, destination, Color4B(color));
  _lines.dirty = true;
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
  // From (0, 0) to (4, 3) the sides run (0, 0), (4, 0), (4, 3), (0, 3) and back, each reserving
  // its own two vertices, eight in all.
  drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y), color);
  drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y), color);
  drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y), color);
  drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4,
                        const Color4F& color) {
  drawLine(p1, p2, color);
  drawLine(p2, p3, color);
  drawLine(p3, p4, color);
  drawLine(p4, p1, color);
}

void DrawNode::drawPoly(const Vec2* points, unsigned int count, bool closePolygon, const Color4F& color) {
  if (points == nullptr || count == 0) return;
  // Every point costs up to two vertices, so this bound also keeps the doubling below from
  // overflowing.
  if (count > static_cast<unsigned int>(MAX_BUFFER_VERTICES / 2)) return;
  // Five points make 5 edges and 10 vertices when closed, 4 edges and 8 vertices when open. A
  // single open point has no edge and gives 0, which the next line turns away.
  const int vertexCount = closePolygon ? 2 * static_cast<int>(count) : 2 * (static_cast<int>(count) - 1);
  if (vertexCount == 0 || !grow(_lines, vertexCount)) return;
  const Color4B color4B(color);
  for (unsigned int i = 0; i + 1 < count; ++i) appendLine(points[i], points[i + 1], color4B);
  if (closePolygon) appendLine(points[count - 1], points[0], color4B);
  _lines.dirty = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color) {
  segments = curveSegments(segments);
  if (segments == 0) return;
  std::vector<Vec2> points;
  // Slots 0 to `segments` are for the rim and the last one for the centre. With 4 segments that is
  // 6 slots: 5 closed points give 10 line vertices without the centre, 6 points give 12 with it.
  if (!allocatePoints(points, static_cast<size_t>(segments) + 2)) return;
  DrawPrimitives::sampleCircle(center, radius, angle, segments, scaleX, scaleY, points.data());
  if (drawLineToCenter) {
    // As the last point of a closed strip, the centre is joined to both the end and the start of
    // the rim.
    points[segments + 1] = center;
    drawPoly(points.data(), segments + 2, true, color);
  } else {
    drawPoly(points.data(), segments + 1, true, color);
  }
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, const Color4F& color) {
  drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                              unsigned int segments, const Color4F& color) {
  segments = curveSegments(segments);
  std::vector<Vec2> points;
  if (!allocatePoints(points, static_cast<size_t>(segments) + 1)) return;
  DrawPrimitives::sampleQuadBezier(origin, control, destination, segments, points.data());
  drawPoly(points.data(), segments + 1, false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color) {
  segments = curveSegments(segments);
  std::vector<Vec2> points;
  if (!allocatePoints(points, static_cast<size_t>(segments) + 1)) return;
  float t = 0.0f;
  // Each point weighs the four control points with factors that add up to 1. With 2 segments, t =
  // 0 gives the origin and t = 0.5 the weights 0.125, 0.375, 0.375 and 0.125. With no segments the
  // loop, and so the division by their number, is never reached.
  for (unsigned int i = 0; i < segments; ++i) {
    const float s = 1.0f - t;
    const float b0 = powf(s, 3), b1 = 3.0f * powf(s, 2) * t, b2 = 3.0f * s * t * t, b3 = t * t * t;
    points[i] = Vec2(b0 * origin.x + b1 * control1.x + b2 * control2.x + b3 * destination.x,
                     b0 * origin.y + b1 * control1.y + b2 * control2.y + b3 * destination.y);
    t += 1.0f / static_cast<float>(segments);
  }
  // Set directly, because the repeatedly added `t` gathers rounding errors and might not end
  // exactly on the destination.
  points[segments] = destination;
  drawPoly(points.data(), segments + 1, false, color);
}

void DrawNode::drawCardinalSpline(const PointArray* config, float tension, unsigned int segments,
                                  const Color4F& color) {
  if (config == nullptr || config->count() == 0) {
    log("DrawNode: a spline needs control points");
    return;
  }
  // No segments is a single point: an open strip of one point draws nothing.
  if (segments == 0) return;
  segments = curveSegments(segments);
  std::vector<Vec2> points;
  if (!allocatePoints(points, static_cast<size_t>(segments) + 1)) return;
  sampleCardinalSpline(*config, tension, segments, points.data());
  drawPoly(points.data(), segments + 1, false, color);
}

void DrawNode::drawCatmullRom(const PointArray* points, unsigned int segments, const Color4F& color) {
  drawCardinalSpline(points, 0.5f, segments, color);
}

// ---------------------------------------------------------------------------
// Filled shapes
// ---------------------------------------------------------------------------

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
  if (!grow(_triangles, 6)) return;
  const Color4B c(color);
  // The corners of the square lie at ±1 in texture space, about 1.41 from the centre, so the
  // program cuts them off, while the middle of each side just touches the disc. A dot at (10, 10)
  // of radius 5 spans (5, 5) to (15, 15).
  const V2F_C4B_T2F a = vertex(Vec2(position.x - radius, position.y - radius), c, Vec2(-1.0f, -1.0f));
  const V2F_C4B_T2F b = vertex(Vec2(position.x - radius, position.y + radius), c, Vec2(-1.0f, 1.0f));
  const V2F_C4B_T2F cc = vertex(Vec2(position.x + radius, position.y + radius), c, Vec2(1.0f, 1.0f));
  const V2F_C4B_T2F d = vertex(Vec2(position.x + radius, position.y - radius), c, Vec2(1.0f, -1.0f));
  V2F_C4B_T2F* out = &_triangles.vertices[_triangles.count];
  const V2F_C4B_T2F quad[6] = {a, b, cc, a, cc, d};
  std::copy(quad, quad + 6, out);
  _triangles.count += 6;
  _triangles.dirty = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
  if (!grow(_triangles, 18)) return;
  const Color4B c(color);
  const Vec2 a = from;
  const Vec2 b = to;
  // `n` is the unit normal and `t` points from `to` back towards `from`. For (0, 0) to (10, 0)
  // with radius 2, n = (0, 1) and t = (-1, 0), so v2 to v5 are the body's corners (10, ±2) and (0,
  // ±2), while v0 and v1 at (12, ±2) and v6 and v7 at (-2, ±2) extend it by the radius at each
  // end.
  const Vec2 n = perp(b - a).getNormalized();
  const Vec2 t = perp(n);
  const Vec2 nw = n * radius;
  const Vec2 tw = t * radius;

  const Vec2 v0 = b - (nw + tw);
  const Vec2 v1 = b + (nw - tw);
  const Vec2 v2 = b - nw;
  const Vec2 v3 = b + nw;
  const Vec2 v4 = a - nw;
  const Vec2 v5 = a + nw;
  const Vec2 v6 = a - (nw - tw);
  const Vec2 v7 = a + (nw + tw);

  // Across the body the texture coordinates run from -n to n through the centre, which stays
  // within the disc, so nothing is cut. The outer cap corners combine n and t to a length of about
  // 1.41 and are cut, which rounds the ends.
  const V2F_C4B_T2F triangles[18] = {
      vertex(v0, c, -(n + t)), vertex(v1, c, n - t), vertex(v2, c, -n),  // cap at `to`
      vertex(v3, c, n),        vertex(v1, c, n - t), vertex(v2, c, -n),
      vertex(v3, c, n),        vertex(v4, c, -n),    vertex(v2, c, -n),  // body
      vertex(v3, c, n),        vertex(v4, c, -n),    vertex(v5, c, n),
      vertex(v6, c, t - n),    vertex(v4, c, -n),    vertex(v5, c, n),  // cap at `from`
      vertex(v6, c, t - n),    vertex(v7, c, n + t), vertex(v5, c, n),
  };
  std::copy(triangles, triangles + 18, &_triangles.vertices[_triangles.count]);
  _triangles.count += 18;
  _triangles.dirty = true;
}

void DrawNode::drawPolygon(const Vec2* points, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
  // A fill needs a triangle; a border needs an edge. Fewer points would make the counts
  // below negative.
  if (points == nullptr || count < 2 || count > MAX_BUFFER_VERTICES / 9) return;
  // The fill is a fan around the first point, which matches the outline only for a convex polygon:
  // four points give the triangles 0-1-2 and 0-2-3.
  const bool fill = count >= 3;
  const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
  // A bordered square takes 2 + 8 = 10 triangles, or 30 vertices. Fill and border together stay
  // below 9 vertices per point, which is why the count was limited to a ninth of the buffer.
  const int triangleCount = (fill ? count - 2 : 0) + (outline ? 2 * count : 0);
  const int vertexCount = 3 * triangleCount;
  if (vertexCount == 0 || !grow(_triangles, vertexCount)) return;

  V2F_C4B_T2F* out = &_triangles.vertices[_triangles.count];
  if (fill) {
    const Color4B c(fillColor);
    for (int i = 0; i < count - 2; ++i) {
      *out++ = vertex(points[0], c, Vec2::ZERO);
      *out++ = vertex(points[i + 1], c, Vec2::ZERO);
      *out++ = vertex(points[i + 2], c, Vec2::ZERO);
    }
  }

  if (outline) {
    // Per point: the mitred offset of the two edges that meet there, and the outgoing normal.
    struct Extrusion {
      Vec2 offset;
      Vec2 normal;
    };
    std::vector<Extrusion> extrusions;
    try {
      extrusions.resize(static_cast<size_t>(count));
    } catch (const std::exception&) {
      log("DrawNode: no memory for a polygon border of %d points", count);
      // The buffer's count has not been raised yet, so fill vertices already written lie behind it
      // and are not drawn: the polygon appears whole or not at all.
      return;
    }
    for (int i = 0; i < count; ++i) {
      // Adding `count` first keeps the index from going negative at i = 0, where the previous
      // point is the last one.
      const Vec2 prev = points[(i - 1 + count) % count];
      const Vec2 cur = points[i];
      const Vec2 next = points[(i + 1) % count];
      const Vec2 a = perp(cur - prev).getNormalized();
      const Vec2 b = perp(next - cur).getNormalized();
      // Dividing a + b by 1 + a·b gives an offset that reaches exactly 1 along both normals, so
      // the border keeps its width around corners. For (0, 0), (4, 0), (4, 4), the corner at (4,
      // 0) has a = (0, 1) and b = (-1, 0), hence the offset (-1, 1); on a straight run a equals b
      // and the offset is a. A border of two distinct points takes the fallback at both ends, as
      // its edges fold back.
      const double denominator = static_cast<double>(a.dot(b)) + 1.0;
      // Two edges folding back onto each other have no mitre; fall back to the edge normal
      // rather than dividing by zero.
      const Vec2 offset = denominator > 1e-6 ? (a + b) * static_cast<float>(1.0 / denominator) : a;
      extrusions[i] = {offset, b};
    }
    const Color4B c(borderColor);
    for (int i = 0; i < count; ++i) {
      const int j = (i + 1) % count;
      const Vec2 n = extrusions[i].normal;
      // The border reaches `borderWidth` to either side of the edge, so it is twice that wide.
      // Which side faces the interior depends on the winding: with counter-clockwise points the
      // offset points inwards, and the `outer` corners are the ones inside.
      const Vec2 inner0 = points[i] - extrusions[i].offset * borderWidth;
      const Vec2 inner1 = points[j] - extrusions[j].offset * borderWidth;
      const Vec2 outer0 = points[i] + extrusions[i].offset * borderWidth;
      const Vec2 outer1 = points[j] + extrusions[j].offset * borderWidth;
      *out++ = vertex(inner0, c, -n);
      *out++ = vertex(inner1, c, -n);
      *out++ = vertex(outer1, c, n);
      *out++ = vertex(inner0, c, -n);
      *out++ = vertex(outer0, c, n);
      *out++ = vertex(outer1, c, n);
    }
  }

  // Raised only after every reserved vertex has been written, so the count and the contents agree.
  _triangles.count += vertexCount;
  _triangles.dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
  const Vec2 corners[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
  drawSolidPoly(corners, 4, color);
}

void DrawNode::drawSolidPoly(const Vec2* points, unsigned int count, const Color4F& color) {
  if (count > static_cast<unsigned int>(MAX_BUFFER_VERTICES)) return;
  // Zero width and zero alpha switch the border off, so fewer than three points add nothing.
  drawPolygon(points, static_cast<int>(count), color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               float scaleX, float scaleY, const Color4F& color) {
  segments = curveSegments(segments);
  if (segments == 0) return;
  // Reached only with at least one segment, so the division is defined.
  const float coef = kTwoPi / static_cast<float>(segments);
  std::vector<Vec2> points;
  // One point per segment is enough, since the fan closes itself: 4 segments give the angles 0,
  // π/2, π and 3π/2 plus `angle`, without repeating the first. One or two segments leave too few
  // points for a fill.
  if (!allocatePoints(points, segments)) return;
  for (unsigned int i = 0; i < segments; ++i) {
    const float a = static_cast<float>(i) * coef + angle;
    points[i] = Vec2(center.x + scaleX * radius * std::cos(a), center.y + scaleY * radius * std::sin(a));
  }
  drawSolidPoly(points.data(), segments, color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color) {
  drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
  if (!grow(_triangles, 3)) return;
  const Color4B c(color);
  V2F_C4B_T2F* out = &_triangles.vertices[_triangles.count];
  // Zero texture coordinates at all three corners keep every fragment at the centre of the disc,
  // so the triangle is not clipped.
  out[0] = vertex(p1, c, Vec2::ZERO);
  out[1] = vertex(p2, c, Vec2::ZERO);
  out[2] = vertex(p3, c, Vec2::ZERO);
  _triangles.count += 3;
  _triangles.dirty = true;
}

}  // namespace gx
