-- What every generated wrapper does the same way: counting, conversion, the error texts with
-- their exact endings, overload trial, results, the receiver check, and object lifetime.
local t = require "gxtest"
t.frames(1)  -- the harness scene is running from the first frame on

local errors = require "bindings_errors"
local errorOf, memberCount, staticCount, invalid = errors.of, errors.member, errors.static, errors.invalid

-- Counting: argc is the stack height minus one, also for a dot call without arguments.
t.eq(errorOf(cc.Node.create), staticCount("cc.Node:create", -1, 0), "a static called with a dot")
t.eq(errorOf(cc.Node.setRotation), memberCount("cc.Node:setRotation", -1, 1), "a member called with a dot")
t.eq(errorOf(function() cc.Scene:create(1) end), staticCount("cc.Scene:create", 1, 0), "a static's extra argument")

local node = cc.Node:create()
t.eq(tolua.type(node), "cc.Node", "create pushes a cc.Node")
node:retain()  -- it outlives the frames this script drains

-- One engine function: a failed conversion is the invalid-arguments error; an overloaded
-- wrapper reports the count instead.
t.eq(errorOf(function() node:setRotation("a") end), invalid("lua_gx_Node_setRotation"), "one function")
t.eq(errorOf(function() node:setPosition(5) end), memberCount("cc.Node:setPosition", 1, 1), "overloads")
t.eq(errorOf(function() node:removeChild(cc.Node:create(), {}) end), invalid("lua_gx_Node_removeChild"),
  "a form with a default converts every argument")

-- What the converters accept reaches the engine as it is.
local conversions = {
  { "setTag", "12", "getTag", 12 },
  { "setVisible", nil, "isVisible", false },
  { "setName", 5, "getName", "5" },
  { "setOpacity", 300, "getOpacity", 44 },
  { "setOpacity", 256, "getOpacity", 0 },
  { "setRotation", 0.1, "getRotation", 0.100000001490116119384765625 },
  { "setCameraMask", 65537, "getCameraMask", 1 },
}
for _, case in ipairs(conversions) do
  local setter, value, getter, expected = case[1], case[2], case[3], case[4]
  node[setter](node, value)
  t.eq(node[getter](node), expected, setter .. "(" .. tostring(value) .. ")")
end
node:setVisible(true)

-- Overloads: forms of the script's count in table order; the first that converts wins.
local children = {}
for i = 1, 4 do children[i] = cc.Node:create() end
node:addChild(children[1])
node:addChild(children[2], 0, "7")
node:addChild(children[3], 2, "seven")
node:addChild(children[4], 2, 5)
t.eq(children[2]:getTag(), 7, "a numeric string takes the integer form listed first")
t.eq(children[3]:getName(), "seven", "a name takes the string form")
t.eq(children[3]:getLocalZOrder(), 2, "with its z-order")
t.eq(children[4]:getTag(), 5, "two numbers: z-order and tag")
t.eq(errorOf(function() node:addChild(cc.Node:create(), "x") end), memberCount("cc.Node:addChild", 2, 3),
  "no form takes a node and a word")
node:setScale(2, 3)
t.eq(node:getScaleX(), 2, "two numbers set the x scale")
t.eq(node:getScaleY(), 3, "and the y scale")
node:setScale(4)
t.eq(node:getScaleY(), 4, "one number sets both")

-- Results: a void method gives back its receiver, a void static its class table.
t.eq(node:setTag(9), node, "a void member returns its receiver")
t.eq(node:setTag(1):setName("chained"):getName(), "chained", "calls chain")
local format = cc.Texture2D:getDefaultAlphaPixelFormat()
t.eq(cc.Texture2D:setDefaultAlphaPixelFormat(format), cc.Texture2D, "a void static returns its class table")

-- Objects arrive as their own registered class; an unregistered one as the declared class.
local scene = cc.Scene:create()
node:addChild(scene, 0, 42)
t.eq(tolua.type(node:getChildByTag(42)), "cc.Scene", "a scene returned as a node")
t.eq(tolua.type(cc.Director:getInstance():getOpenGLView()), "cc.GLView",
  "the harness's own view class has no Lua class")
t.eq(node:getChildByTag(1000), nil, "null is nil")

