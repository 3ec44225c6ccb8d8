#include "host/GLSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <utf8.h>

#include "host/Log.h"
#include "host/GLES.h"
#include "host/ImageWriter.h"

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace host {
namespace {

EGLDisplay platformDisplay(EGLenum platform, void* nativeDisplay) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  return getPlatformDisplay(platform, nativeDisplay, nullptr);
}

#ifndef EGL_NO_CONFIG_KHR
#define EGL_NO_CONFIG_KHR static_cast<EGLConfig>(nullptr)
#endif

// The GL context of one EGL display and how many surfaces draw with it. A context made
// without a config (where EGL allows it) serves surfaces of every config; otherwise only
// surfaces of the config it was made for share it.
struct SharedContext {
  EGLDisplay display;
  EGLConfig config;  // EGL_NO_CONFIG_KHR for a context that takes any surface
  EGLContext context;
  int users;
};

// Surfaces are made, made current and destroyed on the GL thread alone; the lock keeps the
// records sound should a test build one elsewhere.
std::mutex sharedContextsLock;
std::vector<SharedContext> sharedContexts;
GLSurface* currentSurface = nullptr;

// The windows of our surfaces, and those of them another client destroyed. X reports a
// destroyed window by an event, and a request that still named it (a frame drawn in between)
// by an error, whose default handler would end the process: such errors mark the window gone
// instead.
struct WindowRegistry {
  std::mutex mutex;
  std::vector<unsigned long> ours;  // guarded by mutex
  std::vector<unsigned long> gone;  // guarded by mutex
};

WindowRegistry& windowRegistry() {
  static auto* registry = new WindowRegistry();
  return *registry;
}

bool listed(const std::vector<unsigned long>& windows, unsigned long window) {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

void markWindowGone(unsigned long window) {
  WindowRegistry& registry = windowRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (!listed(registry.gone, window)) registry.gone.push_back(window);
}

bool isWindowGone(unsigned long window) {
  WindowRegistry& registry = windowRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  return listed(registry.gone, window);
}

void forgetWindow(unsigned long window) {
  WindowRegistry& registry = windowRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.ours.erase(std::remove(registry.ours.begin(), registry.ours.end(), window), registry.ours.end());
  registry.gone.erase(std::remove(registry.gone.begin(), registry.gone.end(), window), registry.gone.end());
}

XErrorHandler previousErrorHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    WindowRegistry& registry = windowRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (listed(registry.ours, error->resourceid)) {
      if (!listed(registry.gone, error->resourceid)) registry.gone.push_back(error->resourceid);
      return 0;
    }
  }
  return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

void registerWindow(unsigned long window) {
  static std::once_flag once;
  std::call_once(once, [] { previousErrorHandler = XSetErrorHandler(onXError); });
  WindowRegistry& registry = windowRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.ours.push_back(window);
}

// Whether an X request failed while a trap was set (trapXErrors), and the handler it replaced.
bool xRequestFailed = false;
XErrorHandler handlerBeforeTrap = nullptr;

int trapXError(Display*, XErrorEvent*) {
  xRequestFailed = true;
  return 0;
}

// Runs `requests` with every X error they cause caught instead of handled; false when one failed.
template <class Requests>
bool trapXErrors(Display* display, Requests requests) {
  XSync(display, False);
  xRequestFailed = false;
  handlerBeforeTrap = XSetErrorHandler(trapXError);
  requests();
  XSync(display, False);
  XSetErrorHandler(handlerBeforeTrap);
  return !xRequestFailed;
}

// Whether a space-separated list of EGL extensions names `name`.
bool listsExtension(const char* extensions, const char* name) {
  if (extensions == nullptr) return false;
  const std::string_view list(extensions);
  const std::string_view wanted(name);
  for (size_t start = 0; start < list.size();) {
    const size_t end = std::min(list.find(' ', start), list.size());
    if (list.substr(start, end - start) == wanted) return true;
    start = end + 1;
  }
  return false;
}

bool displayHasExtension(EGLDisplay display, const char* name) {
  return listsExtension(eglQueryString(display, EGL_EXTENSIONS), name);
}

// EGL's own extensions, those of no display.
bool hasClientExtension(const char* name) {
  return displayHasExtension(EGL_NO_DISPLAY, name);
}

// The display of that platform and native display, initialized; EGL_NO_DISPLAY when EGL gives
// none.
// GX_FRAME_PBUFFER=1 draws the frames into a pbuffer, the way taken where the driver completes
// no framebuffer object, so that way can be run and checked on any machine.
bool framePbufferAsked() {
  const char* asked = std::getenv("GX_FRAME_PBUFFER");
  return asked != nullptr && *asked != '\0' && std::string_view(asked) != "0";
}

EGLDisplay initializedDisplay(EGLenum platform, void* nativeDisplay) {
  const EGLDisplay display = platformDisplay(platform, nativeDisplay);
  return display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) ? display : EGL_NO_DISPLAY;
}

