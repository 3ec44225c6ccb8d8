-- The roads a script has into the engine, taken from the generator's manifest rather than from
-- a list written by hand, for the sweeps that call every one of them: each class with its
-- parents and its functions (its own and those it inherits), fresh objects of a class made
-- through its own creators, and argument lists built from an entry's counts and forms.
--
--   local roads = require "binding_roads"
--   for _, class in ipairs(roads.classes) do ... roads.members(class) ... end
local roads = {}

-- The generator's list of what it registers, written beside the generated sources (the tests
-- run in build/<config>/tests).
local manifest = dofile(os.getenv("GX_LUA_BINDINGS_MANIFEST") or "../generated/lua-bindings/bindings_manifest.lua")
local registry = debug.getregistry()

-- ---------------------------------------------------------------------------------------------
-- Classes
-- ---------------------------------------------------------------------------------------------

-- Every class of the tables, in the manifest's order: { name = "cc.Sprite", parent = "cc.Node",
-- entries = the manifest's rows, table = its class table }. The classes registered by hand
-- (the libraries with a class table) follow, `byHand`, with their functions as rows of unknown
-- kind and the parent their class table inherits from (its metatable is the parent's class
-- table, which tolua records under the parent's name), so that their objects are swept with
-- every function they reach, inherited ones included.
--
-- The other libraries (the GL functions, the drawing primitives, helper tables, globals) are
-- `roads.libraries`: { name = the Lua path, table = the table at it, entries = its functions as
-- rows of unknown kind }, in the manifest's order; their functions are called without receiver.
roads.classes = {}
roads.byName = {}
roads.libraries = {}
for _, record in ipairs(manifest) do
  local name = record.module .. "." .. record.class
  local class = { name = name, parent = record.parent, entries = record.methods, table = registry[name] }
  roads.classes[#roads.classes + 1] = class
  roads.byName[name] = class
end

-- The arities a function registered by hand is tried with: its row says nothing of them, and
-- the GL functions take up to nine arguments (a texture image).
local LIBRARY_COUNTS = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }

-- The table at a library's Lua path ("_G" for the globals); nil when it is not set.
local function libraryTable(path)
  local tbl = _G
  if path ~= "_G" then
    for part in path:gmatch("[^.]+") do tbl = type(tbl) == "table" and rawget(tbl, part) or nil end
  end
  return type(tbl) == "table" and tbl or nil
end

for _, library in ipairs(manifest.libraries) do
  local entries = {}
  for _, name in ipairs(library.functions) do
    entries[#entries + 1] = { name = name, kind = "library", counts = LIBRARY_COUNTS }
  end
  local tbl = registry[library.name]
  local known = roads.byName[library.name]
  if known then
    -- Functions set by hand into a class listed already are swept with its rows.
    for _, entry in ipairs(entries) do known.entries[#known.entries + 1] = entry end
  elseif type(tbl) == "table" and rawequal(registry[tbl], library.name) then
    local parent = registry[getmetatable(tbl) or false]
    local class = { name = library.name, parent = type(parent) == "string" and parent or "", entries = entries,
      table = tbl, byHand = true }
    roads.classes[#roads.classes + 1] = class
    roads.byName[library.name] = class
  else
    roads.libraries[#roads.libraries + 1] = { name = library.name, table = libraryTable(library.name),
      entries = entries }
  end
end

-- The registered parent of a class whose class table inherits its functions, or nil.
local function parentOf(class)
  local parent = roads.byName[class.parent]
  if parent and getmetatable(class.table) == parent.table then return parent end
  return nil
end

-- The class and the registered classes it inherits from, the nearest first.
function roads.lineage(class)
  local found = {}
  while class do
    found[#found + 1] = class
    class = parentOf(class)
  end
  return found
end

-- The functions an object of the class reaches by name, as tolua looks a name up: those of its
-- class table, then those of each table up its chain of metatables (the class tables it
-- inherits from), the nearest first. { name = function }; names that begin with "_" or "." are
-- tolua's own.
function roads.reachable(class)
  local found, seen, tbl = {}, {}, class.table
  while type(tbl) == "table" and not seen[tbl] do
    seen[tbl] = true
    for name, value in pairs(tbl) do
      if type(name) == "string" and type(value) == "function" and not name:find("^[_.]") and found[name] == nil then
        found[name] = value
      end
    end
    tbl = getmetatable(tbl)
  end
  return found
end

-- The functions an object of the class reaches (roads.reachable) that the sweeps never called
-- on it, sorted, as "Class.name": a static of the tables (its row says it is one) counts
-- wherever it was called; `leftOut(class, name)` says which to pass over.
function roads.unreached(class, leftOut)
  local found = {}
  for name, fn in pairs(roads.reachable(class)) do
    local on = roads.reached[fn]
    local static = false
    for _, owner in ipairs(roads.lineage(class)) do
      if rawget(owner.table, name) == fn then
        for _, entry in ipairs(owner.entries) do
          if entry.name == name and (entry.kind == "static" or entry.kind == "constructor") then static = true end
        end
      end
    end
    if not (on and (static or on[class.name])) and not leftOut(class.name, name) then
      found[#found + 1] = class.name .. "." .. name
    end
  end
  table.sort(found)
  return found
end

-- Whether the class named `name` is `ancestor` or derives from it.
function roads.isA(name, ancestor)
  local class = roads.byName[name]
  while class do
    if class.name == ancestor then return true end
    class = roads.byName[class.parent]
  end
  return false
end

-- The functions a script reaches on an object of the class: its own rows, then those of its
-- parents that it does not name again, as the class tables resolve a name. Members and rows
-- of unknown kind only, each as { entry = row, owner = the class that lists it }.
function roads.members(class)
  local found, seen = {}, {}
  local owner = class
  while owner do
    for _, entry in ipairs(owner.entries) do
      if (entry.kind == "member" or entry.kind == "library") and not seen[entry.name] then
        seen[entry.name] = true
        found[#found + 1] = { entry = entry, owner = owner }
      end
    end
    owner = parentOf(owner)
  end
  return found
end

-- Whether the entry is written by hand: its table row names no kind the function keeps to (a
-- hand-written creator is listed as a member), so it is tried both on the class table and on an
-- object.
function roads.isHandWritten(entry)
  return entry.wrapper == nil
end

-- The class's own statics and constructors, and its hand-written functions.
function roads.statics(class)
  local found = {}
  for _, entry in ipairs(class.entries) do
    if entry.kind ~= "member" or roads.isHandWritten(entry) then found[#found + 1] = entry end
  end
  return found
end

-- The classes that derive from `name`, nearest first.
function roads.descendants(name)
  local found, frontier = {}, { name }
  while #frontier > 0 do
    local next = {}
    for _, parent in ipairs(frontier) do
      for _, class in ipairs(roads.classes) do
        if class.parent == parent and parentOf(class) then
          found[#found + 1] = class.name
          next[#next + 1] = class.name
        end
      end
    end
    frontier = next
  end
  return found
end

-- ---------------------------------------------------------------------------------------------
-- Arguments
-- ---------------------------------------------------------------------------------------------

-- An argument list: its values with their count, since nil is a value here.
function roads.args(...)
  return { n = select("#", ...), ... }
end

function roads.unpackArgs(args)
  return unpack(args, 1, args.n)
end

local NUMBERS = { float = true, double = true, int = true, short = true, long = true, ["unsigned int"] = true,
  ["unsigned short"] = true, ["unsigned char"] = true }

-- What a spelled argument type takes: "number", "boolean", "string", "function", "none" (no
-- script value converts to it), "array" (of objects of the class given second), "object" (of
-- the class given second; third: nil passes null) or "table" (a table of fields or values).
function roads.kind(spelled)
  if NUMBERS[spelled] or spelled:find("^int as ") then return "number" end
  if spelled == "bool" then return "boolean" end
  if spelled == "string" or spelled == "const char*" then return "string" end
  if spelled == "function" then return "function" end
  if spelled:find("^unconverted ") then return "none" end
  local element = spelled:match("^Vector<(.+)>$")
  if element then return "array", element end
  local class, nullable = spelled:match("^(.-)(%??)$")
  if roads.byName[class] then return "object", class, nullable == "?" end
  return "table"
end

-- The entry's argument lists of `count` values as its table spells them (none for a deduced or
-- hand-written entry).
function roads.formsOf(entry, count)
  local found = {}
  for _, form in ipairs(entry.forms or {}) do
    if #form == count then found[#found + 1] = form end
  end
  return found
end

-- The counts to try an entry with: those its table accepts, or a few for a hand-written one,
-- which counts its own arguments.
function roads.countsOf(entry)
  return entry.counts or { 0, 1, 2 }
end

-- The first maker of `plain` that makes a number.
local function firstNumber(plain)
  for _, value in ipairs(plain) do
    local ok, made = pcall(value)
    if ok and type(made) == "number" then return value end
  end
  return nil
end

-- Every argument list of the values `palette(kind, class, nullable)` gives for each position
-- of each form of `count` values, each value in turn against the first of the others; a
-- deduced or hand-written entry, whose types the manifest does not give, gets every value of
-- `plain` in every position at once, for two arguments every pair of them (for three, each
-- pair followed by the first number of `plain`), and for more than two each value in each
-- position with the others that number, and every arrangement of that number and the fullest
-- table of `plain`. The values are makers (functions that return the value), so each list is
-- made afresh when it is called.
function roads.argumentMakers(entry, count, palette, plain)
  local lists = {}
  local forms = roads.formsOf(entry, count)
  for _, form in ipairs(forms) do
    local choices = {}
    for i, spelled in ipairs(form) do choices[i] = palette(roads.kind(spelled)) end
    local first = {}
    for i = 1, count do first[i] = choices[i][1] end
    lists[#lists + 1] = first
    for i = 1, count do
      for j = 2, #choices[i] do
        local list = {}
        for k = 1, count do list[k] = first[k] end
        list[i] = choices[i][j]
        lists[#lists + 1] = list
      end
    end
  end
  if #forms == 0 then
    for _, value in ipairs(plain) do
      local list = {}
      for i = 1, count do list[i] = value end
      lists[#lists + 1] = list
    end
    -- For three, the pairs lead and the first number follows (an object, its callback and a
    -- kind of event).
    local third = count == 3 and firstNumber(plain)
    if count == 2 or third then
      for _, a in ipairs(plain) do
        for _, b in ipairs(plain) do
          if a ~= b then lists[#lists + 1] = { a, b, third or nil } end
        end
      end
    end
    if count > 2 then
      -- The first number and the table with the most fields among the plain values.
      local number, fields, most = firstNumber(plain), nil, -1
      for _, value in ipairs(plain) do
        local ok, made = pcall(value)
        if ok and type(made) == "table" and getmetatable(made) == nil then
          local size = 0
          for _ in pairs(made) do size = size + 1 end
          if size > most then fields, most = value, size end
        end
      end
      for i = 1, count do
        for _, value in ipairs(plain) do
          if value ~= number then
            local list = {}
            for k = 1, count do list[k] = number end
            list[i] = value
            lists[#lists + 1] = list
          end
        end
      end
      -- Numbers and tables of fields in every arrangement (points, sizes and colours among
      -- numbers), for up to seven arguments.
      if fields and count <= 7 then
        for mask = 1, 2 ^ count - 1 do
          local list = {}
          for k = 1, count do list[k] = math.floor(mask / 2 ^ (k - 1)) % 2 == 1 and fields or number end
          lists[#lists + 1] = list
        end
      end
    end
  end
  return lists
end

-- The values of a list of makers, as an argument list; each maker is handed `context` (what a
-- case set up, for makers that name its objects).
function roads.make(makers, count, context)
  local args = { n = count }
  for i = 1, count do args[i] = makers[i](context) end
  return args
end

-- What the sweeps called, for the checks of their reach: for each function called, the set of
-- the classes it was called on (by name: an object's class, or the class of a class table).
roads.reached = {}
local function reach(fn, receiver)
  local on = roads.reached[fn] or {}
  roads.reached[fn] = on
  local class = type(receiver) == "userdata" and tolua.type(receiver) or registry[receiver]
  if type(class) == "string" then on[class] = true end
end

-- Calls a function of a library (no receiver) with the argument list; true and the result, or
-- false and the error.
function roads.callLibrary(fn, args)
  reach(fn)
  return pcall(fn, roads.unpackArgs(args))
end

-- Calls the function the object (or class table) reaches under `name` with the argument list;
-- true and the result, or false and the error. A name the object does not reach is an error
-- too. A member named new<Something> hands its caller a reference (a render texture's
-- newImage), which is given back as a script must; "new" itself, reached through an object,
-- makes an object the frame's pool holds, as on the class table.
function roads.call(receiver, name, args)
  local ok, fn = pcall(function() return receiver[name] end)
  if not ok or type(fn) ~= "function" then return false, "no function " .. name end
  reach(fn, receiver)
  local called, result = pcall(fn, receiver, roads.unpackArgs(args))
  if called and name:find("^new%u") and type(receiver) == "userdata" and roads.isObjectOf(result, "cc.Ref") then
    result:release()
  end
  return called, result
end

-- Whether `value` is a live engine object of the class `name` or of one derived from it.
function roads.isObjectOf(value, name)
  if type(value) ~= "userdata" then return false end
  local ok, count = pcall(function() return value:getReferenceCount() end)
  local live = not ok or (type(count) == "number" and count > 0)
  return live and roads.isA(tolua.type(value), name)
end

-- Whether the engine object behind `value` is gone: its userdata is emptied, so its functions
-- refuse it as receiver.
function roads.isGone(value)
  return not pcall(function() return value:getReferenceCount() end)
end

-- ---------------------------------------------------------------------------------------------
-- Fresh objects
-- ---------------------------------------------------------------------------------------------

-- A value maker that gives the same value each time.
function roads.always(value)
  return function() return value end
end

-- ---------------------------------------------------------------------------------------------
-- Callbacks
-- ---------------------------------------------------------------------------------------------

-- Each callback the sweeps pass does, the first time the engine calls it, one of the things
-- script code does from inside the engine that can free what the engine still uses; the
-- callbacks take the hazards in turn, so a sweep costs what one call each costs. Its node is
-- the object it was handed to when that is a node, else the first node it is called with (its
-- sender). The director's end (cc.Director:endToLua), which ends the director the whole run
-- shares, is not among them: tests/lua/reentry_ends.lua calls it from each kind of callback,
-- each case in a gx-app of its own.
local director = cc.Director:getInstance()

local function isNode(value)
  return roads.isObjectOf(value, "cc.Node")
end

-- The node of a call of a callback, and the node that holds it (its parent, or itself when
-- that is the running scene); never the running scene, which the sweep runs in.
local function nodeOf(call)
  local running = director:getRunningScene()
  local node = isNode(call.receiver) and call.receiver or nil
  for i = 1, call.args.n do
    if node == nil and isNode(call.args[i]) then node = call.args[i] end
  end
  if node == running then return nil end
  return node
end
local function holderOf(node)
  local parent = node and node:getParent()
  if parent ~= nil and parent ~= director:getRunningScene() then return parent end
  return node
end

-- The reference a sweep retained for a callback whose hazard releases it: let go once, by the
-- callback or, when the engine never called it, by roads.letGoOfCallbacks.
local retainedForCallbacks = {}
local function letGo(held)
  local object = held and held.object
  if object == nil then return end
  held.object = nil
  pcall(object.release, object)
end

local PENDING_RELEASE = "its last reference was already let go"

-- { name, act(call), releases = whether the sweep retains the callback's object for it }; a
-- call is { receiver = the object the callback was handed to, args = what the engine passed,
-- held = the retained reference }.
roads.hazards = {
  { name = "removes its node and its parent", act = function(call)
    local node = nodeOf(call)
    if node == nil then return end
    local parent = node:getParent()
    node:removeFromParent()
    if isNode(parent) and parent ~= director:getRunningScene() then parent:removeFromParent() end
  end },
  { name = "releases its reference, and one already let go", releases = true, act = function(call)
    letGo(call.held)
    -- A fresh object's only reference is the frame's pool's: a release of it is refused.
    local spare = cc.Node:create()
    local ok, message = pcall(spare.release, spare)
    local t = require "gxtest"
    t.check(not ok and tostring(message):find(PENDING_RELEASE, 1, true) ~= nil,
      "a release of an object whose last release is pending raises, from a callback: " .. tostring(message))
  end },
  { name = "runs an action on its node", act = function(call)
    local node = nodeOf(call)
    if node ~= nil then node:runAction(cc.Sequence:create(cc.RotateBy:create(0, 90), cc.RemoveSelf:create())) end
  end },
  { name = "visits its node's holder into a render texture and empties it", act = function(call)
    local holder = holderOf(nodeOf(call))
    if holder == nil then return end
    local target = cc.RenderTexture:create(4, 4)
    target:begin()
    holder:visit()
    holder:removeAllChildren()
    target:endToLua()
  end },
  { name = "draws a frame", act = function() director:mainLoop() end },
  { name = "asks for a restart", act = function() director:restart() end },
}

-- How many times each hazard ran, by name.
roads.hazardsRun = {}
for _, hazard in ipairs(roads.hazards) do roads.hazardsRun[hazard.name] = 0 end

-- The hazards no callback the engine called has done yet, in their order, as one text.
function roads.hazardsNotRun()
  local names = {}
  for _, hazard in ipairs(roads.hazards) do
    if roads.hazardsRun[hazard.name] == 0 then names[#names + 1] = hazard.name end
  end
  return table.concat(names, ", ")
end

-- A value maker of callbacks: each call makes a new callback with the next hazard. `context`
-- (what the sweep hands makers) names the object the callback is handed to, as `receiver` (or
-- a case's `caller`); with `retains`, the callback of a releasing hazard holds a reference of
-- that object for the hazard to let go.
local turn = 0
function roads.callback(context)
  turn = turn % #roads.hazards + 1
  local hazard = roads.hazards[turn]
  local receiver = context and (context.receiver or context.caller)
  local held
  if hazard.releases and context and context.retains and roads.countOf(receiver) then
    receiver:retain()
    held = { object = receiver }
    retainedForCallbacks[#retainedForCallbacks + 1] = held
  end
  local called = false
  return function(...)
    if called then return end
    called = true
    roads.hazardsRun[hazard.name] = roads.hazardsRun[hazard.name] + 1
    -- A hazard on an object that is gone or refuses it raises; the engine would only log it.
    pcall(hazard.act, { receiver = receiver, args = roads.args(...), held = held })
  end
end

-- Gives a node a script handler that does the next hazard when the node is taken out of the
-- tree ("exit", "exitTransitionStart" or "cleanup", whichever comes first), so that the road
-- that removes it runs script code that changes what the road walks and lets go of.
local REMOVAL_EVENTS = { exit = true, exitTransitionStart = true, cleanup = true }
function roads.hazardOnRemoval(node)
  local callback = roads.callback({ receiver = node })
  -- The node's own function: some classes take their own kind of handler under the name.
  cc.Node.registerScriptHandler(node, function(event)
    if REMOVAL_EVENTS[event] then callback(event) end
  end)
end

-- Lets go of the references retained for callbacks the engine has not called; a sweep calls it
-- once it let go of the objects it handed callbacks to.
function roads.letGoOfCallbacks()
  for _, held in ipairs(retainedForCallbacks) do letGo(held) end
  retainedForCallbacks = {}
end

-- A new table with every field of the value tables (a point, a size, a rectangle, a colour),
-- which each of them converts.
function roads.fullTable()
  return { x = 0, y = 0, z = 0, w = 0, width = 1, height = 1, r = 255, g = 255, b = 255, a = 255 }
end

-- A fresh node and a fresh action, the objects that creators most often wrap.
function roads.freshNode() return cc.Sprite:create() end
function roads.freshAction() return cc.DelayTime:create(1) end

-- The values a creator is offered: a count of 1 (a size, a duration), no text, full tables,
-- and fresh objects for the objects it asks.
local function creationPalette(kind, class)
  if kind == "number" then return { roads.always(1), roads.always(0) } end
  if kind == "boolean" then return { roads.always(false), roads.always(true) } end
  if kind == "string" then return { roads.always("") } end
  if kind == "function" then return { roads.callback } end
  if kind == "object" then return { function() return roads.fresh(class) end } end
  if kind == "none" then return { roads.always(nil) } end
  return { roads.fullTable }
end
local creationPlain = { roads.always(1), roads.always(""), roads.always(true), roads.fullTable, roads.freshNode,
  roads.freshAction, roads.always(nil), roads.callback }

-- What the sweeps leave out: calls that would end or reset the process or the world the test
-- runs in, never a call that merely fails, and calls that reach outside the machine. Each row:
-- the class (and those derived from it; "*" any), the function ("*" every one), why. They are
-- never called, creators included.
roads.leftOut = {
  -- Shared instances dropped: every later object of the run would use a dead cache.
  { "*", "destroyInstance", "drops a shared instance the rest of the run uses" },
  { "*", "purgeSharedDirector", "ends the director" },
  -- A view's end stops the frame pump every view shares and lets the view go, as the
  -- director's end does for the view it owns.
  { "cc.GLView", "end", "stops the frame pump" },
  -- A web socket connects to the host its address names: the plain values name hosts that the
  -- test does not run.
  { "cc.WebSocket", "*", "connects to a host the test does not run" },
  -- A transition's end hands the director its incoming scene in place of the running one, and
  -- its life events are those of its outgoing scene, the running one.
  { "cc.TransitionScene", "finish", "replaces the running scene" },
  { "cc.TransitionScene", "onEnter", "takes input from the running scene" },
  { "cc.TransitionScene", "onExit", "makes the running scene leave" },
  { "cc.TransitionScene", "onExitTransitionDidStart", "makes the running scene leave" },
  { "cc.TransitionScene", "cleanup", "cleans the running scene up" },
  { "cc.TransitionScene", "hideOutShowIn", "hides the running scene" },
  -- A render texture's begin sends every later command of the frames to the texture until its
  -- end, which a sweep does not call: nothing the sweep draws after it would reach the frame.
  { "cc.RenderTexture", "begin", "draws every later frame into the texture" },
  { "cc.RenderTexture", "beginWithClear", "draws every later frame into the texture" },
  -- The script's own reference counting: a release it never took frees the object under the
  -- pool that holds it (a double free), and a retain it never gives back is a leak.
  { "cc.Ref", "release", "frees an object the script does not own" },
  { "cc.Ref", "retain", "keeps an object the script never lets go" },
}

-- Whether a sweep leaves the function `name` of the class `class` out.
function roads.isLeftOut(class, name)
  for _, row in ipairs(roads.leftOut) do
    if (row[2] == "*" or row[2] == name) and (row[1] == "*" or roads.isA(class, row[1])) then return true end
  end
  return false
end
local leftOut = roads.isLeftOut

-- A class's creators: "create" first, then "new", then the other statics whose name says they
-- create, each count from the smallest; last, for a class registered by hand, its shared
-- instance (the script handler manager has no other object). The shared instances of the
-- tables' classes (the director, the file utilities, the caches) are the world the sweeps run
-- in, which their functions would reset.
local function creators(class)
  local found = {}
  for _, entry in ipairs(roads.statics(class)) do
    local creates = entry.name == "new" or entry.name:find("^create") or class.byHand and entry.name == "getInstance"
    if creates and not leftOut(class.name, entry.name) then found[#found + 1] = entry end
  end
  local rank = function(entry)
    return entry.name == "create" and 0 or entry.name == "new" and 1 or entry.name == "getInstance" and 3 or 2
  end
  table.sort(found, function(a, b)
    if rank(a) ~= rank(b) then return rank(a) < rank(b) end
    return a.name < b.name
  end)
  return found
end

-- The first call of one of the class's own creators, with plain arguments, that makes an
-- object of the class: a function that makes another each time it is called; false when none
-- does.
local ownMakers, searching = {}, {}
function roads.ownMaker(name)
  if ownMakers[name] ~= nil then return ownMakers[name] end
  local class = roads.byName[name]
  if searching[name] or not class then return false end
  searching[name] = true
  ownMakers[name] = false
  for _, entry in ipairs(creators(class)) do
    for _, count in ipairs(roads.countsOf(entry)) do
      for _, makers in ipairs(roads.argumentMakers(entry, count, creationPalette, creationPlain)) do
        local ok, made = roads.call(class.table, entry.name, roads.make(makers, count))
        if ok and roads.isObjectOf(made, name) then
          ownMakers[name] = function()
            local _, object = roads.call(class.table, entry.name, roads.make(makers, count))
            return object
          end
          searching[name] = nil
          return ownMakers[name]
        end
      end
    end
  end
  searching[name] = nil
  return false
end

-- A fresh object of the class `name`, or of the nearest class derived from it that one of its
-- own creators makes with plain arguments; nil when none does.
local freshMakers = {}
function roads.fresh(name)
  if freshMakers[name] == nil then
    freshMakers[name] = false
    for _, candidate in ipairs({ name, unpack(roads.descendants(name)) }) do
      local maker = roads.ownMaker(candidate)
      if maker then
        freshMakers[name] = maker
        break
      end
    end
  end
  return freshMakers[name] and freshMakers[name]() or nil
end

-- ---------------------------------------------------------------------------------------------
-- What an object keeps
-- ---------------------------------------------------------------------------------------------

-- The reference count of a live engine object; nil for any other value or a gone object.
function roads.countOf(value)
  if type(value) ~= "userdata" then return nil end
  local ok, count = pcall(function() return value:getReferenceCount() end)
  return ok and count or nil
end

-- The names of the functions that may keep what they are given: a child, a display, an image,
-- a stencil, an action, a program state.
local KEEPING = { "^add", "^insert", "^push", "^set", "^append", "^attach", "^change", "^replace", "^init",
  "^run" }
local function mayKeep(name)
  for _, pattern in ipairs(KEEPING) do
    if name:find(pattern) then return true end
  end
  return false
end

-- The objects offered to a function whose table does not say its types: a sprite, a widget, a
-- plain node and an action.
local OFFERED = { "cc.Sprite", "ccui.Widget", "cc.Node", "cc.DelayTime" }
local zero = roads.always(0)
local yes = roads.always(true)

-- The ways to call `entry` with one object: { count, position, class, others = makers of the
-- other arguments }. A spelled form puts a fresh object of the class it names at each object
-- position, the first plain value of each other type elsewhere; an entry of unknown types gets
-- an offered object first (or second) and zeros or trues elsewhere.
local function oneObjectCalls(entry)
  local calls = {}
  for _, count in ipairs(roads.countsOf(entry)) do
    local forms = roads.formsOf(entry, count)
    for _, form in ipairs(forms) do
      for position, spelled in ipairs(form) do
        local kind, class = roads.kind(spelled)
        if kind == "object" then
          local others = {}
          for i, other in ipairs(form) do
            local otherKind = roads.kind(other)
            others[i] = otherKind == "number" and zero or otherKind == "boolean" and yes
              or otherKind == "string" and roads.always("swept") or otherKind == "table" and roads.fullTable
              or roads.always(nil)
          end
          -- The class asked, then the offered classes derived from it (a batch node takes
          -- sprites for its nodes).
          local classes = { class }
          for _, offered in ipairs(OFFERED) do
            if offered ~= class and roads.isA(offered, class) then classes[#classes + 1] = offered end
          end
          for _, objectClass in ipairs(classes) do
            calls[#calls + 1] = { count = count, position = position, class = objectClass, others = others }
          end
        end
      end
    end
    if #forms == 0 and count >= 1 then
      for position = 1, math.min(count, 2) do
        for _, filler in ipairs({ zero, yes }) do
          for _, class in ipairs(OFFERED) do
            local others = {}
            for i = 1, count do others[i] = filler end
            calls[#calls + 1] = { count = count, position = position, class = class, others = others }
          end
        end
      end
    end
  end
  return calls
end

-- The argument list of a one-object call with `object` in its place.
function roads.withObject(call, object, context)
  local args = roads.make(call.others, call.count, context)
  args[call.position] = object
  return args
end

-- The functions of a class that keep an object they are given, found by calling each on a fresh
-- object of the class with a fresh object and seeing that object's count grow: { entry, call,
-- node = whether it keeps nodes, anyRef = whether it also keeps an object of no node class (a
-- user object, which may be anything the script links), holdsCaller = whether something then
-- holds the object called too (the action manager, for runAction) }. Made once for each class.
local keepersOf = {}
function roads.keepers(name)
  if keepersOf[name] then return keepersOf[name] end
  local found = {}
  local maker = roads.ownMaker(name)
  for _, member in ipairs(maker and roads.members(roads.byName[name]) or {}) do
    local entry = member.entry
    if mayKeep(entry.name) and not leftOut(name, entry.name) then
      for _, call in ipairs(oneObjectCalls(entry)) do
        local holder, object = maker(), roads.fresh(call.class)
        local before, holderBefore = roads.countOf(object), roads.countOf(holder)
        if holder and before and roads.call(holder, entry.name, roads.withObject(call, object))
            and (roads.countOf(object) or 0) > before then
          local keeper = { entry = entry, call = call, node = roads.isA(tolua.type(object), "cc.Node"),
            holdsCaller = (roads.countOf(holder) or 0) > holderBefore }
          if keeper.node then
            local other = roads.freshAction()
            local otherCall = { count = call.count, position = call.position, others = call.others }
            local was = roads.countOf(other)
            keeper.anyRef = roads.call(maker(), entry.name, roads.withObject(otherCall, other))
              and roads.countOf(other) > was
          end
          found[#found + 1] = keeper
          break
        end
      end
    end
  end
  keepersOf[name] = found
  return found
end

return roads
