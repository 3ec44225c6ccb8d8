// The game's application object: it chooses the GL surface (RGBA8 with depth 24 and stencil 8)
// and, once the application has launched, starts the engine at 30 frames per second, installs
// the Lua script engine with its binding modules, the script key and sign of the shell's
// settings and the shell's native functions, and runs the game's "src/main.lua". Afterwards
// it stops and restarts the animation and pauses and resumes the background music as the
// application leaves and re-enters the foreground, and tells the script ("EnterForeground")
// when it is back; its end takes the audio engine down. Exactly one exists;
// the shell's entry makes it, which also makes it the shared application.
#pragma once

#include <vector>

#include "platform/Application.h"
#include "scripting/lua/LuaStack.h"

struct lua_State;

namespace gx {
class LuaStack;
}

class AppDelegate : public gx::Application {
 public:
  // The game's entry script, relative to the game folder.
  static constexpr const char* kMainScript = "src/main.lua";

  // What installs the shell's native functions and modules into a state; the entry that
  // makes the delegate gives it.
  using NativeInterface = void (*)(lua_State*);

  // Hands the texture-container key of the shell's settings to the container reader.
  explicit AppDelegate(NativeInterface nativeInterface);
  ~AppDelegate() override;

  void initGLContextAttrs() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;

  // The binding modules every script stack of the game opens with, in order: the core ones
  // (gx::luaBindingModules()) and then the modules a game's shell opens after them.
  static const std::vector<gx::LuaModuleRegistration>& scriptModules();

  // Adds what the shell gives scripts beyond the binding modules every stack opens with
  // (scriptModules()): its native functions and modules.
  static void installScriptModules(gx::LuaStack* stack, NativeInterface nativeInterface);

  // Whether the entry script failed at the last launch: missing, not loadable (a wrong key),
  // or stopped by an error. The launch goes on either way; a headless run reports it.
  bool mainScriptFailed() const { return _mainScriptFailed; }

 private:
  bool _mainScriptFailed = false;
  NativeInterface _nativeInterface;
};
