// The host's application object, motion source and controller notices: what the shell's
// start-up stands on.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/Application.h"
#include "host/GameController.h"
#include "host/Motion.h"
#include "host/RunLoop.h"
#include "host/Services.h"

namespace {

// Writes the callbacks into one list of strings, so a single comparison checks both which calls
// came and their order across kinds. Arguments that matter are added after a colon.
class RecordingDelegate : public host::ApplicationDelegate {
 public:
  bool didFinishLaunching(const host::Dictionary& options) override {
    // at() throws for a missing key, so count() is asked first; a launch without a url is recorded
    // as "launch:".
    calls.push_back("launch:" + (options.count("url") ? options.at("url") : std::string()));
    return true;
  }
  void didBecomeActive() override { calls.push_back("active"); }
  void willResignActive() override { calls.push_back("resign"); }
  void didEnterBackground() override { calls.push_back("background"); }
  void willEnterForeground() override { calls.push_back("foreground"); }
  void didReceiveMemoryWarning() override { calls.push_back("memory"); }
  void willTerminate() override { calls.push_back("terminate"); }
  bool openURL(const std::string& url, const std::string&) override {
    calls.push_back("open:" + url);
    return true;
  }
  void didRegisterForRemoteNotifications(const std::string& token) override {
    // Only the token's length is recorded, so the expected list can say token:64 without fixing
    // its content.
    calls.push_back("token:" + std::to_string(token.size()));
  }

  std::vector<std::string> calls;
};

// The number of turns is fixed, so a task that keeps posting itself cannot hang a test. Ten is
// enough for the longest run here, the five calls from foreground to the second active. Frame
// tasks are run as well because motion readings are delivered there.
void drainMainLoop() {
  for (int turn = 0; turn < 10; ++turn) {
    host::RunLoop::main().runOnce();
    host::RunLoop::main().runFrameTasks();
  }
}

TEST(ShellHost, LifeCycleCallsArriveInThePlatformsOrder) {
  RecordingDelegate delegate;
  // Declared after the delegate, the application is destroyed first, while the delegate it calls
  // still exists.
  auto application = host::Application::attach(delegate, {{"url", "gx://start"}});
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(host::Application::attach(delegate), nullptr) << "one application at a time";
  EXPECT_TRUE(delegate.calls.empty()) << "the launch comes on the main loop";
  drainMainLoop();
  application->enterForeground();  // not in the background: ignored
  application->enterBackground();
  drainMainLoop();
  EXPECT_EQ(application->state(), host::Application::State::Background);
  application->enterBackground();  // already there: ignored
  application->enterForeground();
  application->receiveMemoryWarning();
  application->receiveOpenURL("gx://item/7");
  application->registerForRemoteNotifications(7);
  drainMainLoop();
  EXPECT_EQ(application->state(), host::Application::State::Active);
  EXPECT_EQ(application->remoteNotificationTypes(), 7);
  // The two ignored requests leave no entry. The second active comes last, behind the memory, URL
  // and token calls that were requested before the loop turned again.
  EXPECT_EQ(delegate.calls,
            (std::vector<std::string>{"launch:gx://start", "active", "resign", "background", "foreground",
                                      "memory", "open:gx://item/7", "token:64", "active"}));
}

TEST(ShellHost, LifeCycleFromAnotherThreadStillRunsOnTheMainLoop) {
  RecordingDelegate delegate;
  auto application = host::Application::attach(delegate);
  drainMainLoop();
  std::thread other([&] { application->enterBackground(); });
  // Joining before the loop turns makes sure the request has been made, and the unlocked list is
  // then touched by the main thread alone.
  other.join();
  drainMainLoop();
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launch:", "active", "resign", "background"}));
}

TEST(ShellHost, ApplicationMainRunsUntilTerminate) {
  RecordingDelegate* made = nullptr;
  // Posted before any application exists: the task waits in the loop, and shared() is looked up
  // only when it runs, by which time applicationMain has set one up.
  host::RunLoop::main().post([] { host::Application::shared()->terminate(); });
  const int result = host::applicationMain([&made] {
    auto delegate = std::make_unique<RecordingDelegate>();
    made = delegate.get();
    return delegate;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(host::Application::shared(), nullptr);
  // The main loop is shared with the tests that follow, so it is reset after a run that ended in
  // terminate.
  host::RunLoop::main().reset();
}

TEST(ShellHost, OpeningURLsIsRecordedAndNeedsAScheme) {
  RecordingDelegate delegate;
  auto application = host::Application::attach(delegate);
  EXPECT_TRUE(application->openURL("https://example.org/help"));
  EXPECT_FALSE(application->openURL("no scheme"));
  // The refused URL is recorded too, so the list counts attempts and not successes.
  EXPECT_EQ(application->openedURLs().size(), 2u);
  // Attaching queued a launch; it is delivered here, while the delegate exists, and not left in
  // the shared loop.
  drainMainLoop();
}

// Every manager pushes a different value, the reading's x, -1 or -2, so a wrong delivery shows who
// received it. One injected reading goes to the managers that are started, without naming them.
TEST(ShellHost, MotionReadingsReachStartedManagersOnTheMainLoop) {
  host::MotionManager started;
  host::MotionManager stopped;
  std::vector<double> seen;
  started.startAccelerometerUpdates(
      [&](const host::AccelerometerData& reading) { seen.push_back(reading.x); });
  stopped.startAccelerometerUpdates([&](const host::AccelerometerData&) { seen.push_back(-1); });
  stopped.stopAccelerometerUpdates();
  std::thread sensor([] { host::MotionManager::injectReading({0.5, -0.25, -1, 12.0}); });
  sensor.join();
  EXPECT_TRUE(seen.empty()) << "delivered in a frame of the main thread, not on the sensor's thread";
  drainMainLoop();
  EXPECT_EQ(seen, (std::vector<double>{0.5}));
  {
    host::MotionManager gone;
    gone.startAccelerometerUpdates([&](const host::AccelerometerData&) { seen.push_back(-2); });
    host::MotionManager::injectReading({1, 0, 0, 0});
  }  // destroyed before the reading is delivered
  drainMainLoop();
  // The 1 comes from the manager still running; the destroyed one would have added -2.
  EXPECT_EQ(seen, (std::vector<double>{0.5, 1}));
}

// The notices are heard without turning the main loop, so connect and disconnect call the
// observers directly.
TEST(ShellHost, ControllerNoticesReachObserversUntilRemoved) {
  std::vector<std::string> heard;
  auto& center = host::GameControllerCenter::shared();
  const auto id =
      center.addObserver([&](const host::GameController& c) { heard.push_back("+" + c.vendorName); },
                         [&](const host::GameController& c) { heard.push_back("-" + c.vendorName); });
  center.connect({1, "pad"});
  center.disconnect({1, "pad"});
  // The callbacks hold a reference to the local list, so they must be gone from the shared center
  // before the test returns.
  center.removeObserver(id);
  center.connect({2, "late"});
  EXPECT_EQ(heard, (std::vector<std::string>{"+pad", "-pad"}));
}

}  // namespace
