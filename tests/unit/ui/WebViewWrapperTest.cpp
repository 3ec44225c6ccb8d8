// The web view wrapper over the host's web view, driven the way a page would drive it: the
// base URL fix-up, the frame set once, the game's scheme reaching its callback and never
// loading, loads before the view exists, history answers, and the finish and fail reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Bundle.h"
#include "host/WebView.h"
#include "ui/ios/UIWebViewWrapper.h"

using gx::ui::UIWebViewWrapper;

namespace {

class WebViewWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousBundle = host::bundlePath();
    host::setBundlePath("/games/demo");
  }
  void TearDown() override { host::setBundlePath(previousBundle); }

  std::string previousBundle;
  std::unique_ptr<UIWebViewWrapper> wrapper = UIWebViewWrapper::webViewWrapper();
};

}  // namespace

TEST_F(WebViewWrapperTest, BaseUrlFixUp) {
  struct Case {
    const char* base;
    const char* fixed;
  };
  const Case cases[] = {
      {"", "/games/demo/"},
      {"/abs/dir", "/abs/dir/"},
      {"/abs/dir/", "/abs/dir/"},
      {"two words", "/games/demo/two%20words/"},
      {"a b c", "/games/demo/a%20b%20c/"},
      {"http://example.test/page", "http://example.test/page/"},
      {"file:///srv/my pages/", "file:///srv/my%20pages/"},
      {"res/www", "/games/demo/res/www/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UIWebViewWrapper::getFixedBaseUrl(c.base), c.fixed) << "base \"" << c.base << "\"";
  }
}

TEST_F(WebViewWrapperTest, LoadsBeforeAnyViewDoNothingAndLaterOnesAreRecorded) {
  wrapper->loadHTMLString("<p>hi</p>", "");
  wrapper->loadData("x", "text/plain", "utf-8", "");
  wrapper->setVisible(false);
  wrapper->goBack();
  EXPECT_EQ(wrapper->uiWebView(), nullptr) << "no web view is made by them";
  EXPECT_FALSE(wrapper->canGoBack());

  wrapper->loadUrl("http://example.test/");
  host::WebView* view = wrapper->uiWebView();
  ASSERT_NE(view, nullptr) << "a URL load makes the view";
  const std::string bytes("ab\0cd", 5);
  wrapper->loadData(bytes, "application/octet-stream", "", "www");
  wrapper->loadHTMLString("<p>hi</p>", "/abs");
  wrapper->loadFile("/tmp/page.html");
  ASSERT_EQ(view->loads().size(), 4u);
  EXPECT_EQ(view->loads()[0].content, "http://example.test/");
  EXPECT_EQ(view->loads()[1].content, bytes) << "bytes after a zero byte are kept";
  EXPECT_EQ(view->loads()[1].baseURL, "/games/demo/www/");
  EXPECT_EQ(view->loads()[2].baseURL, "/abs/");
  EXPECT_EQ(view->loads()[3].content, "file:///tmp/page.html");
}

TEST_F(WebViewWrapperTest, TheSameFrameIsSetOnce) {
  wrapper->setFrameWithX(10, 20, 300, 200);
  ASSERT_NE(wrapper->uiWebView(), nullptr) << "a frame makes the view";
  wrapper->setFrameWithX(10, 20, 300, 200);
  EXPECT_EQ(wrapper->uiWebView()->frameChanges(), 1);
  wrapper->setFrameWithX(11, 20, 300, 200);
  EXPECT_EQ(wrapper->uiWebView()->frameChanges(), 2);
  EXPECT_FLOAT_EQ(wrapper->uiWebView()->frame().x, 11);
}

TEST_F(WebViewWrapperTest, TheGameSchemeReachesItsCallbackAndNeverLoads) {
  std::vector<std::string> asked, messages;
  wrapper->shouldStartLoading = [&](const std::string& url) {
    asked.push_back(url);
    return url.find("blocked") == std::string::npos;
  };
  wrapper->onJsCallback = [&](const std::string& url) { messages.push_back(url); };
  wrapper->setupWebView();
  host::WebView* view = wrapper->uiWebView();

  EXPECT_TRUE(view->navigate("gamejs://before-scheme")) << "without a scheme every URL is asked";
  wrapper->setJavascriptInterfaceScheme("gamejs");
  EXPECT_FALSE(view->navigate("gamejs://score?value=10"));
  EXPECT_FALSE(view->navigate("http://example.test/blocked"));
  EXPECT_TRUE(view->navigate("http://example.test/a"));
  EXPECT_EQ(messages, std::vector<std::string>{"gamejs://score?value=10"});
  EXPECT_EQ(asked, (std::vector<std::string>{"gamejs://before-scheme", "http://example.test/blocked",
                                             "http://example.test/a"}));
  EXPECT_EQ(view->currentURL(), "http://example.test/a") << "the game's URL never became a page";

  wrapper->onJsCallback = nullptr;
  EXPECT_FALSE(view->navigate("gamejs://x")) << "the scheme never loads, callback or not";
}

TEST_F(WebViewWrapperTest, HistoryAndScriptsGoToTheView) {
  wrapper->evaluateJS("document.title");
  host::WebView* view = wrapper->uiWebView();
  ASSERT_NE(view, nullptr) << "a script makes the view";
  EXPECT_EQ(view->scripts(), std::vector<std::string>{"document.title"});
  view->navigate("http://a.test/");
  view->navigate("http://b.test/");
  EXPECT_TRUE(wrapper->canGoBack());
  EXPECT_FALSE(wrapper->canGoForward());
  wrapper->goBack();
  EXPECT_EQ(view->currentURL(), "http://a.test/");
  EXPECT_TRUE(wrapper->canGoForward());
  wrapper->goForward();
  EXPECT_EQ(view->currentURL(), "http://b.test/");
  wrapper->stopLoading();
  wrapper->reload();
  wrapper->setScalesPageToFit(true);
  EXPECT_EQ(view->stops(), 1);
  EXPECT_EQ(view->reloads(), 1);
  EXPECT_TRUE(view->scalesPageToFit());
}

TEST_F(WebViewWrapperTest, FinishAndFailReports) {
  std::vector<std::string> finished, failed;
  wrapper->didFinishLoading = [&](const std::string& url) { finished.push_back(url); };
  wrapper->didFailLoading = [&](const std::string& url) { failed.push_back(url); };
  wrapper->loadUrl("http://example.test/page");
  host::WebView* view = wrapper->uiWebView();
  view->navigate("http://example.test/page");
  view->finishLoad();
  EXPECT_EQ(finished, std::vector<std::string>{"http://example.test/page"});

  host::WebError withoutURL;
  withoutURL.code = -1009;
  view->failLoad(withoutURL);
  EXPECT_TRUE(failed.empty()) << "a failure without a failing URL reports nothing";
  host::WebError withURL;
  withURL.userInfo[host::WebError::kFailingURLStringKey] = "http://example.test/missing";
  view->failLoad(withURL);
  EXPECT_EQ(failed, std::vector<std::string>{"http://example.test/missing"});
}
