/*
 * Starts the game on this platform and answers its questions about language and device. run() lets
 * the game set itself up and, if that succeeds, hands over to the shared CCDirectorCaller, whose
 * display link then drives the frames. Both language queries cut the first preferred language tag
 * down to its language part and differ in what they make of it. The constructor and destructor
 * maintain the pointer that getInstance() returns, so it is null outside the application object's
 * lifetime.
 */
#include "platform/Application.h"

#include <cctype>
#include <string>

#include "base/AutoreleasePool.h"
#include "base/ScriptSupport.h"
#include "host/Application.h"
#include "host/Screen.h"
#include "platform/ios/CCDirectorCaller.h"

namespace gx {
namespace {

// Language codes by the language they name.
struct LanguageCode {
  const char* code;
  LanguageType language;
};
constexpr LanguageCode kLanguages[] = {
    {"en", LanguageType::ENGLISH},  {"zh", LanguageType::CHINESE},   {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},  {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},    {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE}, {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},   {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
    {"tr", LanguageType::TURKISH},  {"uk", LanguageType::UKRAINIAN},
};

// The language component of the first preferred language ("zh-Hans" → "zh").
std::string preferredLanguageCode() {
  const std::string tag = host::preferredLanguages().front();
  // Without a separator find_first_of gives npos and substr keeps the whole tag, so "en" stays
  // "en".
  return tag.substr(0, tag.find_first_of("-_"));
}

}  // namespace

Application* Application::sm_pSharedApplication = nullptr;

ApplicationProtocol::~ApplicationProtocol() {
  ScriptEngineManager::destroyInstance();
  PoolManager::destroyInstance();
}

Application::Application() {
  sm_pSharedApplication = this;
}

Application::~Application() {
  sm_pSharedApplication = nullptr;
}

Application* Application::getInstance() {
  return sm_pSharedApplication;
}

int Application::run() {
  if (applicationDidFinishLaunching()) CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
  return 0;
}

// This restarts the frame pump, so a call made before run() already sets it ticking.
void Application::setAnimationInterval(double interval) {
  CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

const char* Application::getCurrentLanguageCode() {
  // All calls share this buffer and the next one overwrites it, so a caller that keeps the code
  // must copy it.
  static char code[3] = {};
  const std::string language = preferredLanguageCode();
  size_t length = 0;
  for (char c : language) {
    if (length == 2 || static_cast<unsigned char>(c) > 0x7f) break;
    code[length++] = c;
  }
  code[length] = '\0';
  return code;
}

LanguageType Application::getCurrentLanguage() {
  const std::string code = preferredLanguageCode();
  // The whole code must match; one outside the table counts as English.
  for (const LanguageCode& entry : kLanguages) {
    if (code == entry.code) return entry.language;
  }
  return LanguageType::ENGLISH;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
  return host::mainScreen().idiom == host::Idiom::Pad ? Platform::OS_IPAD : Platform::OS_IPHONE;
}

bool Application::openURL(const char* url) {
  host::Application* application = host::Application::shared();
  return url && application && application->openURL(url);
}

void Application::applicationScreenSizeChanged(int, int) {}

}  // namespace gx
