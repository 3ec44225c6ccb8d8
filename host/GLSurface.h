// The drawing surface that stands in for the iOS GL layer: an EGL context with GLES2 on
// Mesa. Headless by default (an EGL device's display of the engine's own, so it runs with no
// display, CI included, and no other library in the process can end it); with a window, the
// frame is drawn the same way and `present` shows it in an X11 window. The frame is drawn into
// a framebuffer object of the surface's (`framebuffer()`), as the iOS layer's frame is: a
// software driver copies a pbuffer's whole frame on every finish, which costs the drawing
// thread more than the rest of a light frame's present. The engine's view presents through
// `present`, tests read the frame back with `readPixels`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// The buffer depths asked of the surface; the defaults are what the shell asks for.
struct SurfaceAttributes {
  int redBits = 8;
  int greenBits = 8;
  int blueBits = 8;
  int alphaBits = 8;
  int depthBits = 24;
  int stencilBits = 8;
};

// One input event from a window (mouse as touch, keys as keys, text through the X input
// method); headless surfaces have none.
struct WindowEvent {
  enum class Kind {
    PointerDown,
    PointerMove,
    PointerUp,
    KeyDown,
    KeyUp,
    Close,
    Text,     // text committed by the input method or the keyboard layout (UTF-8, printable)
    Preedit,  // the input method's composition so far (UTF-8; empty when it ends), caret in bytes
    Paste,    // the clipboard's text, asked for with Ctrl+V (UTF-8)
  };
  Kind kind = Kind::Close;
  float x = 0;  // pointer position in surface pixels, origin top-left
  float y = 0;
  unsigned keyCode = 0;  // X11 keysym for key events
  std::string text;      // Text, Preedit and Paste
  size_t caret = 0;      // Preedit: byte offset of the caret in `text`
};

// A picture laid over the frame as it is presented, above everything drawn into it: premultiplied
// RGBA with rows top-down, stretched over a rectangle of surface pixels (origin top-left).
struct OverlayPicture {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  uint64_t revision = 0;  // moves when the pixels change, so unchanged pictures upload once
  float x = 0, y = 0, frameWidth = 0, frameHeight = 0;
};

// Something that lays a picture over a surface's frames (a web page drawn offscreen).
class SurfaceOverlay {
 public:
  virtual ~SurfaceOverlay() = default;
  // Fills `picture`; false when there is nothing to show this frame.
  virtual bool overlayPicture(OverlayPicture& picture) = 0;
};

class GLSurface;

// Something that keeps a pointer to a surface and must let it go when the surface ends (a
// web view over the GL view, which may outlive it).
class SurfaceObserver {
 public:
  virtual ~SurfaceObserver() = default;
  // The surface is ending: called from its destructor, before its window goes.
  virtual void surfaceEnded(GLSurface& surface) = 0;
};

class GLSurface {
 public:
  // Creates a WxH surface, makes its context current on the calling thread and binds its
  // framebuffer.
  // Returns null (with a logged reason) when EGL cannot give one. Surfaces on one EGL display
  // draw with one GL context, so whatever one view made (vertex array objects and
  // framebuffers included, which GL never shares between contexts) stays valid in another.
  // Every surface, windowed or not, shares the one display.
  static std::unique_ptr<GLSurface> create(int width, int height, const SurfaceAttributes& attributes = {},
                                           bool window = false, const std::string& title = "gx");
  ~GLSurface();

  GLSurface(const GLSurface&) = delete;
  GLSurface& operator=(const GLSurface&) = delete;

  // Binds the surface's context to the thread, whatever was bound (the frame pump calls it
  // before each frame, so a frame draws with the engine's context whatever ran in between),
  // and the surface's framebuffer when another surface was current (surfaces share the
  // context, and the framebuffer bound is the context's: a render target bound mid-frame stays).
  bool makeCurrent();
  // The surface last made current on this process's GL thread and still alive; null when none.
  static GLSurface* current();
  // Binds that surface's context (and the GLES API) again after something else may have changed
  // the thread's binding: a library with GL of its own, which may release the current context
  // or leave its own bound, while the engine's drawing goes on right after its calls. Cheap when
  // nothing changed.
  static void restoreCurrent();
  // Shows the frame (copied into the window; a finish when headless).
  bool present();
  // Waits until the window shows the frame last presented: its presenter puts it in the window
  // after `present` returns. Nothing to wait for when headless.
  void waitUntilShown();
  // Overlays, drawn in the order added by `present` with a GL context of their own, so the
  // engine's GL state is never touched. Not owned; one must be removed before it dies.
  void addOverlay(SurfaceOverlay* overlay);
  void removeOverlay(SurfaceOverlay* overlay);
  // Overlay pictures uploaded so far.
  uint64_t overlayUploads() const;
  // Observers told of the surface's end. Not owned; one that dies first removes itself.
  void addObserver(SurfaceObserver* observer);
  void removeObserver(SurfaceObserver* observer);

