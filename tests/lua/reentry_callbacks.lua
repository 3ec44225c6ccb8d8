-- Script code that does the hazardous thing from inside a callback of the engine: removes its
-- own node and that node's parent, releases what it holds (and once more), runs an action on
-- its node, visits its parent into a render texture and empties it, runs a frame, asks for a
-- restart. Every kind of callback a script can register, fired by each road that fires it: the
-- removals, the pool's clear (the "cleanup" a freed toggle sends its sub-items and a freed
-- multiplexer its layers), frames, touches, menu and control activations, dispatched events,
-- the collector's finalizers. AddressSanitizer sees any read of freed memory; after each case
-- the tree must be whole: every child names its parent, the parent's count is its list's.
-- The ends of the director and of the script engine, which end the process, are in
-- reentry_ends.lua.
local t = require "gxtest"

local director = cc.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scene = t.scene()
local image = t.data("image/gradient.png")

local rt = cc.RenderTexture:create(32, 32)
rt:retain()

-- Whether the object was freed: its userdata reaches no object.
local function gone(object)
  return not pcall(function() return object:getReferenceCount() end)
end

-- The tree below `node` is whole: each child names it as its parent, and it counts them all.
local function whole(node)
  if gone(node) then return true end
  local children = node:getChildren()
  if #children ~= node:getChildrenCount() then return false end
  for _, child in ipairs(children) do
    if child:getParent() ~= node or not whole(child) then return false end
  end
  return true
end

-- ---------------------------------------------------------------------------
-- Hazards: what the callback does. `c.node` is the node the callback belongs to (nil for some
-- kinds), `c.holder` the node that holds it, `c.kept` an object the case retained for the
-- hazard to let go.
-- ---------------------------------------------------------------------------

local hazards = {
  { "removes its node and its parent", function(c)
    local node = c.node
    if node == nil or gone(node) then node = c.holder end
    local parent = node:getParent()
    node:removeFromParent()
    if parent ~= nil and parent ~= scene then parent:removeFromParent() end
  end },
  { "releases what it holds, and an object only the pool holds", function(c)
    c.kept:release()  -- the case's reference to its node: the last one where the node left the tree
    c.released = true
    -- A fresh object's last release already went to the pool: a release of it is refused with
    -- an error, so the loop ends.
    local spare = cc.Node:create()
    local ok, message = pcall(function()
      while spare:getReferenceCount() > 0 do spare:release() end
    end)
    c.secondRelease = (not ok) and message or false
  end },
  { "runs an action on its node", function(c)
    local node = c.node or c.holder
    if not gone(node) then node:runAction(cc.Sequence:create(cc.RotateBy:create(0, 90), cc.RemoveSelf:create())) end
  end },
  { "visits its holder into a render texture and empties it", function(c)
    if gone(c.holder) then return end
    rt:begin()
    c.holder:visit()
    c.holder:removeAllChildren()
    rt:endToLua()
  end },
  { "runs a frame", function() director:mainLoop() end },
  { "asks for a restart", function() director:restart() end },
}

-- ---------------------------------------------------------------------------
-- Kinds of callback and the roads that fire them. `make(c, callback)` builds the objects (the
-- holder is in the scene), registers `callback` and fills `c`; each road fires it.
-- ---------------------------------------------------------------------------

local function sprite() return cc.Sprite:create(image) end

-- A node event handler on a node of each kind, for the events that removals send.
local nodeClasses = {
  { "cc.Node", function() return cc.Node:create() end },
  { "cc.Sprite", sprite },
  { "cc.LayerColor", function() return cc.LayerColor:create({ r = 0, g = 0, b = 255, a = 255 }, 8, 8) end },
  { "cc.Menu", function() return cc.Menu:create() end },
  { "cc.MenuItemLabel", function() return cc.MenuItemLabel:create(cc.Label:createWithSystemFont("x", "", 8)) end },
  { "cc.ProgressTimer", function() return cc.ProgressTimer:create(sprite()) end },
  { "cc.ClippingNode", function() return cc.ClippingNode:create(sprite()) end },
  { "cc.ParticleSystemQuad", function() return cc.ParticleSystemQuad:createWithTotalParticles(4) end },
  { "ccui.Button", function() return ccui.Button:create() end },
  { "ccui.Layout", function() return ccui.Layout:create() end },
  { "ccui.ScrollView", function() return ccui.ScrollView:create() end },
  { "cc.ControlButton", function() return cc.ControlButton:create("b", "", 8) end },
}

