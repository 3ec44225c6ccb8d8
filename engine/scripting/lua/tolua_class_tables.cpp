#include "scripting/lua/tolua_class_tables.h"

#include <string_view>

#include "scripting/lua/LuaStack.h"

void toluafix_new_weak_table(lua_State* L, const char* mode) {
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushstring(L, mode);
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
}

namespace {

// Marks the class table.
constexpr const char* kIsClass = ".isclass";
// Registry set of the class metatables whose events were replaced here.
constexpr const char* kPatchedMetatables = "toluafix_class_metatables";
// How deep below the global table modules and nested classes are searched.
constexpr int kModuleDepth = 4;
// Registry key of the function that makes every class forget where it found names.
constexpr const char* kForgetLookups = "toluafix_forget_lookups";

// tolua++'s own events, kept for everything that is not a class table.
lua_CFunction s_stockIndex = nullptr;
lua_CFunction s_stockNewIndex = nullptr;
lua_CFunction s_stockCall = nullptr;

bool isClassTable(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return false;
  lua_pushstring(L, kIsClass);
  lua_rawget(L, index);
  const bool isClass = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return isClass;
}

// Replaces the level on top of the stack by its metatable; false (level popped) at the end.
bool nextLevel(lua_State* L) {
  if (!lua_getmetatable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_remove(L, -2);
  return true;
}

// Pushes level[".sub"][key] raw (nil when the level has no such table or entry).
void rawGetIn(lua_State* L, int level, const char* sub, int key) {
  lua_pushstring(L, sub);
  lua_rawget(L, level);
  if (!lua_istable(L, -1)) return;  // leaves the non-table, which reads as nothing
  lua_pushvalue(L, key);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}

// (classTable, key): the value found walking up from the class metatable.
int classTableIndex(lua_State* L) {
  lua_getmetatable(L, 1);  // level
  do {
    const int level = lua_gettop(L);
    lua_pushvalue(L, 2);
    lua_rawget(L, level);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    rawGetIn(L, level, ".get", 2);
    if (lua_iscfunction(L, -1)) {
      gx::LuaStack::callInScript(L, 0, 1);
      return 1;
    }
    if (lua_istable(L, -1)) return 1;
    lua_pop(L, 1);
  } while (nextLevel(L));
  lua_pushnil(L);
  return 1;
}

// Saves the value that an assignment to `key` replaces into ".backup" of the first level,
// from the class metatable up, that holds it (nothing when a level already saved one).
void backUpReplacedValue(lua_State* L, int key) {
  lua_getmetatable(L, 1);  // level
  do {
    const int level = lua_gettop(L);
    rawGetIn(L, level, ".backup", key);
    const bool alreadySaved = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (alreadySaved) break;
    lua_pushvalue(L, key);
    lua_rawget(L, level);  // level current
    if (!lua_isnil(L, -1)) {
      lua_pushstring(L, ".backup");
      lua_rawget(L, level);  // level current backup
      if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, ".backup");
        lua_pushvalue(L, -2);
        lua_rawset(L, level);
      }
      lua_pushvalue(L, key);
      lua_pushvalue(L, -3);
      lua_rawset(L, -3);
      lua_pop(L, 2);
      break;
    }
    lua_pop(L, 1);
  } while (nextLevel(L));
  lua_settop(L, 3);
}

// Makes every class forget where it found names (see the instance events below).
void forgetClassLookups(lua_State* L) {
  lua_pushstring(L, kForgetLookups);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isfunction(L, -1)) {
    gx::LuaStack::callInScript(L, 0, 0);
  } else {
    lua_pop(L, 1);
  }
}