// The display of an EGL device: the GPU's, or Mesa's software rasteriser's when software is asked
// for (or when no other device gives one); EGL_NO_DISPLAY where EGL enumerates no devices.
EGLDisplay deviceDisplay() {
  if (!hasClientExtension("EGL_EXT_platform_device") || !hasClientExtension("EGL_EXT_device_enumeration")) {
    return EGL_NO_DISPLAY;
  }
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto queryDeviceString =
      reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  EGLDeviceEXT devices[16];
  EGLint count = 0;
  if (queryDevices == nullptr || queryDeviceString == nullptr || !queryDevices(16, devices, &count)) {
    return EGL_NO_DISPLAY;
  }
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  const bool softwareAsked = software != nullptr && *software != '\0' && std::string_view(software) != "0";
  // The devices of the kind asked for first, in EGL's order, then the others.
  std::vector<EGLDeviceEXT> candidates;
  for (const bool wanted : {true, false}) {
    for (EGLint i = 0; i < count; ++i) {
      const bool isSoftware =
          listsExtension(queryDeviceString(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software");
      if ((isSoftware == softwareAsked) == wanted) candidates.push_back(devices[i]);
    }
  }
  for (EGLDeviceEXT device : candidates) {
    const EGLDisplay display = initializedDisplay(EGL_PLATFORM_DEVICE_EXT, device);
    if (display != EGL_NO_DISPLAY) return display;
  }
  return EGL_NO_DISPLAY;
}

// The engine's own headless display, a device's, which no other library in the process reaches.
// The surfaceless platform's display is one per process: Mesa hands the same display to every
// caller, and a library that shares it (the browser, which probes it while its first web view
// is made) terminates it, taking the engine's context with it. That display serves only where
// EGL gives no device's. Lives to exit.
EGLDisplay engineHeadlessDisplay() {
  static const EGLDisplay display = [] {
    const EGLDisplay device = deviceDisplay();
    if (device != EGL_NO_DISPLAY) return device;
    host::log("GLSurface: EGL gives no device's display; headless surfaces use the shared surfaceless one");
    return initializedDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
  }();
  return display;
}

constexpr long kEventMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                            KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
constexpr long kMaxClipboardBytes = 1 << 20;  // pasted text beyond this is not read

// Only printable text is text: control characters (backspace, return, escape...) stay keys.
std::string printable(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) out += c;
  }
  return out;
}

std::string utf8Of(const std::u32string& text) {
  std::string out;
  utf8::utf32to8(text.begin(), text.end(), std::back_inserter(out));
  return out;
}

// Text of an input method's preedit record: wide characters, or multibyte text in the
// LC_CTYPE encoding.
std::u32string decodeIMText(const XIMText* text) {
  std::u32string out;
  if (text == nullptr) return out;
  if (text->encoding_is_wchar) {
    if (text->string.wide_char == nullptr) return out;
    for (unsigned short i = 0; i < text->length; ++i) out += static_cast<char32_t>(text->string.wide_char[i]);
    return out;
  }
  if (text->string.multi_byte == nullptr) return out;
  std::mbstate_t state{};
  const char* source = text->string.multi_byte;
  const size_t count = std::mbsrtowcs(nullptr, &source, 0, &state);
  if (count == static_cast<size_t>(-1)) return out;
  std::wstring wide(count, L'\0');
  source = text->string.multi_byte;
  state = std::mbstate_t{};
  std::mbsrtowcs(wide.data(), &source, count, &state);
  for (wchar_t c : wide) out += static_cast<char32_t>(c);
  return out;
}

}  // namespace

// The X input method of a window and its input context; with on-the-spot preedit the method's
// composition is handed over as preedit events for the field to draw.
struct GLSurface::InputMethod {
  XIM im = nullptr;
  XIC ic = nullptr;
  bool onTheSpot = false;  // the preedit callbacks are installed
  bool overTheSpot = false;  // the method draws its composition at the spot location
  std::u32string preedit;  // the composition so far
  size_t caretIndex = 0;  // the composition's caret, in characters
  std::vector<WindowEvent> pending;  // produced by the callbacks, handed out by pollEvents
  Atom clipboard = None, utf8String = None, pasteProperty = None;

  ~InputMethod() {
    if (ic != nullptr) XDestroyIC(ic);
    if (im != nullptr) XCloseIM(im);
  }

  void emitPreedit() {
    WindowEvent event;
    event.kind = WindowEvent::Kind::Preedit;
    event.text = utf8Of(preedit);
    event.caret = utf8Of(preedit.substr(0, std::min(caretIndex, preedit.size()))).size();
    pending.push_back(std::move(event));
  }

  static int preeditStart(XIC, XPointer client, XPointer) {
    auto* self = reinterpret_cast<InputMethod*>(client);
    self->preedit.clear();
    self->caretIndex = 0;
    return -1;  // no limit on the composition's length
  }

  static void preeditDone(XIC, XPointer client, XPointer) {
    auto* self = reinterpret_cast<InputMethod*>(client);
    self->preedit.clear();
    self->caretIndex = 0;
    self->emitPreedit();
  }

  static void preeditDraw(XIC, XPointer client, XPointer callData) {
    auto* self = reinterpret_cast<InputMethod*>(client);
    const auto* draw = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(callData);
    if (draw == nullptr) return;
    const size_t first = std::min(static_cast<size_t>(std::max(draw->chg_first, 0)), self->preedit.size());
    const size_t length = std::min(static_cast<size_t>(std::max(draw->chg_length, 0)), self->preedit.size() - first);
    self->preedit.replace(first, length, decodeIMText(draw->text));
    self->caretIndex = std::min(static_cast<size_t>(std::max(draw->caret, 0)), self->preedit.size());
    self->emitPreedit();
  }

