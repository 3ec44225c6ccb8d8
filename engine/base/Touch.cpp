/*
 * Records touch points and converts view points to GL points through one process-wide, atomically
 * held converter.
 */
#include "base/Touch.h"

#include <atomic>

namespace gx {

namespace {
std::atomic<ViewToGLConverter> viewToGLConverter{nullptr};
}  // namespace

void setViewToGLConverter(ViewToGLConverter converter) {
  viewToGLConverter.store(converter);
}

Vec2 convertViewToGL(const Vec2& viewPoint) {
  // Loaded once, so the null test and the call use the same pointer.
  ViewToGLConverter converter = viewToGLConverter.load();
  return converter != nullptr ? converter(viewPoint) : viewPoint;
}

void Touch::setTouchInfo(int id, float x, float y) {
  _id = id;
  _prevPoint = _point;
  _point.x = x;
  _point.y = y;
  if (!_startPointCaptured) {
    _startPoint = _point;
    _startPointCaptured = true;
    // Replaces the pre-touch point copied above, so a new touch starts without movement.
    _prevPoint = _point;
  }
}

}  // namespace gx
