/*
 * Turns shapes into arrays of 2D positions and hands them straight to GL from client memory. Small
 * shapes are built on the stack, while circles and curves go into a temporary vector; all of them
 * end in drawArrays, which sets up the program and issues one draw call. The program, its uniform
 * locations, the current colour and the point size live in one shared State. The program is
 * fetched by the first draw that has something to show and given up by `free`, after which the
 * next such draw fetches it again.
 */
#include "2d/DrawPrimitives.h"

#include <cmath>
#include <exception>
#include <vector>

#include "2d/ActionCatmullRom.h"
#include "base/Console.h"
#include "base/Director.h"
#include "host/GLES.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace gx {
namespace DrawPrimitives {

namespace {

constexpr float kTwoPi = 6.2831855f;  // 2π as a float, as the circle walks use it
// The most points one curve or circle may have: far beyond anything drawn on a screen, and
// it keeps a stray segment count from asking for gigabytes of temporary points.
constexpr size_t kMaxCurvePoints = 1u << 24;

// Module state: one shared program and the current drawing values (main thread only).
struct State {
  GLProgram* shader = nullptr;  // retained while set
  GLint colorLocation = -1;
  GLint pointSizeLocation = -1;
  float pointSize = 1.0f;  // pixels
  Color4F color = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
  bool initialized = false;
};

// The function-local static is built on first use, so a call made during another file's static
// initialisation still finds a complete State.
State& state() {
  static State s;
  return s;
}

// Tells whether the program is ready. A failed lookup leaves `initialized` false, so later draws
// look again, and log again, until the cache has the program.
bool lazyInit() {
  State& s = state();
  if (s.initialized) return s.shader != nullptr;
  s.shader = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
  if (s.shader == nullptr) {
    log("DrawPrimitives: the uniform-colour program is missing");
    return false;
  }
  // This reference keeps the program alive for the pointer in State; `free` gives it back.
  s.shader->retain();
  s.colorLocation = s.shader->getUniformLocation("u_color");
  s.pointSizeLocation = s.shader->getUniformLocation("u_pointSize");
  s.initialized = true;
  return true;
}

// The common sequence: program, built-ins, colour (and point size), position array, draw.
void drawArrays(GLenum mode, const Vec2* vertices, GLsizei count, const Color4F& color, bool withPointSize) {
  // Callers cast unsigned counts to GLsizei; one too large to fit arrives negative and draws
  // nothing, like a count of 0. The count is tested first so that an empty shape does not fetch
  // the program.
  if (count <= 0 || !lazyInit()) return;
  State& s = state();
  // Uniforms belong to the program in use, so it is made current before any of them is set.
  s.shader->use();
  s.shader->setUniformsForBuiltins();
  const GLfloat colour[4] = {color.r, color.g, color.b, color.a};
  s.shader->setUniformLocationWith4fv(s.colorLocation, colour, 1);
  if (withPointSize) s.shader->setUniformLocationWith1f(s.pointSizeLocation, s.pointSize);

  GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
  // With a buffer bound, GL would read `vertices` as an offset into that buffer. Unbound, it is a
  // plain address that has to stay valid only until glDrawArrays returns, which is why callers can
  // pass stack arrays and local vectors.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  // Stride 0 means tightly packed, so a Vec2 has to consist of exactly its two floats.
  glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
  glDrawArrays(mode, 0, count);

  if (Renderer* renderer = Director::getInstance()->getRenderer()) {
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(count);
  }
}

// The limit is tested before the resize, and a failed allocation is caught here, so the drawing
// functions only have to return on false and no exception leaves them from this step.
bool allocate(std::vector<Vec2>& points, size_t count) {
  if (count > kMaxCurvePoints) {
    log("DrawPrimitives: %zu points are too many for one curve", count);
    return false;
  }
  try {
    points.resize(count);
    return true;
  } catch (const std::exception&) {
    log("DrawPrimitives: no memory for %zu points", count);
    return false;
  }
}

// Rim points 0 … segments and the centre after them.
bool circlePoints(std::vector<Vec2>& points, const Vec2& center, float radius, float angle,
                  unsigned int segments, float scaleX, float scaleY) {
  // A count of 0 is turned away because sampleCircle divides by it. 8 segments need 10 points: 9
  // on the rim and the centre at index 9.
  if (segments == 0 || !allocate(points, static_cast<size_t>(segments) + 2)) return false;
  sampleCircle(center, radius, angle, segments, scaleX, scaleY, points.data());
  points[segments + 1] = center;
  return true;
}

}  // namespace

// Each angle is computed from i instead of being summed up, so rounding errors do not pile up
// along the rim. With 4 segments and angle 0 the points lie at 0, 90, 180, 270 and 360 degrees,
// the last meeting the first but for rounding. `segments` must not be 0.
void sampleCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                  float scaleY, Vec2* out) {
  const float coef = kTwoPi / static_cast<float>(segments);
  for (unsigned int i = 0; i <= segments; ++i) {
    const float a = static_cast<float>(i) * coef + angle;
    out[i] = Vec2(center.x + scaleX * radius * std::cos(a), center.y + scaleY * radius * std::sin(a));
  }
}

void sampleQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                      Vec2* out) {
  float t = 0.0f;
  // The three weights add up to 1: at t = 0.5 they are 0.25, 0.5 and 0.25.
  for (unsigned int i = 0; i < segments; ++i) {
    const float s = 1.0f - t;
    out[i] = Vec2(s * s * origin.x + 2.0f * s * t * control.x + t * t * destination.x,
                  s * s * origin.y + 2.0f * s * t * control.y + t * t * destination.y);
    t += 1.0f / static_cast<float>(segments);
  }
  // The summed t can miss 1 by a rounding error, so the end point is stored as given. With 0
  // segments the loop, and its division, never runs and this is the one entry written.
  out[segments] = destination;
}

void drawPoint(const Vec2& point) {
  drawArrays(GL_POINTS, &point, 1, state().color, true);
}

void drawPoints(const Vec2* points, unsigned int numberOfPoints) {
  if (points == nullptr) return;
  drawArrays(GL_POINTS, points, static_cast<GLsizei>(numberOfPoints), state().color, true);
}

void drawLine(const Vec2& origin, const Vec2& destination) {
  const Vec2 vertices[2] = {origin, destination};
  drawArrays(GL_LINES, vertices, 2, state().color, false);
}

// Made of four separate lines, so one rectangle costs four draw calls.
void drawRect(const Vec2& origin, const Vec2& destination) {
  drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y));
  drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y));
  drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y));
  drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y));
}

void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon) {
  if (vertices == nullptr) return;
  drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, static_cast<GLsizei>(numOfVertices),
             state().color, false);
}

// All triangles start at poli[0], so the outline is filled exactly only if every part of it can be
// reached in a straight line from there, as in a convex polygon.
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color) {
  if (poli == nullptr) return;
  drawArrays(GL_TRIANGLE_FAN, poli, static_cast<GLsizei>(numberOfPoints), color, false);
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
  // The corners go around the rectangle; in a crossed order the fan would not cover it.
  const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination,
                            Vec2(origin.x, destination.y)};
  drawSolidPoly(vertices, 4, color);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY) {
  std::vector<Vec2> points;
  if (!circlePoints(points, center, radius, angle, segments, scaleX, scaleY)) return;
  // The centre lies right after the rim points, so counting one more point extends the strip from
  // the last rim point to the centre: 8 segments draw 9 or 10 points.
  const GLsizei count = static_cast<GLsizei>(segments) + (drawLineToCenter ? 2 : 1);
  drawArrays(GL_LINE_STRIP, points.data(), count, state().color, false);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter) {
  drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY) {
  std::vector<Vec2> points;
  if (!circlePoints(points, center, radius, angle, segments, scaleX, scaleY)) return;
  // A fan anchored at rim point 0; the centre is not drawn.
  drawArrays(GL_TRIANGLE_FAN, points.data(), static_cast<GLsizei>(segments) + 1, state().color, false);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments) {
  drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments) {
  std::vector<Vec2> points;
  if (!allocate(points, static_cast<size_t>(segments) + 1)) return;
  sampleQuadBezier(origin, control, destination, segments, points.data());
  drawArrays(GL_LINE_STRIP, points.data(), static_cast<GLsizei>(segments) + 1, state().color, false);
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments) {
  std::vector<Vec2> points;
  if (!allocate(points, static_cast<size_t>(segments) + 1)) return;
  float t = 0.0f;
  for (unsigned int i = 0; i < segments; ++i) {
    const float s = 1.0f - t;
    // Cubic weights, again adding up to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    const float b0 = powf(s, 3), b1 = 3.0f * s * s * t, b2 = 3.0f * s * t * t, b3 = t * t * t;
    points[i] = Vec2(b0 * origin.x + b1 * control1.x + b2 * control2.x + b3 * destination.x,
                     b0 * origin.y + b1 * control1.y + b2 * control2.y + b3 * destination.y);
    t += 1.0f / static_cast<float>(segments);
  }
  points[segments] = destination;
  drawArrays(GL_LINE_STRIP, points.data(), static_cast<GLsizei>(segments) + 1, state().color, false);
}

void drawCardinalSpline(const PointArray* config, float tension, unsigned int segments) {
  if (config == nullptr || config->count() == 0) {
    log("DrawPrimitives: a spline needs control points");
    return;
  }
  if (segments == 0) return;  // a strip of one point shows nothing
  std::vector<Vec2> points;
  if (!allocate(points, static_cast<size_t>(segments) + 1)) return;
  sampleCardinalSpline(*config, tension, segments, points.data());
  drawArrays(GL_LINE_STRIP, points.data(), static_cast<GLsizei>(segments) + 1, state().color, false);
}

void drawCatmullRom(const PointArray* points, unsigned int segments) {
  drawCardinalSpline(points, 0.5f, segments);
}

void setDrawColor4F(float r, float g, float b, float a) {
  state().color = Color4F(r, g, b, a);
}

void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // Maps 0 … 255 onto 0 … 1: 51 becomes 0.2 and 255 exactly 1.
  state().color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setPointSize(float pointSize) {
  state().pointSize = pointSize * Director::getInstance()->getContentScaleFactor();
}

Color4F getDrawColor() {
  return state().color;
}

float getPointSize() {
  return state().pointSize;
}

// `initialized` has to be cleared along with the pointer: left true, it would make lazyInit report
// a missing program for good. The uniform locations can stay, since lazyInit looks them up again.
// A second call finds no program and releases nothing.
void free() {
  State& s = state();
  if (s.shader != nullptr) s.shader->release();
  s.shader = nullptr;
  s.initialized = false;
}

}  // namespace DrawPrimitives
}  // namespace gx
