// The launcher's run watcher over the real launch, in virtual time, with the order of the
// launch, the first frame and the watcher's first check forced: a game whose entry script ends
// the director ends the run whichever comes first. Under load, the display link's first tick
// can come in the launch's own turn of the run loop, so that the director's end is processed
// before the watcher ever looked at the view.
#include <gtest/gtest.h>

#include <memory>

#include "host/Application.h"
#include "host/Bundle.h"
#include "host/Clock.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "ios/AppController.h"
#include "ios/LuaNativeInterface.h"
#include "ios/RunWatcher.h"
#include "platform/FileUtils.h"
#include "shell/AppDelegate.h"
#include "shell/LaunchOptions.h"
#include "support/LogCapture.h"
#include "support/TestData.h"
#include "support/VirtualShell.h"

namespace {

class ShellRunWatcher : public gxtest::VirtualShellTest {
 protected:
  void SetUp() override { startIn(gxtest::dataPath("shell/ends_in_main"), 160, 100); }
};

TEST_F(ShellRunWatcher, AGameThatEndsTheDirectorFromItsEntryScriptEndsTheRunInEitherOrder) {
  static AppDelegate application(RegisterLNI);  // the one application object, as the shell has it
  const struct {
    const char* order;
    bool tickInTheLaunchsTurn;  // the display link's first tick runs before the watcher's first check
  } cases[] = {
      {"the watcher checks before the first frame", false},
      {"the first frame ends the director in the launch's turn", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    gxtest::LogCapture log;
    gx::LaunchOptions options;
    options.frames = 100000;
    AppController controller;
    AppController* delegate = &controller;
    RunWatcher watcher(options, delegate);
    watcher.watch(host::RunLoop::main());
    auto platform = host::Application::attach(controller, {});
    ASSERT_NE(platform, nullptr);
    // A task posted after the launch runs in its turn, before that turn's due timers: moving
    // the clock past the frame interval there makes the display link tick in the same turn.
    if (c.tickInTheLaunchsTurn) host::RunLoop::main().post([this] { clock_.advanceBy(kSecond); });

    host::RunLoop::main().runUntil(clock_.nowMicros() + 10 * kSecond);
    EXPECT_TRUE(log.contains("ending from main.lua"));
    EXPECT_TRUE(watcher.done());
    EXPECT_TRUE(watcher.directorEnded());
    EXPECT_TRUE(log.contains("gx-app: the game ended the director; the application ends"));
    EXPECT_EQ(platform->state(), host::Application::State::NotRunning);
    host::RunLoop::main().reset();
  }
}

}  // namespace
