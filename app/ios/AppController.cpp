/*
 * Builds the app's screen and services in one pass at launch, then relays the platform's later
 * events. The launch settles the GL surface formats, makes the window, view and controller, and
 * gives the director its GL view. It then starts the channel agent, analytics and chat from the
 * shared shell settings, and runs the application last. Later events go to the application object,
 * the director or a platform service, so the only state kept here is what the launch made.
 */
#include "ios/AppController.h"

#include "base/Console.h"
#include "base/Director.h"
#include "host/Clock.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "host/Services.h"
#include "platform/Application.h"
#include "platform/ios/GLViewImpl.h"
#include "shell/ShellSettings.h"

namespace {

constexpr int64_t kOpenURLDelayMicros = 10'000;  // the channel hears of an opened URL 0.01 s later

}  // namespace

// Answers false when there is no application object or the view cannot be made; in the second case
// the window already exists but the controller does not. A missing GL view or platform application
// does not fail the launch.
bool AppController::didFinishLaunching(const host::Dictionary& launchOptions) {
  gx::Application* application = gx::Application::getInstance();
  if (!application) return false;
  const gx::ShellSettings& settings = gx::ShellSettings::shared();

  // The surface the application asks for: RGBA8 with a 24-bit depth, 8-bit stencil buffer.
  application->initGLContextAttrs();
  // Has to sit between the choice of attributes and the creation of the view, which reads the
  // static pixel and depth formats.
  gx::GLViewImpl::convertAttrs();

  const host::Screen& screen = host::mainScreen();
  _window = std::make_unique<UIWindow>();
  _window->bounds = gx::Rect(0, 0, screen.width, screen.height);

  std::unique_ptr<gx::CCEAGLView> view = gx::CCEAGLView::viewWithFrame(
      _window->bounds, gx::GLViewImpl::_pixelFormat, gx::GLViewImpl::_depthFormat, false, nullptr, false, 0);
  if (!view) return false;
  // Taken before the move below, which leaves `view` null. The controller owns the view from then
  // on, so this pointer is good only while the controller keeps it.
  gx::CCEAGLView* eaglView = view.get();
  _viewController = std::make_unique<RootViewController>();
  _viewController->setView(std::move(view));

  _window->rootViewController = _viewController.get();
  _window->keyAndVisible = true;
  if (host::Application* platform = host::Application::shared()) {
    platform->setStatusBarOrientation(_viewController->preferredInterfaceOrientation());
    platform->setStatusBarHidden(_viewController->prefersStatusBarHidden());
  }
  eaglView->setNeedsLayout();

  gx::GLViewImpl* glView = gx::GLViewImpl::createWithEAGLView(eaglView);
  gx::Director* director = gx::Director::getInstance();
  director->setOpenGLView(glView);
  // Without a GL view the flag stays false, so RunWatcher does not mistake the view's missing GL
  // view for the director's end.
  _glViewInstalled = glView != nullptr;
  // The console listens only where the settings allow, this machine unless told otherwise.
  if (gx::Console* console = director->getConsole()) console->setBindAddress(settings.consoleBindAddress);

  auto* agent = agentsdk::framework::AgentManager::getInstance();
  agent->init(settings.agentAppKey, settings.agentAppSecret, settings.agentPrivateKey,
              settings.agentLoginServer);
  agent->loadAllPlugins();
  // Analytics is started with the channel id, so the agent is initialised and its plugins loaded
  // first.
  const std::string channelId = agent->getChannelId();
  host::AnalyticsService::shared().start(settings.analyticsAppId, channelId);
  host::ChatService::shared().init(settings.chatAppKey);
  if (host::Application* platform = host::Application::shared()) {
    platform->registerForRemoteNotifications(kRemoteNotificationTypes);
  }
  // Launch options take the same path as a notification received later, once analytics has been
  // started.
  host::AnalyticsService::shared().handlePushMessage(launchOptions);

  application->run();
  return true;
}

void AppController::willEnterForeground() {
  if (gx::Application* application = gx::Application::getInstance())
    application->applicationWillEnterForeground();
}

void AppController::didEnterBackground() {
  if (gx::Application* application = gx::Application::getInstance())
    application->applicationDidEnterBackground();
}

void AppController::didBecomeActive() {
  gx::Director::getInstance()->resume();
}

void AppController::willResignActive() {
  gx::Director::getInstance()->pause();
}

void AppController::didReceiveMemoryWarning() {
  gx::Director::getInstance()->purgeCachedData();
}

void AppController::didRegisterForRemoteNotifications(const std::string& deviceToken) {
  host::AnalyticsService::shared().setDeviceToken(deviceToken);
}

void AppController::didReceiveRemoteNotification(const host::Dictionary& userInfo) {
  host::AnalyticsService::shared().handlePushMessage(userInfo);
}

// Answers true before the channel has heard of the URL. The timer's function holds copies of the
// class name and arguments, because `url` and the locals may be gone when it runs. With the clock
// at 5,000,000 it is due at 5,010,000.
bool AppController::openURL(const std::string& url, const std::string&) {
  host::Dictionary arguments{{"openURL", url}};
  const std::string className = gx::ShellSettings::shared().channelWrapperClass;
  host::RunLoop& loop = host::RunLoop::main();
  loop.addTimer(host::clock().nowMicros() + kOpenURLDelayMicros, [className, arguments] {
    host::ChannelPlatform::shared().perform(className, "application", arguments);
  });
  return true;
}
