#include "ui/ios/UIWebViewWrapper.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "base/Director.h"
#include "host/Bundle.h"
#include "platform/GLView.h"
#include "platform/ios/CCEAGLView.h"

namespace gx::ui {

namespace {

// The surface of the GL view the page goes over; null when the director has no view.
host::GLSurface* eaglSurface() {
  GLView* view = Director::getInstance()->getOpenGLView();
  auto* eaglView = view != nullptr ? static_cast<CCEAGLView*>(view->getEAGLView()) : nullptr;
  return eaglView != nullptr ? &eaglView->renderer().context() : nullptr;
}

// The scheme of a URL ("http" of "http://host/"), empty when it has none: a letter, then
// letters, digits, "+", "-" or ".", then ":".
std::string schemeOf(const std::string& url) {
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
  for (size_t i = 1; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c == ':') return url.substr(0, i);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return {};
}

// A file URL for a path: relative paths from the working folder, and every byte a URL path
// cannot hold as it is percent-encoded, so "#", "?", "%" and spaces stay part of the name.
std::string fileURL(const std::string& path) {
  std::error_code error;
  std::string absolute = path;
  if (path.empty() || path[0] != '/') absolute = std::filesystem::absolute(path, error).string();
  std::string url = "file://";
  for (const char c : absolute) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      url += escaped;
    }
  }
  return url;
}

// Each callback is called through a copy: a game may destroy this wrapper from its callback (a
// page asking to be closed), which destroys the callback it is running; nothing of the wrapper
// is touched after the call.
template <typename Callback, typename... Args>
auto callThroughCopy(const Callback& callback, const Args&... args) {
  const Callback copy = callback;
  return copy(args...);
}

}  // namespace

std::unique_ptr<UIWebViewWrapper> UIWebViewWrapper::webViewWrapper() {
  return std::make_unique<UIWebViewWrapper>();
}

UIWebViewWrapper::~UIWebViewWrapper() {
  if (_uiWebView) {
    _uiWebView->setDelegate(nullptr);
    _uiWebView.reset();  // leaves the GL view with it
  }
  _jsScheme.clear();
}

// The page is made over the GL view and stays there. When the browser engine cannot start
// (the host logs why, once: a game may set the frame every frame), there is no web view and
// every call does what it does without one.
void UIWebViewWrapper::setupWebView() {
  if (_uiWebView || _setupFailed) return;
  _uiWebView = host::WebView::create(eaglSurface());
  if (_uiWebView) {
    _uiWebView->setDelegate(this);
  } else {
    _setupFailed = true;
  }
}

void UIWebViewWrapper::setVisible(bool visible) {
  if (_uiWebView) _uiWebView->setHidden(!visible);
}

void UIWebViewWrapper::setFrameWithX(float x, float y, float width, float height) {
  setupWebView();
  if (!_uiWebView) return;
  const host::WebViewFrame frame{x, y, width, height};
  if (_uiWebView->frame() != frame) _uiWebView->setFrame(frame);
}

std::string UIWebViewWrapper::getFixedBaseUrl(const std::string& baseURL) {
  std::string fixed;
  // A URL with a scheme is complete: put after the resources it would name nothing.
  if ((!baseURL.empty() && baseURL[0] == '/') || !schemeOf(baseURL).empty()) {
    fixed = baseURL;
  } else {
    fixed = host::bundlePath() + "/" + baseURL;
  }
  for (size_t space = fixed.find(' '); space != std::string::npos; space = fixed.find(' ', space + 3)) {
    fixed.replace(space, 1, "%20");
  }
  if (fixed.empty() || fixed.back() != '/') fixed += '/';
  return fixed;
}

void UIWebViewWrapper::loadData(const std::string& data, const std::string& mimeType,
                                const std::string& textEncodingName, const std::string& baseURL) {
  if (_uiWebView) _uiWebView->loadData(data, mimeType, textEncodingName, getFixedBaseUrl(baseURL));
}

void UIWebViewWrapper::loadHTMLString(const std::string& string, const std::string& baseURL) {
  if (_uiWebView) _uiWebView->loadHTMLString(string, getFixedBaseUrl(baseURL));
}

void UIWebViewWrapper::loadUrl(const std::string& urlString) {
  setupWebView();
  if (_uiWebView) _uiWebView->loadRequest(urlString);
}

void UIWebViewWrapper::loadFile(const std::string& filePath) {
  setupWebView();
  if (_uiWebView) _uiWebView->loadRequest(fileURL(filePath));
}

void UIWebViewWrapper::stopLoading() {
  if (_uiWebView) _uiWebView->stopLoading();
}

void UIWebViewWrapper::reload() {
  if (_uiWebView) _uiWebView->reload();
}

bool UIWebViewWrapper::canGoBack() const {
  return _uiWebView && _uiWebView->canGoBack();
}

bool UIWebViewWrapper::canGoForward() const {
  return _uiWebView && _uiWebView->canGoForward();
}

void UIWebViewWrapper::goBack() {
  if (_uiWebView) _uiWebView->goBack();
}

void UIWebViewWrapper::goForward() {
  if (_uiWebView) _uiWebView->goForward();
}

void UIWebViewWrapper::evaluateJS(const std::string& js, const ScriptResult& result) {
  setupWebView();
  if (_uiWebView) _uiWebView->evaluateJavaScript(js, result);
}

void UIWebViewWrapper::setScalesPageToFit(bool scalesPageToFit) {
  if (_uiWebView) _uiWebView->setScalesPageToFit(scalesPageToFit);
}

// The game's scheme never loads: its URLs are messages for the game.
bool UIWebViewWrapper::shouldStartLoadWithRequest(host::WebView& /*view*/, const std::string& url) {
  if (!_jsScheme.empty() && schemeOf(url) == _jsScheme) {
    if (onJsCallback) callThroughCopy(onJsCallback, url);
    return false;
  }
  if (shouldStartLoading && !url.empty()) return callThroughCopy(shouldStartLoading, url);
  return true;
}

void UIWebViewWrapper::webViewDidFinishLoad(host::WebView& view) {
  if (didFinishLoading) callThroughCopy(didFinishLoading, view.currentURL());
}

void UIWebViewWrapper::didFailLoadWithError(host::WebView& /*view*/, const host::WebError& error) {
  if (!didFailLoading) return;
  const auto failing = error.userInfo.find(host::WebError::kFailingURLStringKey);
  if (failing != error.userInfo.end()) callThroughCopy(didFailLoading, failing->second);
}

}  // namespace gx::ui
