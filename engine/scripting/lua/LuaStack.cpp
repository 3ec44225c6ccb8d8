#include "scripting/lua/LuaStack.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "base/Array.h"
#include "base/AutoreleasePool.h"
#include "base/BoxedValues.h"
#include "base/Console.h"
#include "base/Data.h"
#include "base/String.h"
#include "base/UserDefault.h"
#include "math/NumberCasts.h"
#include "platform/FileUtils.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaBridge.h"
#include "scripting/lua/LuaMathBindings.h"
#include "scripting/lua/LuaObjcBridge.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_class_tables.h"
#include "scripting/lua/tolua_fix.h"
#include "scripting/lua/xxtea.h"

namespace gx {

namespace {

// The binding modules LuaStack::init registers, set by whoever starts the script host.
std::vector<LuaModuleRegistration>& startupModules() {
  static std::vector<LuaModuleRegistration> modules;
  return modules;
}

// "print": the release build writes nothing.
int lua_print(lua_State*) {
  return 0;
}

// The text "release_print" shows for one argument.
std::string describeArgument(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TTABLE:
      return "table";
    case LUA_TNONE:
      return "none";
    case LUA_TNIL:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TFUNCTION:
      return "function";
    case LUA_TLIGHTUSERDATA:
      return "lightuserdata";
    case LUA_TTHREAD:
      return "thread";
    default:
      break;
  }
  if (lua_isstring(L, index)) {
    lua_pushvalue(L, index);  // converting a number in place would change the argument
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result(text, length);
    lua_pop(L, 1);
    return result;
  }
  return lua_typename(L, lua_type(L, index));
}

// "release_print": the arguments, tab-separated, as one log line.
int lua_release_print(lua_State* L) {
  const int count = lua_gettop(L);
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (i > 1) text += '\t';
    text += describeArgument(L, i);
  }
  gx::log("[LUA-print] %s", text.c_str());
  return 0;
}

// The error handler of every dispatched call. The script's "__G__TRACKBACK__", when it defines
// one, sees the error first; the answer, which the call logs, is the error message then, and
// the message with its traceback otherwise. Looked up here, inside the protection: reading a
// global may take memory.
int handleCallError(lua_State* L) {
  lua_getglobal(L, "__G__TRACKBACK__");
  if (lua_isfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    lua_settop(L, 1);
    return 1;
  }
  lua_pop(L, 1);
  const char* message = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
  luaL_traceback(L, L, message != nullptr ? message : "(error object is not a string)", 1);
  return 1;
}

// An error outside every protected call: LuaJIT would abort the process. The game ends
// instead, the way it would want to: the line logged, the user defaults saved, a status that
// says it failed. Nothing of the state is touched beyond reading the message: it is broken.
int endGameOnPanic(lua_State* L) {
  const char* message =
      lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(error object is not a string)";
  gx::log("[LUA PANIC] an error outside any protected call ends the game: %s", message);
  UserDefault::flushIfDirty();
  std::fflush(nullptr);
  std::_Exit(LuaStack::kPanicExitStatus);
}

// A call's result as an integer: numbers and numeric strings truncated (saturating),
// booleans 1 or 0, anything else 0.
int resultToInt(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TBOOLEAN) return lua_toboolean(L, index) ? 1 : 0;
  if (!lua_isnumber(L, index)) return 0;
  return saturatingCast<int>(lua_tonumber(L, index));
}

// The engine value a call result stands for, or null for one with no such form.
Ref* boxResult(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      return __Bool::create(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
      return __Double::create(lua_tonumber(L, index));
    case LUA_TSTRING: {
      size_t length = 0;
      const char* text = lua_tolstring(L, index, &length);
      return __String::create(std::string(text, length));
    }
    default:
      return lua_detail::liveRefAt(L, index);
  }
}

// Its address is the registry key under which a state keeps the stack that owns it.
char kStackRegistryKey = 0;

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------

LuaStack* LuaStack::create() {
  auto* stack = new (std::nothrow) LuaStack();
  if (stack == nullptr) return nullptr;
  if (!stack->init()) {
    stack->release();
    return nullptr;
  }
  stack->autorelease();
  return stack;
}

void LuaStack::setStartupModules(std::vector<LuaModuleRegistration> modules) {
  startupModules() = std::move(modules);
}

