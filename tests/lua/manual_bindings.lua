-- The hand-written methods of module "cc": where they are installed, node size, position,
-- enumeration and transforms, sprite batches, script handlers of nodes, menu items and the
-- scheduler, the touches down, composite, curve and menu constructors.
local t = require "gxtest"

local director = cc.Director:getInstance()
local scene = t.scene()
local functions = t.registryCount("toluafix_refid_function_mapping")

-- Where the entries live: cc.utils holds two functions, the math functions are globals, and
-- subclasses reach the node methods.
t.eq(type(cc.utils.captureScreen), "function", "cc.utils.captureScreen")
t.eq(type(cc.utils.findChildren), "function", "cc.utils.findChildren")
t.eq(type(mat4_multiply), "function", "mat4_multiply is a global")
t.eq(rawget(cc, "mat4_multiply"), nil, "not a field of cc")
local layer = t.newLayer()
t.eq(select("#", layer:getPosition()), 2, "a layer reaches getPosition through cc.Node")

-- Size and anchor: a table or two numbers; one number changes nothing and answers nothing.
do
  local node = t.newNode()
  t.eq(node:setContentSize(20, 30), node, "two numbers return the node")
  local size = node:getContentSize()
  t.eq(size.width .. "x" .. size.height, "20x30", "size from two numbers")
  node:setContentSize({width = 5, height = 6})
  size = node:getContentSize()
  t.eq(size.width .. "x" .. size.height, "5x6", "size from a table")
  t.eq(select("#", node:setContentSize(7)), 0, "one number answers nothing")
  t.eq(node:getContentSize().width, 5, "and leaves the size")
  node:setAnchorPoint(0.25, 0.75)
  t.eq(node:getAnchorPoint().x, 0.25, "anchor from two numbers")
  node:setAnchorPoint({x = 1, y = 0})
  t.eq(node:getAnchorPoint().x, 1, "anchor from a table")
  t.raises(function() node:setContentSize(1, 2, 3) end,
           "cc.Node:setContentSize has wrong number of arguments: 3, was expecting 1 \n")

  node:setPosition(3, 4)
  local x, y = node:getPosition(100, 100)
  t.eq(x .. "," .. y, "3,4", "the position as two numbers, whatever was passed")
  t.raises(function() node:getPosition(1, 2, 3) end,
           "cc.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0")
end

