/*
 * Passes the shell's settings to the engine, brings up the Lua engine on the entry script, and
 * then relays background and foreground changes to the director, the music and the script.
 * ShellSettings::shared() is read in the constructor for the texture key and again at launch for
 * the script key and sign, so the settings must be in place before the delegate is made. The
 * launch steps build on each other: modules, engine, key and native functions all come before the
 * script that relies on them.
 */
#include "shell/AppDelegate.h"

#include <string>

#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/ScriptSupport.h"
#include "base/ZipUtils.h"
#include "network/AssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "scripting/lua-bindings/LuaBindingModules.h"
#include "scripting/lua-bindings/manual/lua_gx_audioengine_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_ccb_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_extension_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_network_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_simpleaudio_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_skel_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_studio_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_ui_manual.h"
#include "scripting/lua/LuaEngine.h"
#include "shell/ShellSettings.h"

AppDelegate::AppDelegate(NativeInterface nativeInterface) : _nativeInterface(nativeInterface) {
  // The key parts are copied to the container reader here, once; a later ShellSettings::setShared
  // does not reach it through this class.
  const gx::ShellSettings& settings = gx::ShellSettings::shared();
  for (int part = 0; part < 4; ++part) {
    gx::ZipUtils::setPvrEncryptionKeyPart(part, settings.textureKey[static_cast<size_t>(part)]);
  }
}

AppDelegate::~AppDelegate() {
  gx::experimental::AudioEngine::end();
  SimpleAudio::SimpleAudioEngine::end();
}

const std::vector<gx::LuaModuleRegistration>& AppDelegate::scriptModules() {
  // Built on the first call and then shared, so callers may keep the reference. The shell's
  // modules are appended, which keeps the core ones ahead of them.
  static const std::vector<gx::LuaModuleRegistration> modules = [] {
    std::vector<gx::LuaModuleRegistration> list = gx::luaBindingModules();
    const gx::LuaModuleRegistration shellModules[] = {
        register_simpleaudio_module,
        gx::register_network_module,
        register_ccb_module,
        register_studio_module,
        register_ui_moudle,
        register_extension_module,
        register_skel_module,
        register_audioengine_module,
    };
    list.insert(list.end(), std::begin(shellModules), std::end(shellModules));
    return list;
  }();
  return modules;
}

void AppDelegate::initGLContextAttrs() {
  gx::GLContextAttrs attributes = {8, 8, 8, 8, 24, 8};
  gx::GLView::setGLContextAttrs(attributes);
}

bool AppDelegate::applicationDidFinishLaunching() {
  gx::Director* director = gx::Director::getInstance();
  // The single-precision 1/30 widened, as the frame pump expects it: frame interval 2.
  director->setAnimationInterval(static_cast<double>(1.0f / 30));
  director->setDisplayStats(false);

  // A hot update killed while it moved its files is finished before any script can read them.
  gx::extension::AssetsManagerEx::completePendingUpdates();

  // The list is handed over before the engine is first asked for here, so that the engine's stack
  // can open with these modules.
  gx::LuaStack::setStartupModules(scriptModules());
  gx::LuaEngine* engine = gx::LuaEngine::getInstance();
  gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
  gx::LuaStack* stack = engine->getLuaStack();
  // Decryption is on only when the game's settings give a key and a sign.
  const gx::ShellSettings& settings = gx::ShellSettings::shared();
  // Must come before executeScriptFile below, since the entry script may itself be encrypted.
  stack->setXXTEAKeyAndSign(settings.scriptKey.data(), static_cast<int>(settings.scriptKey.size()),
                            settings.scriptSign.data(), static_cast<int>(settings.scriptSign.size()));
  // The native functions go in before the entry script runs, so its top-level code can already
  // call them. A null pointer means there are none to add.
  if (_nativeInterface != nullptr) _nativeInterface(stack->getLuaState());

  const int result = engine->executeScriptFile(kMainScript);
  // The flag follows the stack's own status, while the return value below follows the engine's
  // result code; the two are kept apart.
  _mainScriptFailed = stack->getLastScriptFileStatus() != gx::LuaStack::ScriptFileStatus::Ran;
  if (_mainScriptFailed) {
    // Lua's messages shorten long file names: say which file it was in full.
    const std::string path = gx::FileUtils::getInstance()->fullPathForFilename(kMainScript);
    // The path is empty when the file was not found, and then the relative name is printed
    // instead.
    gx::log("gx-app: %s did not run to its end", path.empty() ? kMainScript : path.c_str());
  }
  return result == 0;
}

// Static, so it can serve a stack other than the delegate's own; the caller passes the function
// because no _nativeInterface member is at hand.
void AppDelegate::installScriptModules(gx::LuaStack* stack, NativeInterface nativeInterface) {
  if (nativeInterface != nullptr) nativeInterface(stack->getLuaState());
}

void AppDelegate::applicationDidEnterBackground() {
  gx::Director::getInstance()->stopAnimation();
  SimpleAudio::SimpleAudioEngine::getInstance()->pauseBackgroundMusic();
}

void AppDelegate::applicationWillEnterForeground() {
  gx::Director::getInstance()->startAnimation();
  SimpleAudio::SimpleAudioEngine::getInstance()->resumeBackgroundMusic();
  // The script is told last, when animation and music are already going again. Without an engine
  // there is nobody to tell.
  if (gx::LuaEngine* engine = gx::LuaEngine::defaultEngine())
    engine->executeGlobalFunction("EnterForeground");
}
