#include "shell/AppDelegate.h"

#include "base/Director.h"
#include "base/ZipUtils.h"
#include "platform/GLView.h"
#include "shell/ShellSettings.h"

AppDelegate::AppDelegate() {
  const gx::ShellSettings& settings = gx::ShellSettings::shared();
  for (int part = 0; part < 4; ++part) {
    gx::ZipUtils::setPvrEncryptionKeyPart(part, settings.textureKey[static_cast<size_t>(part)]);
  }
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::initGLContextAttrs() {
  gx::GLContextAttrs attributes = {8, 8, 8, 8, 24, 8};
  gx::GLView::setGLContextAttrs(attributes);
}

bool AppDelegate::applicationDidFinishLaunching() {
  gx::Director* director = gx::Director::getInstance();
  // The single-precision 1/30 widened, as the frame pump expects it: frame interval 2.
  director->setAnimationInterval(static_cast<double>(1.0f / 30));
  director->setDisplayStats(false);
  // From here the script host takes over: it installs the Lua engine with its binding modules,
  // hands it the script key and sign of the shell's settings, registers the shell's native
  // functions and runs "src/main.lua".
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  gx::Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
  gx::Director::getInstance()->startAnimation();
}
