#include "scripting/lua-bindings/manual/lua_gx_async_console_manual.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "base/Console.h"
#include "base/ConsoleLog.h"
#include "2d/SceneUtils.h"
#include "host/RunLoop.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"

namespace gx::lua_manual {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// The script commands of each console: name -> (custom handler type, function id), so that
// a command replaced by a later one releases the function it called.
struct ScriptCommand {
  HandlerType type;
  int handler;
};
// Keyed by the console's Ref address, which its death reports.
std::map<Ref*, std::map<std::string, ScriptCommand>>& scriptCommands() {
  static std::map<Ref*, std::map<std::string, ScriptCommand>> commands;
  return commands;
}

// Releases the function of the console's earlier script command of that name, if it is still
// registered (a command that C++ code replaced in between is gone from the console, but its
// function is released all the same).
void releaseEarlierCommand(Console* console, const std::string& name) {
  auto consoleEntry = scriptCommands().find(static_cast<Ref*>(console));
  if (consoleEntry == scriptCommands().end()) return;
  auto command = consoleEntry->second.find(name);
  if (command == consoleEntry->second.end()) return;
  ScriptHandlerMgr* manager = ScriptHandlerMgr::getInstance();
  if (manager->getObjectHandler(console, command->second.type) == command->second.handler) {
    manager->removeObjectHandler(console, command->second.type);
  }
  consoleEntry->second.erase(command);
}

// Calls a console command's function with the connection's socket and the argument text, which
// a console client sent: pushed inside the call's protection, so a script whose memory cannot
// hold it hears nothing rather than the process ending.
void runCommand(int handler, const std::string& name, int fd, const std::string& args) {
  LuaStack* stack = engineStack();
  if (stack == nullptr) return;
  const ScriptCallOutcome outcome = stack->dispatch(
      {{"console command", name.c_str()}, ScriptCallee::handler(handler), [fd, &args](lua_State* L) {
         lua_pushinteger(L, fd);
         LuaStack::pushBytes(L, args.data(), args.size());
         return 2;
       }});
  if (outcome.status == ScriptCallOutcome::Status::NotCalled) {
    gx::log("console: a command of %zu bytes could not reach the script (%s)", args.size(),
            outcome.reason.c_str());
  }
}

}  // namespace

void forgetConsoleCommands(Ref* object) {
  if (scriptCommands().empty()) return;
  scriptCommands().erase(object);
}

int lua_gx_TextureCache_addImageAsync(lua_State* L) {
  static const char* const kName = "cc.TextureCache:addImageAsync";
  TextureCache* cache = self<TextureCache>(L, "cc.TextureCache", kName);
  return bind<void>(
      L,
      manualEntry(kName, 2,
                  "%s function of TextureCache has wrong number of arguments: %d, was expecting %d\n"),
      [&](Arg file, Arg function) {
        const std::string path = stringArgument(L, file.index);
        auto handler = std::make_shared<OneShotHandler>(storeFunction(L, function.index));
        cache->addImageAsync(path, [handler, path](Texture2D* texture) {
          const int id = handler->take();
          LuaStack* stack = engineStack();
          if (stack != nullptr) {
            stack->callHandler(id, {"addImageAsync callback", path.c_str()}, [texture](lua_State* state) {
              object_to_luaval<Texture2D>(state, "cc.Texture2D", texture);
              return 1;
            });
          }
          releaseFunction(id);
        });
        return Pushed{0};
      });
}

int tolua_gx_utils_captureScreen(lua_State* L) {
  auto handler = std::make_shared<OneShotHandler>(storeFunction(L, 2));
  const std::string filename = stringArgument(L, 3);
  utils::captureScreen(
      [handler](bool succeeded, const std::string& outputFile) {
        const int function = handler->take();
        LuaStack* stack = engineStack();
        if (stack != nullptr) {
          stack->callHandler(function, {"captureScreen callback"}, [succeeded, &outputFile](lua_State* L) {
            lua_pushboolean(L, succeeded);
            LuaStack::pushBytes(L, outputFile.data(), outputFile.size());
            return 2;
          });
        }
        releaseFunction(function);
      },
      filename);
  return 0;
}

int lua_gx_Console_wait(lua_State* L) {
  static const char* const kName = "cc.Console:wait";
  self<Console>(L, "cc.Console", kName);
  requireArgumentCount(L, kWrongCountBare, kName, {1}, 1);
  int seconds = 0;
  if (luaval_to_int32(L, 2, &seconds, kName) && seconds > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(seconds) * 1000));
  }
  return 0;
}

int lua_gx_Console_send(lua_State* L) {
  static const char* const kName = "cc.Console:send";
  Console* console = self<Console>(L, "cc.Console", kName);
  requireArgumentCount(L, kWrongCountBare, kName, {2}, 2);
  int fd = 0;
  std::string text;
  if (luaval_to_int32(L, 2, &fd, kName) && luaval_to_std_string(L, 3, &text, kName)) {
    console->sendToConnection(fd, text);
  }
  return 0;
}

int lua_gx_Console_addCommand(lua_State* L) {
  static const char* const kName = "cc.Console:addCommand";
  Console* console = self<Console>(L, "cc.Console", kName);
  requireArgumentCount(L, kWrongCountBare, kName, {2}, 2);
  ValueMap description;
  if (luaval_to_ccvaluemap(L, 2, &description, kName)) {
    auto text = [&description](const char* key) {
      auto found = description.find(key);
      return found == description.end() ? std::string() : found->second.asString();
    };
    const std::string name = text("name");
    const int handler = storeFunction(L, 3);
    releaseEarlierCommand(console, name);
    const HandlerType type = ScriptHandlerMgr::getInstance()->addCustomHandler(console, handler);
    // The manager may keep the function under an id of its own.
    const int registered = ScriptHandlerMgr::getInstance()->getObjectHandler(console, type);
    scriptCommands()[static_cast<Ref*>(console)][name] = ScriptCommand{type, registered};
    Console::Command command;
    command.name = name;
    command.help = text("help");
    // Runs on the console thread, which reads neither the director nor its scheduler (a
    // script may be replacing it): the call goes through the frame queue to the main thread.
    command.callback = [registered, name](int fd, const std::string& args) {
      host::RunLoop::main().postToFrame(
          [registered, name, fd, args] { runCommand(registered, name, fd, args); });
    };
    console->addCommand(command);
  }
  lua_settop(L, 1);
  return 1;
}

}  // namespace gx::lua_manual
