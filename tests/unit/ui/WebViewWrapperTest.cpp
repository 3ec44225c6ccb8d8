// The web view wrapper's base URL fix-up. What it does with real pages is in
// tests/render/WebViewTest.cpp, under a virtual X server.
#include <gtest/gtest.h>

#include <string>

#include "host/Bundle.h"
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
