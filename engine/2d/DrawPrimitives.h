// Immediate drawing: points, lines, rectangles, polygons, circles, Bezier curves and splines
// drawn at once with GL, without render commands and without keeping any geometry. Meant to
// be called while the renderer executes, from the callback of a custom command (script
// drawing, debug views). All functions share one program with a uniform colour and point
// size, and draw with the current colour unless they take one; blend, line width and depth
// state are whatever GL has at the time. The director's reset calls `free`.
#pragma once

#include <cstdint>

#include "base/Types.h"
#include "math/Vec2.h"

namespace gx {

class PointArray;

namespace DrawPrimitives {

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
void drawRect(const Vec2& origin, const Vec2& destination);
// A line loop when closed, a line strip otherwise.
void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon);
// A filled fan in `color`; the current colour stays.
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
// A line strip of segments + 1 points through every control point; nothing for a null or
// empty array or no segments.
void drawCardinalSpline(const PointArray* config, float tension, unsigned int segments);
// The cardinal spline of tension 0.5.
void drawCatmullRom(const PointArray* points, unsigned int segments);

// The sampled shapes, shared with the draw node so that both draw the same points.
// Rim points 0 … segments (segments + 1 entries, the last one back at the first) of the
// ellipse of `radius` scaled by scaleX, scaleY about `center`, starting at `angle` radians.
void sampleCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                  float scaleY, Vec2* out);
// The quadratic Bezier curve at segments + 1 evenly spaced parameters (segments + 1
// entries); the last sample is `destination` itself.
void sampleQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                      Vec2* out);

void setDrawColor4F(float r, float g, float b, float a);
void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// In points: the stored size is `pointSize` times the content scale factor at the time of
// the call.
void setPointSize(float pointSize);

// The current colour and point size (pixels).
Color4F getDrawColor();
float getPointSize();

// Drops the shared program; the next drawing call fetches it again. Colour and point size stay.
void free();

}  // namespace DrawPrimitives
}  // namespace gx