// (classTable, key, value).
int classTableNewIndex(lua_State* L) {
  lua_getmetatable(L, 1);  // 4: class metatable
  rawGetIn(L, 4, ".set", 2);
  if (lua_iscfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    gx::LuaStack::callInScript(L, 2, 0);
    return 0;
  }
  lua_settop(L, 3);
  backUpReplacedValue(L, 2);
  lua_getmetatable(L, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_rawset(L, -3);
  forgetClassLookups(L);
  return 0;
}

// (classTable, args...): calls the ".call" that the class or a base registered.
int classTableCall(lua_State* L) {
  lua_getmetatable(L, 1);
  do {
    lua_pushstring(L, ".call");
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1)) {
      lua_replace(L, -2);
      lua_insert(L, 1);
      gx::LuaStack::callInScript(L, lua_gettop(L) - 1, 1);
      return 1;
    }
    lua_pop(L, 1);
  } while (nextLevel(L));
  return luaL_error(L, "Attempt to call a non-callable object.");
}

int indexEvent(lua_State* L) {
  return isClassTable(L, 1) ? classTableIndex(L) : s_stockIndex(L);
}

int newIndexEvent(lua_State* L) {
  return isClassTable(L, 1) ? classTableNewIndex(L) : s_stockNewIndex(L);
}

int callEvent(lua_State* L) {
  return isClassTable(L, 1) ? classTableCall(L) : s_stockCall(L);
}

// The name a tolua++ class metatable at `index` is registered under, or null when the table
// is no class metatable (tolua++ keeps registry[mt] = name and registry[name] = mt).
const char* classMetatableName(lua_State* L, int index) {
  lua_pushvalue(L, index);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isstring(L, -1)) {
    lua_pop(L, 1);
    return nullptr;
  }
  const char* name = lua_tostring(L, -1);  // kept alive by the registry entry
  lua_pushvalue(L, -1);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool isMetatable = lua_rawequal(L, -1, index) != 0;
  lua_pop(L, 2);
  return isMetatable ? name : nullptr;
}

