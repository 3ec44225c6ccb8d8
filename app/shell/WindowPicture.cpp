/*
 * Copies a shown window's pixels from the X server over a connection of its own and converts them
 * to RGBA. Xlib reports errors through a callback, so noteReadError records them in readFailed,
 * which readWindowWithChildren clears beforehand and tests before it trusts the image. An empty
 * result tells the caller to use the GL frame.
 */
#include "shell/WindowPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host/Log.h"

namespace gx {

namespace {

bool readFailed = false;  // an X error came while the window was read (main thread only)

int noteReadError(Display*, XErrorEvent*) {
  readFailed = true;
  return 0;
}

// Whether a child window of `window` is shown.
bool hasShownChild(Display* display, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
  bool shown = false;
  // Stops at the first viewable child; one is enough to make the GL frame incomplete.
  for (unsigned i = 0; i < count && !shown; ++i) {
    XWindowAttributes attributes{};
    shown = XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable;
  }
  if (children != nullptr) XFree(children);
  return shown;
}

// The window's pixels (of any true-colour visual) as RGBA rows top-down.
std::vector<uint8_t> rgbaOf(XImage* image, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  uint8_t* out = pixels.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      *out++ = channelOfXPixel(pixel, image->red_mask);
      *out++ = channelOfXPixel(pixel, image->green_mask);
      *out++ = channelOfXPixel(pixel, image->blue_mask);
      *out++ = 255;
    }
  }
  return pixels;
}

}  // namespace

uint8_t channelOfXPixel(unsigned long pixel, unsigned long mask) {
  // Without this the loop below would never find a set bit and never end.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long maximum = mask >> shift;
  // Scales the field to 0-255. Mask 0xF800 gives shift 11 and maximum 31, so a field of 31 becomes
  // 255 and one of 16 becomes 16 * 255 / 31 = 131.
  return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

std::vector<uint8_t> readWindowWithChildren(unsigned long window, int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  std::vector<uint8_t> pixels;
  // Xlib's default handler ends the process, for example when the window is destroyed during the
  // read. The handler is process-wide, so the previous one is put back below.
  XErrorHandler previous = XSetErrorHandler(noteReadError);
  readFailed = false;
  XWindowAttributes attributes{};
  int rootX = 0, rootY = 0;
  Window child = 0;
  // The tests run in this order because the later ones use `attributes` and the root position
  // filled in by the earlier ones. A window at x 1000 with width 960 ends at 1960 and is refused
  // on a screen 1920 wide.
  const bool readable =
      XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
      attributes.width >= width && attributes.height >= height && hasShownChild(display, window) &&
      XTranslateCoordinates(display, window, attributes.root, 0, 0, &rootX, &rootY, &child) && rootX >= 0 &&
      rootY >= 0 && rootX + width <= WidthOfScreen(attributes.screen) &&
      rootY + height <= HeightOfScreen(attributes.screen);
  if (readable && !readFailed) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    // Waits until the server has handled everything sent, so an error has reached noteReadError
    // before readFailed is tested.
    XSync(display, False);
    if (image != nullptr) {
      if (!readFailed && image->red_mask != 0) pixels = rgbaOf(image, width, height);
      XDestroyImage(image);
    }
  }
  // Flushes out late errors while noteReadError is still installed.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  // Logged only when the window passed the checks and the read still gave nothing; having no child
  // window shown is normal and stays silent.
  if (readable && pixels.empty()) host::log("gx-app: the window as shown cannot be read; the GL frame is written");
  return pixels;
}

}  // namespace gx