  static void preeditCaret(XIC, XPointer client, XPointer callData) {
    auto* self = reinterpret_cast<InputMethod*>(client);
    auto* caret = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(callData);
    if (caret == nullptr) return;
    if (caret->direction == XIMAbsolutePosition) {
      self->caretIndex = std::min(static_cast<size_t>(std::max(caret->position, 0)), self->preedit.size());
      self->emitPreedit();
    }
    caret->position = static_cast<int>(self->caretIndex);
  }

  // The text a key press gives: the input method's commit, or the layout's characters (dead
  // keys and compose included) when the method passes the key on.
  std::string lookup(XKeyEvent& key) {
    if (ic == nullptr) {
      char buffer[32];
      KeySym keysym = 0;
      const int count = XLookupString(&key, buffer, sizeof(buffer), &keysym, nullptr);
      std::u32string latin1;  // XLookupString gives Latin-1
      for (int i = 0; i < count; ++i) latin1 += static_cast<char32_t>(static_cast<unsigned char>(buffer[i]));
      return utf8Of(latin1);
    }
    std::string buffer(64, '\0');
    KeySym keysym = 0;
    Status status = 0;
    int count = Xutf8LookupString(ic, &key, buffer.data(), static_cast<int>(buffer.size()), &keysym, &status);
    if (status == XBufferOverflow) {
      buffer.assign(static_cast<size_t>(count) + 1, '\0');
      count = Xutf8LookupString(ic, &key, buffer.data(), static_cast<int>(buffer.size()), &keysym, &status);
    }
    if (status != XLookupChars && status != XLookupBoth) return std::string();
    buffer.resize(static_cast<size_t>(std::max(count, 0)));
    if (!utf8::is_valid(buffer.begin(), buffer.end())) return std::string();
    return buffer;
  }
};

// The picture of a window: the frame read back into memory that the X server shares with us
// (MIT-SHM) and put into the window from there. Without the extension (a display on another
// machine) the pixels go down the connection.
struct GLSurface::WindowImage {
  Display* display = nullptr;  // the presenter's connection, not owned
  XImage* image = nullptr;     // the window's pixels, rows top-down
  XShmSegmentInfo segment{};   // the image's memory, when shared
  bool shared = false;         // the server has the segment attached
  GC gc = nullptr;
  bool bgr = false;             // the image's bytes are blue, green, red
  GLenum readFormat = 0;        // the GL format read into the image, chosen on the first frame
  bool swapRedBlue = false;     // the driver reads no BGRA: red and blue change places after
  std::vector<uint8_t> unshared;  // the image's memory, when not shared
  std::vector<uint8_t> bottomUp;  // the frame as GL reads it, rows bottom-up

  // Lets the image go, while its connection is open.
  void release() {
    if (shared) XShmDetach(display, &segment);
    shared = false;
    if (image != nullptr) {
      image->data = nullptr;  // never the image's to free
      XDestroyImage(image);
      image = nullptr;
    }
    if (segment.shmaddr != nullptr) shmdt(segment.shmaddr);
    segment.shmaddr = nullptr;
    if (gc != nullptr) XFreeGC(display, gc);
    gc = nullptr;
  }

  // An image for WxH pixels of the screen's default visual; false (logged) when that visual
  // is not 24-bit colour in 32-bit pixels.
  bool create(Display* xDisplay, int width, int height) {
    display = xDisplay;
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const auto depth = static_cast<unsigned>(DefaultDepth(display, screen));
    const auto w = static_cast<unsigned>(width);
    const auto h = static_cast<unsigned>(height);
    if (XShmQueryExtension(display)) {
      image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, w, h);
      if (image != nullptr) attachSegment();
    }
    if (!shared) {
      if (image != nullptr) {
        image->data = nullptr;
        XDestroyImage(image);
      }
      image = XCreateImage(display, visual, depth, ZPixmap, 0, nullptr, w, h, 32, 0);
      if (image == nullptr) return false;
      unshared.resize(static_cast<size_t>(image->bytes_per_line) * h);
      image->data = reinterpret_cast<char*>(unshared.data());
    }
    bgr = image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
    const bool rgb = image->red_mask == 0xff && image->green_mask == 0xff00 && image->blue_mask == 0xff0000;
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst || !(bgr || rgb)) {
      host::log("GLSurface: the X screen's pixels are not 8-bit red, green and blue in 32 bits");
      return false;
    }
    bottomUp.resize(static_cast<size_t>(width) * h * 4);
    gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    return true;
  }

  // Shares a segment for the image with the server; the segment goes once both let it go.
  void attachSegment() {
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) return;
    void* address = shmat(segment.shmid, nullptr, 0);
    if (address != reinterpret_cast<void*>(-1)) {
      segment.shmaddr = static_cast<char*>(address);
      image->data = segment.shmaddr;
      segment.readOnly = True;
      // A server on another machine has the extension but cannot attach our memory.
      shared = trapXErrors(display, [this] { XShmAttach(display, &segment); });
    }
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!shared && segment.shmaddr != nullptr) {
      shmdt(segment.shmaddr);
      segment.shmaddr = nullptr;
    }
  }

  // Reads the bound framebuffer's frame, in the order GL gives it.
  void read() {
    if (readFormat == 0) chooseReadFormat();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, image->width, image->height, readFormat, GL_UNSIGNED_BYTE, bottomUp.data());
  }

  // Turns the frame read last into the image and puts it at the window's top left, waiting
  // until the server has read it.
  void put(Window window) {
    const int width = image->width;
    const int height = image->height;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
      std::memcpy(image->data + static_cast<size_t>(row) * static_cast<size_t>(image->bytes_per_line),
                  bottomUp.data() + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes);
    }
    if (swapRedBlue) swapRedAndBlue();
    if (shared) {
      XShmPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height), False);
    } else {
      XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    XSync(display, False);
  }

  // The framebuffer's own byte order where it matches: any other costs a conversion per pixel.
  void chooseReadFormat() {
    GLint format = 0;
    GLint type = 0;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &format);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
    const bool readsBGRA = format == GL_BGRA_EXT && type == GL_UNSIGNED_BYTE;
    readFormat = bgr && readsBGRA ? GL_BGRA_EXT : GL_RGBA;
    swapRedBlue = bgr && !readsBGRA;
  }

  void swapRedAndBlue() {
    for (int row = 0; row < image->height; ++row) {
      auto* pixel = reinterpret_cast<uint8_t*>(image->data) + static_cast<size_t>(row) * image->bytes_per_line;
      for (int x = 0; x < image->width; ++x, pixel += 4) std::swap(pixel[0], pixel[2]);
    }
  }
};

