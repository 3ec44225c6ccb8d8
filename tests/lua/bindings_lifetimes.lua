-- Nothing a script can reach is freed while a call or the frame still uses it, checked on every
-- road the binding tables list rather than on a list written by hand: every bound function of
-- every node class whose name says it lets something go (see LETS_GO), own or inherited, run
-- on a fresh object of the class in three situations:
--
-- 1. after a visit in the same frame: the caller holds a fresh object through each of its
--    functions that keep one (children, displays, images, stencils, program states, found by
--    calling them; see binding_roads.keepers), under a holder of its own in the scene; inside a
--    scheduled function the holder is visited and then the function is called; the frame is
--    drawn;
-- 2. what it lets go holds the caller's last reference: each call of situation 1 that let held
--    nodes go is made again where those nodes carry the caller as their user object and
--    nothing else holds the caller;
-- 3. the caller's only owner is its action: taken out of the scene with removeFromParent(false)
--    while it runs an action, a long one or one that a function of its own started (a menu
--    item's zoom, a button's highlight).
--
-- Each function is called with the objects the case set up, their tag (1), index (0) and name
-- ("swept"), both booleans, a fresh object of a class it asks, nil and a callback; one case
-- serves each argument list until a call lets something of it go. The callbacks are hazardous
-- (binding_roads.hazards), and so is the script handler that the caller and each node it holds
-- carry: the first time the engine calls one (for a handler, when its node is taken out of the
-- tree), it takes its node and that node's parent out of the tree, releases an object whose
-- last release is pending (which must raise), runs an action on its node, visits its node's
-- holder into a render texture and empties it, draws a frame or asks for a restart, each the
-- next of these in turn. The sweep retains nothing for them: the situations are about who holds
-- the last reference. A scene is run, not held in the scene:
-- its calls of situation 1 are made without a visit, and situation 3 leaves it out.
-- AddressSanitizer sees any read of freed memory, LeakSanitizer a cycle left behind. A function
-- added to a table later is called without editing this test. A crash names no function;
-- GX_SWEEP_TRACE=1 prints each before it runs.
local t = require "gxtest"
local roads = require "binding_roads"

local scene = t.scene()
local trace = os.getenv("GX_SWEEP_TRACE") and function(...) io.stderr:write(table.concat({ ... }, " "), "\n") end
  or function() end

-- The verbs of the functions that let something go: they remove, stop, replace, set, clean,
-- clear, reset, unregister, unschedule, change, switch, disable, delete, dequeue or pop, and a
-- menu item's selection and activation, which stop its zoom.
local LETS_GO = { "remove", "stop", "replace", "set", "clean", "clear", "reset", "unregister", "unschedule", "change",
  "switch", "disable", "delete", "dequeue", "pop", "selected", "unselected", "activate" }
local function letsGo(name)
  for _, verb in ipairs(LETS_GO) do
    if name:find("^" .. verb) then return true end
  end
  return false
end

local TAG, INDEX, NAME = 1, 0, "swept"
local always = roads.always

-- The argument values of a case: makers handed the case, { caller, objects = what it holds }.
local function objectOf(class)
  return function(case)
    for _, object in ipairs(case.objects) do
      if roads.isObjectOf(object, class) then return object end
    end
    return roads.fresh(class)
  end