LuaStack::~LuaStack() {
  cleanupXXTEAKeyAndSign();
  close();
}

void LuaStack::close() {
  if (_state == nullptr) return;
  {
    // Closing runs the script's finalizers: script code, whose last releases wait for the pool
    // however the state is closed, and which may still call any binding through this stack.
    const PoolManager::DeferringReleases deferring;
    lua_close(_state);
  }
  // Native code must not reach a closed state through the bridge.
  if (LuaBridge::s_luaState == _state) LuaBridge::s_luaState = nullptr;
  _state = nullptr;
}

bool LuaStack::init() {
  _state = luaL_newstate();
  if (_state == nullptr) return false;
  // The searcher finds the stack (its key and sign) through the state it is called with.
  lua_pushlightuserdata(_state, &kStackRegistryKey);
  lua_pushlightuserdata(_state, this);
  lua_rawset(_state, LUA_REGISTRYINDEX);
  lua_atpanic(_state, endGameOnPanic);
  // What every dispatched call pushes before its protection holds comes from the registry,
  // which takes no memory to read.
  lua_pushlightuserdata(_state, this);
  lua_pushcclosure(_state, runDispatchedCall, 1);
  _dispatchBody = luaL_ref(_state, LUA_REGISTRYINDEX);
  lua_pushcfunction(_state, handleCallError);
  _errorHandler = luaL_ref(_state, LUA_REGISTRYINDEX);
  luaL_openlibs(_state);
  toluafix_open(_state);
  register_script_host_globals(_state);
  // The global table on top, where the registrations below find it.
  lua_pushvalue(_state, LUA_GLOBALSINDEX);
  g_luaType.clear();
  for (LuaModuleRegistration registration : startupModules()) registration(_state);
  toluafix_make_class_tables(_state);
  addLuaLoader(gx_lua_loader);
  lua_settop(_state, 0);
  return true;
}

void LuaStack::registerModule(LuaModuleRegistration registration) {
  if (registration == nullptr) return;
  const int top = lua_gettop(_state);
  lua_pushvalue(_state, LUA_GLOBALSINDEX);
  registration(_state);
  lua_settop(_state, top);
  toluafix_make_class_tables(_state);
}

// ---------------------------------------------------------------------------
// Paths, searchers, modules
// ---------------------------------------------------------------------------

void LuaStack::addSearchPath(const char* path) {
  lua_getglobal(_state, "package");
  lua_getfield(_state, -1, "path");
  const char* current = lua_tostring(_state, -1);
  const std::string updated =
      std::string(current != nullptr ? current : "") + ";" + (path != nullptr ? path : "") + "/?.lua";
  lua_pop(_state, 1);
  lua_pushlstring(_state, updated.data(), updated.size());
  lua_setfield(_state, -2, "path");
  lua_pop(_state, 1);
}

void LuaStack::addLuaLoader(lua_CFunction func) {
  if (func == nullptr) return;
  lua_getglobal(_state, "package");
  lua_getfield(_state, -1, "loaders");  // package loaders
  if (lua_istable(_state, -1)) {
    const int count = static_cast<int>(lua_objlen(_state, -1));
    for (int i = count; i >= 2; --i) {
      lua_rawgeti(_state, -1, i);
      lua_rawseti(_state, -2, i + 1);
    }
    lua_pushcfunction(_state, func);
    lua_rawseti(_state, -2, 2);
  }
  lua_pop(_state, 2);
}

int LuaStack::reload(const char* moduleFileName) {
  if (moduleFileName == nullptr || moduleFileName[0] == '\0') return 1;
  lua_getglobal(_state, "package");
  lua_getfield(_state, -1, "loaded");
  lua_pushstring(_state, moduleFileName);
  lua_pushnil(_state);
  lua_rawset(_state, -3);
  lua_pop(_state, 2);
  // require(name) is called with the name as its argument, never spliced into code.
  return dispatch({{"require", moduleFileName},
                   ScriptCallee::global("require"),
                   [moduleFileName](lua_State* L) {
                     lua_pushstring(L, moduleFileName);
                     return 1;
                   }})
      .value;
}

// ---------------------------------------------------------------------------
// References
// ---------------------------------------------------------------------------

// The removals below run from destructors, also after close: a closed state has nothing left
// to remove.