// Shows a window's frames. The frame is drawn headless as every surface's is, into a texture;
// on present the drawing thread finishes it and hands it over, a thread of the presenter's own
// reads it back, and the drawing thread goes on once it is read while the thread puts it into
// the window through a connection of its own. The drawing thread only waits, and pays for
// showing a frame less than a driver's own present costs it; the window surface of Mesa's
// software rasteriser would instead have it write each frame's pixels down the X connection
// (about a millisecond a frame at 960 x 640, mostly the kernel copying them into the socket).
// Where the frame is drawn into a pbuffer (no framebuffer object), the drawing thread has the
// driver copy it into a texture of the presenter's first.
struct GLSurface::WindowPresenter {
  WindowImage picture;         // used by the thread once it runs
  Display* display = nullptr;  // the presenter's own connection, owned
  Window window = 0;
  EGLDisplay eglDisplay = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;  // the thread's, sharing the engine's textures
  EGLSurface scratch = EGL_NO_SURFACE;  // what the thread's context is current with
  GLuint texture = 0;  // the frame handed over: the surface's, or made in the engine's context
  bool ownsTexture = false;  // the frame is copied into `texture` on present
  int width = 0, height = 0;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  bool frameWaiting = false;  // guarded by mutex: a frame in `texture` that the thread has not read
  bool putting = false;       // guarded by mutex: the thread puts the frame it read into the window
  bool stopping = false;      // guarded by mutex

  // On the drawing thread, with the engine's context current. `frameTexture` is the texture the
  // frame is drawn into; 0 when it is drawn into the surface's pbuffer.
  bool start(Display* windowDisplay, Window shownWindow, EGLDisplay onDisplay, EGLConfig config,
             EGLContext engineContext, GLuint frameTexture, int frameWidth, int frameHeight) {
    display = XOpenDisplay(DisplayString(windowDisplay));
    if (display == nullptr) return false;
    window = shownWindow;
    eglDisplay = onDisplay;
    width = frameWidth;
    height = frameHeight;
    if (!picture.create(display, width, height)) return false;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context = eglCreateContext(eglDisplay, config, engineContext, contextAttributes);
    const EGLint scratchAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    scratch = eglCreatePbufferSurface(eglDisplay, config, scratchAttributes);
    if (context == EGL_NO_CONTEXT || scratch == EGL_NO_SURFACE) {
      host::log("GLSurface: no context for the window's presenter (error 0x%x)", eglGetError());
      return false;
    }
    texture = frameTexture;
    ownsTexture = frameTexture == 0;
    if (ownsTexture) makeTexture();
    thread = std::thread([this] { run(); });
    return true;
  }

  // A texture in the window's byte order where the driver has one, so the copy is a plain one.
  void makeTexture() {
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLenum format = picture.bgr ? GL_BGRA_EXT : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    if (glGetError() != GL_NO_ERROR) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
  }

  // On the drawing thread: returns once the thread has shown the frame handed over last (the
  // wait costs no processor time).
  void waitUntilShown() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !frameWaiting && !putting; });
  }

  // On the drawing thread: hands the frame over once the thread has shown the one before, and
  // returns once the thread has read it, so the next frame may be drawn.
  void submit() {
    waitUntilShown();
    if (ownsTexture) copyPbufferFrame();
    glFinish();  // the frame is in the texture before the thread reads it
    std::unique_lock<std::mutex> lock(mutex);
    frameWaiting = true;
    changed.notify_all();
    changed.wait(lock, [this] { return !frameWaiting; });
  }

  // Copies the frame of the surface's pbuffer into the texture, whatever the engine left bound.
  void copyPbufferFrame() {
    GLint boundFramebuffer = 0;
    GLint boundTexture = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(boundFramebuffer));
  }

  void run() {
    eglMakeCurrent(eglDisplay, scratch, scratch, context);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return frameWaiting || stopping; });
        if (stopping) break;
      }
      // Attached again for every frame: another context's drawing into a texture is only sure
      // to be seen where it is attached after that drawing finished.
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
      picture.read();
      {
        std::lock_guard<std::mutex> lock(mutex);
        frameWaiting = false;
        putting = true;
      }
      changed.notify_all();
      picture.put(window);
      {
        std::lock_guard<std::mutex> lock(mutex);
        putting = false;
      }
      changed.notify_all();
    }
    glDeleteFramebuffers(1, &framebuffer);
    eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }

  // On the drawing thread; the texture goes with the engine's context when that is not current.
  ~WindowPresenter() {
    if (thread.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
      }
      changed.notify_all();
      thread.join();
    }
    if (ownsTexture && texture != 0) glDeleteTextures(1, &texture);
    if (scratch != EGL_NO_SURFACE) eglDestroySurface(eglDisplay, scratch);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(eglDisplay, context);
    picture.release();
    if (display != nullptr) XCloseDisplay(display);
  }
};