end
local function first(case) return case.objects[1] end
local function last(case) return case.objects[#case.objects] end
local function palette(kind, class, nullable)
  if kind == "number" then return { always(TAG), always(INDEX) } end
  if kind == "boolean" then return { always(true), always(false) } end
  if kind == "string" then return { always(NAME) } end
  if kind == "function" then return { roads.callback } end
  if kind == "none" then return { always(nil) } end
  if kind == "array" then return { function(case) return { objectOf(class)(case) } end } end
  if kind == "object" then
    local values = { objectOf(class), function() return roads.fresh(class) end }
    if nullable then values[3] = always(nil) end
    return values
  end
  return { roads.fullTable }
end
local plain = { first, last, always(TAG), always(INDEX), always(NAME), always(true), always(false), always(nil),
  roads.freshNode, roads.callback }

-- The counts of the caller and of what it holds: a call that changes none let nothing go, so
-- the case serves the next argument list. A last release leaves its count as it was (the pool
-- takes it over), so the sweep holds each object around a call and reads the counts while it
-- holds them; its own release afterwards is the last one when the call let the object go.
local function countsOf(case)
  local counts = { roads.countOf(case.caller) or -1 }
  for _, object in ipairs(case.objects) do counts[#counts + 1] = roads.countOf(object) or -1 end
  return counts
end
local function eachHeld(case, method)
  for _, object in ipairs({ case.caller, unpack(case.objects) }) do
    if roads.countOf(object) then object[method](object) end
  end
end

-- The held nodes whose count a call took down, by their place in the case.
local function droppedNodes(case, before, after)
  local dropped = {}
  for k, object in ipairs(case.objects) do
    if after[k + 1] < before[k + 1] and roads.isObjectOf(object, "cc.Node") then dropped[#dropped + 1] = k end
  end
  return dropped
end

-- Calls the road's function with one argument list on the case; whether the call changed what
-- the case set up (see sweep).
local function callChanged(case, road, makers, dropped, state)
  local function call()
    roads.call(case.caller, road.entry.name, roads.make(makers, road.count, case))
  end
  if not dropped then
    local was = state and state(case)
    call()
    return not state or state(case) ~= was
  end
  eachHeld(case, "retain")
  local counts = countsOf(case)
  call()
  local after = countsOf(case)
  eachHeld(case, "release")
  if table.concat(after, " ") == table.concat(counts, " ") then return false end
  local places = droppedNodes(case, counts, after)
  if #places > 0 then dropped(road, makers, places) end
  return true
end

-- Runs the roads of one situation for a class: `setUp(road)` makes a case or nil, `around(cases,
-- run)` runs `run` where the situation wants it (once the pool let go of what the cases made),
-- `tearDown(case)` breaks what the case links. Each round sets a case up for every road with
-- argument lists left, and each case runs lists until one lets something go: `dropped(road,
-- makers, places)` hears of each call that let held nodes go. Without `dropped` the sweep holds
-- nothing around a call (the last reference must go inside it) and `state(case)`, when given,
-- tells whether a call changed anything (else a case serves one list).
local function sweep(situation, roadsOfClass, setUp, around, tearDown, dropped, state)
  local pending = roadsOfClass
  while #pending > 0 do
    local cases = {}
    for _, road in ipairs(pending) do
      local case = setUp(road)
      if case then
        case.road = road
        cases[#cases + 1] = case
      else
        road.next = #road.lists + 1
      end
    end
    -- A frame lets the pool go, as a game's frames do: after the frame is drawn (a render
    -- texture a call began draws from commands it owns).
    t.frames(1)
    around(cases, function(case, before)
      local road = case.road
      while road.next <= #road.lists do
        local makers = road.lists[road.next]
        road.next = road.next + 1
        if before then before(case) end
        trace(situation, road.where, road.next - 1)
        if callChanged(case, road, makers, dropped, state) then break end
      end
    end)
    for _, case in ipairs(cases) do tearDown(case) end
    t.frames(1)
    local left = {}
    for _, road in ipairs(pending) do
      if road.next <= #road.lists then left[#left + 1] = road end
    end
    pending = left
  end
end

-- The roads of a class: each function that lets something go with each of its argument lists.
local function roadsOf(class)
  local found = {}
  for _, member in ipairs(roads.members(class)) do
    local entry = member.entry
    if letsGo(entry.name) and not roads.isLeftOut(class.name, entry.name) then
      for _, count in ipairs(roads.countsOf(entry)) do
        found[#found + 1] = { entry = entry, count = count, next = 1, where = class.name .. ":" .. entry.name,
          lists = roads.argumentMakers(entry, count, palette, plain) }
      end
    end
  end
  return found
end

-- A fresh object of the class holding a fresh object through each of its keepers but those that
-- make something else hold the caller too (runAction: situation 3 has actions); with
-- `carriers`, the held objects at those places carry the caller as their user object. The caller
-- and the held nodes do a hazard when they are taken out of the tree.
local function holding(class, carriers)
  local caller = roads.ownMaker(class.name)()
  if caller == nil then return nil end
  local case = { caller = caller, objects = {} }
  for _, keeper in ipairs(roads.keepers(class.name)) do
    local object = not keeper.holdsCaller and roads.fresh(keeper.call.class)
    if object and roads.call(caller, keeper.entry.name, roads.withObject(keeper.call, object)) then
      if roads.isObjectOf(object, "cc.Node") then
        object:setTag(TAG)
        object:setName(NAME)
      end
      case.objects[#case.objects + 1] = object
    end
  end
  for _, place in ipairs(carriers or {}) do
    local object = case.objects[place]
    if object == nil then return nil end
    object:setUserObject(caller)
  end
  for _, object in ipairs({ caller, unpack(case.objects) }) do
    if roads.isObjectOf(object, "cc.Node") then roads.hazardOnRemoval(object) end
  end
  return case
end

-- Breaks the links a case made: the caller's actions stop, the held nodes drop their user
-- object (a call on a freed object is refused as a call on an emptied userdata).
local function unlink(case)
  pcall(case.caller.stopAllActions, case.caller)
  for _, object in ipairs(case.objects) do
    if roads.isObjectOf(object, "cc.Node") then pcall(object.setUserObject, object, nil) end
  end
end

local function directly(cases, run)
  for _, case in ipairs(cases) do run(case) end
end

-- Runs each case's calls inside a frame, after a visit of its holder; the frame is drawn.
local function afterVisits(class)
  return function(cases, run)
    t.insideAFrame(class.name .. ": the calls after a visit", function()
      for _, case in ipairs(cases) do
        run(case, function() case.holder:visit() end)
      end
    end)
  end
end

-- 1. After a visit in the same frame (a scene: its calls alone); the calls that let held nodes
-- go are returned as roads of one argument list each, with the places of those nodes.
local function afterAVisit(class)
  local dropping = {}
  local function dropped(road, makers, places)
    dropping[#dropping + 1] = { entry = road.entry, count = road.count, where = road.where, lists = { makers },
      next = 1, carriers = places }
  end
  if roads.isA(class.name, "cc.Scene") then
    sweep("calls", roadsOf(class), function() return holding(class) end, directly, unlink, dropped)
    return dropping
  end
  sweep("after a visit", roadsOf(class), function()
    local case = holding(class)
    if case == nil then return nil end
    -- The sweep's reference: a hazard may take the holder out of the scene.
    case.holder = cc.Node:create()
    case.holder:retain()
    scene:addChild(case.holder)
    case.holder:addChild(case.caller)
    return case
  end, afterVisits(class), function(case)
    unlink(case)
    case.holder:removeFromParent()
    case.holder:release()
  end, dropped)
  return dropping
end

-- 2. What it lets go holds the caller's last reference.
local function lastReference(class, dropping)
  sweep("last reference", dropping, function(road) return holding(class, road.carriers) end, directly, unlink)
end

-- The functions of a class that start an action of its own on an object in the scene (a menu
-- item's selection, a button's highlight): no argument, or true.
local function startersOf(class)
  local maker = roads.ownMaker(class.name)
  local found = {}
  for _, member in ipairs(roads.members(class)) do
    local entry = member.entry
    local counts = roads.countsOf(entry)
    if not roads.isLeftOut(class.name, entry.name) and (counts[1] == 0 or counts[1] == 1) then
      local caller = maker()
      scene:addChild(caller)
      local args = counts[1] == 0 and roads.args() or roads.args(true)
      if roads.call(caller, entry.name, args) and caller:getNumberOfRunningActions() > 0 then
        found[#found + 1] = { entry = entry, args = args }
      end
      pcall(caller.removeFromParent, caller)
    end
  end
  t.frames(1)
  return found
end

-- 3. The caller's only owner is its action: a long one, or one it started itself.
local function onlyOwnerItsAction(class)
  local starts = { false }
  for _, starter in ipairs(startersOf(class)) do starts[#starts + 1] = starter end
  for _, start in ipairs(starts) do
    sweep("only owner its action", roadsOf(class), function()
      local caller = roads.ownMaker(class.name)()
      if caller == nil then return nil end
      scene:addChild(caller)
      local case = { caller = caller, objects = {} }
      if start then
        roads.call(caller, start.entry.name, start.args)
      else
        local action = cc.DelayTime:create(100)
        action:setTag(TAG)
        caller:runAction(action)
        case.objects[1] = action
      end
      caller:removeFromParent(false)
      if caller:getNumberOfRunningActions() == 0 then return nil end
      return case
    end, directly, unlink, nil, function(case)
      -- A call that stops no action and takes no reference leaves the action the only owner.
      local ok, running = pcall(case.caller.getNumberOfRunningActions, case.caller)
      return tostring(ok and running) .. " " .. tostring(roads.countOf(case.caller))
    end)
  end
end

local nodeClasses = 0
for _, class in ipairs(roads.classes) do
  if roads.isA(class.name, "cc.Node") and roads.ownMaker(class.name) then
    nodeClasses = nodeClasses + 1
    lastReference(class, afterAVisit(class))
    if not roads.isA(class.name, "cc.Scene") then onlyOwnerItsAction(class) end
    t.eq(cc.Director:getInstance():getRunningScene(), scene, class.name .. " leaves the running scene")
  end
end
t.check(nodeClasses > 100, "the sweep reached the node classes")
t.eq(roads.hazardsNotRun(), "", "the hazards no removal handler did")
