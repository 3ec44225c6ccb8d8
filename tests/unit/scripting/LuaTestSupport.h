// Shared pieces of the script host's unit tests: a real Lua engine with its stack, and a few
// reference-counted probe classes bound under module "gxtest" (so they never meet the
// engine's own classes).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/ScriptSupport.h"
#include "scripting/lua/LuaEngine.h"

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

// A fresh Lua engine with the probe classes bound, installed as the script engine.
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
  // Ends the frame as the frame loop does: the objects whose last reference went since die.
  static void endFrame();

  gx::LuaEngine* engine = nullptr;
  gx::LuaStack* stack = nullptr;
  lua_State* L = nullptr;
};

}  // namespace luatest
