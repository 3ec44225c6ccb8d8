#include "host/WebView.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "host/Log.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "host/WebViewSandbox.h"
#include "host/WebViewGLGuard.h"

namespace host {

namespace {

constexpr const char* kModuleFile = "gx-webview.so";
// Pages are laid out this wide (points) when they are scaled to fit, as a page without a
// viewport of its own is laid out on the platform.
constexpr double kFitLayoutWidth = 980;

// The browser's module, loaded once and kept to the end: its libraries start threads and
// register types that cannot be unloaded.
struct Module {
  void* handle = nullptr;
  WebViewBackendCreate create = nullptr;
  WebViewBackendIterate iterate = nullptr;
};

Module& module() {
  static Module loaded;
  return loaded;
}

std::string& modulePathOverride() {
  static std::string path;
  return path;
}

// Beside the executable (the build folder's gx-app, or an installed bin/), in the installed
// layout's lib/gx/, then where this build put it.
std::vector<std::filesystem::path> moduleCandidates() {
  if (!modulePathOverride().empty()) return {modulePathOverride()};
  std::vector<std::filesystem::path> candidates;
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    candidates.push_back(executable.parent_path() / kModuleFile);
    candidates.push_back(executable.parent_path().parent_path() / "lib" / "gx" / kModuleFile);
  }
#ifdef GX_WEBVIEW_MODULE_BUILD_PATH
  candidates.emplace_back(GX_WEBVIEW_MODULE_BUILD_PATH);
#endif
  return candidates;
}

void logLine(const char* line) {
  log("%s", line);
}

bool loadModule(std::string& why) {
  Module& loaded = module();
  if (loaded.handle != nullptr) return true;
  why = std::string("no ") + kModuleFile + " beside the executable";
  for (const std::filesystem::path& path : moduleCandidates()) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = dlerror();
      why = reason != nullptr ? reason : path.string() + " does not load";
      continue;
    }
    auto create = reinterpret_cast<WebViewBackendCreate>(dlsym(handle, kCreateSymbol));
    auto iterate = reinterpret_cast<WebViewBackendIterate>(dlsym(handle, kIterateSymbol));
    if (create == nullptr || iterate == nullptr) {
      why = path.string() + " is not the web view's module";
      dlclose(handle);
      continue;
    }
    loaded = {handle, create, iterate};
    // The browser's events are dispatched at every turn of the main loop, never waiting.
    RunLoop::main().addObserver([iterate] { iterate(); });
    return true;
  }
  return false;
}

// A base URL the browser takes: an absolute path names a folder of files.
std::string baseURI(const std::string& baseURL) {
  if (!baseURL.empty() && baseURL[0] == '/') return "file://" + baseURL;
  return baseURL;
}

}  // namespace

void WebView::setModulePath(const std::string& path) {
  modulePathOverride() = path;
}

bool WebView::moduleLoaded() {
  return module().handle != nullptr;
}

std::unique_ptr<WebView> WebView::create(GLSurface* superview) {
  std::string why;
  // Before the browser is loaded: where its sandbox cannot start, its first page would end the
  // whole process.
  if (!webViewSandboxStarts(why) || !loadModule(why)) {
    log("WebView: the browser engine cannot start: %s", why.c_str());
    return nullptr;
  }
  WebViewBackendOptions options;
  options.window = superview != nullptr && superview->isWindow();
  options.parentWindow = options.window ? superview->windowId() : 0;
  options.scale = mainScreen().scale;
  options.log = logLine;
  std::unique_ptr<WebView> view(new WebView(nullptr, superview));
  WebViewBackend* backend = module().create(options, *view, why);
  // The browser's libraries may change the thread's GL binding in any call, this one first, and
  // the game may go on drawing in this very frame.
  GLSurface::restoreCurrent();
  if (backend == nullptr) {
    log("WebView: the browser engine cannot start: %s", why.c_str());
    return nullptr;
  }
  view->backend_ = keepingGLBinding(std::unique_ptr<WebViewBackend>(backend));
  if (superview != nullptr) {
    superview->addObserver(view.get());
    if (!options.window) superview->addOverlay(view.get());
  }
  return view;
}

WebView::WebView(std::unique_ptr<WebViewBackend> backend, GLSurface* superview)
    : backend_(std::move(backend)), superview_(superview) {}

