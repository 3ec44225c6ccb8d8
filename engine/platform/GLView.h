// The platform-neutral half of the window the engine draws into. It maps the device's frame
// (the drawable surface in pixels) onto the design resolution that scripts lay out
// against, under one of five resolution policies; computes the GL viewport that the
// director and clipping code use; turns raw platform touches into engine `Touch` objects
// held in a fixed table of 15 slots; and dispatches touch events through the director's
// event dispatcher. The platform half supplies presenting, ending and text input.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

namespace gx {

class Touch;

// How the design area is fitted onto the frame.
enum ResolutionPolicy {
  RESOLUTION_EXACT_FIT = 0,     // x and y scaled independently; may distort
  RESOLUTION_NO_BORDER = 1,     // the larger scale; covers the frame, cropped on one axis
  RESOLUTION_SHOW_ALL = 2,      // the smaller scale; all visible, with bars on one axis
  RESOLUTION_FIXED_HEIGHT = 3,  // the height fits; the design width follows the frame
  RESOLUTION_FIXED_WIDTH = 4,   // the width fits; the design height follows the frame
  RESOLUTION_UNKNOWN = 5,       // the value at construction; behaves as exact fit
};

// The surface the application asks for, in bits per channel and buffer.
struct GLContextAttrs {
  int redBits;
  int greenBits;
  int blueBits;
  int alphaBits;
  int depthBits;
  int stencilBits;
};

class GLView : public Ref {
 public:
  // The most touches tracked at once.
  static constexpr int MAX_TOUCHES = 15;

  GLView() = default;
  ~GLView() override = default;

  // --- supplied by the platform half ----------------------------------------------------
  // Leaves the screen and releases the view.
  virtual void end() = 0;
  virtual bool isOpenGLReady() = 0;
  virtual void swapBuffers() = 0;
  virtual void setIMEKeyboardState(bool open) = 0;

  virtual bool windowShouldClose() { return false; }
  virtual void pollInputEvents() { pollEvents(); }
  virtual void pollEvents() {}

  // --- sizes ----------------------------------------------------------------------------
  virtual const Size& getFrameSize() const { return _screenSize; }
  // Sets the frame and, with it, the design resolution to the same size.
  virtual void setFrameSize(float width, float height);
  virtual void setFrameZoomFactor(float) {}
  virtual float getFrameZoomFactor() const { return 1.0f; }
  virtual int getRetinaFactor() const { return 1; }
  virtual bool setContentScaleFactor(float) { return false; }
  virtual float getContentScaleFactor() const { return 1.0f; }
  virtual bool isRetinaDisplay() const { return false; }
  virtual void* getEAGLView() const { return nullptr; }
  // Makes this view's GL surface the one that GL draws into (the director calls it when it
  // adopts the view); a view without a surface of its own does nothing.
  virtual void makeContextCurrent() {}
  virtual Size getVisibleSize() const;
  virtual Vec2 getVisibleOrigin() const;
  virtual Rect getVisibleRect() const;
  // Refused (nothing changes) when either dimension is 0.
  virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
  virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

  // --- GL rectangles, in design points ----------------------------------------------------
  virtual void setViewPortInPoints(float x, float y, float w, float h);
  virtual void setScissorInPoints(float x, float y, float w, float h);
  virtual bool isScissorEnabled();
  virtual Rect getScissorRect() const;
  // The conversions of the two above, for callers that keep the box themselves: a rectangle in
  // points as a scissor box in framebuffer pixels (x, y, width, height), and back.
  std::array<int, 4> scissorBoxOfRect(const Rect& points) const;
  Rect rectOfScissorBox(const std::array<int, 4>& box) const;
  virtual void setViewName(const std::string& viewname) { _viewName = viewname; }
  const std::string& getViewName() const { return _viewName; }

  // --- touches: n entries of platform ids and frame pixels (origin top left) -------------
  virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
  virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
  virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
  virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

  const Rect& getViewPortRect() const { return _viewPortRect; }
  float getScaleX() const { return _scaleX; }
  float getScaleY() const { return _scaleY; }
  ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

  // The touches of the occupied slots, in slot order.
  std::vector<Touch*> getAllTouches() const;

  static void setGLContextAttrs(GLContextAttrs& glContextAttrs);
  static GLContextAttrs getGLContextAttrs();
  static GLContextAttrs _glContextAttrs;

 protected:
  void updateDesignResolutionSize();
  // End and cancel share one routine; the code is the touch event's.
  void handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]);

  Size _screenSize;            // the frame: the drawable surface in pixels
  Size _designResolutionSize;  // what scripts lay out against, in points
  Rect _viewPortRect;          // where the design area lands on the frame, in pixels
  std::string _viewName;       // a free label
  float _scaleX = 1.0f;        // pixels per design point
  float _scaleY = 1.0f;
  ResolutionPolicy _resolutionPolicy = RESOLUTION_UNKNOWN;
};

}  // namespace gx
