// The view the engine draws into, over the host's EGL surface. `CCES2Renderer` owns the GL
// context and the framebuffer behind the view; `CCEAGLView` creates it with the asked pixel
// and depth formats, presents frames, turns the platform's touches (points in the view) into
// the GL view's touch calls (pixels), takes text input for the engine's IME while it is the
// first responder, follows the (virtual) keyboard's show and hide notifications, and can
// slide itself out of the keyboard's way for edit boxes. In a window, the mouse acts as one
// finger and keys as keys.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/GLES.h"
#include "host/GLSurface.h"
#include "math/Geometry.h"

namespace host {
class MoviePlayer;
class TextField;
}

namespace gx {

class GLViewImpl;

// The colour formats the view understands, by the platform's names.
extern const char* const kEAGLColorFormatRGBA8;
extern const char* const kEAGLColorFormatRGB565;

// The GL context and the default framebuffer behind a view.
class CCES2Renderer {
 public:
  // Makes the context (current at once) and a surface of width × height pixels: an X11 window
  // when the host screen is a window, else headless. Null when the context cannot be had.
  static std::unique_ptr<CCES2Renderer> create(GLenum depthFormat, GLenum pixelFormat, bool multiSampling,
                                               unsigned requestedSamples, int width, int height);

  // Takes the surface's size as the backing size; false when the framebuffer is incomplete.
  bool resizeFromLayer();
  // Shows the frame.
  bool present();
  bool makeCurrent();

  Size backingSize() const;
  std::string description() const;
  host::GLSurface& context() const { return *_context; }
  GLuint defaultFramebuffer() const { return _defaultFramebuffer; }
  unsigned samplesToUse() const { return _samplesToUse; }

 private:
  CCES2Renderer() = default;

  int _backingWidth = 0;  // pixels
  int _backingHeight = 0;
  unsigned _samplesToUse = 0;  // multisampling is not offered by the surface: 0
  bool _multiSampling = false;
  GLenum _depthFormat = 0;
  GLenum _pixelFormat = 0;
  GLuint _defaultFramebuffer = 0;             // the surface's own framebuffer (an object of the surface's)
  std::unique_ptr<host::GLSurface> _context;  // the EGL context and surface, owned
};

class CCEAGLView {
 public:
  // One touch as the platform reports it: a stable id and its place in view points.
  struct UITouch {
    intptr_t id;
    float x;
    float y;
  };

  // The keyboard notifications, in the order a keyboard sends them.
  enum class KeyboardNotification { WillShow, DidShow, WillHide, DidHide };

  // A native text field (an edit box's) or movie view inside the view; the view closes its
  // keyboard when a touch begins while the keyboard is shown. A subview with a field is drawn
  // over every frame at its frame while it is not hidden, and takes the keyboard's text while
  // it is the first responder. A subview with a movie moves its playback on every frame and
  // shows its picture under every field. A subview must leave the view (removeSubview) before
  // it dies.
  class Subview {
   public:
    virtual ~Subview() = default;
    virtual const char* className() const = 0;
    virtual bool isFirstResponder() const = 0;
    virtual void resignFirstResponder() = 0;
    virtual host::TextField* nativeField() { return nullptr; }
    virtual host::MoviePlayer* nativeMovie() { return nullptr; }
    // The view is going away: the subview forgets it.
    virtual void superviewDestroyed() {}
  };

  // Touches beyond this many in one call are not reported.
  static constexpr int kMaxTouchesPerCall = 10;

  // `frame` in points; the surface has frame × the screen's scale pixels. Null (with the
  // message "OpenGL ES 2.O is required.") when there is no GL context.
  static std::unique_ptr<CCEAGLView> viewWithFrame(const Rect& frame,
                                                   const char* pixelFormat = kEAGLColorFormatRGB565,
                                                   GLenum depthFormat = 0, bool preserveBackbuffer = false,
                                                   void* sharegroup = nullptr, bool multiSampling = false,
                                                   unsigned numberOfSamples = 0);
  ~CCEAGLView();

  // --- geometry ---
  int getWidth() const;   // pixels
  int getHeight() const;  // pixels
  const Rect& frame() const { return _frame; }
  void setFrame(const Rect& frame) { _frame = frame; }
  Rect bounds() const { return Rect(0, 0, _frame.size.width, _frame.size.height); }
  float contentScaleFactor() const { return _contentScaleFactor; }
  void setContentScaleFactor(float scale) { _contentScaleFactor = scale; }
  const Rect& originalRect() const { return _originalRect; }
  Size surfaceSize() const { return _size; }
  const std::string& pixelFormat() const { return _pixelformat; }
  GLenum depthFormat() const { return _depthFormat; }
  bool multiSampling() const { return _multiSampling; }
  void setMultiSampling(bool on) { _multiSampling = on; }
  CCES2Renderer& renderer() const { return *_renderer; }
  static GLenum convertPixelFormat(const std::string& pixelFormat);
  Vec2 convertPointFromViewToSurface(const Vec2& point) const;
  Rect convertRectFromViewToSurface(const Rect& rect) const;

  // --- drawing ---
  void makeContextCurrent();
  // Asks for a layout on the next turn of the main loop.
  void setNeedsLayout();
  // Reads the surface's size and draws one frame at once, so a resized surface never shows
  // stale content.
  void layoutSubviews();
  void swapBuffers();
  // Frames presented so far.
  uint64_t framesPresented() const { return _framesPresented; }
  // Called right after each frame is presented, so that whoever ends a run after a number of
  // frames can end it before the next one is drawn.
  void setFramePresentedHandler(std::function<void()> handler) { _framePresentedHandler = std::move(handler); }
  // The GL view that wraps this view (set by GLViewImpl); frames are drawn only once set.
  void setGLView(GLViewImpl* glView) { _glView = glView; }
  GLViewImpl* glView() const { return _glView; }

