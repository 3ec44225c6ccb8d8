// What the application object and the root view controller answer: language, platform,
// orientation; and the view's cap on touches per call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Director.h"
#include "host/Screen.h"
#include "ios/RootViewController.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "platform/ios/CCEAGLView.h"
#include "platform/ios/GLViewImpl.h"
#include "shell/SimpleConfigParser.h"

namespace {

// An application with nothing to launch, to ask the platform's answers of.
class PlainApplication : public gx::Application {
 public:
  bool applicationDidFinishLaunching() override { return false; }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
};

// Sets LANGUAGE for one scope.
class PreferredLanguage {
 public:
  explicit PreferredLanguage(const char* value) {
    // The old value is copied into a string before setenv runs, because the buffer getenv returned
    // may change with the environment.
    if (const char* old = std::getenv("LANGUAGE")) previous_ = old;
    setenv("LANGUAGE", value, 1);
  }
  ~PreferredLanguage() { setenv("LANGUAGE", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

// The language is read from the environment when asked for, so one application object made
// beforehand serves the whole table.
TEST(ShellApp, LanguageComesFromTheFirstPreferredLanguage) {
  // gx::Application is the shared application while it lives; the shell's may exist already.
  gx::Application* shared = gx::Application::getInstance();
  PlainApplication own;
  struct Case {
    const char* preferred;
    const char* code;
    gx::LanguageType language;
  };
  // Only the text before the first colon counts, and of that the part before the underscore:
  // nb_NO:de gives nb and ignores de. In the sv_SE row the two answers part: the code stays sv
  // while the language falls back to ENGLISH.
  const Case cases[] = {
      {"zh_CN:en", "zh", gx::LanguageType::CHINESE},   {"pt_BR", "pt", gx::LanguageType::PORTUGUESE},
      {"sv_SE", "sv", gx::LanguageType::ENGLISH},      {"uk", "uk", gx::LanguageType::UKRAINIAN},
      {"nb_NO:de", "nb", gx::LanguageType::NORWEGIAN},
  };
  for (const Case& c : cases) {
    PreferredLanguage language(c.preferred);
    EXPECT_STREQ(own.getCurrentLanguageCode(), c.code) << c.preferred;
    EXPECT_EQ(own.getCurrentLanguage(), c.language) << c.preferred;
  }
  host::mainScreen().idiom = host::Idiom::Pad;
  EXPECT_EQ(own.getTargetPlatform(), gx::ApplicationProtocol::Platform::OS_IPAD);
  // Both answers follow the shared host screen; Phone is set last, so that is the idiom later
  // tests find.
  host::mainScreen().idiom = host::Idiom::Phone;
  EXPECT_EQ(own.getTargetPlatform(), gx::ApplicationProtocol::Platform::OS_IPHONE);
  EXPECT_EQ(own.run(), 0) << "a launch that answers false starts no frame pump, and run still answers 0";
  (void)shared;
}

TEST(ShellApp, TheRootViewControllerFollowsConfigJson) {
  SimpleConfigParser* config = SimpleConfigParser::getInstance();
  // The controller is built before either config is parsed, so its changing answers show that it
  // follows the shared parser and keeps no copy from construction.
  RootViewController controller;
  config->parseConfig(R"({"init_cfg": {"isLandscape": false}})", "config.json");
  EXPECT_EQ(controller.supportedInterfaceOrientations(), 2);
  EXPECT_FALSE(controller.shouldAutorotate());
  EXPECT_TRUE(
      controller.shouldAutorotateToInterfaceOrientation(host::InterfaceOrientation::PortraitUpsideDown));
  EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(host::InterfaceOrientation::LandscapeLeft));
  config->parseConfig(R"({"init_cfg": {"isLandscape": true}})", "config.json");
  // 24 is 8 + 16, two bits, where the portrait answer was the single bit 2.
  EXPECT_EQ(controller.supportedInterfaceOrientations(), 24);
  EXPECT_TRUE(controller.shouldAutorotate());
  EXPECT_TRUE(controller.shouldAutorotateToInterfaceOrientation(host::InterfaceOrientation::LandscapeRight));
  EXPECT_TRUE(controller.prefersStatusBarHidden());
}

TEST(ShellApp, AViewReportsAtMostTenTouchesPerCall) {
  gx::Director* director = gx::Director::getInstance();
  // The director is shared, so an earlier test may have given it a view already; one is made only
  // when there is none.
  if (!director->getOpenGLView()) {
    director->setOpenGLView(gx::GLViewImpl::createWithRect("touches", gx::Rect(0, 0, 200, 100)));
  }
  auto* glView = director->getOpenGLView();
  ASSERT_NE(glView, nullptr);
  auto* view = static_cast<gx::CCEAGLView*>(glView->getEAGLView());
  ASSERT_NE(view, nullptr);
  std::vector<gx::CCEAGLView::UITouch> fingers;
  // The ids run from 1001 to 1012, two more fingers than one call takes.
  for (intptr_t id = 1; id <= 12; ++id) fingers.push_back({id + 1000, static_cast<float>(id), 5});
  view->touchesBegan(fingers);
  EXPECT_EQ(glView->getAllTouches().size(), 10u);
  // The end call gets the same twelve fingers. The ten recorded touches must go, and the two that
  // were not taken must leave nothing behind.
  view->touchesEnded(fingers);
  EXPECT_TRUE(glView->getAllTouches().empty());
}

}  // namespace