  // The framebuffer the frame is drawn into, what the engine binds as the view's own: a
  // framebuffer object, or 0 (the EGL surface) where the driver completes none.
  unsigned framebuffer() const { return framebuffer_; }

  // Reads the current framebuffer's WxH RGBA pixels, rows bottom-up as GL gives them.
  std::vector<uint8_t> readPixels(int x, int y, int width, int height) const;
  // Reads the whole surface, rows top-down (as an image file stores them).
  std::vector<uint8_t> readFrameTopDown() const;

  // Drains the window's pending input events; empty for headless surfaces.
  std::vector<WindowEvent> pollEvents();

  // Text input: the input method has the window's focus while something takes text, and its
  // candidate window follows the caret (surface pixels, origin top-left).
  void setTextInputActive(bool active);
  void setTextInputSpot(int x, int y);
  // Whether an X input method serves the window (false headless, or when none opened).
  bool hasInputMethod() const;

  int width() const { return width_; }
  int height() const { return height_; }
  bool isWindow() const { return window_ != 0; }
  unsigned long windowId() const { return window_; }  // the X11 window, 0 when headless
  const SurfaceAttributes& attributes() const { return attributes_; }

 private:
  GLSurface() = default;
  bool initDisplay(bool window);
  bool initWindow(const std::string& title);
  bool initContext();
  // The framebuffer object the frame is drawn into, in the formats of the surface's config;
  // false (nothing kept) when the driver does not complete it.
  bool initFramebuffer();
  // Draws into a pbuffer of the frame's size instead, as where no framebuffer object serves.
  bool useFramePbuffer();
  void deleteFramebuffer();
  // Deletes the framebuffer's objects with the context current, whatever surface is.
  void releaseFramebuffer();
  // Drops this surface's use of its display's context, destroying it with its last user.
  void releaseContext();
  void initInputMethod();
  void requestClipboard(unsigned long time);
  bool readClipboard(std::string& text);

  struct OverlayPainter;
  struct OverlayPainterDeleter {  // defined beside the painter (SurfaceOverlay.cpp)
    void operator()(OverlayPainter* painter) const;
  };
  void drawOverlays();

  void* display_ = nullptr;   // EGLDisplay
  void* config_ = nullptr;    // EGLConfig
  void* context_ = nullptr;   // EGLContext
  void* surface_ = nullptr;   // EGLSurface: 1x1 while the frame has a framebuffer object
  unsigned framebuffer_ = 0;   // the frame's framebuffer object; 0 draws into surface_
  unsigned colorTexture_ = 0;  // its colour, a texture the window's presenter reads too
  unsigned depthStencil_ = 0;  // its depth and stencil renderbuffer, when the config has them
  void* xDisplay_ = nullptr;  // X11 Display*, owned, windows only
  unsigned long window_ = 0;  // X11 Window, windows only
  unsigned long deleteAtom_ = 0;
  bool windowGone_ = false;   // another client destroyed the window: never drawn into again
  struct InputMethod;
  std::unique_ptr<InputMethod> inputMethod_;  // the X input method and its context, windows only
  struct WindowImage;
  struct WindowPresenter;
  std::unique_ptr<WindowPresenter> presenter_;  // shows the frames in the window, windows only
  int width_ = 0;
  int height_ = 0;
  SurfaceAttributes attributes_;
  std::vector<SurfaceOverlay*> overlays_;        // not owned
  std::vector<SurfaceObserver*> observers_;      // not owned
  std::unique_ptr<OverlayPainter, OverlayPainterDeleter> overlayPainter_;  // made on the first overlay drawn
};

}  // namespace host