// Remembers tolua++'s events from the first class metatable seen, and installs ours in the
// metatable at `mt` once.
void patchMetatable(lua_State* L, int mt) {
  lua_pushstring(L, kPatchedMetatables);
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, mt);
  lua_rawget(L, -2);
  const bool patched = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (!patched) {
    struct Event {
      const char* name;
      lua_CFunction* stock;
      lua_CFunction ours;
    };
    const Event events[] = {
        {"__index", &s_stockIndex, indexEvent},
        {"__newindex", &s_stockNewIndex, newIndexEvent},
        {"__call", &s_stockCall, callEvent},
    };
    for (const Event& event : events) {
      lua_pushstring(L, event.name);
      lua_rawget(L, mt);
      lua_CFunction current = lua_tocfunction(L, -1);
      lua_pop(L, 1);
      if (*event.stock == nullptr && current != event.ours) *event.stock = current;
      lua_pushstring(L, event.name);
      lua_pushcfunction(L, event.ours);
      lua_rawset(L, mt);
    }
    lua_pushvalue(L, mt);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// Pushes a new class table over the class metatable at `mt` registered as `name`.
void pushClassTable(lua_State* L, int mt, const char* name) {
  lua_newtable(L);
  lua_pushstring(L, kIsClass);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pushvalue(L, mt);
  lua_setmetatable(L, -2);
  // tolua++'s class-table test (tolua_isusertable) looks the table's name up in the registry.
  lua_pushvalue(L, -1);
  lua_pushstring(L, name);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Moves what a registration stored straight into the class table (a module reopened by name
// after the table was made) into the class metatable, so instances find it too.
void moveEntriesToMetatable(lua_State* L, int classTable, int mt) {
  lua_pushnil(L);
  while (lua_next(L, classTable) != 0) {
    const bool marker = lua_type(L, -2) == LUA_TSTRING && std::string_view(lua_tostring(L, -2)) == kIsClass;
    if (!marker) {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, mt);  // mt[key] = value; the key stays for lua_next
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, classTable);
    } else {
      lua_pop(L, 1);
    }
  }
}

void visitModule(lua_State* L, int module, int visited, int depth);

// Looks at module[key] (key and value on top of the stack, value topmost).
void visitField(lua_State* L, int module, int visited, int depth) {
  const int value = lua_gettop(L);
  if (!lua_istable(L, value)) return;
  lua_pushvalue(L, value);
  lua_rawget(L, visited);
  const bool seen = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (seen) return;
  lua_pushvalue(L, value);
  lua_pushboolean(L, 1);
  lua_rawset(L, visited);

  if (isClassTable(L, value)) {
    lua_getmetatable(L, value);
    moveEntriesToMetatable(L, value, value + 1);
    visitModule(L, value + 1, visited, depth + 1);
    lua_pop(L, 1);
    return;
  }
  if (const char* name = classMetatableName(L, value)) {
    patchMetatable(L, value);
    pushClassTable(L, value, name);
    lua_pushvalue(L, value - 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, module);  // an existing field: allowed while the module is traversed
    lua_pushvalue(L, -1);
    lua_pushboolean(L, 1);
    lua_rawset(L, visited);
    lua_pop(L, 1);
  }
  visitModule(L, value, visited, depth + 1);
}

void visitModule(lua_State* L, int module, int visited, int depth) {
  if (depth > kModuleDepth) return;
  lua_pushnil(L);
  while (lua_next(L, module) != 0) {
    visitField(L, module, visited, depth);
    lua_pop(L, 1);
  }
}

// ---------------------------------------------------------------------------
// Instance events
// ---------------------------------------------------------------------------
//
// `object:method()` and `object.field` go through the __index of the object's class
// metatable. tolua++'s is a C function, which LuaJIT's compiler cannot follow: every loop
// that calls a method that way stays interpreted. Each class metatable gets instead a pair of
// small Lua functions over its own levels (the class metatable and its bases), which the
// compiler traces into a few guarded table reads:
// - reading: the object's peer table first (a field a script stored, tolua.setpeer), then each
//   level's own value, in order; a key no level holds goes to tolua++'s own handler when a
//   level has properties (".get"), and is nil otherwise (as tolua++ answers for a number
//   too when no level reads numbers through ".geti");
// - writing: into the peer table when the object has one and no level has properties
//   (".set"), else tolua++'s own handler (which makes the peer table);
// - class tables and other tables keep the handlers above.
// tolua++ looks at a level's ".get" before the next level's values; reading every level's
// values first gives the same answer unless a base holds a value under the name of a
// subclass's property, so such a class, and one that reads numbers through ".geti", keeps
// tolua++'s order for everything but the peer table. The levels and their properties are
// those of the last registration (every one installs the functions anew).
// The functions find an object's peer table without the C API in a table of their own
// (object -> peer, weak both ways, so it keeps neither alive): every path that sets a
// userdata's peer table (tolua.setpeer, tolua++'s handlers, an object's death) records it
// there through toluafix_sync_peer.
//
// Plain classes: even a traced Lua function costs the interpreter a call per read, more than
// the classic wrapper costs in all, so with the compiler off `object:method()` would pay for the
// lookup twice over. While the compiler is off, a class whose objects have no peer table yet and
// whose levels hold values only (a chain of such classes down to the common class) therefore
// reads as a plain Lua class: its metatable's __index is the metatable itself, each base's
// metatable the next link, and the interpreter walks the levels as table reads, with no call.
// The common class's __index ends the walk with its own values; a base that reads through its
// events walks its own levels for a subclass's metatable. The first peer table an object of the
// class gets (toluafix_sync_peer sees every one) puts the class's events back for good, for its
// objects only.

constexpr const char* kPeers = "toluafix_peers";
constexpr const char* kEventMaker = "toluafix_instance_events";
// Registry set of the class metatables an object with a peer table had (see "Plain classes").
constexpr const char* kPeeredClasses = "toluafix_peered_classes";
// Registry key of the function that makes a class read through its events (see "Plain classes").
constexpr const char* kSeePeers = "toluafix_see_peers";
// Deeper class chains than this read through tolua++'s handler alone.
constexpr int kMaxLevels = 24;

// How a class's reads and writes after the peer table go.
enum class Walk {
  Values = 1,                // every level's values in order, then nil
  ValuesThenProperties = 2,  // the same, then tolua++'s handler
  Tolua = 3,                 // tolua++'s handler alone
};

// (listen, peers, peeredClasses, commonClass, slowIndex, slowNewIndex, tableIndex,
// tableNewIndex) -> the maker, function(walk, setters, levels...) that returns the pair of events
// over those levels; the function that makes every class forget the levels it found names in;
// and the one that tells a class one of its objects has a peer table (see "Plain classes").
//
// What LuaJIT's compiler needs to make `object:method()` a few loads:
// - each class's functions come from a prototype of their own (the maker's bytecode loaded
//   anew when an object of the class is first read through them, so that start-up pays only
//   for the classes a game uses), so a trace knows them by identity and hoists their upvalues
//   out of the loop instead of reloading and guarding them on every call, as it must for
//   closures of a shared prototype;
// - each class remembers the level where a read found a name (in the interpreter a call then
//   costs one read of that level instead of one per level on the way; compiled, every level's
//   read is hoisted out of the loop either way). A value replaced or removed in its level is
//   seen at once, as the level is read each time; a name that a level nearer the class gains
//   after the read comes in through an assignment to a class table (a class metatable's
//   events raise an error on a new name), which makes every class forget what it found; a
//   registration installs new events. Only a rawset of a new name into a subclass's metatable
//   goes unseen by objects of the subclass that found the name further up.
const char kEventMakerSource[] = R"lua(
local listen, peers, peered, common, slowIndex, slowNewIndex, tableIndex, tableNewIndex = ...
local concat, loadstring, dump, select, next, unpack = table.concat, loadstring, string.dump, select, next, unpack
local rawget, rawset, type = rawget, rawset, type
local chained = setmetatable({}, { __mode = "k" })  -- class metatable of a plain class -> true
local owners = setmetatable({}, { __mode = "k" })   -- class metatable -> its class's `own`
local placers = setmetatable({}, { __mode = "k" })  -- class metatable -> its class's `place`
local interpreted  -- set below, by the compiler's switch
-- The common class ends the plain classes' chains through its __index (below), which must be
-- tolua++'s function to be kept behind ours.
if common ~= nil and type(rawget(common, "__index")) ~= "function" then common = nil end
local haveClear, clear = pcall(require, "table.clear")
if not haveClear then clear = function(t) for k in next, t do t[k] = nil end end end
local foundTables = setmetatable({}, { __mode = "k" })  -- every class's name -> level table
local compiled = {}  -- the maker's bytecode per shape
-- The source of the maker for `depth` levels: each level's read unrolled, so that a trace is
-- a straight line of guarded reads.
local function source(walk, setters, depth)
  local names, reads = { "found" }, {}
  for i = 1, depth do
    names[i + 1] = "L" .. i
    reads[i] = ("v = rawget(L%d, k) if v ~= nil then found[k] = L%d return v end\n"):format(i, i)
  end
  local afterPeer
  if walk == 3 then
    afterPeer = "return slowIndex(u, k)\n"
  else
    afterPeer = "local level = found[k]\n"
        .. "if level ~= nil then v = rawget(level, k) if v ~= nil then return v end end\n"
        .. "return walk(u, k)\n"
  end
  -- Only objects are keys of `peers`: an object with a peer table needs no type test.
  local store = setters and "if type(u) ~= 'userdata' then return tableNewIndex(u, k, v) end\n" or
      "local peer = peers[u]\n"
      .. "if peer ~= nil then if type(k) == 'string' then peer[k] = v return end\n"
      .. "elseif type(u) ~= 'userdata' then return tableNewIndex(u, k, v) end\n"
  local onTable = walk == 1 and "if chained[u] then return walk(u, k) end\n" or ""
  return "local peers, chained, slowIndex, slowNewIndex, tableIndex, tableNewIndex, rawget, type = ...\n"
      .. "return function(" .. concat(names, ", ") .. ")\n"
      .. "local function walk(u, k)\n"
      .. "local v\n"
      .. concat(reads) .. (walk == 2 and "return slowIndex(u, k)\n" or "return nil\n")
      .. "end\n"
      .. "return function(u, k)\n"
      .. "local v\n"
      .. "local peer = peers[u]\n"
      .. "if peer ~= nil then v = peer[k] if v ~= nil then return v end\n"
      .. "elseif type(u) ~= 'userdata' then\n" .. onTable .. "return tableIndex(u, k)\nend\n"
      .. afterPeer
      .. "end, function(u, k, v)\n"
      .. store
      .. "return slowNewIndex(u, k, v)\n"
      .. "end\n"
      .. "end\n"
end
-- Whether a class's objects can read through its metatable as a plain table: values only, and a
-- chain of bases that all read through these events down to the common class.
local function isPlain(walk, levels, depth)
  if walk ~= 1 or common == nil or depth < 2 or levels[depth] ~= common then return false end
  for i = 2, depth - 1 do
    if owners[levels[i]] == nil then return false end
  end
  return true
end
-- The class's events until an object of the class first reads or writes through them: they
-- then make the class's own (one prototype load per class a script uses, not per class bound)
-- and put them in the class metatable (`...`: its levels, the class metatable first).
local function make(walk, setters, ...)
  local depth = walk == 3 and 0 or select("#", ...)
  local key = walk .. (setters and "s" or "") .. depth
  local levels, metatable = { ... }, (...)
  local firstIndex, firstNewIndex, ownIndex, ownNewIndex, plain, place
  local function own()
    if ownIndex == nil then
      local code = compiled[key]
      if code == nil then
        code = dump(assert(loadstring(source(walk, setters, depth), "=class events")))
        compiled[key] = code
      end
      local found = {}
      foundTables[found] = true
      ownIndex, ownNewIndex = loadstring(code, "=class events")(peers, chained, slowIndex, slowNewIndex,
          tableIndex, tableNewIndex, rawget, type)(found, unpack(levels, 1, depth))
      plain = isPlain(walk, levels, depth)
      if plain then chained[metatable] = true end
      if rawget(metatable, "__newindex") == firstNewIndex then rawset(metatable, "__newindex", ownNewIndex) end
      place()
    end
    return ownIndex, ownNewIndex
  end
  -- Puts the class's reads as the mode in effect wants them (never over a script's __index).
  place = function()
    if ownIndex == nil then return end
    local current = rawget(metatable, "__index")
    if current ~= firstIndex and current ~= ownIndex and current ~= metatable then return end
    local index = ownIndex
    if plain and interpreted and not peered[metatable] then index = metatable end
    if current ~= index then rawset(metatable, "__index", index) end
  end
  owners[metatable] = own
  placers[metatable] = place
  firstIndex = function(u, k)
    if type(u) ~= "userdata" and not chained[u] then return tableIndex(u, k) end
    return (own())(u, k)
  end
  firstNewIndex = function(u, k, v)
    if type(u) ~= "userdata" then return tableNewIndex(u, k, v) end
    local _, newIndex = own()
    return newIndex(u, k, v)
  end
  return firstIndex, firstNewIndex
