/*
 * Lets scripts create a CCBProxy, read ccb files into node graphs and attach Lua functions or
 * call-funcs to the result. The entry points share one course: check the argument count, fetch the
 * object where there is one, convert the arguments, call the engine and push what it returns.
 * Object arguments pass through objectOrNil, which lets nil through as null and raises an error
 * for another class. The module entry point runs the generated registration first and the manual
 * one after it.
 */
#include "scripting/lua-bindings/manual/lua_gx_ccb_manual.h"

#include <string>

#include "2d/ActionInstant.h"
#include "editor-support/ccb/CCBAnimationManager.h"
#include "editor-support/ccb/CCBReader.h"
#include "scripting/lua-bindings/GeneratedBindings.h"
#include "scripting/lua-bindings/manual/CCBProxy.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/tolua_fix.h"
#include "math/NumberCasts.h"

namespace {

constexpr const char* kProxyType = "cc.CCBProxy";
constexpr const char* kReaderType = "cc.CCBReader";
constexpr const char* kManagerType = "cc.CCBAnimationManager";

// The count texts of these functions are their own.
constexpr const char* kProxyCount =
    "%s function of CCBProxy has wrong number of arguments: %d, was expecting %d\n";
// Differs from the text above only by the second blank after "CCBProxy"; the variants are kept
// apart because scripts see the exact wording.
constexpr const char* kProxyCountTwoBlanks =
    "%s function of CCBProxy  has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kLeadingBlankCount = " %s has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kPlainCount = "%s has wrong number of arguments: %d, was expecting %d\n";

// An object argument of `type` or nil (null). Any other value is refused with an error naming
// the function, so that a foreign object never reaches the engine as the wrong class.
template <class T>
T* objectOrNil(lua_State* L, int index, const char* type, const char* function) {
  // A missing argument counts as nil, so callers must be ready for a null pointer.
  if (lua_isnoneornil(L, index)) return nullptr;
  T* object = nullptr;
  // The userdata test comes first, so the conversion is not tried on tables, numbers or strings.
  // luaL_error does not return, which means a failed conversion never reaches the return below.
  // The reported number leaves out the object: stack index 3 is argument #2.
  if (lua_type(L, index) != LUA_TUSERDATA || !luaval_to_object<T>(L, index, type, &object)) {
    luaL_error(L, "invalid '%s' argument #%d in function '%s'", type, index - 1, function);
  }
  return object;
}

}  // namespace

