/*
 * Turns life-cycle requests into delegate calls by posting blocks to the main run loop, so a
 * caller gets control back before its delegate hears anything. State changes sit in those blocks
 * next to the calls they belong to, apart from the first move to Inactive at launch. A single
 * pointer, set by the constructor and cleared by the destructor, keeps one application shared at a
 * time, and both ways of making one check it first. The language list at the end stands apart and
 * reads only the environment.
 */
#include "host/Application.h"

#include <cstdlib>

#include "host/NotificationCenter.h"
#include "host/RunLoop.h"

namespace host {
namespace {

Application* sharedApplication = nullptr;

// The token the stand-in push service hands out; a real service would give a device's.
constexpr const char* kStandInDeviceToken =
    "0000000000000000000000000000000000000000000000000000000000000000";

}  // namespace

Application* Application::shared() {
  return sharedApplication;
}

Application::Application(ApplicationDelegate& delegate, std::unique_ptr<ApplicationDelegate> owned)
    : delegate_(&delegate), owned_(std::move(owned)) {
  // Both creators test this pointer before constructing, so it does not replace a live application
  // here.
  sharedApplication = this;
}

Application::~Application() {
  if (sharedApplication == this) sharedApplication = nullptr;
}

std::unique_ptr<Application> Application::attach(ApplicationDelegate& delegate,
                                                 const Dictionary& launchOptions) {
  if (sharedApplication) return nullptr;
  std::unique_ptr<Application> application(new Application(delegate, nullptr));
  application->launch(launchOptions);
  return application;
}

void Application::launch(const Dictionary& launchOptions) {
  state_ = State::Inactive;
  // The options are captured by copy, because the caller's dictionary may be gone when the block
  // runs. The result of didFinishLaunching is not used: activation follows whatever it returns.
  RunLoop::main().post([this, launchOptions] {
    delegate_->didFinishLaunching(launchOptions);
    state_ = State::Active;
    delegate_->didBecomeActive();
    NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
  });
}

void Application::enterBackground() {
  RunLoop::main().post([this] {
    // The state is tested when the block runs, not when the call is made, so requests queued
    // earlier have already had their effect.
    if (state_ != State::Active && state_ != State::Inactive) return;
    if (state_ == State::Active) {
      state_ = State::Inactive;
      delegate_->willResignActive();
      NotificationCenter::defaultCenter().post(kApplicationWillResignActiveNotification);
    }
    // Entering the background takes a further post, so the delegate sees Inactive while resigning
    // and Background only in the later block.
    RunLoop::main().post([this] {
      state_ = State::Background;
      delegate_->didEnterBackground();
    });
  });
}

void Application::enterForeground() {
  RunLoop::main().post([this] {
    if (state_ != State::Background) return;
    state_ = State::Inactive;
    delegate_->willEnterForeground();
    RunLoop::main().post([this] {
      state_ = State::Active;
      delegate_->didBecomeActive();
      NotificationCenter::defaultCenter().post(kApplicationDidBecomeActiveNotification);
    });
  });
}

void Application::receiveMemoryWarning() {
  RunLoop::main().post([this] { delegate_->didReceiveMemoryWarning(); });
}

void Application::receiveOpenURL(const std::string& url, const std::string& sourceApplication) {
  RunLoop::main().post([this, url, sourceApplication] { delegate_->openURL(url, sourceApplication); });
}

void Application::receiveRemoteNotification(const Dictionary& userInfo) {
  RunLoop::main().post([this, userInfo] { delegate_->didReceiveRemoteNotification(userInfo); });
}

void Application::terminate() {
  RunLoop::main().post([this] {
    delegate_->willTerminate();
    NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification);
    // Set after the delegate and the observers have been told, so they still see the earlier state
    // during willTerminate.
    state_ = State::NotRunning;
    RunLoop::main().stop();
  });
}

void Application::registerForRemoteNotifications(int typesMask) {
  // The mask is readable at once, while the token arrives only when the loop runs the block.
  remoteNotificationTypes_ = typesMask;
  RunLoop::main().post([this] { delegate_->didRegisterForRemoteNotifications(kStandInDeviceToken); });
}

bool Application::openURL(const std::string& url) {
  openedURLs_.push_back(url);
  const size_t colon = url.find(':');
  return colon != std::string::npos && colon > 0;
}

int applicationMain(std::function<std::unique_ptr<ApplicationDelegate>()> makeDelegate,
                    const Dictionary& launchOptions) {
  std::unique_ptr<ApplicationDelegate> delegate = makeDelegate();
  // The delegate has already been made when this returns 1, and it is destroyed on the way out.
  if (!delegate || sharedApplication) return 1;
  // Bound before the move, since the order in which constructor arguments are evaluated must not
  // decide whether the pointer is still set.
  ApplicationDelegate& reference = *delegate;
  Application application(reference, std::move(delegate));
  application.launch(launchOptions);
  RunLoop::main().reset();
  RunLoop::main().run();
  return 0;
}

std::vector<std::string> preferredLanguages() {
  // "zh_CN.UTF-8@euro" → "zh-CN"; "C" and "POSIX" say nothing about a language.
  auto toTag = [](std::string locale) -> std::string {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    for (char& c : locale) {
      if (c == '_') c = '-';
    }
    return locale;
  };
  std::vector<std::string> languages;
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string rest = list;
    size_t start = 0;
    // With "de_DE:fr" the entries start at 0 and 6, then start becomes 9, past the size of 8, and
    // the loop ends. A trailing colon gives one empty entry, which toTag turns into an empty tag
    // and the next test drops.
    while (start <= rest.size()) {
      size_t end = rest.find(':', start);
      if (end == std::string::npos) end = rest.size();
      std::string tag = toTag(rest.substr(start, end - start));
      if (!tag.empty()) languages.push_back(tag);
      start = end + 1;
    }
  }
  if (languages.empty()) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      if (!value || !*value) continue;
      std::string tag = toTag(value);
      if (!tag.empty()) languages.push_back(tag);
      // The first variable that is set decides, even when it names no language: LC_ALL=C with
      // LANG=fr_FR ends in "en".
      break;
    }
  }
  if (languages.empty()) languages.push_back("en");
  return languages;
}

}  // namespace host