std::unique_ptr<GLSurface> GLSurface::create(int width, int height, const SurfaceAttributes& attributes,
                                             bool window, const std::string& title) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    host::log("GLSurface: refusing a %dx%d surface", width, height);
    return nullptr;
  }
  std::unique_ptr<GLSurface> surface(new GLSurface());
  surface->width_ = width;
  surface->height_ = height;
  surface->attributes_ = attributes;
  if (!surface->initDisplay(window)) return nullptr;
  if (window && !surface->initWindow(title)) return nullptr;
  if (!surface->initContext()) return nullptr;
  if (window) {
    surface->presenter_ = std::make_unique<WindowPresenter>();
    if (!surface->presenter_->start(static_cast<Display*>(surface->xDisplay_), surface->window_, surface->display_,
                                    surface->config_, surface->context_, surface->colorTexture_, width, height)) {
      return nullptr;
    }
  }
  loadGLExtensions();
  return surface;
}

bool GLSurface::initDisplay(bool window) {
  // A window's frame is drawn headless too, and shown in the window on present (WindowPresenter).
  if (window) {
    xDisplay_ = XOpenDisplay(nullptr);
    if (!xDisplay_) {
      host::log("GLSurface: cannot open the X display (is DISPLAY set?)");
      return false;
    }
  }
  const EGLDisplay display = engineHeadlessDisplay();
  if (display == EGL_NO_DISPLAY) {
    host::log("GLSurface: no EGL display (error 0x%x)", eglGetError());
    return false;
  }
  display_ = display;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    host::log("GLSurface: EGL cannot bind OpenGL ES");
    return false;
  }
  const EGLint configAttributes[] = {
      EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,         EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
      EGL_RED_SIZE,     attributes_.redBits,   EGL_GREEN_SIZE,      attributes_.greenBits,
      EGL_BLUE_SIZE,    attributes_.blueBits,  EGL_ALPHA_SIZE,      attributes_.alphaBits,
      EGL_DEPTH_SIZE,   attributes_.depthBits, EGL_STENCIL_SIZE,    attributes_.stencilBits,
      EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
    host::log("GLSurface: no EGL config for RGBA %d%d%d%d depth %d stencil %d", attributes_.redBits,
              attributes_.greenBits, attributes_.blueBits, attributes_.alphaBits, attributes_.depthBits,
              attributes_.stencilBits);
    return false;
  }
  config_ = config;
  // What the context is current with; the frame is drawn into a framebuffer object.
  const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  surface_ = eglCreatePbufferSurface(display, config, pbufferAttributes);
  if (surface_ == EGL_NO_SURFACE) {
    surface_ = nullptr;
    host::log("GLSurface: cannot create a pbuffer (error 0x%x)", eglGetError());
    return false;
  }
  return true;
}

