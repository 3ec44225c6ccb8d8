// LuaStack owns the one lua_State of the engine: it opens the state with the standard
// libraries, registers the binding modules in a fixed order, runs code, pushes engine values
// and calls Lua functions by their function ids under the script's error handler
// "__G__TRACKBACK__". LuaEngine owns exactly one stack; every binding reaches the state
// through it.
//
// Lua code starts in two places only: dispatch, the one road of every call from the engine
// into a script (events, callbacks, script files and text, global functions), and the static
// protectedCall, which runs the host's own helper chunks. Everything else that calls Lua
// (callInScript) does so from inside a call one of them started. An error that escapes every
// protected call still (a bug of the host) ends the game through the state's panic function:
// logged, the user defaults saved, exit status 70.
//
// Calls nest: a Lua function may trigger engine events that call Lua again while a binding
// is running. Every call therefore leaves the Lua stack at the height it found below the
// call's own arguments, never emptier, so an outer binding keeps its arguments and results.
//
// Main thread only; the state takes no lock.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "base/Ref.h"
#include "scripting/lua/LuaValue.h"

namespace gx {

class __Array;
class ScriptHeldObject;

// ---------------------------------------------------------------------------
// Calls from the engine into scripts (LuaStack::dispatch)
// ---------------------------------------------------------------------------

// What a call is, as its failure's log line names it: the kind, with the name where the road
// has one ("node event 'enter'", "touch began", "custom event 'director_after_update'"). Both
// texts are borrowed for the call and read only when it fails.
struct ScriptRoad {
  const char* kind = "script function";
  const char* name = nullptr;  // null or empty: none
};

// The function a call runs.
class ScriptCallee {
 public:
  // The function stored under a function id (toluafix_ref_function).
  static ScriptCallee handler(int id) { return {Kind::Handler, id, nullptr}; }
  // The global function of that name.
  static ScriptCallee global(const char* name) { return {Kind::Global, 0, name}; }
  // A function native code holds through LuaBridge's ids.
  static ScriptCallee bridged(int id) { return {Kind::Bridged, id, nullptr}; }
  // The value the caller pushed on top of the stack (a copy: lua_pushvalue takes no memory);
  // the call takes it off.
  static ScriptCallee pushed() { return {Kind::Pushed, 0, nullptr}; }

  bool isPushed() const { return _kind == Kind::Pushed; }
  // Pushes the function (or whatever the id or name holds). Inside the protected call.
  void push(lua_State* L) const;

 private:
  enum class Kind { Handler, Global, Bridged, Pushed };
  ScriptCallee(Kind kind, int id, const char* name) : _kind(kind), _id(id), _name(name) {}

  Kind _kind;
  int _id;            // Handler, Bridged
  const char* _name;  // Global (borrowed for the call)
};

// A callable (a lambda, a function object, a std::function) borrowed for the length of one
// call, so that a dispatched call takes no allocation of its own; empty when made from nullptr.
// It must outlive the call: a ScriptCall is made in the expression that dispatches it.
template <class Signature>
class LuaCallback;

template <class Result, class... Args>
class LuaCallback<Result(Args...)> {
 public:
  LuaCallback() = default;
  LuaCallback(std::nullptr_t) {}  // NOLINT: an empty callback reads as "none"
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, LuaCallback> &&
                                              !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
  LuaCallback(F&& function)  // NOLINT: made implicitly from the callable it borrows
      : _object(const_cast<void*>(static_cast<const void*>(&function))),
        _invoke(&invoke<std::remove_reference_t<F>>) {}

  explicit operator bool() const { return _invoke != nullptr; }
  Result operator()(Args... args) const { return _invoke(_object, std::forward<Args>(args)...); }

 private:
  template <class F>
  static Result invoke(void* object, Args... args) {
    return (*static_cast<F*>(object))(std::forward<Args>(args)...);
  }

