// The web view, standing where the platform's web view stands over the GL view. No browser
// engine sits behind it: it keeps what it was asked (loads, frame, visibility, the history,
// the scripts evaluated) and reports navigation, the end of a load and a failure to its
// delegate when its driver says so. Tests drive it; a browser backend could later.
#pragma once

#include <map>
#include <string>
#include <vector>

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

class WebView {
 public:
  // One load as it was asked.
  struct Load {
    enum class Kind { Request, HTMLString, Data };
    Kind kind;
    std::string content;  // the URL, the HTML or the bytes
    std::string mimeType;
    std::string textEncodingName;
    std::string baseURL;
  };

  void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }  // not owned
  WebViewDelegate* delegate() const { return delegate_; }

  // --- what it was asked ---
  void setFrame(const WebViewFrame& frame);
  const WebViewFrame& frame() const { return frame_; }
  int frameChanges() const { return frameChanges_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  bool isHidden() const { return hidden_; }
  // The view it is a subview of (not owned); null when it is in none.
  void setSuperview(const void* superview) { superview_ = superview; }
  const void* superview() const { return superview_; }
  void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
  bool scalesPageToFit() const { return scalesPageToFit_; }

  void loadRequest(const std::string& url);
  void loadHTMLString(const std::string& html, const std::string& baseURL);
  void loadData(const std::string& bytes, const std::string& mimeType, const std::string& textEncodingName,
                const std::string& baseURL);
  const std::vector<Load>& loads() const { return loads_; }

  // Without a script engine the result is empty.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  const std::vector<std::string>& scripts() const { return scripts_; }

  void stopLoading() { ++stops_; }
  void reload() { ++reloads_; }
  int stops() const { return stops_; }
  int reloads() const { return reloads_; }

  // --- history ---
  bool canGoBack() const { return !back_.empty(); }
  bool canGoForward() const { return !forward_.empty(); }
  void goBack();
  void goForward();
  // The URL of the page shown; empty before the first navigation.
  const std::string& currentURL() const { return current_; }

  // --- the driver ---
  // A page asks to go to `url`: the delegate decides; when it goes, the URL becomes the
  // current page and joins the history. Returns whether it went.
  bool navigate(const std::string& url);
  // The current load ended well, or failed.
  void finishLoad();
  void failLoad(const WebError& error);

 private:
  WebViewDelegate* delegate_ = nullptr;
  WebViewFrame frame_;
  int frameChanges_ = 0;
  bool hidden_ = false;
  const void* superview_ = nullptr;
  bool scalesPageToFit_ = false;
  std::vector<Load> loads_;
  std::vector<std::string> scripts_;
  int stops_ = 0;
  int reloads_ = 0;
  std::vector<std::string> back_;     // pages before the current one, oldest first
  std::vector<std::string> forward_;  // pages gone back from, nearest last
  std::string current_;
};

}  // namespace host