void LuaStack::removeScriptObjectByObject(Ref* object) {
  if (object != nullptr && _state != nullptr) toluafix_remove_ccobject_by_refid(_state, object->_luaID);
}

void LuaStack::removePlainScriptObject(ScriptHeldObject* object) {
  if (object != nullptr && _state != nullptr) toluafix_remove_plain_object(_state, object);
}

void LuaStack::removeScriptHandler(int nHandler) {
  if (_state != nullptr) toluafix_remove_function_by_refid(_state, nHandler);
}

int LuaStack::reallocateScriptHandler(int nHandler) {
  if (!pushFunctionByHandler(nHandler)) return -1;
  const int newHandler = toluafix_ref_function(_state, lua_gettop(_state), 0);
  lua_pop(_state, 1);
  return newHandler;
}

// ---------------------------------------------------------------------------
// Execution
// ---------------------------------------------------------------------------

int LuaStack::executeString(const char* codes) {
  // Compiling is protected by Lua itself: memory that runs out there is a load error.
  if (luaL_loadstring(_state, codes != nullptr ? codes : "") != 0) {
    gx::log("[LUA ERROR] %s",
            lua_type(_state, -1) == LUA_TSTRING ? lua_tostring(_state, -1) : "cannot load the text");
    lua_pop(_state, 1);
    return 0;
  }
  return dispatch({{"script text"}, ScriptCallee::pushed(), nullptr, 1, nullptr, true}).value;
}

int LuaStack::executeGlobalFunction(const char* functionName) {
  const char* name = functionName != nullptr ? functionName : "";
  return dispatch({{"global function", name}, ScriptCallee::global(name), nullptr, 1, nullptr, true}).value;
}

void LuaStack::clean() {
  // Emptied whole, a binding's arguments would go with it: a world's step that ran a contact
  // function would return nothing instead of its world.
  lua_Debug running;
  if (lua_getstack(_state, 0, &running) == 0) lua_settop(_state, 0);
}

// ---------------------------------------------------------------------------
// Pushing
// ---------------------------------------------------------------------------

void LuaStack::pushInt(int intValue) {
  lua_pushinteger(_state, intValue);
}

void LuaStack::pushFloat(float floatValue) {
  lua_pushnumber(_state, floatValue);
}

void LuaStack::pushLong(long longValue) {
  lua_pushnumber(_state, static_cast<lua_Number>(longValue));
}

void LuaStack::pushBoolean(bool boolValue) {
  lua_pushboolean(_state, boolValue);
}

void LuaStack::pushString(const char* stringValue) {
  lua_pushstring(_state, stringValue);
}

void LuaStack::pushString(const char* stringValue, int length) {
  lua_pushlstring(_state, stringValue, static_cast<size_t>(std::max(length, 0)));
}

void LuaStack::pushNil() {
  lua_pushnil(_state);
}

void LuaStack::pushObject(Ref* objectValue, const char* typeName) {
  object_to_luaval<Ref>(_state, typeName, objectValue);
}

void LuaStack::pushLuaValue(const LuaValue& value) {
  switch (value.getType()) {
    case LuaValueTypeInt:
      pushInt(value.intValue());
      break;
    case LuaValueTypeFloat:
      pushFloat(value.floatValue());
      break;
    case LuaValueTypeBoolean:
      pushBoolean(value.booleanValue());
      break;
    case LuaValueTypeString:
      pushString(value.stringValue().data(), static_cast<int>(value.stringValue().size()));
      break;
    case LuaValueTypeDict:
      pushLuaValueDict(value.dictValue());
      break;
    case LuaValueTypeArray:
      pushLuaValueArray(value.arrayValue());
      break;
    case LuaValueTypeObject:
      pushObject(value.ccobjectValue(), value.getObjectTypename().c_str());
      break;
  }
}

void LuaStack::pushLuaValueDict(const LuaValueDict& dict) {
  lua_newtable(_state);
  for (const auto& entry : dict) {
    pushString(entry.first.data(), static_cast<int>(entry.first.size()));
    pushLuaValue(entry.second);
    lua_rawset(_state, -3);
  }
}

void LuaStack::pushLuaValueArray(const LuaValueArray& array) {
  lua_newtable(_state);
  int key = 1;
  for (const LuaValue& value : array) {
    pushLuaValue(value);
    lua_rawseti(_state, -2, key++);
  }
}