bool GLSurface::initWindow(const std::string& title) {
  Display* xDisplay = static_cast<Display*>(xDisplay_);
  const int screen = DefaultScreen(xDisplay);
  XSetWindowAttributes windowAttributes{};
  windowAttributes.background_pixel = BlackPixel(xDisplay, screen);  // beside the frame, when enlarged
  windowAttributes.event_mask = kEventMask;
  window_ = XCreateWindow(xDisplay, RootWindow(xDisplay, screen), 0, 0, static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWEventMask, &windowAttributes);
  registerWindow(window_);
  XStoreName(xDisplay, window_, title.c_str());
  Atom deleteAtom = XInternAtom(xDisplay, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(xDisplay, window_, &deleteAtom, 1);
  deleteAtom_ = deleteAtom;
  initInputMethod();
  XMapWindow(xDisplay, window_);
  XFlush(xDisplay);
  return true;
}

// The input method named by XMODIFIERS (the locale's own, with dead keys and compose, when it
// names none), for the character type of the environment's locale and nothing else of it.
void GLSurface::initInputMethod() {
  Display* xDisplay = static_cast<Display*>(xDisplay_);
  auto method = std::make_unique<InputMethod>();
  method->clipboard = XInternAtom(xDisplay, "CLIPBOARD", False);
  method->utf8String = XInternAtom(xDisplay, "UTF8_STRING", False);
  method->pasteProperty = XInternAtom(xDisplay, "GX_PASTE", False);
  if (std::setlocale(LC_CTYPE, "") == nullptr || !XSupportsLocale()) std::setlocale(LC_CTYPE, "C");
  XSetLocaleModifiers("");
  method->im = XOpenIM(xDisplay, nullptr, nullptr, nullptr);
  if (method->im == nullptr) {
    host::log("GLSurface: no X input method; keys give the layout's Latin-1 text");
    inputMethod_ = std::move(method);
    return;
  }
  XIMStyles* styles = nullptr;
  XGetIMValues(method->im, XNQueryInputStyle, &styles, nullptr);
  auto offers = [styles](XIMStyle style) {
    if (styles == nullptr) return false;
    for (unsigned short i = 0; i < styles->count_styles; ++i) {
      if (styles->supported_styles[i] == style) return true;
    }
    return false;
  };
  const XIMStyle onTheSpot = XIMPreeditCallbacks | XIMStatusNothing;
  const XIMStyle overTheSpot = XIMPreeditPosition | XIMStatusNothing;
  const XIMStyle root = XIMPreeditNothing | XIMStatusNothing;
  if (offers(onTheSpot)) {
    // Xlib declares every callback with one type and calls each with its own signature.
    auto callback = [&method](auto function) {
      return XIMCallback{reinterpret_cast<XPointer>(method.get()),
                         reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(function))};
    };
    XIMCallback start = callback(&InputMethod::preeditStart);
    XIMCallback done = callback(&InputMethod::preeditDone);
    XIMCallback draw = callback(&InputMethod::preeditDraw);
    XIMCallback caret = callback(&InputMethod::preeditCaret);
    XVaNestedList preeditAttributes =
        XVaCreateNestedList(0, XNPreeditStartCallback, &start, XNPreeditDoneCallback, &done, XNPreeditDrawCallback,
                            &draw, XNPreeditCaretCallback, &caret, nullptr);
    method->ic = XCreateIC(method->im, XNInputStyle, onTheSpot, XNClientWindow, window_, XNFocusWindow, window_,
                           XNPreeditAttributes, preeditAttributes, nullptr);
    XFree(preeditAttributes);
    method->onTheSpot = method->ic != nullptr;
  }
  if (method->ic == nullptr && offers(overTheSpot)) {
    XPoint spot{0, 0};
    XVaNestedList preeditAttributes = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    method->ic = XCreateIC(method->im, XNInputStyle, overTheSpot, XNClientWindow, window_, XNFocusWindow, window_,
                           XNPreeditAttributes, preeditAttributes, nullptr);
    XFree(preeditAttributes);
    method->overTheSpot = method->ic != nullptr;
  }
  if (method->ic == nullptr) {
    method->ic = XCreateIC(method->im, XNInputStyle, root, XNClientWindow, window_, XNFocusWindow, window_, nullptr);
  }
  if (styles != nullptr) XFree(styles);
  if (method->ic == nullptr) {
    host::log("GLSurface: the X input method gives no input context");
  } else {
    unsigned long filterEvents = 0;
    XGetICValues(method->ic, XNFilterEvents, &filterEvents, nullptr);
    XSelectInput(xDisplay, window_, kEventMask | static_cast<long>(filterEvents));
    XUnsetICFocus(method->ic);
  }
  inputMethod_ = std::move(method);
}

bool GLSurface::hasInputMethod() const {
  return inputMethod_ != nullptr && inputMethod_->ic != nullptr;
}

void GLSurface::setTextInputActive(bool active) {
  if (!hasInputMethod()) return;
  if (active) {
    XSetICFocus(inputMethod_->ic);
  } else {
    XUnsetICFocus(inputMethod_->ic);
    inputMethod_->preedit.clear();
  }
}

void GLSurface::setTextInputSpot(int x, int y) {
  if (!hasInputMethod() || !(inputMethod_->onTheSpot || inputMethod_->overTheSpot)) return;
  XPoint spot{static_cast<short>(std::clamp(x, -32768, 32767)), static_cast<short>(std::clamp(y, -32768, 32767))};
  XVaNestedList preeditAttributes = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(inputMethod_->ic, XNPreeditAttributes, preeditAttributes, nullptr);
  XFree(preeditAttributes);
}

// Asks the clipboard's owner for its text as UTF-8; it arrives as a SelectionNotify.
void GLSurface::requestClipboard(unsigned long time) {
  if (!inputMethod_) return;
  XConvertSelection(static_cast<Display*>(xDisplay_), inputMethod_->clipboard, inputMethod_->utf8String,
                    inputMethod_->pasteProperty, window_, time);
}

// The clipboard's answer: UTF-8 text of a bounded size, refused when it is not valid UTF-8.
bool GLSurface::readClipboard(std::string& text) {
  Display* xDisplay = static_cast<Display*>(xDisplay_);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(xDisplay, window_, inputMethod_->pasteProperty, 0, kMaxClipboardBytes / 4,
                                        True, inputMethod_->utf8String, &type, &format, &items, &remaining, &data);
  bool ok = status == Success && type == inputMethod_->utf8String && format == 8 && data != nullptr;
  if (ok) {
    text.assign(reinterpret_cast<const char*>(data), items);
    ok = utf8::is_valid(text.begin(), text.end());
  }
  if (data != nullptr) XFree(data);
  if (!ok) host::log("GLSurface: the clipboard holds no UTF-8 text");
  return ok;
}

bool GLSurface::initContext() {
  {
    std::lock_guard<std::mutex> lock(sharedContextsLock);
    const bool configless = displayHasExtension(display_, "EGL_KHR_no_config_context");
    for (SharedContext& shared : sharedContexts) {
      if (shared.display == display_ && (shared.config == EGL_NO_CONFIG_KHR || shared.config == config_)) {
        context_ = shared.context;
        ++shared.users;
        break;
      }
    }
    if (context_ == nullptr) {
      const EGLConfig config = configless ? EGL_NO_CONFIG_KHR : config_;
      const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
      context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
      if (context_ == EGL_NO_CONTEXT) {
        context_ = nullptr;
        host::log("GLSurface: cannot create a GLES2 context (error 0x%x)", eglGetError());
        return false;
      }
      sharedContexts.push_back({display_, config, context_, 1});
    }
  }
  if (!makeCurrent()) return false;
  if (!framePbufferAsked() && initFramebuffer()) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  } else if (!useFramePbuffer()) {
    return false;
  }
  glViewport(0, 0, width_, height_);
  return true;
}