namespace gx::lua_ccb {

// ---- cc.CCBProxy, named by the rows of its table ----

int proxyCreate(lua_State* L) {
  lua::requireWordedCount(L, kProxyCount, "cc.CCBProxy:create", 0, 0);
  object_to_luaval<CCBProxy>(L, kProxyType, CCBProxy::create());
  return 1;
}

int proxyCreateCCBReader(lua_State* L) {
  lua::requireWordedCount(L, kProxyCountTwoBlanks, "cc.CCBProxy:createCCBReader", 0, 0);
  auto* proxy = lua_manual::self<CCBProxy>(L, kProxyType, "cc.CCBProxy:createCCBReader");
  object_to_luaval<ccb::CCBReader>(L, kReaderType, proxy->createCCBReader());
  return 1;
}

int proxyReadCCBFromFile(lua_State* L) {
  const int argc =
      lua::requireWordedCount(L, kProxyCountTwoBlanks, "cc.CCBProxy:readCCBFromFile", {2, 3}, 2);
  const char* function = "cc.CCBProxy:readCCBFromFile";
  auto* proxy = lua_manual::self<CCBProxy>(L, kProxyType, function);
  // lua_isstring also accepts numbers; any other value becomes a null file name. The pointer
  // belongs to the Lua string, which stays valid while the argument is on the stack.
  const char* fileName = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
  auto* reader = objectOrNil<ccb::CCBReader>(L, 3, kReaderType, function);
  // Leaving the flag out means true, but with three arguments Lua truth decides, so an explicit
  // nil there gives false.
  const bool setOwner = argc == 3 ? lua_toboolean(L, 4) != 0 : true;
  object_to_luaval<gx::Node>(L, "cc.Node", proxy->readCCBFromFile(fileName, reader, setOwner));
  return 1;
}

int proxyGetNodeTypeName(lua_State* L) {
  lua::requireWordedCount(L, kLeadingBlankCount, "cc.CCBProxy:getNodeTypeName", 1, 1);
  const char* function = "cc.CCBProxy:getNodeTypeName";
  auto* proxy = lua_manual::self<CCBProxy>(L, kProxyType, function);
  const char* name = proxy->getNodeTypeName(objectOrNil<gx::Node>(L, 2, "cc.Node", function));
  if (name == nullptr) {
    lua_pushnil(L);
  } else {
    lua_pushstring(L, name);
  }
  return 1;
}

int proxySetCallback(lua_State* L) {
  const int argc = lua::requireWordedCount(L, kLeadingBlankCount, "cc.CCBProxy:setCallback", {2, 3}, 2);
  const char* function = "cc.CCBProxy:setCallback";
  auto* proxy = lua_manual::self<CCBProxy>(L, kProxyType, function);
  gx::Node* node = objectOrNil<gx::Node>(L, 2, "cc.Node", function);
  // The function is required even when the node is nil, so a wrong second argument raises an error
  // in both cases.
  if (!lua_isfunction(L, 3)) luaL_error(L, "invalid 'function' argument #2 in function '%s'", function);
  // A mask that cannot be read as a number becomes 0, not the default 1, because lua_tonumber
  // yields 0 for it; values beyond the range of int are clamped.
  const int mask = argc == 3 ? gx::saturatingCast<int>(lua_tonumber(L, 4)) : 1;
  // Leaves before the function is referenced: with no node to attach it to, the registry reference
  // would have no owner to release it.
  if (node == nullptr) return 0;
  const int handler = toluafix_ref_function(L, 3, 0);
  proxy->setCallback(node, handler, mask);
  return 0;
}

int load(lua_State* L) {
  const int argc = lua::requireWordedCount(L, kPlainCount, "cc.CCBReader:load", {1, 2, 3}, 1);
  const char* function = "cc.CCBReader:load";
  auto* reader = lua_manual::self<ccb::CCBReader>(L, kReaderType, function);
  std::string fileName;
  // A file name that cannot be converted ends the call with no results instead of a nil, and
  // nothing is read.
  if (!luaval_to_std_string(L, 2, &fileName, function)) return 0;
  gx::Node* root = nullptr;
  if (argc == 1) {
    root = reader->readNodeGraphFromFile(fileName.c_str());
  } else {
    // The count picks the overload: 1 is the file alone, 2 adds the owner at index 3, and 3 adds
    // the parent size at index 4. A nil owner is passed on as null.
    gx::Ref* owner = objectOrNil<gx::Ref>(L, 3, "cc.Ref", function);
    if (argc == 2) {
      root = reader->readNodeGraphFromFile(fileName.c_str(), owner);
    } else {
      gx::Size parentSize;
      if (!luaval_to_size(L, 4, &parentSize, function)) return 0;
      root = reader->readNodeGraphFromFile(fileName.c_str(), owner, parentSize);
    }
  }
  object_to_luaval<gx::Node>(L, "cc.Node", root);
  return 1;
}

int setCallFuncForLuaCallbackNamed(lua_State* L) {
  const char* function = "cc.CCBAnimationManager:setCallFuncForLuaCallbackNamed";
  lua::requireWordedCount(L, kPlainCount, function, 2, 2);
  auto* manager = lua_manual::self<ccb::CCBAnimationManager>(L, kManagerType, function);
  auto* callFunc = objectOrNil<gx::CallFunc>(L, 2, "cc.CallFunc", function);
  // Testing lua_type keeps a number from being taken as a name, unlike the file name in
  // proxyReadCCBFromFile, where lua_isstring lets it through.
  const std::string key = lua_type(L, 3) == LUA_TSTRING ? lua_tostring(L, 3) : "";
  // A nil call-func is not stored: the manager clones what it holds whenever the sequence runs.
  if (callFunc != nullptr) manager->setCallFunc(callFunc, key);
  return 0;
}

}  // namespace gx::lua_ccb

int register_all_gx_ccb_manual(lua_State* L) {
  if (L == nullptr) return 0;
  // "cc.CCBProxy", "load" and "setCallFuncForLuaCallbackNamed" are rows of the class tables.
  return 0;
}

int register_ccb_module(lua_State* L) {
  lua_getglobal(L, "_G");
  if (lua_istable(L, -1)) {
    register_all_gx_ccb(L);
    register_all_gx_ccb_manual(L);
  }
  // Removes "_G", which was pushed whether or not it is a table; the registrations above must
  // therefore leave the stack balanced. The result is 1 in both cases and does not tell whether
  // anything was registered.
  lua_pop(L, 1);
  return 1;
}
