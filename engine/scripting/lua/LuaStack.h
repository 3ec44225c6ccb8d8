// LuaStack owns the one lua_State of the engine: it opens the state with the standard
// libraries, registers the binding modules in a fixed order, runs code, pushes engine values
// and calls Lua functions by their function ids under the script's error handler
// "__G__TRACKBACK__". LuaEngine owns exactly one stack; every binding reaches the state
// through it.
//
// Calls nest: a Lua function may trigger engine events that call Lua again while a binding
// is running. Every call therefore leaves the Lua stack at the height it found below the
// call's own arguments, never emptier, so an outer binding keeps its arguments and results.
//
// Main thread only; the state takes no lock.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "base/Ref.h"
#include "scripting/lua/LuaValue.h"

namespace gx {

class __Array;
class ScriptHeldObject;

// A binding module's registration function: it receives the state with the global table on
// top of the Lua stack (a registration that opens module "cc" finds it there).
using LuaModuleRegistration = int (*)(lua_State*);

class LuaStack : public Ref {
 public:
  // A new, initialised, autoreleased stack; null when it cannot be made.
  static LuaStack* create();
  // The binding modules every stack opened from now on registers, in this order. The script
  // host binds nothing itself: whoever starts it (the shell, a test, a benchmark) hands it
  // the bindings' list (luaBindingModules()).
  static void setStartupModules(std::vector<LuaModuleRegistration> modules);
  ~LuaStack() override;

  lua_State* getLuaState() const { return _state; }
  // Closes the state (its finalizers run first, with this stack whole); the state reads null
  // afterwards. The script engine's end calls it before it takes the stack apart.
  void close();
  // Protected calls this stack has started and not finished; 0 outside any call.
  int getCallDepth() const { return _callFromLua; }

  // Appends "<directory>/?.lua" to package.path.
  virtual void addSearchPath(const char* path);
  // Installs a searcher right after the preload searcher, before all others.
  virtual void addLuaLoader(lua_CFunction func);
  // Forgets the module in package.loaded and requires it again; 1 for an empty name.
  virtual int reload(const char* moduleFileName);
  // Drops the object's reference-table entries.
  virtual void removeScriptObjectByObject(Ref* object);
  // Empties every userdata of a dying plain object (see ScriptHeldObject).
  void removePlainScriptObject(ScriptHeldObject* object);
  virtual void removeScriptHandler(int nHandler);
  // A new function id for the function of `nHandler`; -1 when it holds no function.
  virtual int reallocateScriptHandler(int nHandler);

  // Each runs under the error handler and answers the chunk's result as executeFunction
  // converts it; 0 when nothing ran. A chunk that does not compile is logged.
  virtual int executeString(const char* codes);
  // Runs a script file by name: "<name>.lua" when it exists, else "<name>.luac", else the
  // name without extension (a ".luac" or ".lua" given in the name is dropped first). A file
  // that is missing or does not load is logged.
  virtual int executeScriptFile(const char* filename);
  virtual int executeGlobalFunction(const char* functionName);

  // Empties the Lua stack when no function is running on it. Called from inside a running
  // function (an engine call made by a binding, which then called a script), it leaves the
  // stack as it is: the values below belong to that binding, and the calls into the script
  // have already taken off what they pushed.
  virtual void clean();

  virtual void pushInt(int intValue);
  virtual void pushFloat(float floatValue);
  virtual void pushLong(long longValue);
  virtual void pushBoolean(bool boolValue);
  // Nil for a null pointer.
  virtual void pushString(const char* stringValue);
  virtual void pushString(const char* stringValue, int length);
  virtual void pushNil();
  // The object as its most-derived registered class, `typeName` the fallback.
  virtual void pushObject(Ref* objectValue, const char* typeName);
  virtual void pushLuaValue(const LuaValue& value);
  virtual void pushLuaValueDict(const LuaValueDict& dict);
  virtual void pushLuaValueArray(const LuaValueArray& array);

  // Outside data (a network message, a response body) as one string of its bytes, or as one
  // table of its bytes as integers 0 to 255 at indices 1 to `length`, sized once. Either may
  // need more memory than Lua has, and then raises Lua's memory error: push them only inside a
  // protected call (executeFunctionWithArguments, or a binding that a script called), never
  // where the error would end the process.
  static void pushBytes(lua_State* L, const char* bytes, size_t length);
  static void pushByteTable(lua_State* L, const char* bytes, size_t length);

