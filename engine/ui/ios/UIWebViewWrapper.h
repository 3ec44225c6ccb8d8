// The native half of a web view for the widget layer: it owns a host web view placed over the
// GL view, loads URLs, files, HTML strings and raw data into it, evaluates JavaScript, and
// reports navigation to four callbacks, one of which serves a channel from pages to the game
// through a URL scheme of the game's choosing. The callbacks come on the main thread, from the
// frame queue. No widget or script class creates one: it is reachable from C++ alone.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/WebView.h"

namespace gx::ui {

class UIWebViewWrapper : public host::WebViewDelegate {
 public:
  using ShouldStartLoading = std::function<bool(const std::string& url)>;
  using UrlCallback = std::function<void(const std::string& url)>;
  using ScriptResult = host::WebView::ScriptResult;

  static std::unique_ptr<UIWebViewWrapper> webViewWrapper();
  UIWebViewWrapper() = default;
  ~UIWebViewWrapper() override;
  UIWebViewWrapper(const UIWebViewWrapper&) = delete;
  UIWebViewWrapper& operator=(const UIWebViewWrapper&) = delete;

  // --- callbacks ---
  ShouldStartLoading shouldStartLoading;
  UrlCallback didFinishLoading;
  UrlCallback didFailLoading;
  UrlCallback onJsCallback;

  // Makes the web view when there is none and puts it over the GL view; none is made when the
  // browser engine cannot start (the host logs why).
  void setupWebView();
  void setVisible(bool visible);
  // Points of the GL view; the web view is made when needed, and its frame set only when it
  // changes.
  void setFrameWithX(float x, float y, float width, float height);
  void setJavascriptInterfaceScheme(const std::string& scheme) { _jsScheme = scheme; }
  const std::string& jsScheme() const { return _jsScheme; }

  // These two do nothing before the web view exists. The data is taken whole, zero bytes
  // included.
  void loadData(const std::string& data, const std::string& mimeType, const std::string& textEncodingName,
                const std::string& baseURL);
  void loadHTMLString(const std::string& string, const std::string& baseURL);
  void loadUrl(const std::string& urlString);
  void loadFile(const std::string& filePath);
  void stopLoading();
  void reload();
  bool canGoBack() const;
  bool canGoForward() const;
  void goBack();
  void goForward();
  // The result, when asked for, reaches `result` on a later frame.
  void evaluateJS(const std::string& js, const ScriptResult& result = nullptr);
  void setScalesPageToFit(bool scalesPageToFit);

  // The base URL a load is relative to: an absolute path or a URL with a scheme as it is,
  // anything else under the bundle's resources; spaces as "%20", and a final "/".
  static std::string getFixedBaseUrl(const std::string& baseURL);

  host::WebView* uiWebView() const { return _uiWebView.get(); }

  // --- the web view's delegate ---
  bool shouldStartLoadWithRequest(host::WebView& view, const std::string& url) override;
  void webViewDidFinishLoad(host::WebView& view) override;
  void didFailLoadWithError(host::WebView& view, const host::WebError& error) override;

 private:
  std::unique_ptr<host::WebView> _uiWebView;  // null until first needed
  std::string _jsScheme;                      // empty: no scheme set
  bool _setupFailed = false;                  // the browser engine did not start for this wrapper
};

}  // namespace gx::ui
