// What the browser engine's module gives the web view: one page, driven from the main thread,
// reporting through Events while the module's main context is iterated (also on the main
// thread). The module is a shared object of its own (WebViewGtk.cpp), loaded with dlopen the
// first time a web view is made; it reaches nothing of the engine and only these two entry
// points of it are looked up:
//   kCreateSymbol  (WebViewBackendCreate): a page, or null with the reason in `error`
//   kIterateSymbol (WebViewBackendIterate): dispatches what is pending, never blocking
// Both sides are built by the same compiler from this header, so the classes cross as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// How the page is shown: offscreen pictures, or a native child window of `parentWindow` (an
// X11 window on the display the environment names).
struct WebViewBackendOptions {
  bool window = false;
  unsigned long parentWindow = 0;
  float scale = 1;  // pixels per point of the frame
  void (*log)(const char* line) = nullptr;
};

// The page's latest picture: premultiplied RGBA, rows top-down, `revision` moving with each.
struct WebViewPicture {
  std::vector<uint8_t> pixels;
  int width = 0;
  int height = 0;
  uint64_t revision = 0;
};

class WebViewBackend {
 public:
  class Events {
   public:
    virtual ~Events() = default;
    // The page would go to `url`; answered later with decide(decision, allow).
    virtual void decidePolicy(uint64_t decision, const std::string& url) = 0;
    // The main frame's load ended well (not reported for a load that failed).
    virtual void loadFinished() = 0;
    // A load failed at `failingURL` (empty when the engine gave none).
    virtual void loadFailed(const std::string& failingURL, int code) = 0;
    virtual void scriptFinished(uint64_t request, bool ok, const std::string& value) = 0;
  };

  virtual ~WebViewBackend() = default;

  virtual void decide(uint64_t decision, bool allow) = 0;
  // Points of the GL view, origin top-left.
  virtual void setFrame(float x, float y, float width, float height) = 0;
  virtual void setHidden(bool hidden) = 0;
  virtual void setZoom(double zoom) = 0;
  virtual void loadURI(const std::string& uri) = 0;
  virtual void loadHTML(const std::string& html, const std::string& baseURI) = 0;
  virtual void loadBytes(const std::string& bytes, const std::string& mimeType, const std::string& encoding,
                         const std::string& baseURI) = 0;
  virtual void stopLoading() = 0;
  virtual void reload() = 0;
  virtual bool canGoBack() const = 0;
  virtual bool canGoForward() const = 0;
  virtual void goBack() = 0;
  virtual void goForward() = 0;
  virtual std::string uri() const = 0;
  virtual void evaluate(uint64_t request, const std::string& script) = 0;
  virtual const WebViewPicture& picture() const = 0;
  virtual unsigned long nativeWindow() const = 0;
  // The game's window is about to go: the page's window leaves it (hidden) and is never placed
  // in it again.
  virtual void parentEnded() = 0;
};

using WebViewBackendCreate = WebViewBackend* (*)(const WebViewBackendOptions& options,
                                                 WebViewBackend::Events& events, std::string& error);
using WebViewBackendIterate = void (*)();
constexpr const char* kCreateSymbol = "gx_web_view_backend_create";
constexpr const char* kIterateSymbol = "gx_web_view_backend_iterate";

}  // namespace host