end
local function forget()
  for found in next, foundTables do clear(found) end
end
-- An object of the class at `metatable` got a peer table: its class reads through the events.
local function seePeers(metatable)
  local place = placers[metatable]
  if place ~= nil then place() end
end
-- Compiled, a read through the events costs next to nothing (the trace knows the class's
-- functions and hoists their reads out of the loop), and less than a walk up table links; the
-- interpreter pays a call for it. So classes read as plain tables only while the compiler is
-- off (from the start, or after jit.off()); jit.on() puts the events back.
interpreted = listen(function(now)
  interpreted = now
  for _, place in next, placers do place() end
end)
-- The end of every plain class's chain: the common class's own values, as the events read them.
if common ~= nil then
  local commonIndex = rawget(common, "__index")
  rawset(common, "__index", function(t, k)
    if chained[t] then return rawget(common, k) end
    return commonIndex(t, k)
  end)
end
return make, forget, seePeers
)lua";

// Registry key of the state's `listen` function (see toluafix_push_compiler_switch).
constexpr const char* kCompilerSwitch = "toluafix_compiler_switch";

// () -> listen. Wraps jit.on and jit.off once; `listen(listener)` calls listener(interpreted)
// after every switch of the whole compiler and answers whether it is off now.
const char kCompilerSwitchSource[] = R"lua(
local status = jit and jit.status
local interpreted = not (status and status())
local listeners = {}
if status then
  local on, off, select = jit.on, jit.off, select
  local function follow()
    interpreted = not status()
    for i = 1, #listeners do listeners[i](interpreted) end
  end
  -- Only the whole compiler's switch is followed; with arguments (a function, or `true` for
  -- the caller), a tail call keeps the script's function the caller.
  jit.on = function(...)
    if select("#", ...) ~= 0 then return on(...) end
    on()
    follow()
  end
  jit.off = function(...)
    if select("#", ...) ~= 0 then return off(...) end
    off()
    follow()
  end
