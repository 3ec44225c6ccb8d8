-- Every bound function of every class, taken from the binding tables, called with plain
-- arguments: a static on its class table, a member on a freshly created object (one that a
-- creator of the class itself makes with plain arguments, "create" or "new" first), and again on
-- a fresh object whose own children were all taken out by its functions that remove them all
-- (removeAll..., no argument: a widget's renderers, an item's label, a scroll view's container).
-- A class registered by hand is swept with the functions it inherits too, found through its
-- class table's metatables (one whose objects no creator makes, on its shared instance). Then
-- every function of the libraries (the GL functions, the drawing primitives, helper tables,
-- globals), from a GL node's draw function, inside the frame's drawing. Each call raises an
-- error or answers; none crashes (AddressSanitizer sees any bad read), and the objects then
-- draw a frame. A function added to a table later is called without editing this test, and
-- one the sweep never calls fails it.
--
-- Plain arguments, for each count the table accepts (a hand-written function of the tables'
-- classes counts its own: 0 to 2; a function registered by hand, 0 to 9): nil, 0, 1, -1, "",
-- true, {}, a table of every field a point, size, rectangle or colour has, a fresh node (a
-- sprite), a fresh action and a callback, the same value in every position; for an entry whose
-- table spells its types, the first plain value of each type (numbers 0, 1, -1; both booleans;
-- ""; the two tables; a fresh object of the class asked, and nil) in each position with each
-- other value of that position's type in turn; for arguments of unknown types, every pair of
-- plain values for two and for three (then 0 third), and for more than two each value in each
-- position among zeros. A hand-written function, whose table row gives no kind, is called both
-- on the class table and on an object.
--
-- The callbacks are hazardous (binding_roads.hazards): the first time the engine calls one, it
-- takes its node and that node's parent out of the tree, releases a reference the sweep
-- retained for it and then an object whose last release is pending (which must raise), runs an
-- action on its node, visits its node's holder into a render texture and empties it, draws a
-- frame or asks for a restart, each callback the next of these in turn.
--
-- A crash names no function; GX_SWEEP_TRACE=1 prints each before it runs.
local t = require "gxtest"
local roads = require "binding_roads"

local scene = t.scene()
local trace = os.getenv("GX_SWEEP_TRACE") and function(...) io.stderr:write(table.concat({ ... }, " "), "\n") end
  or function() end

-- What the sweep leaves out (calls that would end or reset the process or the world it runs
-- in, or reach outside the machine) is listed in binding_roads, with why.
local isExcluded = roads.isLeftOut

-- The plain values, as makers: each call gets its own table and its own fresh node.
local always = roads.always
local function newTable() return {} end
local plain = { always(nil), always(0), always(1), always(-1), always(""), always(true), newTable, roads.fullTable,
  roads.freshNode, roads.freshAction, roads.callback }
local function palette(kind, class, nullable)
  if kind == "number" then return { always(0), always(1), always(-1) } end
  if kind == "boolean" then return { always(true), always(false) } end
  if kind == "string" then return { always("") } end
  if kind == "function" then return { roads.callback } end
  if kind == "none" then return { always(nil) } end
  if kind == "array" then return { newTable, function() return { roads.fresh(class) } end } end
  if kind == "object" then
    local values = { function() return roads.fresh(class) end }
    if nullable then values[2] = always(nil) end
    return values
  end
  return { newTable, roads.fullTable }
end

-- Calls the function `name` of `receiver` with every plain argument list of the entry; the
-- callbacks among them hold a reference of the receiver for the hazard that releases it.
local function callEverywhere(where, receiver, entry)
  trace(where)
  local context = { receiver = receiver, retains = true }
  for _, count in ipairs(roads.countsOf(entry)) do
    for _, makers in ipairs(roads.argumentMakers(entry, count, palette, plain)) do
      roads.call(receiver, entry.name, roads.make(makers, count, context))
    end
  end
end

-- Whether a frame draws the running scene: a GL node in it is drawn (a call that hid the scene
-- or sent the frame's drawing elsewhere would leave the rest of the sweep drawing nothing).
local lookout, lookoutDrawn = cc.GLNode:create(), 0
lookout:registerScriptDrawHandler(function() lookoutDrawn = lookoutDrawn + 1 end)
scene:addChild(lookout)
local function drawsTheScene()
  local before = lookoutDrawn
  t.frames(1)
  return lookoutDrawn > before
end

-- The objects a class's calls were made on, in one frame under a holder of their own, which
-- cleans them up as it lets them go: the nodes drawn, the actions run, each on a node of its
-- own, so that the callbacks they carry are called. A scene is not drawn (it is drawn by running
-- it, and a transition's life events are those of the running scene): its actions are stopped,
-- as a script stops those of a node it never shows, which the action manager would keep
-- otherwise. A callback may take the holder out of the scene as its node enters: it is put back
-- for the next. Then the references retained for callbacks never called go.
local function drawAll(objects)
  local holder = cc.Node:create()
  holder:retain()
  local function add(node)
    if holder:getParent() ~= scene then
      holder:removeFromParent()
      scene:addChild(holder)
    end
    return pcall(holder.addChild, holder, node)
  end
  for _, object in ipairs(objects) do
    if roads.isObjectOf(object, "cc.Node") and not roads.isGone(object) then
      if roads.isObjectOf(object, "cc.Scene") then
        pcall(object.stopAllActions, object)
      else
        add(object)
      end
    elseif roads.isObjectOf(object, "cc.Action") and not roads.isGone(object) then
      local target = cc.Node:create()
      if add(target) then pcall(target.runAction, target, object) end
    end
  end
  t.frames(1)
  holder:removeAllChildren()
  holder:removeFromParent()
  holder:release()
  roads.letGoOfCallbacks()
  t.collect()
end

local swept, objects = 0, 0
for _, class in ipairs(roads.classes) do
  local nodes = {}
  -- Statics on the class table, the results kept for the frame.
  for _, entry in ipairs(roads.statics(class)) do
    if entry.kind ~= "constructor" and not isExcluded(class.name, entry.name) then
      callEverywhere(class.name .. "." .. entry.name, class.table, entry)
      swept = swept + 1
    end
  end
  -- Members on fresh objects of the class, one object for each function, then on stripped ones.
  local maker = roads.ownMaker(class.name)
  local members = maker and roads.members(class) or {}
  local strippers = {}
  for _, member in ipairs(members) do
    local counts = roads.countsOf(member.entry)
    if member.entry.name:find("^removeAll") and counts[1] == 0 and not isExcluded(class.name, member.entry.name) then
      strippers[#strippers + 1] = member.entry.name
    end
  end
  -- A stripped object is kept through a frame, so that what it let go is freed before the calls.
  local strippedObjects = {}
  if #strippers > 0 then
    for i = 1, #members do
      local object = maker()
      for _, name in ipairs(strippers) do roads.call(object, name, roads.args()) end
      if roads.countOf(object) then object:retain() end
      strippedObjects[i] = object
    end
    t.frames(1)
  end
  for _, objectOf in ipairs({ function() return maker() end, #strippers > 0 and function(i) return strippedObjects[i] end
      or nil }) do
    for i, member in ipairs(members) do
      if not isExcluded(class.name, member.entry.name) then
        local object = objectOf(i)
        if object ~= nil then
          objects = objects + 1
          callEverywhere(class.name .. ":" .. member.entry.name, object, member.entry)
          nodes[#nodes + 1] = object
          swept = swept + 1
        end
      end
    end
  end
  for _, object in pairs(strippedObjects) do
    if roads.countOf(object) then object:release() end
  end
  drawAll(nodes)
  -- The world the sweep runs in stays: what would replace it is left out above.
  t.eq(cc.Director:getInstance():getRunningScene(), scene, class.name .. " leaves the running scene")
  t.check(drawsTheScene(), class.name .. " leaves the frames drawing the scene")
end
t.check(swept > 3000 and objects > 1000, "the sweep reached the tables' functions")

-- The libraries, from the draw function of a GL node in the scene: inside the frame's drawing,
-- where the GL functions and the drawing primitives are meant to be called. A screen capture
-- among them writes files named by the plain values into the writable folder: those that were
-- not there before go afterwards.
local writable = cc.FileUtils:getInstance():getWritablePath()
local captures = {}
for _, value in ipairs(plain) do
  local ok, made = pcall(value)
  local path = ok and (type(made) == "number" or type(made) == "string") and made ~= "" and writable .. made
  local existing = path and io.open(path)
  if existing then existing:close() elseif path then captures[#captures + 1] = path end
end
local glNode = cc.GLNode:create()
glNode:registerScriptDrawHandler(function()
  glNode:unregisterScriptDrawHandler()
  for _, library in ipairs(roads.libraries) do
    t.check(library.table ~= nil, library.name .. " is set")
    for _, entry in ipairs(library.table and library.entries or {}) do
      trace(library.name .. "." .. entry.name)
      for _, count in ipairs(roads.countsOf(entry)) do
        for _, makers in ipairs(roads.argumentMakers(entry, count, palette, plain)) do
          roads.callLibrary(rawget(library.table, entry.name), roads.make(makers, count, {}))
        end
      end
    end
  end
end)
scene:addChild(glNode)
t.frames(1)
glNode:removeFromParent()
roads.letGoOfCallbacks()
t.frames(2)
for _, path in ipairs(captures) do os.remove(path) end
local libraryNames = {}
for _, library in ipairs(roads.libraries) do libraryNames[library.name] = true end
t.check(libraryNames.gl and libraryNames["cc.DrawPrimitives"], "the sweep found the libraries")
t.eq(cc.Director:getInstance():getRunningScene(), scene, "the libraries leave the running scene")
t.check(drawsTheScene(), "the libraries leave the frames drawing the scene")

-- Every hazard was done by some callback the engine called.
t.eq(roads.hazardsNotRun(), "", "the hazards no callback did")

-- The reach of what the tables' rows do not spell: every function an object of a class
-- registered by hand reaches by name (its own and those it inherits, found through the class
-- tables' metatables, not through rows) was called on an object or the class table of that
-- class, and every function of every library was called, but those the sweep leaves out.
local unreached = {}
for _, class in ipairs(roads.classes) do
  for _, name in ipairs(class.byHand and roads.unreached(class, isExcluded) or {}) do unreached[#unreached + 1] = name end
end
for _, library in ipairs(roads.libraries) do
  for _, entry in ipairs(library.entries) do
    if not roads.reached[library.table and rawget(library.table, entry.name) or false] then
      unreached[#unreached + 1] = library.name .. "." .. entry.name
    end
  end
end
t.eq(table.concat(unreached, " "), "", "the functions the sweep never called")
