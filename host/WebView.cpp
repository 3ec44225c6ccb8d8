#include "host/WebView.h"

namespace host {

void WebView::setFrame(const WebViewFrame& frame) {
  frame_ = frame;
  ++frameChanges_;
}

void WebView::loadRequest(const std::string& url) {
  loads_.push_back({Load::Kind::Request, url, "", "", ""});
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  loads_.push_back({Load::Kind::HTMLString, html, "text/html", "utf-8", baseURL});
}

void WebView::loadData(const std::string& bytes, const std::string& mimeType, const std::string& textEncodingName,
                       const std::string& baseURL) {
  loads_.push_back({Load::Kind::Data, bytes, mimeType, textEncodingName, baseURL});
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  scripts_.push_back(script);
  return {};
}

void WebView::goBack() {
  if (back_.empty()) return;
  forward_.push_back(current_);
  current_ = back_.back();
  back_.pop_back();
}

void WebView::goForward() {
  if (forward_.empty()) return;
  back_.push_back(current_);
  current_ = forward_.back();
  forward_.pop_back();
}

bool WebView::navigate(const std::string& url) {
  if (delegate_ != nullptr && !delegate_->shouldStartLoadWithRequest(*this, url)) return false;
  if (!current_.empty()) back_.push_back(current_);
  forward_.clear();
  current_ = url;
  return true;
}

void WebView::finishLoad() {
  if (delegate_ != nullptr) delegate_->webViewDidFinishLoad(*this);
}

void WebView::failLoad(const WebError& error) {
  if (delegate_ != nullptr) delegate_->didFailLoadWithError(*this, error);
}

}  // namespace host