end
return function(listener)
  listeners[#listeners + 1] = listener
  return interpreted
end
)lua";

// Pushes the registry's weak table under `key` (weak as `mode` says), made on first use.
void pushRegistryWeakTable(lua_State* L, const char* key, const char* mode) {
  lua_pushstring(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  toluafix_new_weak_table(L, mode);
  lua_pushstring(L, key);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the table of peer tables (object -> peer, weak both ways).
void pushPeers(lua_State* L) { pushRegistryWeakTable(L, kPeers, "kv"); }

// Pushes the set of class metatables that an object with a peer table had.
void pushPeeredClasses(lua_State* L) { pushRegistryWeakTable(L, kPeeredClasses, "k"); }

// Tells the class of the userdata at `ud` (absolute index), which has a peer table, that its
// objects may have one: it reads through its events from then on.
void notePeeredClass(lua_State* L, int ud) {
  if (!lua_getmetatable(L, ud)) return;
  const int mt = lua_gettop(L);
  pushPeeredClasses(L);
  lua_pushvalue(L, mt);
  lua_rawget(L, -2);
  const bool known = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (!known) {
    lua_pushvalue(L, mt);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pushstring(L, kSeePeers);  // none before the events are first made: they read the set
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isfunction(L, -1)) {
      lua_pushvalue(L, mt);
      gx::LuaStack::callInScript(L, 1, 0);
    } else {
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 2);
}

// tolua++'s read of an object's key, then the peer table it may have made recorded.
int slowInstanceIndex(lua_State* L) {
  const int results = s_stockIndex(L);
  toluafix_sync_peer(L, 1);
  return results;
}

int slowInstanceNewIndex(lua_State* L) {
  const int results = s_stockNewIndex(L);
  toluafix_sync_peer(L, 1);
  return results;
}

// Pushes the state's event maker, made on first use (with the function that makes classes
// forget what they found); nil when it cannot be made.
void pushEventMaker(lua_State* L) {
  lua_pushstring(L, kEventMaker);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  pushPeers(L);
  const int peers = lua_gettop(L);
  if (luaL_loadbuffer(L, kEventMakerSource, sizeof(kEventMakerSource) - 1, "=class events") != 0) {
    lua_settop(L, peers - 1);
    lua_pushnil(L);
    return;
  }
  toluafix_push_compiler_switch(L);
  lua_pushvalue(L, peers);
  pushPeeredClasses(L);
  luaL_getmetatable(L, "tolua_commonclass");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  lua_pushcfunction(L, slowInstanceIndex);
  lua_pushcfunction(L, slowInstanceNewIndex);
  lua_pushcfunction(L, indexEvent);
  lua_pushcfunction(L, newIndexEvent);
  if (!gx::LuaStack::protectedCall(L, 8, 3)) {
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_pushnil(L);
    lua_pushnil(L);
  }
  lua_pushstring(L, kSeePeers);
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushstring(L, kForgetLookups);
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_remove(L, peers);
  lua_pushstring(L, kEventMaker);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Whether the table at `level` holds a non-nil value under `name`.
bool levelHas(lua_State* L, int level, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, level);
  const bool has = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return has;
}

// Whether a level after the first `level` (of `depth`, on the stack from `first`) holds a value
// under a name of `level`'s ".get" table.
bool propertyShadowed(lua_State* L, int first, int depth, int level) {
  lua_pushstring(L, ".get");
  lua_rawget(L, level);
  bool shadowed = false;
  if (lua_istable(L, -1)) {
    const int getters = lua_gettop(L);
    lua_pushnil(L);
    while (!shadowed && lua_next(L, getters) != 0) {
      lua_pop(L, 1);
      for (int deeper = level + 1; deeper < first + depth && !shadowed; ++deeper) {
        lua_pushvalue(L, -1);
        lua_rawget(L, deeper);
        shadowed = !lua_isnil(L, -1);
        lua_pop(L, 1);
      }
    }
    if (shadowed) lua_pop(L, 1);  // the key lua_next left
  }
  lua_pop(L, 1);
  return shadowed;
}

// Gives the class metatable at `mt` the Lua events over its levels as they are now.
void installInstanceEvents(lua_State* L, int maker, int mt) {
  const int top = lua_gettop(L);
  lua_pushvalue(L, maker);
  lua_pushnil(L);  // the walk, known below
  lua_pushnil(L);  // whether a level has setters
  const int first = lua_gettop(L) + 1;
  int depth = 0;
  lua_pushvalue(L, mt);
  do {
    ++depth;
  } while (depth <= kMaxLevels && lua_checkstack(L, 4) && lua_getmetatable(L, -1));
  bool getters = false;
  bool setters = false;
  bool tolua = depth > kMaxLevels;
  for (int level = first; level < first + depth && !tolua; ++level) {
    getters = getters || levelHas(L, level, ".get");
    setters = setters || levelHas(L, level, ".set");
    tolua = levelHas(L, level, ".geti") || propertyShadowed(L, first, depth, level);
  }
  const Walk walk = tolua ? Walk::Tolua : getters ? Walk::ValuesThenProperties : Walk::Values;
  lua_pushinteger(L, static_cast<lua_Integer>(walk));
  lua_replace(L, first - 2);
  lua_pushboolean(L, setters || tolua);
  lua_replace(L, first - 1);
  if (gx::LuaStack::protectedCall(L, depth + 2, 2) && lua_isfunction(L, -2) && lua_isfunction(L, -1)) {
    lua_pushstring(L, "__newindex");
    lua_insert(L, -2);
    lua_rawset(L, mt);
    lua_pushstring(L, "__index");
    lua_insert(L, -2);
    lua_rawset(L, mt);
  }
  lua_settop(L, top);
}

// Installs the instance events in every class metatable patched so far.
void installAllInstanceEvents(lua_State* L) {
  const int top = lua_gettop(L);
  pushEventMaker(L);
  const int maker = lua_gettop(L);
  lua_pushstring(L, kPatchedMetatables);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const int patched = lua_gettop(L);
  if (lua_isfunction(L, maker) && lua_istable(L, patched)) {
    lua_pushnil(L);
    while (lua_next(L, patched) != 0) {
      lua_pop(L, 1);
      if (lua_istable(L, -1)) installInstanceEvents(L, maker, lua_gettop(L));
    }
  }
  lua_settop(L, top);
}

}  // namespace

void toluafix_make_class_tables(lua_State* L) {
  const int top = lua_gettop(L);
  lua_pushstring(L, kPatchedMetatables);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pushstring(L, kPatchedMetatables);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_settop(L, top);
  lua_newtable(L);  // visited
  const int visited = lua_gettop(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_pushvalue(L, -1);
  lua_pushboolean(L, 1);
  lua_rawset(L, visited);
  visitModule(L, visited + 1, visited, 1);
  installAllInstanceEvents(L);
  lua_settop(L, top);
}

void toluafix_push_compiler_switch(lua_State* L) {
  lua_pushstring(L, kCompilerSwitch);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isfunction(L, -1)) return;
  lua_pop(L, 1);
  if (luaL_loadbuffer(L, kCompilerSwitchSource, sizeof(kCompilerSwitchSource) - 1, "=compiler switch") != 0 ||
      !gx::LuaStack::protectedCall(L, 0, 1) || !lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    // Without it, listeners hear of no switch and keep the state they started in.
    luaL_loadstring(L, "return not (jit and jit.status())");
    return;
  }
  lua_pushstring(L, kCompilerSwitch);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

void toluafix_push_compiled_helper(lua_State* L, const char* key, const char* source, size_t size, const char* name) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  if (!lua_isnil(L, -1)) return;
  lua_pop(L, 1);
  bool made = luaL_loadbuffer(L, source, size, name) == 0;
  if (made) {
    toluafix_push_compiler_switch(L);
    made = gx::LuaStack::protectedCall(L, 1, 1) && lua_isfunction(L, -1);
  }
  if (!made) {
    lua_pop(L, 1);
    lua_pushboolean(L, 0);
  }
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, key);
}

