// The application as the engine sees it. `ApplicationProtocol` is what a game's application
// delegate implements (launch, background, foreground, the GL surface it wants) and what the
// engine asks of the platform (animation interval, language, platform, opening URLs);
// `Application` is the platform's implementation, over the host's display link and
// application object. Constructing an Application makes it the shared one.
#pragma once

namespace gx {

// The languages the engine tells apart (the numbers scripts see).
enum class LanguageType {
  ENGLISH = 0,
  CHINESE,
  FRENCH,
  ITALIAN,
  GERMAN,
  SPANISH,
  DUTCH,
  RUSSIAN,
  KOREAN,
  JAPANESE,
  HUNGARIAN,
  PORTUGUESE,
  ARABIC,
  NORWEGIAN,
  POLISH,
  TURKISH,
  UKRAINIAN,
};

class ApplicationProtocol {
 public:
  // The platform codes scripts see; this platform answers OS_IPHONE or OS_IPAD.
  enum class Platform {
    OS_WINDOWS = 0,
    OS_LINUX,
    OS_MAC,
    OS_ANDROID,
    OS_IPHONE,
    OS_IPAD,
    OS_BLACKBERRY,
    OS_NACL,
    OS_EMSCRIPTEN,
    OS_TIZEN,
    OS_WINRT,
    OS_WP8,
  };

  // Destroys the script engine manager, then the autorelease pool manager.
  virtual ~ApplicationProtocol();

  // After the GL view is installed: set the scene up and start the game. True to start the
  // frame pump.
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  // Seconds per frame.
  virtual void setAnimationInterval(double interval) = 0;
  // Chooses the GL surface's bit depths (GLView::setGLContextAttrs); nothing by default.
  virtual void initGLContextAttrs() {}
  virtual LanguageType getCurrentLanguage() = 0;
  // Two-letter code of the preferred language, in a buffer the next call overwrites.
  virtual const char* getCurrentLanguageCode() = 0;
  virtual Platform getTargetPlatform() = 0;
  virtual bool openURL(const char* url) = 0;
  virtual void applicationScreenSizeChanged(int newWidth, int newHeight) = 0;
};

class Application : public ApplicationProtocol {
 public:
  Application();
  ~Application() override;

  // The shared application; null before one is constructed.
  static Application* getInstance();

  // Runs applicationDidFinishLaunching and, when it answers true, starts the frame pump.
  // Returns 0.
  int run();

  void setAnimationInterval(double interval) override;
  LanguageType getCurrentLanguage() override;
  const char* getCurrentLanguageCode() override;
  Platform getTargetPlatform() override;
  bool openURL(const char* url) override;
  void applicationScreenSizeChanged(int newWidth, int newHeight) override;

 private:
  static Application* sm_pSharedApplication;  // the shared application, not owned
};

}  // namespace gx