local kinds = {}

-- Puts `node` in the case's holder as its node, retained once for the release hazard.
local function placed(c, node)
  c.node = node
  c.holder:addChild(node)
  c.kept = node
  node:retain()
  return node
end

for _, class in ipairs(nodeClasses) do
  local name, make = unpack(class)
  for _, event in ipairs({ "enter", "exit", "exitTransitionStart", "cleanup" }) do
    local function setup(c, callback)
      c.node = make()
      c.sibling = sprite()
      c.holder:addChild(c.sibling)
      c.node:registerScriptHandler(function(what)
        if what == event then callback() end
      end)
      c.kept = c.node
      c.node:retain()  -- for the release hazard
      if event ~= "enter" then c.holder:addChild(c.node) end
    end
    local roads = event == "enter" and {
      { "addChild", function(c) c.holder:addChild(c.node) end },
    } or {
      { "removeFromParent", function(c) c.node:removeFromParent() end },
      { "the parent's removeChild", function(c) c.holder:removeChild(c.node) end },
      { "the parent's removeAllChildren", function(c) c.holder:removeAllChildren() end },
      { "the parent's own removal", function(c) c.holder:removeFromParent() end },
    }
    kinds[#kinds + 1] = { name .. " \"" .. event .. "\"", setup, roads }
  end
end

-- The "cleanup" that a toggle sends its sub-items and a multiplexer its layers when it is freed:
-- they are no children, so only the destructor reaches them, inside the pool's clear.
kinds[#kinds + 1] = { "a toggle's sub-item \"cleanup\"", function(c, callback)
  c.node = cc.MenuItemFont:create("a")
  c.node:registerScriptHandler(function(what) if what == "cleanup" then callback() end end)
  c.kept = c.node
  c.node:retain()
  c.owner = cc.MenuItemToggle:create(c.node, cc.MenuItemFont:create("b"))
  c.holder:addChild(c.owner)
end, {
  { "the pool's clear after the toggle's removal", function(c)
    c.owner:removeFromParent()
    t.frames(1)
  end },
} }

kinds[#kinds + 1] = { "a multiplexer's layer \"cleanup\"", function(c, callback)
  c.node = cc.Layer:create()
  c.node:registerScriptHandler(function(what) if what == "cleanup" then callback() end end)
  c.kept = c.node
  c.node:retain()
  c.owner = cc.LayerMultiplex:create(cc.Layer:create(), c.node)
  c.holder:addChild(c.owner)
end, {
  { "the pool's clear after the multiplexer's removal", function(c)
    c.owner:removeFromParent()
    t.frames(1)
  end },
} }

-- A menu item's tap function, fired by the engine's activation road.
kinds[#kinds + 1] = { "a menu item's tap", function(c, callback)
  c.node = cc.MenuItemFont:create("tap")
  c.node:registerScriptTapHandler(callback)
  c.kept = c.node
  c.node:retain()
  local menu = cc.Menu:create()
  menu:addChild(c.node)
  c.holder:addChild(menu)
end, {
  { "activation", function(c) t.menuItemActivated(c.node, 1) end },
} }

-- Functions the frame calls: a scheduled function, a node's update, a call-function action, a
-- listener on the frame's own events.
kinds[#kinds + 1] = { "a scheduled function", function(c, callback)
  placed(c, sprite())
  local entry
  entry = director:getScheduler():scheduleScriptFunc(function()
    director:getScheduler():unscheduleScriptEntry(entry)
    callback()
  end, 0, false)
end, { { "a frame", function() t.frames(1) end } } }

kinds[#kinds + 1] = { "a node's update", function(c, callback)
  placed(c, sprite())
  local node = c.node
  node:scheduleUpdateWithPriorityLua(function()
    if not gone(node) then node:unscheduleUpdate() end
    callback()
  end, 0)
end, { { "a frame", function() t.frames(1) end } } }

kinds[#kinds + 1] = { "a call-function action", function(c, callback)
  placed(c, sprite())
  c.node:runAction(cc.Sequence:create(cc.DelayTime:create(0), cc.CallFunc:create(callback)))
end, { { "frames", function() t.frames(2) end } } }

for _, name in ipairs({ "director_after_update", "director_after_visit", "director_after_draw" }) do
  kinds[#kinds + 1] = { "a listener on \"" .. name .. "\"", function(c, callback)
    placed(c, sprite())
    local listener
    listener = cc.EventListenerCustom:create(name, function()
      dispatcher:removeEventListener(listener)
      callback()
    end)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
  end, { { "a frame", function() t.frames(1) end } } }
end

kinds[#kinds + 1] = { "a custom event listener", function(c, callback)
  placed(c, sprite())
  c.listener = cc.EventListenerCustom:create("reentry", callback)
  dispatcher:addEventListenerWithSceneGraphPriority(c.listener, c.node)
end, {
  { "dispatchEvent outside a frame", function() dispatcher:dispatchEvent(cc.EventCustom:new("reentry")) end },
  { "dispatchEvent inside a frame", function()
    t.insideAFrame("the event", function() dispatcher:dispatchEvent(cc.EventCustom:new("reentry")) end)
  end },
} }

-- Touches: a listener bound to the node, and a widget's own touch and click functions.
kinds[#kinds + 1] = { "a touch listener of the node", function(c, callback)
  placed(c, cc.LayerColor:create({ r = 255, g = 0, b = 0, a = 255 }, t.width, t.height))
  local listener = cc.EventListenerTouchOneByOne:create()
  listener:registerScriptHandler(function() callback() return true end, 40)
  dispatcher:addEventListenerWithSceneGraphPriority(listener, c.node)
end, { { "a touch", function() t.touch("began", 1, 5, 5); t.touch("ended", 1, 5, 5) end } } }

for _, which in ipairs({ "addTouchEventListener", "addClickEventListener" }) do
  kinds[#kinds + 1] = { "a button's " .. which, function(c, callback)
    c.node = ccui.Button:create()
    c.node:setScale9Enabled(true)
    c.node:setContentSize({ width = t.width, height = t.height })
    c.node:setPosition(t.width / 2, t.height / 2)
    c.holder:addChild(c.node)
    c.kept = c.node
    c.node:retain()
    c.node[which](c.node, function() callback() end)
  end, { { "a touch", function() t.touch("began", 1, 5, 5); t.touch("ended", 1, 5, 5) end } } }
end

kinds[#kinds + 1] = { "a control's event function", function(c, callback)
  placed(c, cc.ControlButton:create("c", "", 8))
  c.node:registerControlEventHandler(function() callback() end, 32)  -- touch up inside
end, { { "the control's event", function(c) t.controlEvent(c.node, 32) end } } }

-- A finalizer: script code the collector runs, wherever an allocation starts a cycle.
kinds[#kinds + 1] = { "a finalizer", function(c, callback)
  placed(c, sprite())
  local proxy = newproxy(true)
  getmetatable(proxy).__gc = function() callback() end
end, {
  { "a collection outside a frame", function() collectgarbage("collect") end },
  { "a collection inside a frame", function() t.insideAFrame("the collection", function() collectgarbage("collect") end) end },
} }

-- ---------------------------------------------------------------------------
-- Every hazard on every kind, by every road.
-- ---------------------------------------------------------------------------

-- GX_REENTRY_ONLY=<text> runs only the cases whose name holds the text (to find the case that
-- a sanitizer's report at the end of the run belongs to).
local only = os.getenv("GX_REENTRY_ONLY")
for _, kind in ipairs(kinds) do
  local kindName, setup, roads = unpack(kind)
  for _, road in ipairs(roads) do
    local roadName, fire = unpack(road)
    for _, hazard in ipairs(hazards) do
      local hazardName, act = unpack(hazard)
      local what = kindName .. " by " .. roadName .. ": " .. hazardName
      if only and not what:find(only, 1, true) then goto next end
      local c = { holder = cc.Node:create() }
      scene:addChild(c.holder)
      local called = 0
      setup(c, function()
        called = called + 1
        if called == 1 then act(c) end
      end)
      t.clearLog()
      fire(c)
      t.frames(2)
      t.check(called >= 1, what .. ": the callback ran")
      t.check(whole(scene), what .. ": the tree is whole")
      if c.secondRelease ~= nil then
        t.check(c.secondRelease and c.secondRelease:find("its last reference was already let go", 1, true),
          what .. ": the second release raised")
      end
      if hazardName == "asks for a restart" then
        t.eq(#t.logged("cc.Director:restart: refused"), 1, what .. ": the restart is refused, logged")
      end
      -- The reference the case took for the release hazard goes, unless that hazard let it go.
      if not c.released and not gone(c.kept) then c.kept:release() end
      if not gone(c.holder) and c.holder:getParent() ~= nil then c.holder:removeFromParent() end
      ::next::
    end
  end
end
t.frames(2)
t.check(whole(scene), "the scene is whole at the end")
rt:release()
