// The web view, standing where the platform's web view stands over the GL view: a real browser
// engine shows the page, runs its JavaScript and navigates. The engine behind it lives in a
// module of its own (WebViewBackend.h), loaded the first time a game makes a web view, so a
// game that never shows a page maps none of the browser's libraries.
//
// Headless, the page renders offscreen and its latest picture is laid over the GL frame at the
// view's frame; in a window, the page is a native child window of the game's window at that
// frame. Everything here runs on the main thread: the browser's reports are turned into
// delegate calls on the frame queue (host::RunLoop::main().postToFrame), so they reach the game
// where the frame runs other threads' results, never in the middle of a call of the game's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/GLSurface.h"
#include "host/WebViewBackend.h"

namespace host {

class WebView;

// The frame in points of the GL view, origin top-left.
struct WebViewFrame {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WebViewFrame& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  bool operator!=(const WebViewFrame& o) const { return !(*this == o); }
};

// A failed load: the platform's error, its user information by key.
struct WebError {
  static constexpr const char* kFailingURLStringKey = "NSErrorFailingURLStringKey";
  int code = 0;
  std::map<std::string, std::string> userInfo;
};

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Asked before a page navigates to `url`; false keeps it where it is.
  virtual bool shouldStartLoadWithRequest(WebView& /*view*/, const std::string& /*url*/) { return true; }
  virtual void webViewDidFinishLoad(WebView& /*view*/) {}
  virtual void didFailLoadWithError(WebView& /*view*/, const WebError& /*error*/) {}
};

class WebView : private WebViewBackend::Events, private SurfaceOverlay, private SurfaceObserver {
 public:
  // A script's result: false with an empty value when it threw or did not run.
  using ScriptResult = std::function<void(bool ok, const std::string& value)>;

  // A web view over `superview` (the GL view's surface; null: drawn nowhere), made when the
  // browser engine starts: null, with the reason logged, when its module or its libraries are
  // missing, the sandbox of its pages cannot start (host/WebViewSandbox.h) or it cannot reach a
  // display.
  static std::unique_ptr<WebView> create(GLSurface* superview);
  ~WebView() override;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Where the module is looked for before the usual places (tests; empty: the usual places).
  static void setModulePath(const std::string& path);
  // Whether the browser's module has been loaded into this process.
  static bool moduleLoaded();

  void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }  // not owned
  WebViewDelegate* delegate() const { return delegate_; }

  // --- the view ---
  void setFrame(const WebViewFrame& frame);
  const WebViewFrame& frame() const { return frame_; }
  // How many times the frame was set.
  int frameChanges() const { return frameChanges_; }
  void setHidden(bool hidden);
  bool isHidden() const { return hidden_; }
  GLSurface* superview() const { return superview_; }
  void setScalesPageToFit(bool scales);
  bool scalesPageToFit() const { return scalesPageToFit_; }

  // --- loads ---
  void loadRequest(const std::string& url);
  // `baseURL` is a URL or an absolute path (a file URL then).
  void loadHTMLString(const std::string& html, const std::string& baseURL);
  void loadData(const std::string& bytes, const std::string& mimeType, const std::string& textEncodingName,
                const std::string& baseURL);
  void stopLoading();
  void reload();
  bool canGoBack() const;
  bool canGoForward() const;
  void goBack();
  void goForward();
  // The URL of the page shown; empty before the first navigation.
  std::string currentURL() const;

  // Runs `script` in the page; the result (as a string: empty for undefined and null) reaches
  // `done` through the frame queue.
  void evaluateJavaScript(const std::string& script, ScriptResult done = nullptr);

  // Pictures of the page taken so far (headless only).
  uint64_t pictures() const { return backend_->picture().revision; }
  // The native window of the page (windowed only; 0 otherwise).
  unsigned long nativeWindow() const { return backend_->nativeWindow(); }

 private:
  WebView(std::unique_ptr<WebViewBackend> backend, GLSurface* superview);

  // --- WebViewBackend::Events ---
  void decidePolicy(uint64_t decision, const std::string& url) override;
  void loadFinished() override;
  void loadFailed(const std::string& failingURL, int code) override;
  void scriptFinished(uint64_t request, bool ok, const std::string& value) override;

  // --- SurfaceOverlay ---
  bool overlayPicture(OverlayPicture& picture) override;

  // --- SurfaceObserver: the GL view may go first; the page then shows nowhere ---
  void surfaceEnded(GLSurface& surface) override;

  // Runs `task` on the next frame, unless this view is gone by then.
  void postToFrame(std::function<void()> task);

  std::unique_ptr<WebViewBackend> backend_;  // the page, in the browser's module
  GLSurface* superview_;                     // not owned (the GL view's); null once it ended
  WebViewDelegate* delegate_ = nullptr;
  WebViewFrame frame_;
  int frameChanges_ = 0;
  bool hidden_ = false;
  bool scalesPageToFit_ = false;
  uint64_t nextScript_ = 1;
  std::map<uint64_t, ScriptResult> scripts_;                    // waiting for their results
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // posted work checks it
};

}  // namespace host