void LuaStack::pushBytes(lua_State* L, const char* bytes, size_t length) {
  lua_pushlstring(L, bytes, length);
}

namespace {

// Registry key of the state's byte filler (false when the state has no FFI).
constexpr const char* kByteFiller = "gx.byteFiller";

// (listen: the compiler switch's) -> fill(table, bytes, count): stores the `count` bytes at the
// address `bytes` (a light userdata) in table[1] to table[count] as integers 0 to 255, in a loop
// the compiler turns into machine code, ten times as fast as a store through the C API a byte;
// false, storing nothing, while the compiler is off (the FFI is slow without it).
const char kByteFillerSource[] = R"lua(
local listen = ...
local cast = require("ffi").cast
local interpreted
interpreted = listen(function(now) interpreted = now end)
return function(t, bytes, count)
  if interpreted then return false end
  local at = cast("const uint8_t*", bytes)
  for i = 1, count do t[i] = at[i - 1] end
  return true
end
)lua";

// Pushes the state's byte filler, made on first use; false when the state has none.
void pushByteFiller(lua_State* L) {
  toluafix_push_compiled_helper(L, kByteFiller, kByteFillerSource, sizeof(kByteFillerSource) - 1, "=byte filler");
}

// Fills the table on top with the bytes through the filler; false when it could not.
bool fillCompiled(lua_State* L, const unsigned char* bytes, int count) {
  pushByteFiller(L);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushvalue(L, -2);
  lua_pushlightuserdata(L, const_cast<unsigned char*>(bytes));
  lua_pushinteger(L, count);
  LuaStack::callInScript(L, 3, 1);
  const bool filled = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return filled;
}

}  // namespace

// Sized once: a table grown a byte at a time, or built from a list of one value per byte, costs
// many times this, and a message may hold 16 MiB and a response body 64 MiB.
void LuaStack::pushByteTable(lua_State* L, const char* bytes, size_t length) {
  if (length > static_cast<size_t>(INT_MAX)) luaL_error(L, "%zu bytes are too many for a table", length);
  const auto* values = reinterpret_cast<const unsigned char*>(bytes);
  const int count = static_cast<int>(length);
  lua_createtable(L, count, 0);
  if (count == 0 || fillCompiled(L, values, count)) return;
  for (int i = 0; i < count; ++i) {
    lua_pushinteger(L, values[i]);
    lua_rawseti(L, -2, i + 1);
  }
}

// ---------------------------------------------------------------------------
// Calling
// ---------------------------------------------------------------------------

void ScriptCallee::push(lua_State* L) const {
  switch (_kind) {
    case Kind::Handler:
      toluafix_get_function_by_refid(L, _id);
      break;
    case Kind::Global:
      lua_getglobal(L, _name != nullptr ? _name : "");
      break;
    case Kind::Bridged:
      LuaBridge::pushLuaFunctionById(L, _id);
      break;
    case Kind::Pushed:
      break;  // it is below the call already
  }
}

namespace {

// What a dispatched call hands the C function it runs in, and what that function reports.
struct DispatchedCall {
  enum class Stage { Finding, Pushing, Calling, Reading };
  const ScriptCall* call;
  int pushedValues;  // values the caller pushed below: its arguments, and the function first
  ScriptCallOutcome* outcome;
  Stage stage = Stage::Finding;  // how far it went, for the failure's wording
};

}  // namespace

// The body of a dispatched call, the only C function under its protection: finds the
// function, pushes the arguments, calls, reads the results. It is entered with the values the
// caller pushed; its stack is its upvalue, where the call's record waits.
int LuaStack::runDispatchedCall(lua_State* L) {
  auto* stack = static_cast<LuaStack*>(lua_touserdata(L, lua_upvalueindex(1)));
  auto* dispatched = static_cast<DispatchedCall*>(stack->_callToRun);
  stack->_callToRun = nullptr;  // taken before anything in here can dispatch a call of its own
  const ScriptCall& call = *dispatched->call;
  int argumentCount = dispatched->pushedValues;
  if (!call.callee.isPushed()) {
    call.callee.push(L);
    lua_insert(L, 1);
  } else {
    --argumentCount;  // the first value is the function
  }
  if (!lua_isfunction(L, 1)) return 0;  // NoFunction
  dispatched->stage = DispatchedCall::Stage::Pushing;
  if (call.arguments) argumentCount += call.arguments(L);
  dispatched->stage = DispatchedCall::Stage::Calling;
  const int results = std::max(call.results, 0);
  lua_call(L, argumentCount, results);
  dispatched->stage = DispatchedCall::Stage::Reading;
  ScriptCallOutcome& outcome = *dispatched->outcome;
  if (results >= 1) outcome.value = resultToInt(L, lua_gettop(L) - results + 1);
  if (call.read) call.read(L, results);
  outcome.status = ScriptCallOutcome::Status::Called;
  return 0;
}