  // --- touches (view points) ---
  void touchesBegan(const std::vector<UITouch>& touches);
  void touchesMoved(const std::vector<UITouch>& touches);
  void touchesEnded(const std::vector<UITouch>& touches);
  void touchesCancelled(const std::vector<UITouch>& touches);
  void addSubview(Subview* subview);  // not owned
  void removeSubview(Subview* subview);
  bool hasSubview(const Subview* subview) const;
  // Told by a subview whose field became or stopped being the first responder: the keyboard
  // rises or falls on the next turn of the main loop, unless the need changed back meanwhile.
  void subviewResponderChanged();
  // Moves the movies on and draws the visible subviews' movies, then their fields, over the
  // current frame (done before each present).
  void drawSubviews();
  // Overlay textures uploaded so far (each field or movie uploads only when its picture changed).
  uint64_t overlayUploads() const { return _overlayUploads; }

  // --- text input ---
  bool canBecomeFirstResponder();
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const { return _isFirstResponder; }
  void insertText(const std::string& text);
  void deleteBackward();
  // Clipboard text pasted into whatever has the keyboard; text that is not valid UTF-8 is
  // refused whole.
  void pasteText(const std::string& text);
  // The composition; `caret` is a byte offset in it (npos: its end).
  void setMarkedText(const std::string& markedText, size_t caret = std::string::npos);
  void unmarkText();
  bool hasText() const { return false; }
  const std::string* markedText() const { return _markedText.get(); }
  const Rect& caretRect() const { return _caretRect; }

  // --- keyboard ---
  // A keyboard notification with its frames in screen points and the animation's duration.
  void onUIKeyboardNotification(KeyboardNotification kind, const Rect& beginFrame, const Rect& endFrame,
                                float duration);
  bool isKeyboardShown() const { return _isKeyboardShown; }
  void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
  void doAnimationWhenAnotherEditBeClicked();

  // --- window input ---
  // Turns the window's pending mouse and key events into touches, text and key events.
  void pumpWindowEvents();
  // True once the window was asked to close.
  bool windowClosed() const { return _windowClosed; }

 private:
  CCEAGLView() = default;
  bool setupSurface();
  void discardDepth();
  void handleTouches(int phase, const std::vector<UITouch>& touches);
  void handleTouchesWhenKeyboardShown();
  void postKeyboard(bool show);
  void refreshKeyboard();
  host::TextField* responderField() const;
  bool handleFieldKey(host::TextField* field, unsigned keysym, bool pressed);
  void releaseOverlay(const Subview* subview);
  // One picture, premultiplied RGBA with rows top-down, at a frame in view points.
  struct OverlayPicture {
    const uint8_t* pixels;
    int width, height;
    uint64_t revision;  // moves when the pixels change
    float x, y, frameWidth, frameHeight;
  };
  void drawOverlay(const Subview* subview, const OverlayPicture& picture);
  void handleKey(unsigned keysym, bool pressed);

  std::unique_ptr<CCES2Renderer> _renderer;   // context and framebuffer, owned
  bool _discardFramebufferSupported = false;  // set after a successful surface set-up
  std::string _pixelformat;                   // colour format name
  GLenum _depthFormat = 0;                    // 0: no depth buffer
  Size _size;                                 // surface size in pixels
  bool _preserveBackbuffer = false;
  bool _multiSampling = false;
  unsigned _requestedSamples = 0;
  Rect _frame;                               // in the window, points
  Rect _originalRect;                        // frame at creation; rest position when the keyboard slides it
  float _contentScaleFactor = 1;             // pixels per point
  std::unique_ptr<std::string> _markedText;  // pending IME composition; null when none
  Rect _caretRect;                           // caret reported to the text system
  bool _isUseUITextField = true;             // a native text field has the keyboard, not this view
  bool _isFirstResponder = false;
  bool _isKeyboardShown = false;              // between did-show and did-hide
  bool _hasKeyboardShowNotification = false;  // a will-show notification is remembered
  Rect _keyboardShowBegin, _keyboardShowEnd;  // ... and its frames
  float _keyboardShowDuration = 0;
  std::vector<Subview*> _subviews;  // native text fields and movie views, not owned
  bool _keyboardWanted = false;        // the keyboard is up, or on its way up
  bool _keyboardCheckPending = false;  // a refreshKeyboard check is posted
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);  // posted work checks it
  struct Overlay {
    const Subview* subview;
    unsigned texture;  // GL texture name
    uint64_t renders;  // the picture's revision when uploaded
    int width, height; // the texture's size
  };
  std::vector<Overlay> _overlays;  // one texture per subview that was drawn
  // The subviews shown this frame, kept so that a frame allocates nothing.
  std::vector<std::pair<Subview*, host::MoviePlayer*>> _shownMovies;
  std::vector<std::pair<Subview*, host::TextField*>> _shownFields;
  unsigned _overlayProgram = 0;    // built on first use
  uint64_t _overlayUploads = 0;
  GLViewImpl* _glView = nullptr;    // the wrapper that installed this view; not owned
  bool _layoutPending = false;      // a layout is posted on the main loop
  uint64_t _framesPresented = 0;
  std::function<void()> _framePresentedHandler;  // may be empty
  bool _pointerDown = false;  // the mouse button is held (one finger)
  bool _windowClosed = false;
};

}  // namespace gx
