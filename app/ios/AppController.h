// The application delegate the platform starts ("AppController"): at launch it creates the
// window, the engine's view and its controller, hands the view to the director, starts the
// closed platform services with the shell's settings, and runs the application; afterwards it
// forwards the life cycle to the director and the application object.
#pragma once

#include <memory>

#include "host/Application.h"
#include "ios/RootViewController.h"
#include "math/Geometry.h"

// The window the platform shows the controller's view in.
struct UIWindow {
  gx::Rect bounds;                                   // the main screen's, in points
  RootViewController* rootViewController = nullptr;  // not owned (the app controller owns it)
  bool keyAndVisible = false;
};

class AppController : public host::ApplicationDelegate {
 public:
  // Remote notification types asked for at launch: badge, sound and alert.
  static constexpr int kRemoteNotificationTypes = 7;

  bool didFinishLaunching(const host::Dictionary& launchOptions) override;
  void willEnterForeground() override;
  void didEnterBackground() override;
  void didBecomeActive() override;
  void willResignActive() override;
  void didReceiveMemoryWarning() override;
  void willTerminate() override {}
  void didRegisterForRemoteNotifications(const std::string& deviceToken) override;
  void didReceiveRemoteNotification(const host::Dictionary& userInfo) override;
  bool openURL(const std::string& url, const std::string& sourceApplication) override;

  const UIWindow* window() const { return _window.get(); }
  RootViewController* viewController() const { return _viewController.get(); }
  // Whether the launch handed the view's GL view to the director: from then on, a view
  // without its GL view means the director ended.
  bool glViewInstalled() const { return _glViewInstalled; }

 private:
  std::unique_ptr<UIWindow> _window;                    // made at launch
  std::unique_ptr<RootViewController> _viewController;  // made at launch; owns the view
  bool _glViewInstalled = false;                        // set by the launch, never cleared
};