namespace {

// The log's name of a road: "<kind>" or "<kind> '<name>'".
std::string roadText(const ScriptRoad& road) {
  std::string text = road.kind != nullptr ? road.kind : "script function";
  if (road.name != nullptr && road.name[0] != '\0') text.append(" '").append(road.name).append("'");
  return text;
}

}  // namespace

ScriptCallOutcome LuaStack::dispatch(const ScriptCall& call, int pushedArguments) {
  ScriptCallOutcome outcome;
  if (_state == nullptr) return outcome;  // closed: the engine is ending, no script runs any more
  const int pushedValues = pushedArguments + (call.callee.isPushed() ? 1 : 0);
  const int base = std::max(0, lua_gettop(_state) - pushedValues);
  DispatchedCall dispatched{&call, pushedValues, &outcome};
  // The handler and the body go below what the caller pushed, read from the registry; the
  // record waits in a member for the body (pushing a light userdata of a region of memory new
  // to the state takes memory). Nothing takes memory before the protection holds.
  lua_checkstack(_state, 2);
  lua_rawgeti(_state, LUA_REGISTRYINDEX, _errorHandler);
  lua_insert(_state, base + 1);
  lua_rawgeti(_state, LUA_REGISTRYINDEX, _dispatchBody);
  lua_insert(_state, base + 2);
  _callToRun = &dispatched;
  ++_callFromLua;
  int error = 0;
  {
    // Script code runs from here: what it lets go waits for the frame's end, also where the
    // engine code below frees at once (a destructor's event, an end). A call from the engine
    // code tells the frame loop that engine code waits below it; a chunk the shell runs at the
    // top does not.
    const PoolManager::DeferringReleases deferring(!call.topLevel);
    error = lua_pcall(_state, pushedValues, 0, base + 1);
  }
  --_callFromLua;
  _callToRun = nullptr;
  if (error != 0) {
    using Stage = DispatchedCall::Stage;
    using Status = ScriptCallOutcome::Status;
    const bool hasReason = lua_type(_state, -1) == LUA_TSTRING;
    outcome.reason = hasReason ? lua_tostring(_state, -1) : "(error object is not a string)";
    outcome.value = 0;
    const char* what = "";
    switch (dispatched.stage) {
      case Stage::Finding:
      case Stage::Pushing:
        outcome.status = Status::NotCalled;
        what = "not called: ";
        break;
      case Stage::Calling:
        outcome.status = Status::Raised;
        break;
      case Stage::Reading:
        outcome.status = Status::ResultsLost;
        what = "its results were lost: ";
        break;
    }
    gx::log("[LUA ERROR] %s: %s%s", roadText(call.road).c_str(), what, outcome.reason.c_str());
  }
  lua_settop(_state, base);
  return outcome;
}

void LuaStack::callInScript(lua_State* L, int numArgs, int numResults) {
  lua_call(L, numArgs, numResults);
}

bool LuaStack::protectedCall(lua_State* L, int numArgs, int numResults) {
  // The host's own chunks are script code too: a collection they start runs finalizers.
  const PoolManager::DeferringReleases deferring;
  return lua_pcall(L, numArgs, numResults, 0) == 0;
}

bool LuaStack::pushFunctionByHandler(int nHandler) {
  toluafix_get_function_by_refid(_state, nHandler);
  if (lua_isfunction(_state, -1)) return true;
  lua_pop(_state, 1);
  return false;
}

int LuaStack::executeFunction(int numArgs) {
  return dispatch({{}, ScriptCallee::pushed()}, std::max(numArgs, 0)).value;
}

int LuaStack::executeFunctionByHandler(int nHandler, int numArgs) {
  return dispatch({{}, ScriptCallee::handler(nHandler)}, std::max(numArgs, 0)).value;
}