namespace {

// The formats of a frame with a config's buffer depths.
struct FrameFormats {
  GLenum color;           // of the colour texture, its format and internal format alike
  GLenum colorType;
  GLenum depthStencil;    // of the renderbuffer; 0 for none
  bool depth, stencil;    // what the renderbuffer is attached as
};

FrameFormats frameFormatsOf(EGLDisplay display, EGLConfig config) {
  auto size = [display, config](EGLint attribute) {
    EGLint value = 0;
    eglGetConfigAttrib(display, config, attribute, &value);
    return value;
  };
  FrameFormats formats{};
  const bool alpha = size(EGL_ALPHA_SIZE) > 0;
  formats.color = alpha ? GL_RGBA : GL_RGB;
  formats.colorType = !alpha && size(EGL_RED_SIZE) <= 5 ? GL_UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_BYTE;
  const EGLint depth = size(EGL_DEPTH_SIZE);
  const EGLint stencil = size(EGL_STENCIL_SIZE);
  formats.depth = depth > 0;
  formats.stencil = stencil > 0;
  if (formats.depth && formats.stencil) {
    formats.depthStencil = GL_DEPTH24_STENCIL8_OES;
  } else if (formats.depth) {
    formats.depthStencil = depth > 16 ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16;
  } else if (formats.stencil) {
    formats.depthStencil = GL_STENCIL_INDEX8;
  }
  return formats;
}

}  // namespace

bool GLSurface::initFramebuffer() {
  const FrameFormats formats = frameFormatsOf(display_, config_);
  // The engine keeps what it bound in a cache of its own: what this binds is bound again after.
  GLint boundTexture = 0;
  GLint boundRenderbuffer = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRenderbuffer);
  glGenTextures(1, &colorTexture_);
  glBindTexture(GL_TEXTURE_2D, colorTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(formats.color), width_, height_, 0, formats.color,
               formats.colorType, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
  if (formats.depthStencil != 0) {
    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, formats.depthStencil, width_, height_);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(boundRenderbuffer));
    if (formats.depth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    if (formats.stencil) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    }
  }
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  host::log("GLSurface: no framebuffer object for a %dx%d frame (status 0x%x); it is drawn into a pbuffer", width_,
            height_, status);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  deleteFramebuffer();
  while (glGetError() != GL_NO_ERROR) {
  }
  return false;
}

bool GLSurface::useFramePbuffer() {
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(display_, surface_);
  const EGLint pbufferAttributes[] = {EGL_WIDTH, width_, EGL_HEIGHT, height_, EGL_NONE};
  surface_ = eglCreatePbufferSurface(display_, config_, pbufferAttributes);
  if (surface_ == EGL_NO_SURFACE) {
    surface_ = nullptr;
    currentSurface = nullptr;
    host::log("GLSurface: cannot create a %dx%d pbuffer (error 0x%x)", width_, height_, eglGetError());
    return false;
  }
  return makeCurrent();
}

void GLSurface::deleteFramebuffer() {
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
  if (depthStencil_ != 0) glDeleteRenderbuffers(1, &depthStencil_);
  if (colorTexture_ != 0) glDeleteTextures(1, &colorTexture_);
  framebuffer_ = 0;
  depthStencil_ = 0;
  colorTexture_ = 0;
}

// The frame's objects belong to the context the surfaces share: they are deleted with it
// current, and what was current before is bound again.
void GLSurface::releaseFramebuffer() {
  if (framebuffer_ == 0 && colorTexture_ == 0 && depthStencil_ == 0) return;
  const EGLContext current = eglGetCurrentContext();
  if (current == context_) {
    deleteFramebuffer();
    return;
  }
  const EGLDisplay previousDisplay = eglGetCurrentDisplay();
  const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW);
  const EGLSurface previousRead = eglGetCurrentSurface(EGL_READ);
  if (!eglMakeCurrent(display_, surface_, surface_, context_)) return;  // current elsewhere: they go with it
  deleteFramebuffer();
  if (previousDisplay != EGL_NO_DISPLAY) {
    eglMakeCurrent(previousDisplay, previousDraw, previousRead, current);
  } else {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}

GLSurface::~GLSurface() {
  // Told first, while the window still exists: an observer may take its own windows out of it.
  std::vector<SurfaceObserver*> observers;
  observers.swap(observers_);
  for (SurfaceObserver* observer : observers) observer->surfaceEnded(*this);
  overlays_.clear();
  overlayPainter_.reset();
  if (currentSurface == this) currentSurface = nullptr;
  presenter_.reset();  // its thread draws into the window
  if (display_) {
    if (context_) releaseFramebuffer();
    // Another surface that is current keeps drawing: only this one's binding is undone.
    if (surface_ != nullptr && eglGetCurrentSurface(EGL_DRAW) == surface_) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context_) releaseContext();
    if (surface_) eglDestroySurface(display_, surface_);
  }
  inputMethod_.reset();  // its context belongs to the window
  if (xDisplay_) {
    Display* xDisplay = static_cast<Display*>(xDisplay_);
    if (window_ && !windowGone_ && !isWindowGone(window_)) XDestroyWindow(xDisplay, window_);
    XCloseDisplay(xDisplay);
    forgetWindow(window_);
  }
}