-- Enumeration: the function stops the search by answering true; the node is returned.
do
  local parent = t.newNode()
  for i = 1, 3 do
    local child = t.newNode()
    child:setName("item")
    parent:addChild(child)
  end
  local before = t.registryCount("toluafix_refid_function_mapping")
  for _, case in ipairs({{answer = true, calls = 1}, {answer = nil, calls = 3}, {answer = 0, calls = 3},
                         {answer = 1, calls = 1}}) do
    local calls = 0
    local result = parent:enumerateChildren("item", function(node)
      t.eq(tolua.type(node), "cc.Node", "each match is a node")
      calls = calls + 1
      return case.answer
    end)
    t.eq(calls, case.calls, "answering " .. tostring(case.answer))
    t.eq(result, parent, "the node itself")
  end
  t.eq(parent:enumerateChildren("none", function() error("no match expected") end), parent, "no match")
  t.eq(t.registryCount("toluafix_refid_function_mapping"), before, "the search function is released")
  t.eq(#cc.utils:findChildren(parent, "item"), 3, "findChildren")
  t.eq(#cc.utils:findChildren(parent, {}), 0, "a name that is no string matches nothing")
  t.raises(function() parent:enumerateChildren("item") end,
           "enumerateChildren has wrong number of arguments: 1, was expecting 2")

  -- Names far longer than a stack of recursive matching allows: a plain name is found, a
  -- pattern that long is refused with the reason in the log, and a long name under a short
  -- pattern is matched.
  local long = string.rep("a", 100000)
  local child = t.newNode()
  child:setName(long)
  parent:addChild(child)
  local function matches(name)
    local found = 0
    parent:enumerateChildren(name, function() found = found + 1 end)
    return found
  end
  t.eq(matches(long), 1, "a long plain name")
  t.eq(matches("//" .. long), 1, "a long plain name, searched everywhere")
  t.eq(matches("a+"), 1, "a long name under a short pattern")
  t.clearLog()
  t.eq(matches(string.rep("a*", 50000)), 0, "a long pattern matches nothing")
  t.eq(#t.logged("Node::enumerateChildren: a level of the name is a pattern longer than 256 characters"), 1,
       "and is refused in the log")

  -- A short pattern whose match against the long name would hold the frame for seconds: the
  -- whole search is refused before it calls back anything, even for a short name it would
  -- find, with one line in the log; without the long name the same search finds.
  local short = t.newNode()
  short:setName("aa")
  parent:addChild(short)
  t.clearLog()
  t.eq(matches("(a*){1000}"), 0, "a search too dear for the long name calls back nothing")
  t.eq(#cc.utils:findChildren(parent, "(a*){1000}"), 0, "findChildren alike")
  t.eq(#t.logged("Node::enumerateChildren: a level of the name is a pattern that would take too long to match " ..
                 "against a child's name of 100000 characters"), 2, "one line for each search")
  t.eq(#t.log(), 2, "and nothing else")
  parent:removeChild(child)
  t.eq(matches("(a*){1000}"), 1, "without the long name the short one is found")
end

-- Additional transforms from an affine table or a 16-number matrix; quaternion rotation.
do
  local node = t.newNode()
  t.eq(node:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 5, ty = 0}), node, "affine form")
  t.eq(node:getNodeToParentTransform()[13], 5, "translated by the affine form")
  local matrix = {}
  for i = 1, 16 do matrix[i] = (i % 5 == 1) and 1 or 0 end
  matrix[14] = 7
  node:setAdditionalTransform(matrix)
  t.eq(node:getNodeToParentTransform()[14], 7, "translated by the matrix form")
  matrix[16] = nil
  t.raises(function() node:setAdditionalTransform(matrix) end,
           "cc.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1")
  t.eq(node:setRotationQuat({x = 0, y = 0, z = 0, w = 1}), node, "quaternion rotation")
  t.raises(function() node:setRotationQuat(5) end, "cc.Node:setRotationQuat has wrong number of arguments: 1")
end

-- A batch node's sprites come back without an extra reference.
do
  local texture = cc.Director:getInstance():getTextureCache():addImage(t.data("sprite/sheet.png"))
  local function spriteBatch(count)
    local batch = cc.SpriteBatchNode:createWithTexture(texture)
    for _ = 1, count do batch:addChild(cc.Sprite:createWithTexture(texture)) end
    return batch
  end
  t.eq(#spriteBatch(0):getDescendants(), 0, "an empty batch")
  local batch = spriteBatch(2)
  local first = batch:getDescendants()[1]
  local references = first:getReferenceCount()
  local sprites = batch:getDescendants()
  t.eq(#sprites, 2, "both sprites")
  t.eq(tolua.type(sprites[2]), "cc.Sprite", "as sprites")
  t.eq(first:getReferenceCount(), references, "no extra reference")
end

-- Node life cycle and updates; menu item taps.
do
  local node = t.newNode()
  node:retain()  -- it must outlive a frame off the stage
  local events = {}
  node:registerScriptHandler(function(event) events[#events + 1] = "first " .. event end)
  node:registerScriptHandler(function(event) events[#events + 1] = event end)
  local updates = 0
  node:scheduleUpdateWithPriorityLua(function(dt) updates = updates + 1 end, 0)
  t.frames(1)
  t.eq(updates, 0, "no update while the node is not running")
  t.addChild(scene, node)
  t.frames(2)
  t.eq(updates, 2, "an update per frame")
  node:unscheduleUpdate()
  t.frames(1)
  t.eq(updates, 2, "unscheduled")
  node:scheduleUpdateWithPriorityLua(function() updates = updates + 1 end, "high")
  t.frames(1)
  t.eq(updates, 2, "a priority that is no number schedules nothing")
  node:unregisterScriptHandler()
  t.removeFromParent(node)
  node:release()
  t.eq(table.concat(events, ","), "enter,enterTransitionFinish", "only the second function, until unregistered")
end

-- Scheduler entries count up whatever was unscheduled in between.
do
  local scheduler = director:getScheduler()
  local first = scheduler:scheduleScriptFunc(function() end, 1, true)
  scheduler:unscheduleScriptEntry(first)
  local second = scheduler:scheduleScriptFunc(function() end, 1, true)
  t.eq(second, first + 1, "the next entry id")
  scheduler:unscheduleScriptEntry(second)
  scheduler:unscheduleScriptEntry(123456)
  t.raises(function() scheduler:scheduleScriptFunc(function() end, 1) end,
           "cc.Scheduler:scheduleScriptFunc has wrong number of arguments: 2, was expecting 3")
end

-- The touches down.
do
  local view = director:getOpenGLView()
  t.touch("began", 1, 10, 10, 2, 20, 20)
  local touches = view:getAllTouches()
  t.eq(#touches, 2, "two fingers down")
  t.eq(tolua.type(touches[1]), "cc.Touch", "as touches")
  t.touch("ended", 1, 10, 10, 2, 20, 20)
  t.eq(#view:getAllTouches(), 0, "none after")
end

-- Composite actions: a table or the actions themselves; values that are no action skipped.
do
  local function calls(log, name) return cc.CallFunc:create(function() log[#log + 1] = name end) end
  for _, case in ipairs({
    {"table", function(log) return cc.Sequence:create({calls(log, "a"), 5, calls(log, "b")}) end, "a,b"},
    {"arguments", function(log) return cc.Sequence:create(calls(log, "a"), calls(log, "b")) end, "a,b"},
    {"one action", function(log) return cc.Sequence:create(calls(log, "a")) end, "a"},
    {"nil between", function(log) return cc.Spawn:create(calls(log, "a"), nil, calls(log, "b")) end, "a,b"},
  }) do
    local log = {}
    local node = t.newNode()
    t.addChild(scene, node)
    node:runAction(case[2](log))
    t.frames(2)
    -- A spawn steps its instant actions on each of its steps: what counts is who ran.
    local ran, names = {}, {}
    for _, name in ipairs(log) do
      if not ran[name] then ran[name] = true; names[#names + 1] = name end
    end
    t.eq(table.concat(names, ","), case[3], case[1])
    t.removeFromParent(node)
  end
  t.eq(cc.Sequence:create(nil, nil), nil, "only nils give nil")
  t.raises(function() cc.Spawn:create() end, "cc.Spawn:create has wrong number of arguments: 0, was expecting 1")
end

-- Call-function actions: an extra value that is no table is not passed; an action whose
-- handler is no function still makes a working copy, and so does a sequence holding it.
do
  local counts = {}
  local node = t.newNode()
  t.addChild(scene, node)
  node:runAction(cc.CallFunc:create(function(...) counts[#counts + 1] = select("#", ...) end, "x"))
  t.frames(2)
  t.eq(counts[1], 1, "the node alone")
  local idle = cc.CallFunc:create(5)
  t.check(idle:clone() ~= nil, "a copy of an action without a function")
  t.check(cc.Sequence:create(idle, idle):clone() ~= nil, "a copy of a sequence holding it")
  t.raises(function() cc.CallFunc:create() end, "cc.CallFunc:create has wrong number of arguments: 0, was expecting 1")
  t.removeFromParent(node)
end

-- Curves: Bezier needs three points (two controls and the end); splines two.
do
  local points = {{x = 10, y = 0}, {x = 20, y = 0}, {x = 30, y = 40}, {x = 99, y = 99}}
  local node = t.newNode()
  t.addChild(scene, node)
  node:runAction(cc.BezierTo:create(0, points))
  t.frames(2)
  local x, y = node:getPosition()
  t.eq(x .. "," .. y, "30,40", "the third point ends the curve, the fourth is ignored")
  t.eq(select("#", cc.BezierBy:create(1, {points[1], points[2]})), 0, "two points: no value, no error")
  t.eq(select("#", cc.BezierBy:create("x", points)), 0, "a duration that is no number")
  t.eq(tolua.type(cc.CatmullRomTo:create(1, points)), "cc.CatmullRomTo", "a spline")
  t.eq(cc.CatmullRomBy:create(1, {points[1]}), nil, "a one-point spline is refused")
  t.raises(function() cc.CatmullRomTo:create(1, {}) end,
           "cc.CatmullRomTo:create has wrong number of arguments: 2, was expecting 2")
  t.eq(select("#", cc.CardinalSplineBy:create(1, points, {})), 0, "a tension that is no number")
  t.eq(tolua.type(cc.CardinalSplineBy:create(1, points, "0.5")), "cc.CardinalSplineBy", "a numeric string")
  t.removeFromParent(node)
end

-- Menus and items.
do
  t.eq(cc.Menu:create():getChildrenCount(), 0, "an empty menu")
  local first, second = cc.MenuItemFont:create("one"), cc.MenuItemFont:create(2)
  local menu = cc.Menu:create(first, "skipped", second)
  t.eq(menu:getChildrenCount(), 2, "both items")
  menu:alignItemsInRows(1, 1)
  menu:alignItemsInColumns(2)
  t.raises(function() menu:alignItemsInRows() end,
           "'alignItemsInRows' has wrong number of arguments in tolua_gx_Menu_alignItemsInRows: 0, was expecting 1")
  local toggle = cc.MenuItemToggle:create(cc.MenuItemFont:create("a"), 7, cc.MenuItemFont:create("b"))
  t.eq(tolua.type(toggle), "cc.MenuItemToggle", "a toggle")
  t.eq(tolua.type(cc.MenuItemImage:create()), "cc.MenuItemImage", "an empty image item")
  t.raises(function() cc.MenuItemImage:create("a.png") end,
           "cc.MenuItemImage:create has wrong number of arguments: 1, was expecting 0")
  t.eq(tolua.type(cc.MenuItemLabel:create(t.newNode())), "cc.MenuItemLabel", "a label item")
  t.eq(tolua.type(cc.MenuItemSprite:create(t.newNode(), t.newNode())), "cc.MenuItemSprite", "a sprite item")
  t.eq(tolua.type(cc.LayerMultiplex:create(t.newLayer(), t.newLayer())), "cc.LayerMultiplex", "a multiplex")
  t.raises(function() cc.LayerMultiplex:create(t.newNode()) end, "error in tolua_gx_LayerMultiplex_create")
  t.raises(function() cc.LayerMultiplex:create(1, 2) end, "error in tolua_gx_LayerMultiplex_create")

  local taps = {}
  first:registerScriptTapHandler(function(tag, item) taps[#taps + 1] = tag end)
  t.menuItemActivated(first, 9)
  first:unregisterScriptTapHandler()
  t.menuItemActivated(first, 9)
  t.eq(table.concat(taps, ","), "9", "the tap handler until unregistered")
end

-- Everything made here is gone: so is every function it held.
layer = nil
t.collect()
t.frames(1)
t.collect()
t.eq(t.registryCount("toluafix_refid_function_mapping"), functions, "every function released")