void toluafix_sync_peer(lua_State* L, int ud) {
  if (lua_type(L, ud) != LUA_TUSERDATA) return;
  if (ud < 0 && ud > LUA_REGISTRYINDEX) ud = lua_gettop(L) + ud + 1;
  pushPeers(L);
  lua_pushvalue(L, ud);
  lua_getfenv(L, ud);
  const bool hasPeer = lua_istable(L, -1) && !lua_rawequal(L, -1, TOLUA_NOPEER);
  if (!hasPeer) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  lua_rawset(L, -3);
  lua_pop(L, 1);
  if (hasPeer) notePeeredClass(L, ud);
}

// ---------------------------------------------------------------------------
// tolua.getcfunction and tolua.iskindof
// ---------------------------------------------------------------------------

int tolua_bnd_getcfunction(lua_State* L) {
  if (!lua_isstring(L, 2)) return luaL_error(L, "Invalid argument #2 to getcfunction: string expected.");
  if (!lua_getmetatable(L, 1))
    return luaL_error(L, "Invalid argument #1 to getcfunction: class or object expected.");
  do {
    const int level = lua_gettop(L);
    rawGetIn(L, level, ".backup", 2);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
  } while (nextLevel(L));
  return 0;
}

int tolua_bnd_iskindof(lua_State* L) {
  const char* type = luaL_checkstring(L, 2);
  if (!lua_getmetatable(L, 1))
    return luaL_error(L, "Invalid argument #1 to iskindof: class or object expected.");
  lua_pop(L, 1);
  tolua_Error err;
  lua_pushboolean(L, tolua_isusertype(L, 1, type, 0, &err));
  return 1;
}

