// A fixture for tests that start the shell in virtual time: the clock moves only when the test
// moves it, the main run loop starts empty, and the game folder and the screen are the test's.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/Bundle.h"
#include "host/Clock.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "platform/FileUtils.h"

namespace gxtest {

class VirtualShellTest : public ::testing::Test {
 protected:
  static constexpr int64_t kSecond = 1'000'000;

  // Installs the clock, empties the run loop, and makes `gameDir` the bundle, read afresh (the
  // file cache may hold another folder's files), on a `width` x `height` screen.
  void startIn(const std::string& gameDir, int width, int height) {
    host::setClock(&clock_);
    host::RunLoop::main().reset();
    host::setBundlePath(gameDir);
    gx::FileUtils::getInstance()->purgeCachedEntries();
    host::mainScreen() = host::Screen();
    host::mainScreen().width = width;
    host::mainScreen().height = height;
  }
  void TearDown() override { host::setClock(nullptr); }

  host::FixedStepClock clock_{0};
};

}  // namespace gxtest
