// One finger on the screen. The GL view keeps up to 15 live touches in numbered slots and hands
// them to listeners inside touch events; a touch lives from its beginning to the dispatch of
// its end or cancellation, so a listener that keeps one longer retains it.
//
// Points are stored in view coordinates (design points, origin at the top left, y down); the
// getLocation family gives them in GL coordinates (y up, scene space) through the director's
// conversion, which the director installs with setViewToGLConverter.
#pragma once

#include "base/Ref.h"
#include "math/Vec2.h"

namespace gx {

// Converts a view point to a GL point. Installed by the director when it initialises; while
// none is installed a point converts to itself.
using ViewToGLConverter = Vec2 (*)(const Vec2& viewPoint);
void setViewToGLConverter(ViewToGLConverter converter);
Vec2 convertViewToGL(const Vec2& viewPoint);

class Touch : public Ref {
 public:
  Touch() = default;

  // The slot number of the touch.
  int getID() const { return _id; }

  // Stores the id and the new point; the old point becomes the previous one. The first call
  // also captures the start point (and the previous point is the new point then).
  void setTouchInfo(int id, float x, float y);

  Vec2 getLocationInView() const { return _point; }
  Vec2 getPreviousLocationInView() const { return _prevPoint; }
  Vec2 getStartLocationInView() const { return _startPoint; }

  Vec2 getLocation() const { return convertViewToGL(_point); }
  Vec2 getPreviousLocation() const { return convertViewToGL(_prevPoint); }
  Vec2 getStartLocation() const { return convertViewToGL(_startPoint); }
  // The converted point minus the converted previous point.
  Vec2 getDelta() const { return getLocation() - getPreviousLocation(); }

 private:
  int _id = 0;                       // slot index in the GL view's table
  bool _startPointCaptured = false;  // setTouchInfo has run once
  Vec2 _startPoint;                  // where the touch began
  Vec2 _point;                       // where it is now
  Vec2 _prevPoint;                   // where it was at the previous update
};

}  // namespace gx