-- Lists are dense arrays of the registered elements, in the engine's order.
local list = node:getChildren()
t.eq(#list, 5, "every child is registered")
t.eq(list[2], children[2], "in child order")
local mixed, plain = cc.Node:create(), cc.Node:create()
mixed:addChild(t.newForeignNode(), 0, 3)
mixed:addChild(plain)
t.eq(mixed:getChildrenCount(), 2, "a node of a class no binding registers is a child")
local listed = mixed:getChildren()
t.eq(#listed, 1, "whose class is not registered: no hole, no element")
t.eq(listed[1], plain, "only the registered child")
t.eq(tolua.type(mixed:getChildByTag(3)), "cc.Node", "alone it arrives as the declared class")

-- Object arguments: nil where the engine takes null, refused where it cannot.
t.eq(node:removeComponent(nil), false, "nil reaches removeComponent as null")
t.eq(node:setUserObject(nil), node, "and setUserObject")
t.eq(errorOf(function() node:runAction(nil) end), invalid("lua_gx_Node_runAction"), "runAction cannot take null")
t.eq(errorOf(function() node:addChild(nil) end), memberCount("cc.Node:addChild", 1, 3),
  "nor can addChild, whose forms then all fail")
t.eq(errorOf(function() node:addChild(cc.Scheduler:new()) end), memberCount("cc.Node:addChild", 1, 3),
  "an object of another class is no node")

-- Callbacks count as one argument and are never read.
local called = false
local callbackNode = cc.Node:create()
t.eq(callbackNode:setOnExitCallback(function() called = true end), callbackNode, "any value is taken")
callbackNode:setOnEnterCallback(42)
t.scene():addChild(callbackNode)
callbackNode:removeFromParent()
t.check(not called, "the script function is never called")
t.eq(errorOf(function() callbackNode:setOnEnterCallback() end), memberCount("cc.Node:setOnEnterCallback", 0, 1),
  "but the argument is counted")

-- The receiver: a live object of the wrapper's class, checked before any argument is read.
local receivers = {
  { "nil", nil },
  { "a table", {} },
  { "an object of an unrelated class", cc.Scheduler:new() },
  { "the class table", cc.Node },
}
for _, case in ipairs(receivers) do
  t.eq(errorOf(cc.Node.setTag, case[2], "not read"), errors.receiver("lua_gx_Node_setTag"),
    "a member called on " .. case[1])
end

-- A derived class passes, and once it has passed (the test remembers passes) the refusals
-- stay: other classes, the class tables, and the base where the derived class is asked for.
local sprite = cc.Sprite:create()
t.eq(cc.Node.setTag(sprite, 7), sprite, "a sprite is a node")
t.eq(cc.Node.setTag(sprite, 8), sprite, "and stays one")
t.eq(sprite:getTag(), 8, "the call reached the sprite")
for _, case in ipairs(receivers) do
  t.eq(errorOf(cc.Node.setTag, case[2], "not read"), errors.receiver("lua_gx_Node_setTag"),
    "after a pass, a member called on " .. case[1])
end
t.eq(errorOf(cc.Node.setTag, cc.Sprite, 1), errors.receiver("lua_gx_Node_setTag"), "the derived class table")
t.eq(errorOf(cc.Sprite.setFlippedX, cc.Node:create(), true), errors.receiver("lua_gx_Sprite_setFlippedX"),
  "a node is no sprite")

-- Constructors: the new object's one reference belongs to the autorelease pool.
t.collect()
local texture = cc.Texture2D:new()
t.eq(tolua.type(texture), "cc.Texture2D", "new pushes the class")
t.eq(texture:getReferenceCount(), 1, "one reference")
local kept = cc.Texture2D:new()
kept:retain()
local objects = t.registryCount("toluafix_refid_ptr_mapping")
t.collect()
t.eq(t.registryCount("toluafix_refid_ptr_mapping"), objects - 1, "the pool released the unretained texture")
t.eq(errorOf(function() texture:getMaxS() end), errors.receiver("lua_gx_Texture2D_getMaxS"),
  "its userdata reads as no object")
t.eq(kept:getReferenceCount(), 1, "the retained one lives")
kept:release()
-- A child removed with its last reference lives to the end of the frame: added again before,
-- it stays; once the frame is over, it is gone.
local readded = children[2]:removeFromParent()
node:addChild(readded)
t.collect()
t.eq(readded:getParent(), node, "a removed child added again in the same frame stays")
local removed = children[1]:removeFromParent()
t.eq(removed:getParent(), nil, "a removed child reads as an object until the frame ends")
t.collect()
-- A destroyed object is no argument either, and the error says so, naming the argument; a
-- parameter that takes nil takes it as nil, and the other errors stay as they were.
local action = cc.DelayTime:create(1)
action:retain()
action:release()
t.collect()
local freedCases = {
  { function() node:addChild(removed) end, "cc.Node:addChild: argument 1 is an object that was freed",
    "overloads" },
  { function() node:addChild(removed, 1, "name") end, "cc.Node:addChild: argument 1 is an object that was freed",
    "overloads of another count" },
  { function() node:runAction(action) end, "cc.Node:runAction: argument 1 is an object that was freed",
    "one engine function" },
  { function() cc.TargetedAction:create(cc.Node:create(), action) end,
    "cc.TargetedAction:create: argument 2 is an object that was freed", "a static, the second argument" },
  { function() cc.TargetedAction:create(removed, cc.DelayTime:create(1)) end,
    "cc.TargetedAction:create: argument 1 is an object that was freed", "a static's first argument" },
  { function() node:setRotation(removed) end, invalid("lua_gx_Node_setRotation"), "a number parameter: as before" },
  { function() node:addChild(removed, "a", "b", "c") end, memberCount("cc.Node:addChild", 4, 3),
    "no form of the count: as before" },
  { function() removed:addChild(node) end, errors.receiver("lua_gx_Node_addChild"), "the receiver: as before" },
}
for _, case in ipairs(freedCases) do t.eq(errorOf(case[1]), case[2], "a freed object as argument, " .. case[3]) end
t.eq(node:setUserObject(removed), node, "a parameter that takes nil takes a freed object, as nil")
node:release()