WebView::~WebView() {
  if (superview_ == nullptr) return;
  superview_->removeOverlay(this);
  superview_->removeObserver(this);
}

void WebView::surfaceEnded(GLSurface& surface) {
  if (&surface != superview_) return;
  backend_->parentEnded();
  superview_ = nullptr;
}

// --- the view --------------------------------------------------------------------------------

void WebView::setFrame(const WebViewFrame& frame) {
  frame_ = frame;
  ++frameChanges_;
  backend_->setFrame(frame.x, frame.y, frame.width, frame.height);
  if (scalesPageToFit_) setScalesPageToFit(true);
}

void WebView::setHidden(bool hidden) {
  hidden_ = hidden;
  backend_->setHidden(hidden);
}

void WebView::setScalesPageToFit(bool scales) {
  scalesPageToFit_ = scales;
  const bool fit = scales && frame_.width > 0;
  backend_->setZoom(fit ? static_cast<double>(frame_.width) / kFitLayoutWidth : 1.0);
}

// --- loads ---------------------------------------------------------------------------------

void WebView::loadRequest(const std::string& url) {
  backend_->loadURI(url);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  backend_->loadHTML(html, baseURI(baseURL));
}

void WebView::loadData(const std::string& bytes, const std::string& mimeType, const std::string& textEncodingName,
                       const std::string& baseURL) {
  backend_->loadBytes(bytes, mimeType, textEncodingName, baseURI(baseURL));
}

void WebView::stopLoading() {
  backend_->stopLoading();
}

void WebView::reload() {
  backend_->reload();
}

bool WebView::canGoBack() const {
  return backend_->canGoBack();
}

bool WebView::canGoForward() const {
  return backend_->canGoForward();
}

void WebView::goBack() {
  backend_->goBack();
}

void WebView::goForward() {
  backend_->goForward();
}

std::string WebView::currentURL() const {
  return backend_->uri();
}

void WebView::evaluateJavaScript(const std::string& script, ScriptResult done) {
  const uint64_t request = nextScript_++;
  if (done) scripts_.emplace(request, std::move(done));
  backend_->evaluate(request, script);
}

// --- the browser's reports, handed to the frame ---------------------------------------------

// Every delegate call may end this view (a page that asks to be closed is closed from its own
// callback): a task touches nothing of the view after the delegate's call unless it is alive.
void WebView::postToFrame(std::function<void()> task) {
  std::weak_ptr<bool> alive = alive_;
  RunLoop::main().postToFrame([alive, task = std::move(task)] {
    if (!alive.expired()) task();
  });
}

void WebView::decidePolicy(uint64_t decision, const std::string& url) {
  postToFrame([this, alive = std::weak_ptr<bool>(alive_), decision, url] {
    const bool allow = delegate_ == nullptr || delegate_->shouldStartLoadWithRequest(*this, url);
    // A view closed by its delegate has let go of its decisions (refused) with its page.
    if (!alive.expired()) backend_->decide(decision, allow);
  });
}

void WebView::loadFinished() {
  postToFrame([this] {
    if (delegate_ != nullptr) delegate_->webViewDidFinishLoad(*this);
  });
}

void WebView::loadFailed(const std::string& failingURL, int code) {
  WebError error;
  error.code = code;
  if (!failingURL.empty()) error.userInfo[WebError::kFailingURLStringKey] = failingURL;
  postToFrame([this, error] {
    if (delegate_ != nullptr) delegate_->didFailLoadWithError(*this, error);
  });
}

void WebView::scriptFinished(uint64_t request, bool ok, const std::string& value) {
  postToFrame([this, request, ok, value] {
    const auto waiting = scripts_.find(request);
    if (waiting == scripts_.end()) return;
    const ScriptResult done = std::move(waiting->second);
    scripts_.erase(waiting);
    done(ok, value);
  });
}

// --- drawing, headless ------------------------------------------------------------------------

bool WebView::overlayPicture(OverlayPicture& picture) {
  const WebViewPicture& page = backend_->picture();
  if (hidden_ || page.revision == 0 || frame_.width <= 0 || frame_.height <= 0) return false;
  const float scale = mainScreen().scale;
  picture = {page.pixels.data(), page.width, page.height, page.revision,
             frame_.x * scale,   frame_.y * scale, frame_.width * scale, frame_.height * scale};
  return true;
}

}  // namespace host