bool LuaStack::executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray) {
  auto box = [&resultArray](lua_State* L, int count) {
    for (int i = 0; i < count; ++i) {
      if (Ref* value = boxResult(L, -1)) resultArray.addObject(value);
      lua_pop(L, 1);
    }
  };
  const ScriptCallOutcome outcome =
      dispatch({{}, ScriptCallee::handler(handler), nullptr, numResults, box}, std::max(numArgs, 0));
  if (outcome.status == ScriptCallOutcome::Status::NoFunction) return true;
  return outcome.status == ScriptCallOutcome::Status::Called && numResults > 0;
}

bool LuaStack::executeFunction(int handler, int numArgs, int numResults,
                               const std::function<void(lua_State*, int)>& func) {
  auto read = [&func](lua_State* L, int count) {
    if (count >= 1 && func) func(L, count);
  };
  return !dispatch({{}, ScriptCallee::handler(handler), nullptr, numResults, read}, std::max(numArgs, 0))
              .failed();
}

bool LuaStack::handleAssert(const char* msg) {
  if (_callFromLua == 0) return false;
  luaL_error(_state, "ASSERT FAILED ON LUA EXECUTE: %s", msg != nullptr ? msg : "unknown");
  return true;
}

// ---------------------------------------------------------------------------
// Script key
// ---------------------------------------------------------------------------

void LuaStack::setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen) {
  cleanupXXTEAKeyAndSign();
  if (key == nullptr || sign == nullptr || keyLen <= 0 || signLen <= 0) {
    _xxteaEnabled = false;
    return;
  }
  _xxteaKey.assign(key, static_cast<size_t>(keyLen));
  _xxteaSign.assign(sign, static_cast<size_t>(signLen));
  _xxteaEnabled = true;
}

void LuaStack::cleanupXXTEAKeyAndSign() {
  _xxteaEnabled = false;
  _xxteaKey.clear();
  _xxteaSign.clear();
}

// ---------------------------------------------------------------------------
// Script loading
// ---------------------------------------------------------------------------

namespace {

// An encrypted chunk holds at least two cipher words after the sign: data and its length.
constexpr size_t kMinCipherBytes = 8;

// The name without its script extension: cut at the last ".luac" anywhere in it, otherwise
// without a trailing ".lua".
std::string stripScriptExtension(std::string name) {
  const size_t luac = name.rfind(".luac");
  if (luac != std::string::npos) {
    name.erase(luac);
  } else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) {
    name.erase(name.size() - 4);
  }
  return name;
}

// The file executeScriptFile runs: the source before the bytecode, else the bare name.
std::string scriptFileFor(FileUtils* files, const std::string& name) {
  const std::string base = stripScriptExtension(name);
  for (const char* extension : {".lua", ".luac"}) {
    if (files->isFileExist(base + extension)) return base + extension;
  }
  return base;
}

// The part of a package.path segment the module's file name follows.
std::string searchPrefix(std::string segment) {
  if (segment.compare(0, 2, "./") == 0) segment.erase(0, 2);
  const size_t mark = segment.find("?.lua");
  return mark == std::string::npos ? segment : segment.substr(0, mark);
}

// The first file of the module ("a/b/c") in the segments of `path`, the bytecode before the
// source in each; empty when there is none. The first segment is always tried, an empty one
// after a final ";" never.
std::string findModuleFile(FileUtils* files, const std::string& path, const std::string& name) {
  size_t begin = 0;
  while (true) {
    const size_t end = path.find(';', begin);
    const std::string prefix = searchPrefix(path.substr(begin, end - begin));
    for (const char* extension : {".luac", ".lua"}) {
      const std::string candidate = prefix + name + extension;
      if (files->isFileExist(candidate)) return candidate;
    }
    if (end == std::string::npos || end + 1 >= path.size()) return std::string();
    begin = end + 1;
  }
}

// Loads a file's bytes as a chunk named by its path, through the stack when there is one.
int loadFileChunk(LuaStack* stack, lua_State* L, const Data& data, const std::string& name) {
  if (data.getSize() > INT_MAX) {
    lua_pushfstring(L, "%s: too large to load as a script", name.c_str());
    return LUA_ERRMEM;
  }
  const char* bytes = reinterpret_cast<const char*>(data.getBytes());
  const int size = static_cast<int>(data.getSize());
  if (stack == nullptr) return luaL_loadbuffer(L, bytes, static_cast<size_t>(size), name.c_str());
  return stack->luaLoadBuffer(L, bytes, size, name.c_str());
}

}  // namespace

