// The shell's start-up end to end, headless and in virtual time: the platform's application
// launches AppController, which builds the view, hands it to the director, starts the
// services and runs the AppDelegate; the display link then drives the director. Going to the
// background and back walks the director through pause, stop, start and resume.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Director.h"
#include "host/Application.h"
#include "host/Bundle.h"
#include "host/Clock.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "host/Services.h"
#include "ios/AppController.h"
#include "ios/LuaNativeInterface.h"
#include "platform/GLView.h"
#include "platform/ios/CCDirectorCaller.h"
#include "platform/ios/CCEAGLView.h"
#include "platform/FileUtils.h"
#include "shell/AppDelegate.h"
#include "shell/SimpleConfigParser.h"
#include "support/LogCapture.h"
#include "support/VirtualShell.h"

namespace {

class ShellStartUp : public gxtest::VirtualShellTest {
 protected:
  void SetUp() override {
    startIn(std::string(GX_SOURCE_DIR) + "/samples/hello", 240, 160);
    // The orientation singleton may have read another folder already: read the sample's.
    SimpleConfigParser::getInstance()->parseConfig(R"({"init_cfg": {"isLandscape": false}})", "reset");
    SimpleConfigParser::getInstance()->readConfig();
  }

  // Runs the main loop for `micros` of virtual time.
  void runFor(int64_t micros) { host::RunLoop::main().runUntil(clock_.nowMicros() + micros); }
  // One turn: the life-cycle calls arrive one per turn.
  void turn() { host::RunLoop::main().runOnce(); }
};

TEST_F(ShellStartUp, LaunchesThroughTheAppControllerAndRunsTheLifeCycleInOrder) {
  static AppDelegate application(RegisterLNI);  // the one application object, as the shell has it
  gxtest::LogCapture log;
  AppController controller;
  auto platform = host::Application::attach(controller, {{"source", "test"}});
  ASSERT_NE(platform, nullptr);
  turn();  // launch and become active
  // The sample's src/main.lua ran through the script host...
  EXPECT_FALSE(application.mainScriptFailed());
  EXPECT_FALSE(log.contains("LUA ERROR"));

  gx::Director* director = gx::Director::getInstance();
  ASSERT_NE(director->getOpenGLView(), nullptr);
  ASSERT_NE(controller.viewController(), nullptr);
  gx::CCEAGLView* view = controller.viewController()->view();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(director->getOpenGLView()->getEAGLView(), view);
  EXPECT_EQ(view->getWidth(), 240);
  EXPECT_EQ(platform->statusBarOrientation(), host::InterfaceOrientation::LandscapeRight)
      << "config.json: landscape";
  EXPECT_TRUE(platform->isStatusBarHidden());

  // The services heard the shell's settings (the defaults here) in launch order.
  auto* agent = agentsdk::framework::AgentManager::getInstance();
  EXPECT_EQ(agent->calls(), (std::vector<std::string>{"init", "loadAllPlugins", "getChannelId"}));
  EXPECT_EQ(host::AnalyticsService::shared().channelId(), "000000");
  EXPECT_EQ(host::ChatService::shared().calls(), (std::vector<std::string>{"init"}));
  EXPECT_EQ(platform->remoteNotificationTypes(), 7);

  // 1/30 s gives frame interval 2: thirty frames a second.
  gx::CCDirectorCaller* caller = gx::CCDirectorCaller::sharedDirectorCaller();
  ASSERT_NE(caller->displayLink(), nullptr);
  EXPECT_EQ(caller->interval(), 2);
  EXPECT_EQ(caller->displayLink()->frameInterval(), 2);
  const unsigned startFrames = director->getTotalFrames();
  runFor(kSecond);
  EXPECT_NEAR(static_cast<int>(director->getTotalFrames() - startFrames), 30, 1);
  EXPECT_GE(view->framesPresented(), 30u);
  // ...and its scene runs from the first frame on.
  EXPECT_NE(director->getRunningScene(), nullptr);

  // Background: resign active pauses the director at 4 frames per second (interval 15)...
  platform->enterBackground();
  turn();
  EXPECT_TRUE(director->isPaused());
  EXPECT_EQ(caller->interval(), 15);
  // ...then entering the background stops the animation: ticks draw nothing.
  turn();
  EXPECT_EQ(platform->state(), host::Application::State::Background);
  const unsigned stoppedFrames = director->getTotalFrames();
  runFor(kSecond);
  EXPECT_EQ(director->getTotalFrames(), stoppedFrames);

  // Foreground: the animation starts again (still paused, 4 per second) and the script hears
  // of it once...
  EXPECT_FALSE(log.contains("welcome back"));
  platform->enterForeground();
  turn();
  EXPECT_TRUE(director->isPaused());
  EXPECT_EQ(caller->interval(), 15);
  EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "[LUA-print] hello: welcome back"), 1);
  // ...and becoming active resumes it at the old interval.
  turn();
  EXPECT_FALSE(director->isPaused());
  EXPECT_EQ(caller->interval(), 2);
  const unsigned activeFrames = director->getTotalFrames();
  runFor(kSecond);
  EXPECT_NEAR(static_cast<int>(director->getTotalFrames() - activeFrames), 30, 1);

  // An URL opened by another program reaches the channel's class 0.01 s later.
  host::ChannelPlatform::shared().reset();
  platform->receiveOpenURL("gx://pay?order=1");
  turn();
  EXPECT_TRUE(host::ChannelPlatform::shared().handled().empty());
  runFor(20'000);
  ASSERT_EQ(host::ChannelPlatform::shared().handled().size(), 1u);
  EXPECT_EQ(host::ChannelPlatform::shared().handled()[0].at("openURL"), "gx://pay?order=1");

  // Ending the director stops the frame pump and lets the GL view go.
  director->end();
  runFor(kSecond / 10);
  EXPECT_EQ(gx::CCDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr);
  gx::CCDirectorCaller::destroy();
}

}  // namespace
