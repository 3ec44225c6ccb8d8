#include "scripting/lua/LuaObjcBridge.h"

#include <string>

#include "base/Console.h"
#include "scripting/lua/LuaBridge.h"
#include "scripting/lua/LuaStack.h"

namespace gx {

namespace {

// Lets native methods call and give up the script functions they were handed, on the state
// the bridge was opened on.
class BridgeFunctions : public host::ScriptFunctionHost {
 public:
  bool callFunction(int functionId, const host::NativeValue& argument) override {
    lua_State* L = LuaBridge::s_luaState;
    LuaStack* stack = L != nullptr ? LuaStack::fromState(L) : nullptr;
    if (stack == nullptr) return false;
    // What native code hands over may be large (a dictionary of its own making).
    auto push = [&argument](lua_State* state) {
      LuaObjcBridge::pushValue(state, argument);
      return 1;
    };
    const ScriptCallOutcome outcome =
        stack->dispatch({{"native callback"}, ScriptCallee::bridged(functionId), push, 0});
    return outcome.status == ScriptCallOutcome::Status::Called;
  }

  void releaseFunction(int functionId) override {
    if (LuaBridge::s_luaState != nullptr)
      LuaBridge::releaseLuaFunctionById(LuaBridge::s_luaState, functionId);
  }
};

BridgeFunctions s_bridgeFunctions;

int fail(lua_State* L, LuaObjcBridge::Error code) {
  lua_pushboolean(L, 0);
  lua_pushinteger(L, code);
  return 2;
}

// The text of the table key below the value: strings as they are, numbers as their text
// (converted on a copy, so the traversal keeps its key); false for any other key, which is
// skipped.
bool keyText(lua_State* L, std::string* text) {
  const int type = lua_type(L, -2);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
  lua_pushvalue(L, -2);
  size_t length = 0;
  const char* characters = lua_tolstring(L, -1, &length);
  text->assign(characters, length);
  lua_pop(L, 1);
  return true;
}

// The value on top of the stack as a dictionary entry; false for a kind that does not cross.
bool entryValue(lua_State* L, host::NativeValue* value) {
  switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
      *value = host::NativeValue(lua_toboolean(L, -1) != 0);
      return true;
    case LUA_TNUMBER:
      *value = host::NativeValue(static_cast<double>(lua_tonumber(L, -1)));
      return true;
    case LUA_TSTRING: {
      size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      *value = host::NativeValue(std::string(text, length));
      return true;
    }
    case LUA_TFUNCTION:
      *value = host::NativeValue(LuaBridge::retainLuaFunction(L, -1, nullptr));
      return true;
    default:
      return false;
  }
}

}  // namespace

int LuaObjcBridge::luaopen_luaoc(lua_State* L) {
  LuaBridge::s_luaState = L;
  host::NativeClassRegistry::shared().setScriptFunctionHost(&s_bridgeFunctions);
  register_luaoc_module(L);
  return 0;
}

int LuaObjcBridge::callObjcStaticMethod(lua_State* L) {
  if (lua_gettop(L) != 3 || !lua_isstring(L, 1) || !lua_isstring(L, 2))
    return fail(L, kErrorInvalidArguments);
  const std::string className = lua_tostring(L, 1);
  std::string selector = lua_tostring(L, 2);
  const bool takesDictionary = lua_istable(L, 3);

  const host::NativeClass* nativeClass = host::NativeClassRegistry::shared().findClass(className);
  if (nativeClass == nullptr) return fail(L, kErrorClassNotFound);
  if (takesDictionary) selector += ':';
  if (!host::NativeClassRegistry::isSelectorName(selector)) return fail(L, kErrorInvalidSelector);
  const host::NativeMethod* method = nativeClass->findMethod(selector);
  if (method == nullptr) return fail(L, kErrorMethodNotFound);

  const host::NativeDictionary argument =
      takesDictionary ? tableToDictionary(L, 3) : host::NativeDictionary();
  const host::NativeCallResult result = host::NativeClassRegistry::invoke(*method, argument);
  if (result.threw) {
    gx::log("EXCEPTION THROW: %s", result.error.c_str());
    return fail(L, kErrorMethodThrew);
  }
  lua_pushboolean(L, 1);
  pushValue(L, result.value);
  return 2;
}

void LuaObjcBridge::pushValue(lua_State* L, const host::NativeValue& value) {
  using Type = host::NativeValue::Type;
  switch (value.type()) {
    case Type::None:
      lua_pushnil(L);
      return;
    case Type::Boolean:
      lua_pushboolean(L, value.asBoolean());
      return;
    case Type::Integer:
      lua_pushinteger(L, value.asInteger());
      return;
    case Type::Number:
      lua_pushnumber(L, value.asNumber());
      return;
    case Type::String:
      lua_pushlstring(L, value.asString().data(), value.asString().size());
      return;
    case Type::Dictionary:
      lua_newtable(L);
      for (const auto& [key, entry] : value.asDictionary()) {
        lua_pushlstring(L, key.data(), key.size());
        pushValue(L, entry);
        lua_rawset(L, -3);
      }
      return;
    case Type::Array: {
      // Arrays reach scripts as their text, which is what scripts of this bridge expect.
      const std::string text = value.description();
      lua_pushlstring(L, text.data(), text.size());
      return;
    }
  }
  lua_pushnil(L);
}

host::NativeDictionary LuaObjcBridge::tableToDictionary(lua_State* L, int index) {
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  host::NativeDictionary dictionary;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    std::string key;
    host::NativeValue value;
    if (keyText(L, &key) && entryValue(L, &value)) dictionary[key] = std::move(value);
    lua_pop(L, 1);
  }
  return dictionary;
}

}  // namespace gx

#include "lua-libraries/LuaObjcBridge.inc"