  // Calls the function of the id with the arguments that `push` (lua_State*) puts on the stack
  // and counts, the pushing inside the same protected call as the function: when Lua cannot
  // hold the arguments (its memory runs out under a large message) nothing is called, the
  // stack is as before, and the answer is false with Lua's reason in `failure`. An error of the
  // function itself is the script's, logged as every call's; the answer is then true.
  template <class Push>
  bool executeFunctionWithArguments(int handler, Push push, std::string* failure) {
    return callWithArguments(
        handler, [](lua_State* L, void* context) { return (*static_cast<Push*>(context))(L); }, &push, failure);
  }
  bool callWithArguments(int handler, int (*push)(lua_State*, void*), void* context, std::string* failure);

  // Pushes the function of the id; false (nothing pushed) when it holds none.
  virtual bool pushFunctionByHandler(int nHandler);
  // Calls the function below `numArgs` arguments and pops both. The result: a number or
  // numeric string truncated, a boolean as 1 or 0, anything else 0; 0 on error.
  virtual int executeFunction(int numArgs);
  // Calls the function of the id with the `numArgs` values on top; afterwards the stack is
  // back at its height below those arguments, whether or not a function was found.
  virtual int executeFunctionByHandler(int nHandler, int numArgs);
  // Calls with `numResults` results appended to the array last first (booleans, numbers and
  // strings boxed, engine objects as they are); false on error or when no result was asked
  // for. The stack ends at its height below the arguments.
  virtual bool executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray);
  // Calls with `numResults` results handed to `func`, which pops them; false on error. The
  // stack ends at its height below the arguments (true, nothing called, when the id holds no
  // function).
  virtual bool executeFunction(int handler, int numArgs, int numResults,
                               const std::function<void(lua_State*, int)>& func);

  // Inside a Lua call, raises "ASSERT FAILED ON LUA EXECUTE: <message>" (does not return);
  // outside any, returns false.
  virtual bool handleAssert(const char* msg);

  // Raw bytes of the script key and the sign that marks an encrypted chunk (copied);
  // decryption is on only when both are given with a non-zero length.
  virtual void setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen);
  virtual void cleanupXXTEAKeyAndSign();

  // Compiles a chunk (pushing the function, or the error message when the result is not 0).
  // With decryption on, a chunk that starts with the sign is decrypted first; one that does
  // not decrypt (wrong key, damaged or cut short) is a load error naming the chunk.
  int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);

  // How the last executeScriptFile went: both a script that ran and one that failed answer 0,
  // and the shell must tell its entry script's failure apart.
  enum class ScriptFileStatus { Ran, NotFound, LoadFailed, RaisedError };
  ScriptFileStatus getLastScriptFileStatus() const { return _lastScriptFileStatus; }

  // The stack that owns a Lua state (or one of its threads); null for a state of no stack.
  static LuaStack* fromState(lua_State* L);

  // Runs a module registration after start-up (the modules the shell adds), with the global
  // table on top of the Lua stack, then gives its classes their class tables.
  void registerModule(LuaModuleRegistration registration);

 protected:
  LuaStack() = default;
  bool init();

  // Pushes the error handler for a protected call: "__G__TRACKBACK__" when the script
  // defines it, else one that logs the error with its traceback.
  void pushErrorHandler();
  // lua_pcall of the function below `numArgs` arguments, under the error handler, counting
  // the call depth; leaves the results on top. False on error (message popped).
  bool protectedCall(int numArgs, int numResults);

  lua_State* _state = nullptr;  // opened by init, closed by the destructor
  int _callFromLua = 0;         // protected calls started and not yet finished
  bool _xxteaEnabled = false;   // whether signed chunks are decrypted
  std::string _xxteaKey;        // the key's bytes
  std::string _xxteaSign;       // the sign's bytes
  ScriptFileStatus _lastScriptFileStatus = ScriptFileStatus::NotFound;  // of the last executeScriptFile
};

// The searcher that require consults after the preloaded modules: the module name with "."
// as "/" in each segment of package.path (up to its "?.lua"), ".luac" before ".lua", found
// through FileUtils and loaded (and decrypted) by the state's stack. Answers the chunk or the
// load error when a file was found, nothing otherwise.
int gx_lua_loader(lua_State* L);

// Sets the script host's globals "print" and "release_print" (generated from the binding
// tables); LuaStack::init calls it. Returns 1.
int register_script_host_globals(lua_State* L);

}  // namespace gx