namespace {

// tolua.setpeer as tolua++ has it (the upvalue), then the peer table recorded for the events.
int setPeer(lua_State* L) {
  const int arguments = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  for (int i = 1; i <= arguments; ++i) lua_pushvalue(L, i);
  gx::LuaStack::callInScript(L, arguments, 0);
  for (int i = 1; i <= arguments; ++i) toluafix_sync_peer(L, i);
  return 0;
}

// tolua.cast as tolua++ has it (the upvalue), which may re-class the userdata: a peer table it
// has is then seen through its new class too.
int cast(lua_State* L) {
  const int arguments = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  gx::LuaStack::callInScript(L, arguments, 1);
  toluafix_sync_peer(L, 1);
  return 1;
}

// Replaces tolua[name] (a C function) by `wrapper` over it, once.
void wrapToluaFunction(lua_State* L, int tolua, const char* name, lua_CFunction wrapper) {
  lua_pushstring(L, name);
  lua_rawget(L, tolua);
  if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != wrapper) {
    lua_pushcclosure(L, wrapper, 1);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, tolua);
  } else {
    lua_pop(L, 1);
  }
}

}  // namespace

void toluafix_open_class_functions(lua_State* L) {
  lua_getglobal(L, "tolua");
  if (lua_istable(L, -1)) {
    const int tolua = lua_gettop(L);
    wrapToluaFunction(L, tolua, "setpeer", setPeer);
    wrapToluaFunction(L, tolua, "cast", cast);
    lua_pushstring(L, "getcfunction");
    lua_pushcfunction(L, tolua_bnd_getcfunction);
    lua_rawset(L, -3);
    lua_pushstring(L, "iskindof");
    lua_pushcfunction(L, tolua_bnd_iskindof);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}
