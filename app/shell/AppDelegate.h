// The game's application object: it chooses the GL surface (RGBA8 with depth 24 and stencil 8),
// starts the engine at 30 frames per second when the application has launched, and stops and
// restarts the animation as the application leaves and re-enters the foreground. Exactly one
// exists; the shell's entry makes it, which also makes it the shared application.
#pragma once

#include "platform/Application.h"

class AppDelegate : public gx::Application {
 public:
  // Hands the texture-container key of the shell's settings to the container reader.
  AppDelegate();
  ~AppDelegate() override;

  void initGLContextAttrs() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
};
