// The application object and its life cycle, standing in for the platform's: one shared
// application with a delegate that hears launch, active, resign, background, foreground,
// memory-warning, open-URL and remote-notification calls in the platform's order, always on
// the main run loop. `applicationMain` is the process entry the shell calls: it builds the
// delegate, delivers the launch, and runs the main loop until `terminate`.
//
// The life-cycle calls that a platform would make on its own (going to the background, a
// memory warning, an URL opened by another program) are made here by code: tests, or the
// shell's window keys.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Launch options and notification payloads: plain string pairs.
using Dictionary = std::map<std::string, std::string>;

// Interface orientations as the status bar reports them.
enum class InterfaceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeRight = 3,
  LandscapeLeft = 4,
};

// What the application tells its delegate. Every call comes on the main run loop.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunching(const Dictionary& launchOptions) = 0;
  virtual void didBecomeActive() {}
  virtual void willResignActive() {}
  virtual void didEnterBackground() {}
  virtual void willEnterForeground() {}
  virtual void didReceiveMemoryWarning() {}
  virtual void willTerminate() {}
  // An URL handed to the application by another program; `sourceApplication` may be empty.
  virtual bool openURL(const std::string& url, const std::string& sourceApplication) {
    (void)url;
    (void)sourceApplication;
    return false;
  }
  virtual void didRegisterForRemoteNotifications(const std::string& deviceToken) { (void)deviceToken; }
  virtual void didReceiveRemoteNotification(const Dictionary& userInfo) { (void)userInfo; }
};

class Application {
 public:
  enum class State { NotRunning, Inactive, Active, Background };

  // The running application; null outside `applicationMain` (and before `attach`).
  static Application* shared();

  // For tests that drive a delegate without `applicationMain`: makes a shared application
  // around `delegate` (not owned) and delivers the launch on the next turn of the main loop.
  // Returns null when an application is already shared.
  static std::unique_ptr<Application> attach(ApplicationDelegate& delegate,
                                             const Dictionary& launchOptions = {});
  ~Application();

  ApplicationDelegate& delegate() { return *delegate_; }
  State state() const { return state_; }

  // --- life cycle, delivered on the main loop in the platform's order ---
  // Active → resign active, enter background. Ignored unless active (or inactive).
  void enterBackground();
  // Background → will enter foreground, become active. Ignored unless in the background.
  void enterForeground();
  void receiveMemoryWarning();
  void receiveOpenURL(const std::string& url, const std::string& sourceApplication = "");
  void receiveRemoteNotification(const Dictionary& userInfo);
  // Will terminate, then the main loop stops.
  void terminate();

  // --- what the application offers its code ---
  // Records the request; a stand-in token comes back through the delegate on the main loop.
  void registerForRemoteNotifications(int typesMask);
  int remoteNotificationTypes() const { return remoteNotificationTypes_; }
  // Opening an URL in another program: recorded; true for an URL with a scheme.
  bool openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarOrientation(InterfaceOrientation orientation) { statusBarOrientation_ = orientation; }
  InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }

 private:
  Application(ApplicationDelegate& delegate, std::unique_ptr<ApplicationDelegate> owned);
  void launch(const Dictionary& launchOptions);

  ApplicationDelegate* delegate_;               // the delegate; owned when owned_ is set
  std::unique_ptr<ApplicationDelegate> owned_;  // the delegate applicationMain made
  State state_ = State::NotRunning;             // where the life cycle stands
  int remoteNotificationTypes_ = 0;             // mask of the last registration
  std::vector<std::string> openedURLs_;         // URLs the application asked to open
  bool statusBarHidden_ = false;
  InterfaceOrientation statusBarOrientation_ = InterfaceOrientation::Portrait;
  bool idleTimerDisabled_ = false;  // the screen is kept on

  friend int applicationMain(std::function<std::unique_ptr<ApplicationDelegate>()>, const Dictionary&);
};

// The process entry: makes the delegate, delivers the launch (then become-active) on the main
// run loop, and runs that loop until `terminate` or `RunLoop::main().stop()`. Returns 0.
int applicationMain(std::function<std::unique_ptr<ApplicationDelegate>()> makeDelegate,
                    const Dictionary& launchOptions = {});

// The user's preferred languages, most preferred first, as language tags ("zh-Hans", "pt-BR",
// "en"): from LANGUAGE, else LC_ALL, LC_MESSAGES or LANG; "en" when none says.
std::vector<std::string> preferredLanguages();

}  // namespace host
