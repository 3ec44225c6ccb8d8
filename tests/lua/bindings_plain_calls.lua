-- Every bound function of every class, taken from the binding tables, called with plain
-- arguments: a static on its class table, a member on a freshly created object (one that a
-- creator of the class itself makes with plain arguments, "create" or "new" first), and again on
-- a fresh object whose own children were all taken out by its functions that remove them all
-- (removeAll..., no argument: a widget's renderers, an item's label, a scroll view's container).
-- Each call raises an error or answers; none crashes (AddressSanitizer sees any bad read), and
-- the objects then draw a frame. A function added to a table later is called without editing
-- this test.
--
-- Plain arguments, for each count the table accepts (a hand-written function counts its own:
-- 0 to 2): nil, 0, 1, -1, "", true, {}, a table of every field a point, size, rectangle or
-- colour has, a fresh node (a sprite) and a fresh action, the same value in every position; for
-- an entry whose table spells its types, the first plain value of each type (numbers 0, 1, -1;
-- both booleans; ""; the two tables; a fresh object of the class asked, and nil) in each
-- position with each other value of that position's type in turn; for arguments of unknown
-- types, every pair of plain values for two, and each in each position among ones for more. A
-- hand-written function, whose table row gives no kind, is called both on the class table and
-- on an object.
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
  roads.freshNode, roads.freshAction }
local function palette(kind, class, nullable)
  if kind == "number" then return { always(0), always(1), always(-1) } end
  if kind == "boolean" then return { always(true), always(false) } end
  if kind == "string" then return { always("") } end
  if kind == "function" then return { always(function() end) } end
  if kind == "none" then return { always(nil) } end
  if kind == "array" then return { newTable, function() return { roads.fresh(class) } end } end
  if kind == "object" then
    local values = { function() return roads.fresh(class) end }
    if nullable then values[2] = always(nil) end
    return values
  end
  return { newTable, roads.fullTable }
end

-- Calls the function `name` of `receiver` with every plain argument list of the entry.
local function callEverywhere(where, receiver, entry)
  trace(where)
  for _, count in ipairs(roads.countsOf(entry)) do
    for _, makers in ipairs(roads.argumentMakers(entry, count, palette, plain)) do
      roads.call(receiver, entry.name, roads.make(makers, count))
    end
  end
end

-- The nodes a class's calls were made on, drawn in one frame under a holder, which cleans them
-- up as it lets them go. A scene is not drawn (it is drawn by running it, and a transition's
-- life events are those of the running scene): its actions are stopped, as a script stops those
-- of a node it never shows, which the action manager would keep otherwise.
local holder = cc.Node:create()
scene:addChild(holder)
local function drawAll(nodes)
  for _, node in ipairs(nodes) do
    if roads.isObjectOf(node, "cc.Node") and not roads.isGone(node) then
      if roads.isObjectOf(node, "cc.Scene") then
        pcall(node.stopAllActions, node)
      else
        pcall(holder.addChild, holder, node)
      end
    end
  end
  t.frames(1)
  holder:removeAllChildren()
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
end
t.check(swept > 3000 and objects > 1000, "the sweep reached the tables' functions")
