// Shared pieces of the script host's unit tests: a real LuaStack, a few reference-counted
// probe classes bound under module "gxtest" (so they never meet the engine's own classes),
// and a script engine that forwards object deaths to the stack.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/ScriptSupport.h"
#include "scripting/lua/LuaStack.h"

namespace luatest {

class ProbeNode : public gx::Ref {
 public:
  int value = 0;
};
class ProbeSprite : public ProbeNode {};
class ProbeLabel : public ProbeNode {};
// Derived from a bound class but without a Lua class of its own.
class ProbeUnregistered : public ProbeNode {};

// Binds "cc.Ref" (when no module did), "gxtest.Node" (base "cc.Ref", with "getValue" and
// "create"), "gxtest.Sprite" and "gxtest.Label" (base "gxtest.Node"), and maps the probe
// classes to them in g_luaType.
int registerProbeClasses(lua_State* L);

// Forwards object deaths and dropped function ids to the stack, as the Lua engine does.
class StackEngine : public gx::ScriptEngineProtocol {
 public:
  explicit StackEngine(gx::LuaStack* stack) : stack_(stack) {}
  gx::ScriptType getScriptType() override { return gx::kScriptTypeLUA; }
  void removeScriptObjectByObject(gx::Ref* object) override { stack_->removeScriptObjectByObject(object); }
  void removeScriptHandler(int handler) override { stack_->removeScriptHandler(handler); }
  int reallocateScriptHandler(int handler) override { return stack_->reallocateScriptHandler(handler); }
  int executeString(const char* codes) override { return stack_->executeString(codes); }
  int executeScriptFile(const char* file) override { return stack_->executeScriptFile(file); }
  int executeGlobalFunction(const char* name) override { return stack_->executeGlobalFunction(name); }
  int sendEvent(gx::ScriptEvent*) override { return 0; }
  bool handleAssert(const char* message) override { return stack_->handleAssert(message); }
  bool parseConfig(ConfigType, const std::string&) override { return false; }

 private:
  gx::LuaStack* stack_;
};

// A fresh stack with the probe classes bound, installed behind a StackEngine.
class LuaStackTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `code`; the error message, or "" when it ran. Its results stay on the stack.
  std::string run(const std::string& code, int results = 0);
  // Runs `code`, expecting it to succeed.
  void expectRuns(const std::string& code);
  // Entries in the registry table under `key`.
  int registryCount(const char* key);
  // Pushes the object as the fallback class and stores it in the global `name`.
  void setGlobalObject(const char* name, gx::Ref* object, const char* type);

  gx::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
};

}  // namespace luatest