void GLSurface::releaseContext() {
  std::lock_guard<std::mutex> lock(sharedContextsLock);
  for (auto shared = sharedContexts.begin(); shared != sharedContexts.end(); ++shared) {
    if (shared->context != context_) continue;
    if (--shared->users == 0) {
      // A context still current elsewhere is destroyed by EGL once released.
      if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
      sharedContexts.erase(shared);
    }
    break;
  }
  context_ = nullptr;
}

bool GLSurface::makeCurrent() {
  // Bound on every call, also when it seems bound already: a library on this thread (the
  // browser's toolkit) may have released the context or bound one of its own since. EGL
  // returns at once when nothing changed, sooner than asking it what is bound would.
  if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
    host::log("GLSurface: eglMakeCurrent failed (error 0x%x)", eglGetError());
    return false;
  }
  if (currentSurface != this) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  currentSurface = this;
  return true;
}

GLSurface* GLSurface::current() {
  return currentSurface;
}

void GLSurface::restoreCurrent() {
  if (currentSurface == nullptr) return;
  // Such a library may have bound another client API too, which contexts made later would get.
  if (eglQueryAPI() != EGL_OPENGL_ES_API) eglBindAPI(EGL_OPENGL_ES_API);
  currentSurface->makeCurrent();
}

bool GLSurface::present() {
  if (!overlays_.empty()) drawOverlays();
  if (!window_) {
    glFinish();
    return true;
  }
  // Nothing is shown in a window that is gone.
  if (windowGone_ || isWindowGone(window_)) return false;
  presenter_->submit();
  return !isWindowGone(window_);
}

void GLSurface::waitUntilShown() {
  if (presenter_) presenter_->waitUntilShown();
}

std::vector<uint8_t> GLSurface::readPixels(int x, int y, int width, int height) const {
  if (width <= 0 || height <= 0) return {};
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::vector<uint8_t> GLSurface::readFrameTopDown() const {
  std::vector<uint8_t> bottomUp = readPixels(0, 0, width_, height_);
  return flipRowsVertically(bottomUp.data(), width_, height_, 4);
}

std::vector<WindowEvent> GLSurface::pollEvents() {
  std::vector<WindowEvent> events;
  if (!xDisplay_) return events;
  Display* xDisplay = static_cast<Display*>(xDisplay_);
  auto takePending = [this, &events] {
    if (!inputMethod_) return;
    for (WindowEvent& pending : inputMethod_->pending) events.push_back(std::move(pending));
    inputMethod_->pending.clear();
  };
  while (XPending(xDisplay) > 0) {
    XEvent event;
    XNextEvent(xDisplay, &event);
    // The input method sees every event first and keeps those it composes with.
    if (XFilterEvent(&event, None)) {
      takePending();
      continue;
    }
    WindowEvent out;
    switch (event.type) {
      case ButtonPress:
      case ButtonRelease:
        if (event.xbutton.button != Button1) continue;
        out.kind = event.type == ButtonPress ? WindowEvent::Kind::PointerDown : WindowEvent::Kind::PointerUp;
        out.x = static_cast<float>(event.xbutton.x);
        out.y = static_cast<float>(event.xbutton.y);
        break;
      case MotionNotify:
        if (!(event.xmotion.state & Button1Mask)) continue;
        out.kind = WindowEvent::Kind::PointerMove;
        out.x = static_cast<float>(event.xmotion.x);
        out.y = static_cast<float>(event.xmotion.y);
        break;
      case KeyPress: {
        out.kind = WindowEvent::Kind::KeyDown;
        out.keyCode = static_cast<unsigned>(XLookupKeysym(&event.xkey, 0));
        events.push_back(out);
        if ((event.xkey.state & ControlMask) != 0) {
          if (out.keyCode == XK_v) requestClipboard(event.xkey.time);
          continue;
        }
        WindowEvent text;
        text.kind = WindowEvent::Kind::Text;
        text.text = inputMethod_ ? printable(inputMethod_->lookup(event.xkey)) : std::string();
        takePending();
        if (!text.text.empty()) events.push_back(std::move(text));
        continue;
      }
      case KeyRelease:
        out.kind = WindowEvent::Kind::KeyUp;
        out.keyCode = static_cast<unsigned>(XLookupKeysym(&event.xkey, 0));
        break;
      case SelectionNotify:
        if (!inputMethod_ || event.xselection.property != inputMethod_->pasteProperty) continue;
        out.kind = WindowEvent::Kind::Paste;
        if (!readClipboard(out.text)) continue;
        break;
      case ClientMessage:
        if (static_cast<unsigned long>(event.xclient.data.l[0]) != deleteAtom_) continue;
        out.kind = WindowEvent::Kind::Close;
        break;
      case DestroyNotify:
        // Another client destroyed the window: the run ends as a close ends it.
        if (event.xdestroywindow.window != window_ || windowGone_) continue;
        markWindowGone(window_);
        windowGone_ = true;
        out.kind = WindowEvent::Kind::Close;
        break;
      default:
        continue;
    }
    events.push_back(out);
  }
  takePending();
  // A request that named the window after it went told us before its event did.
  if (!windowGone_ && isWindowGone(window_)) {
    windowGone_ = true;
    WindowEvent closed;
    closed.kind = WindowEvent::Kind::Close;
    events.push_back(closed);
  }
  return events;
}

}  // namespace host