  void* _object = nullptr;
  Result (*_invoke)(void*, Args...) = nullptr;
};

// One call from the engine into a script.
struct ScriptCall {
  ScriptRoad road;
  ScriptCallee callee = ScriptCallee::pushed();
  // Pushes the arguments and answers how many it pushed; none when empty.
  LuaCallback<int(lua_State*)> arguments = nullptr;
  // How many results the function gives (missing ones are nil, extra ones dropped).
  int results = 1;
  // Reads the `results` values on top (it may pop them), inside the protection; when empty,
  // the first of them is the outcome's value.
  LuaCallback<void(lua_State*, int)> read = nullptr;
  // A chunk or global function that the shell (or a test's runner) starts with no engine code
  // waiting below it, rather than a callback of the engine: a frame it asks for is the game's
  // own (Director::mainLoop).
  bool topLevel = false;
};

// How a dispatched call went.
struct ScriptCallOutcome {
  enum class Status {
    Called,       // the function ran and returned; its results were read
    NoFunction,   // there was no function to call: nothing ran, nothing is logged
    NotCalled,    // its arguments could not be pushed (Lua's memory ran out): the function never ran
    Raised,       // the function raised an error (the script's handler saw it)
    ResultsLost,  // the function returned, and reading its results failed
  };
  Status status = Status::NoFunction;
  // The first result as an integer: a number or numeric string truncated (saturating), a
  // boolean 1 or 0, anything else 0; 0 too when there was no such result or it failed.
  int value = 0;
  // Lua's reason when the call failed (the error message, with its traceback when the script
  // has no handler of its own).
  std::string reason;

  bool failed() const { return status != Status::Called && status != Status::NoFunction; }
};

// A binding module's registration function: it receives the state with the global table on
// top of the Lua stack (a registration that opens module "cc" finds it there).
using LuaModuleRegistration = int (*)(lua_State*);

class LuaStack : public Ref {
 public:
  // The process's exit status when an error escaped every protected call.
  static constexpr int kPanicExitStatus = 70;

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
  // protected call (a dispatched call's arguments, or a binding that a script called), never
  // where the error would end the process.
  static void pushBytes(lua_State* L, const char* bytes, size_t length);
  static void pushByteTable(lua_State* L, const char* bytes, size_t length);

  // Every call from the engine into a script goes through here: the function is found, its
  // arguments pushed, the function called and its results read, all inside one protected
  // call, so that nothing of it (Lua's memory running out while pushing a message, an error
  // of the function) leaves the call. A failure is logged with the call's road and Lua's
  // reason; the script's "__G__TRACKBACK__", when it defines one, sees the function's error
  // first. Afterwards the Lua stack is at the height the call found it.
  ScriptCallOutcome dispatch(const ScriptCall& call) { return dispatch(call, 0); }

  // The function of `handler` with the arguments `push` (lua_State*) -> count puts on the
  // stack: its first result as an integer (see ScriptCallOutcome::value), 0 when it failed or
  // there was nothing to call.
  template <class Push>
  int callHandler(int handler, const ScriptRoad& road, Push&& push) {
    return dispatch(ScriptCall{road, ScriptCallee::handler(handler), push}).value;
  }
  int callHandler(int handler, const ScriptRoad& road) {
    return dispatch({road, ScriptCallee::handler(handler)}).value;
  }

  // Pushes the function of the id; false (nothing pushed) when it holds none.
  virtual bool pushFunctionByHandler(int nHandler);

  // Thin forms of dispatch for values a caller pushed itself. The pushing happened outside
  // the protection: only code that runs inside a protected call already (a binding a script
  // called, a test) may use them; the engine's roads into scripts use dispatch.
  //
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

  // For a C function that a script called (a binding, a metamethod): calls the function below
  // `numArgs` arguments inside the script's own call, whose protection takes what it raises.
  // Lua code already runs wherever this is used: it is no way into Lua from the engine.
  static void callInScript(lua_State* L, int numArgs, int numResults);
  // Runs one of the script host's own helper chunks (the function below `numArgs` arguments),
  // with no error handler: false, with Lua's message on top, when it raised.
  static bool protectedCall(lua_State* L, int numArgs, int numResults);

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

  // dispatch, with `pushedArguments` values the caller pushed itself taken as the first
  // arguments (the function below them too for ScriptCallee::pushed).
  ScriptCallOutcome dispatch(const ScriptCall& call, int pushedArguments);
  // The C function a dispatched call runs in, under its protection.
  static int runDispatchedCall(lua_State* L);

  lua_State* _state = nullptr;  // opened by init, closed by the destructor
  int _callFromLua = 0;         // protected calls started and not yet finished
  int _dispatchBody = LUA_NOREF;  // registry reference of the C function a dispatched call runs in
  int _errorHandler = LUA_NOREF;  // registry reference of the dispatched calls' error handler
  void* _callToRun = nullptr;     // the record of the dispatched call whose body starts next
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
