-- harness: platform view
-- Every kind of call the engine makes into a script, made while the script's memory is bounded
-- at what the state holds (t.limitMemory(0)), one case per road: when the arguments need memory
-- their push fails, the function is not called, the log names the road and Lua's reason, the
-- game draws its next frame, and the road calls the function again once memory is back. A road
-- whose arguments take no memory (numbers, the empty string, objects and strings the script
-- holds already) calls its function even under the bound. First the probe of a listener of
-- "director_after_update": the frames after the failure are drawn. (The video player wants the
-- platform view.)
local t = require "gxtest"
local socket = require "socket"
local P = require "physics_support"
-- The compiler records its traces in the script's memory too: under the bound it would fail on
-- its own.
jit.off()

local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scene = t.scene()
local files = cc.FileUtils:getInstance()
for _, folder in ipairs({ "studio", "studio/scene", "studio/components", "studio/armature", "studio/ui", "audio" }) do
  files:addSearchPath(t.data(folder))
end

local NOT_CALLED = ": not called: not enough memory"

-- The probe: one bounded frame fails the listener's push; the director goes on drawing.
do
  local calls = 0
  local listener = cc.EventListenerCustom:create("director_after_update", function() calls = calls + 1 end)
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  t.clearLog()
  t.limitMemory(0)
  local ok, err = pcall(t.frames, 1)
  t.limitMemory()
  t.check(ok, "the bounded frame raised nothing into the script: " .. tostring(err))
  t.eq(calls, 0, "the listener was not called")
  t.eq(#t.logged("[LUA ERROR] custom event 'director_after_update'" .. NOT_CALLED), 1, "the failure, logged")
  local before = director:getTotalFrames()
  t.frames(4)
  t.eq(director:getTotalFrames(), before + 4, "the four frames after it are drawn")
  t.eq(calls, 4, "and call the listener")
  dispatcher:removeEventListener(listener)
end

-- Objects a case uses one at a time, made before the bound: `make(i)` for i = 1 .. count.
local function several(count, make)
  local made = {}
  for i = 1, count do made[i] = make(i) end
  return made
end

-- Engine objects a case keeps across frames (the frame's pool would take them), let go when
-- the case ends.
local held = {}
local function keep(object)
  object:retain()
  held[#held + 1] = object
  return object
end
local function releaseHeld()
  for i = #held, 1, -1 do
    held[i]:release()
    held[i] = nil
  end
end

-- A frame for the roads the frame loop takes.
local function frame() t.frames(1) end

-- A frame, the first time after `ask` (a request the road answers in a later frame).
local function once(ask)
  local asked = false
  return function()
    if not asked then
      asked = true
      ask()
    end
    t.frames(1)
  end
end

local function tap(x, y)
  t.touch("began", 1, x, y)
  t.touch("ended", 1, x, y)
end

-- A layer on the scene with its script input switched on by `enable`; answers the layer's
-- going.
local function inputLayer(enable)
  local layer = cc.Layer:create()
  scene:addChild(layer)
  enable(layer)
  return function() layer:removeFromParent() end
end

local function listening(listener)
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  return function() dispatcher:removeEventListener(listener) end
end

-- Runs `fire` under the bound until `reached`, the bound lifted between two: up to `steps` times
-- for the roads the frame loop drives (a frame each), and `pause` seconds apart until the road
-- is reached (30 s at most, however loaded the machine) for what another thread hands over.
-- Answers what the last one raised into the script.
local function underTheBound(fire, reached, steps, pause)
  local raised
  local deadline = socket.gettime() + 30
  local step = 0
  repeat
    step = step + 1
    t.limitMemory(0)
    local ok, err = pcall(fire)
    t.limitMemory()
    raised = (not ok) and err or nil
    if reached() then break end
    if pause then socket.sleep(pause) end
  until (pause and socket.gettime() > deadline) or (not pause and step >= (steps or 1))
  return raised
end

-- One road. `case.setup(called)` arranges for the road to call `called` and answers `fire`,
-- which makes the engine take the road (again at each call: a new object where the first one
-- cannot be used twice), what to clean up, and what to fire once memory is back when that
-- differs (a second request where the first one was answered). What `fire` calls is looked up
-- before the bound: a class remembers where it found a name, and the first lookup takes
-- memory. `takesMemory`: the road's arguments need memory; `answer`: what `called` returns.
local function expectRoad(case)
  local calls = 0
  local function called() calls = calls + 1 return case.answer end
  local fire, cleanup, again = case.setup(called)
  again = again or fire
  t.clearLog()
  local failure = "[LUA ERROR] " .. case.road .. NOT_CALLED
  local raised = underTheBound(fire, function() return calls > 0 or #t.logged(failure) > 0 end, case.steps,
    case.pause)
  if case.takesMemory then
    t.eq(calls, 0, case.road .. ": not called while its arguments did not fit")
    t.eq(#t.logged(failure), 1, case.road .. ": the failure logged with the road and the reason")
  else
    t.check(calls > 0, case.road .. ": called under the bound, its arguments taking no memory")
    t.eq(#t.logged("[LUA ERROR]"), 0, case.road .. ": nothing failed")
  end
  t.eq(raised, nil, case.road .. ": nothing raised into the script")
  local frames = director:getTotalFrames()
  t.frames(1)
  t.eq(director:getTotalFrames(), frames + 1, case.road .. ": the next frame is drawn")
  local before = calls
  local deadline = socket.gettime() + 30
  repeat
    again()
    if case.pause then socket.sleep(case.pause) end
  until calls > before or socket.gettime() > deadline
  t.check(calls > before, case.road .. ": called again once memory is back")
  if cleanup then cleanup() end
  releaseHeld()
end

local cases = {
  -- Script events (the engine's ScriptEvent kinds).
  { road = "node event 'enter'", takesMemory = true, setup = function(called)
      local nodes = several(2, function()
        local node = keep(cc.Node:create())
        node:registerScriptHandler(called)
        return node
      end)
      local n, addChild = 0, scene.addChild
      return function() n = n + 1 addChild(scene, nodes[n]) end,
        function() for _, node in ipairs(nodes) do node:removeFromParent() end end
    end },
  { road = "menu item tap", setup = function(called)
      local item = keep(cc.MenuItemSprite:create(cc.Sprite:create(), cc.Sprite:create()))
      item:registerScriptTapHandler(called)
      local activate = item.activate
      return function() activate(item) end
    end },
  { road = "call-func action", setup = function(called)
      local node = cc.Node:create()
      scene:addChild(node)
      local actions = several(60, function() return keep(cc.CallFunc:create(called)) end)
      local n, runAction = 0, node.runAction
      return function() n = n + 1 runAction(node, actions[n]) t.frames(1) end,
        function() node:removeFromParent() end
    end },
  { road = "scheduler tick", steps = 3, setup = function(called)
      local scheduler = director:getScheduler()
      local entry = scheduler:scheduleScriptFunc(called, 0, false)
      return frame, function() scheduler:unscheduleScriptEntry(entry) end
    end },
  { road = "layer touch 'began'", answer = true, setup = function(called)
      return function() tap(10, 10) end, inputLayer(function(layer)
        layer:registerScriptTouchHandler(called)
        layer:setTouchEnabled(true)
      end)
    end },
  { road = "layer touches 'began'", takesMemory = true, setup = function(called)
      return function() tap(10, 10) end, inputLayer(function(layer)
        layer:registerScriptTouchHandler(called, true)
        layer:setTouchEnabled(true)
      end)
    end },
  { road = "layer keypad 'backClicked'", takesMemory = true, setup = function(called)
      return function() t.key(7, true) t.key(7, false) end, inputLayer(function(layer)
        layer:registerScriptKeypadHandler(called)
        layer:setKeyboardEnabled(true)
      end)
    end },
  { road = "layer acceleration", setup = function(called)
      local accelerating
      local remove = inputLayer(function(layer)
        layer:registerScriptAccelerateHandler(called)
        layer:setAccelerometerEnabled(true)
        accelerating = layer
      end)
      return function() t.accelerate(0.5, 0.25, -1, 2) end, function()
        accelerating:setAccelerometerEnabled(false)
        remove()
      end
    end },
  { road = "control event", setup = function(called)
      local control = keep(cc.Control:create())
      control:registerControlEventHandler(called, 1)
      local send = control.sendActionsForControlEvents
      return function() send(control, 1) end
    end },
  { road = "named event", setup = function(called)
      local view = keep(cc.ScrollView:create({ width = 100, height = 80 }))
      view:setDelegate()
      view:registerScriptHandler(called, 0)
      local offsets = several(40, function(i) return { x = -i, y = 0 } end)
      local n, setOffset = 0, view.setContentOffset
      return function() n = n + 1 setOffset(view, offsets[n]) end
    end },
  -- Handler-type events of the listeners scripts make.
  { road = "custom event 'director_after_visit'", takesMemory = true, setup = function(called)
      return frame, listening(cc.EventListenerCustom:create("director_after_visit", called))
    end },
  { road = "acceleration", takesMemory = true, setup = function(called)
      cc.Device:setAccelerometerEnabled(true)
      local stop = listening(cc.EventListenerAcceleration:create(called))
      return function() t.accelerate(0.5, 0.25, -1, 2) end, function()
        stop()
        cc.Device:setAccelerometerEnabled(false)
      end
    end },
  { road = "key pressed", takesMemory = true, setup = function(called)
      local listener = cc.EventListenerKeyboard:create()
      listener:registerScriptHandler(called, 38)
      return function() t.key(30, true) t.key(30, false) end, listening(listener)
    end },
  { road = "touch began", takesMemory = true, answer = true, setup = function(called)
      local listener = cc.EventListenerTouchOneByOne:create()
      listener:registerScriptHandler(called, 40)
      return function() tap(10, 10) end, listening(listener)
    end },
  { road = "touches began", takesMemory = true, setup = function(called)
      local listener = cc.EventListenerTouchAllAtOnce:create()
      listener:registerScriptHandler(called, 44)
      return function() tap(10, 10) end, listening(listener)
    end },
  { road = "mouse down", setup = function(called)
      local listener = cc.EventListenerMouse:create()
      listener:registerScriptHandler(called, 48)
      local event, dispatch = keep(cc.EventMouse:new(1)), dispatcher.dispatchEvent
      return function() dispatch(dispatcher, event) end, listening(listener)
    end },
  { road = "table cell count query", tableKind = 8, setup = function(called)
      local view = keep(cc.TableView:create({ width = 100, height = 100 }))
      view:registerScriptHandler(called, 8)
      local reload = view.reloadData
      return function() reload(view) end
    end },
  { road = "armature movement event 'walk'", takesMemory = true, steps = 5, setup = function(called)
      ccs.ArmatureDataManager:getInstance():addArmatureFileInfo("armature/hero.json")
      local armature = ccs.Armature:create("Hero")
      scene:addChild(armature)
      local animation = armature:getAnimation()
      animation:setMovementEventCallFunc(called)
      -- Played by index (the file's first movement): the script holds no string of its name.
      -- It starts at the next frame, and each loop completes later.
      animation:playWithIndex(0)
      return frame, function() armature:removeFromParent() end
    end },
  { road = "armature frame event 'step'", takesMemory = true, steps = 60, setup = function(called)
      local armature = ccs.Armature:create("Hero")
      scene:addChild(armature)
      armature:getAnimation():setFrameEventCallFunc(called)
      armature:getAnimation():playWithIndex(0)
      return frame, function() armature:removeFromParent() end
    end },
  { road = "skeleton event 'start'", takesMemory = true, setup = function(called)
      local skeleton = sp.SkeletonAnimation:create(t.data("skel/plain.json"), t.data("skel/parts.atlas"))
      scene:addChild(skeleton)
      skeleton:registerSkelEventHandler(called, 0)
      local n, setAnimation = 0, skeleton.setAnimation
      return function()
        n = n + 1
        setAnimation(skeleton, n % 2, "spin", false)
        t.frames(1)
      end, function() skeleton:removeFromParent() end
    end },
  { road = "physics contact begin", takesMemory = true, answer = true, setup = function(called)
      -- Balls resting in the floor of worlds stepped by hand: a contact begins at each one's
      -- first step.
      local worlds = several(2, function()
        local s, world = P.world()
        P.reported(s, cc.PhysicsBody:createEdgeBox({ width = 480, height = 320 }), 240, 160)
        P.reported(s, cc.PhysicsBody:createCircle(10), 240, 5)
        keep(s)
        return { scene = s, world = world }
      end)
      local listener = cc.EventListenerPhysicsContact:create()
      listener:registerScriptHandler(called, 53)
      local stop = listening(listener)
      local n, step = 0, worlds[1].world.step
      return function()
        n = math.min(n + 1, 2)
        step(worlds[n].world, 1 / 60)
      end, stop
    end },
  { road = "GLNode draw", takesMemory = true, setup = function(called)
      local node = cc.GLNode:create()
      node:registerScriptDrawHandler(called)
      scene:addChild(node)
      return frame, function() node:removeFromParent() end
    end },
  -- The other roads of the bindings.
  { road = "notification", setup = function(called)
      t.observe("memory bounded", called)
      return function() t.notify("memory bounded") end, function() t.unobserve("memory bounded") end
    end },
  { road = "widget event", setup = function(called)
      local widget = ccui.Widget:create()
      widget:ignoreContentAdaptWithSize(false)
      widget:setContentSize({ width = 40, height = 40 })
      widget:setAnchorPoint({ x = 0, y = 0 })
      widget:setTouchEnabled(true)
      scene:addChild(widget)
      widget:addTouchEventListener(called)
      return function() tap(20, t.height - 20) end, function() widget:removeFromParent() end
    end },
  { road = "focus change", setup = function(called)
      local widgets = several(2, function()
        local widget = ccui.Widget:create()
        scene:addChild(widget)
        return widget
      end)
      local listener = cc.EventListenerFocus:create()
      listener:registerScriptHandler(called)
      local stop = listening(listener)
      local n, requestFocus = 0, widgets[1].requestFocus
      return function() n = n % 2 + 1 requestFocus(widgets[n]) end, function()
        stop()
        for _, widget in ipairs(widgets) do widget:removeFromParent() end
      end
    end },
  { road = "timeline frame event", takesMemory = true, steps = 10, setup = function(called)
      -- The file's event frames (at frames 5 and 30 of its looping timeline), never pushed yet.
      local root = cc.CSLoader:createNode("timeline.csb")
      scene:addChild(root)
      local action = cc.CSLoader:createTimeline("timeline.csb")
      action:setFrameEventCallFunc(called)
      root:runAction(action)
      action:gotoFrameAndPlay(0, true)
      return frame, function() root:removeFromParent() end
    end },
  { road = "video player event", steps = 1000, pause = 0.005, setup = function(called)
      local player = ccexp.VideoPlayer:create()
      player:setContentSize({ width = 160, height = 120 })
      scene:addChild(player)
      player:addEventListener(called)
      player:setFileName(t.data("ui/video/clip.mp4"))
      player:play()
      return frame, function() player:removeFromParent() end
    end },
  { road = "audio finish callback 'sine_1k_mono16.wav'", takesMemory = true, steps = 1000, pause = 0.005,
    setup = function(called)
      -- The file's name made at run time: once played, the script holds no string of it.
      local function play()
        ccexp.AudioEngine:setFinishCallback(ccexp.AudioEngine:play2d("sine_1k_mono16" .. ".wav"), called)
      end
      play()
      return frame, nil, once(play)
    end },
  { road = "addImageAsync callback '" .. t.data("text/mono.png") .. "'", takesMemory = true, steps = 1000, pause = 0.005, setup = function(called)
      local cache = director:getTextureCache()
      cache:addImageAsync(t.data("text/mono.png"), called)
      return frame, nil, once(function() cache:addImageAsync(t.data("ui/cells.png"), called) end)
    end },
  { road = "captureScreen callback", takesMemory = true, steps = 1000, pause = 0.005, setup = function(called)
      -- Names made at run time: the script holds no string of them once asked.
      local base = os.tmpname()
      local function capture(suffix) cc.utils:captureScreen(called, base .. suffix) end
      capture("-first.png")
      return frame, function()
        os.remove(base)
        os.remove(base .. "-first.png")
        os.remove(base .. "-second.png")
      end, once(function() capture("-second.png") end)
    end },
  -- Loaders: what they return may not fit either, an error of the script's own call.
  { road = "parseConfig", takesMemory = true, setup = function(called)
      __onParseConfig = called
      local reader = ccs.SceneReader:getInstance()
      local create = reader.createNodeWithSceneFile
      return function() pcall(create, reader, "triggers.json") end,
        function() __onParseConfig = nil end
    end },
  { road = "custom widget properties 'MyCustom'", takesMemory = true, setup = function(called)
      local made = several(2, function() return keep(ccui.Widget:create()) end)
      local n = 0
      ccs.CustomGUIReader:create("MyCustom", function() n = n + 1 return made[n] end, called)
      local reader = ccs.GUIReader:getInstance()
      local fromJson = reader.widgetFromJsonFile
      return function() pcall(fromJson, reader, "ui/custom.json") end
    end },
}

-- A case of a table view's handler type `kind` (cc.TableView's numbers: 0 scrolled, 1 zoomed,
-- 2 tapped, 3 highlighted, 4 unhighlighted, 5 recycled, 6 cell size, 7 cell at index, 8 number
-- of cells): a view 100 by 40 on the scene, its delegate set, with a data source of 20 cells 20
-- high made before the bound; `called` runs first in the function of `kind`.
-- `fire(view, n)` makes the view take the road the n-th time. The roads push the view and its
-- cells, which the script holds already, and read numbers and cells it made: no memory.
local function tableViewCase(kind, road, fire)
  return { road = road, tableKind = kind, setup = function(called)
      local cells = several(20, function() return keep(cc.TableViewCell:create()) end)
      local view = keep(cc.TableView:create({ width = 100, height = 40 }))
      local made, dequeue = 0, view.dequeueCell
      local answers = {
        [6] = function() return 20, 100 end,
        [7] = function()
          local cell = dequeue(view)
          if cell == nil then
            made = made + 1
            cell = cells[made]
          end
          return cell
        end,
        [8] = function() return #cells end,
      }
      view:setDelegate()
      for k = 0, 8 do
        local answer = answers[k]
        view:registerScriptHandler(function(...)
          if k == kind then called() end
          if answer then return answer(...) end
        end, k)
      end
      scene:addChild(view)
      view:reloadData()
      local n = 0
      return function() n = n + 1 fire(view, n) end, function() view:removeFromParent() end
    end }
end

local offsets = several(40, function(i) return { x = 0, y = -5 * i } end)
local farOffsets = { { x = 0, y = -300 }, { x = 0, y = 0 } }
local function tapCell() tap(10, t.height - 10) end
local function reloadTable(view, _) view.reloadData(view) end
local tableViewCases = {
  tableViewCase(0, "scroll view scrolled", function(view, n) view.setContentOffset(view, offsets[n]) end),
  tableViewCase(2, "table cell tapped", tapCell),
  tableViewCase(3, "table cell highlighted", tapCell),
  tableViewCase(4, "table cell unhighlighted", tapCell),
  tableViewCase(5, "table cell recycled", function(view, n) view.setContentOffset(view, farOffsets[n % 2 + 1]) end),
  tableViewCase(6, "table cell size query", reloadTable),
  tableViewCase(7, "table cell query", reloadTable),
}
for _, case in ipairs(tableViewCases) do cases[#cases + 1] = case end

-- Every handler type of a table view has its case, but the zoom: a table view is its own scroll
-- view's delegate and tells its table delegate of no zoom, so the engine never takes that road
-- (checked here, under the bound: nothing is called, nothing logged).
do
  local kinds = { [1] = true }
  for _, case in ipairs(cases) do
    if case.tableKind then kinds[case.tableKind] = true end
  end
  for kind = 0, 8 do t.check(kinds[kind], "a case of the table view's handler type " .. kind) end
  local zoomed = 0
  local view = cc.TableView:create({ width = 100, height = 40 })
  view:setDelegate()
  view:registerScriptHandler(function() zoomed = zoomed + 1 end, 1)
  scene:addChild(view)
  local setZoom = view.setZoomScale
  t.clearLog()
  t.limitMemory(0)
  local ok = pcall(setZoom, view, 1.5)
  t.limitMemory()
  t.check(ok and zoomed == 0 and #t.logged("[LUA ERROR]") == 0, "a table view's zoom calls nothing")
  view:removeFromParent()
end

for _, case in ipairs(cases) do expectRoad(case) end