LuaStack* LuaStack::fromState(lua_State* L) {
  lua_pushlightuserdata(L, &kStackRegistryKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* stack = static_cast<LuaStack*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return stack;
}

int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName) {
  const size_t size = chunk != nullptr && chunkSize > 0 ? static_cast<size_t>(chunkSize) : 0;
  const size_t signLength = _xxteaSign.size();
  const bool isSigned = _xxteaEnabled && signLength > 0 && size >= signLength &&
                        std::memcmp(chunk, _xxteaSign.data(), signLength) == 0;
  if (!isSigned) return luaL_loadbuffer(L, chunk, size, chunkName);

  // Too short to hold a cipher block, or a length word that does not fit: the key is wrong or
  // the file damaged. Either way nothing of it may run.
  std::optional<std::string> plain;
  if (size - signLength >= kMinCipherBytes) {
    plain = xxtea_decrypt(reinterpret_cast<const unsigned char*>(chunk) + signLength, size - signLength,
                          reinterpret_cast<const unsigned char*>(_xxteaKey.data()), _xxteaKey.size());
  }
  if (!plain) {
    lua_pushfstring(L, "%s: cannot decrypt the script (wrong key, or a damaged or truncated file)",
                    chunkName != nullptr ? chunkName : "?");
    return LUA_ERRSYNTAX;
  }
  return luaL_loadbuffer(L, plain->data(), plain->size(), chunkName);
}

int LuaStack::executeScriptFile(const char* filename) {
  FileUtils* files = FileUtils::getInstance();
  const std::string requested = filename != nullptr ? filename : "";
  const std::string fullPath = files->fullPathForFilename(scriptFileFor(files, requested));
  const Data data = fullPath.empty() ? Data() : files->getDataFromFile(fullPath);
  if (data.isNull()) {
    gx::log("[LUA ERROR] no script file %s", requested.c_str());
    _lastScriptFileStatus = ScriptFileStatus::NotFound;
    return 0;
  }
  if (loadFileChunk(this, _state, data, fullPath) != 0) {
    // Lua shortens a long chunk name in its messages to its first characters; the log names
    // the whole file unless the message already begins with it.
    const std::string message = lua_tostring(_state, -1);
    if (message.compare(0, fullPath.size(), fullPath) == 0) {
      gx::log("[LUA ERROR] %s", message.c_str());
    } else {
      gx::log("[LUA ERROR] cannot load %s: %s", fullPath.c_str(), message.c_str());
    }
    lua_pop(_state, 1);
    _lastScriptFileStatus = ScriptFileStatus::LoadFailed;
    return 0;
  }
  // A failing script is logged with its traceback (and handed to the script's handler).
  const ScriptCallOutcome outcome =
      dispatch({{"script file", fullPath.c_str()}, ScriptCallee::pushed(), nullptr, 1, nullptr, true});
  _lastScriptFileStatus = outcome.failed() ? ScriptFileStatus::RaisedError : ScriptFileStatus::Ran;
  return outcome.value;
}

int gx_lua_loader(lua_State* L) {
  size_t length = 0;
  const char* requested = luaL_checklstring(L, 1, &length);
  std::string name = stripScriptExtension(std::string(requested, length));
  std::replace(name.begin(), name.end(), '.', '/');

  std::string path;
  lua_getglobal(L, "package");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "path");
    if (const char* text = lua_tostring(L, -1)) path = text;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);

  FileUtils* files = FileUtils::getInstance();
  const std::string file = findModuleFile(files, path, name);
  if (file.empty()) return 0;
  const Data data = files->getDataFromFile(file);
  if (data.isNull()) return 0;
  // One result either way: the chunk, or the load error, which require appends to its report
  // of the places it looked (each on a line of its own there).
  if (loadFileChunk(LuaStack::fromState(L), L, data, file) != 0) {
    lua_pushliteral(L, "\n\t");
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return 1;
}

}  // namespace gx

#include "lua-libraries/LuaStack.inc"
