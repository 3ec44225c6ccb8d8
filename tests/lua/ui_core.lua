-- Module "ccui" as register_ui_moudle leaves it: the nine-slice sprite's creator and init
-- overload orders and its error texts, and the layout component's bind and create.
local t = require "gxtest"
local errors = require "bindings_errors"

t.eq(type(ccui), "table", "module ccui is registered")
t.eq(tolua.type(ccui.Scale9Sprite:create()), "ccui.Scale9Sprite", "an empty nine-slice sprite")

local nine = t.data("ui/nine.png")
local insets = { x = 10, y = 10, width = 10, height = 10 }
local rect = { x = 0, y = 0, width = 20, height = 20 }
local function same(r, expected, what)
  for _, key in ipairs { "x", "y", "width", "height" } do t.eq(r[key], expected[key], what .. " " .. key) end
end

-- Two arguments to create: a table then a string is insets and file; a string then a table
-- is file and image rectangle.
local byInsets = ccui.Scale9Sprite:create(insets, nine)
same(byInsets:getCapInsets(), insets, "create(insets, file)")
t.eq(byInsets:getOriginalSize().width, 30, "the whole file")
local byRect = ccui.Scale9Sprite:create(nine, rect)
t.eq(byRect:getOriginalSize().width, 20, "create(file, rect): the rectangle of the file")
same(byRect:getCapInsets(), { x = 0, y = 0, width = 0, height = 0 }, "create(file, rect) has no insets")
t.eq(ccui.Scale9Sprite:create("no such file.png"):getSprite(), nil, "a missing file gives an empty sprite")

-- initWithFile the other way round: a string then a table is file and rectangle.
local sprite = ccui.Scale9Sprite:new()
t.eq(sprite:initWithFile(nine, rect), true)
t.eq(sprite:getOriginalSize().height, 20, "initWithFile(file, rect)")
t.eq(sprite:initWithFile(insets, nine), true)
same(sprite:getCapInsets(), insets, "initWithFile(insets, file)")

-- Members without a result return their object; the state crosses as a number.
t.eq(sprite:setState(1), sprite, "setState returns the sprite")
t.eq(sprite:setPreferredSize({ width = 100, height = 50 }):getPreferredSize().width, 100)
sprite:setInsetTop(5)
same(sprite:getCapInsets(), { x = 0, y = 5, width = 30, height = 25 }, "setInsetTop")
local frame = cc.SpriteFrame:create(nine, { x = 0, y = 0, width = 30, height = 30 })
t.eq(sprite:setSpriteFrame(frame), sprite, "setSpriteFrame with the default insets")
same(sprite:getCapInsets(), { x = 0, y = 0, width = 0, height = 0 }, "the zero rectangle by default")
t.eq(tolua.type(sprite:resizableSpriteWithCapInsets(insets)), "ccui.Scale9Sprite")

errors.expect({
  { function() ccui.Scale9Sprite:create(1, 2, 3, 4) end, errors.overloadedStatic("ccui.Scale9Sprite:create", 4, 1) },
  { function() ccui.Scale9Sprite:create({}, {}) end, errors.overloadedStatic("ccui.Scale9Sprite:create", 2, 1) },
  { function() sprite:init(1, 2) end, errors.member("ccui.Scale9Sprite:init", 2, 6) },
  { function() sprite:initWithSpriteFrameName("a", insets, 3) end,
    errors.member("ccui.Scale9Sprite:initWithSpriteFrameName", 3, 2) },
  { function() sprite:setSpriteFrame(7) end, errors.invalid("lua_gx_ui_Scale9Sprite_setSpriteFrame") },
  { function() sprite:setSpriteFrame(frame, 7) end, errors.invalid("lua_gx_ui_Scale9Sprite_setSpriteFrame") },
  { function() ccui.Scale9Sprite:createWithSpriteFrame(7) end,
    errors.overloadedStatic("ccui.Scale9Sprite:createWithSpriteFrame", 1, 1) },
  { function() sprite:setCapInsets("x") end, errors.invalid("lua_gx_ui_Scale9Sprite_setCapInsets") },
  { function() ccui.Scale9Sprite:new(1) end, errors.member("ccui.Scale9Sprite:Scale9Sprite", 1, 0) },
}, "nine-slice sprite")

-- The layout component: one per node, named "__ui_layout" however it is made.
local node = cc.Node:create()
local bound = ccui.LayoutComponent:bindLayoutComponent(node)
t.eq(tolua.type(bound), "ccui.LayoutComponent")
t.eq(ccui.LayoutComponent:bindLayoutComponent(node), bound, "binding twice gives the same component")
t.eq(ccui.LayoutComponent:create():getName(), "__ui_layout")
t.eq(ccui.LayoutComponent:new():getName(), "__ui_layout")
t.eq(ccui.LayoutComponent:bindLayoutComponent(nil), nil, "a nil node binds nothing")
t.eq(bound:getHorizontalEdge(), 0)
t.eq(bound:getVerticalEdge(), 0)

-- A component placing its node inside a parent.
local parent = cc.Node:create()
parent:setContentSize({ width = 400, height = 300 })
local child = cc.Node:create()
child:setAnchorPoint({ x = 0.5, y = 0.5 })
child:setContentSize({ width = 100, height = 50 })
parent:addChild(child)
local layout = ccui.LayoutComponent:bindLayoutComponent(child)
layout:setHorizontalEdge(2):setRightMargin(10):setVerticalEdge(2):setTopMargin(20):refreshLayout()
t.eq(child:getPositionX(), 340)
t.eq(child:getPositionY(), 255)

errors.expect({
  { function() ccui.LayoutComponent:bindLayoutComponent() end,
    errors.static("ccui.LayoutComponent:bindLayoutComponent", 0, 1) },
  { function() ccui.LayoutComponent:bindLayoutComponent(5) end,
    errors.invalid("lua_gx_ui_LayoutComponent_bindLayoutComponent") },
  { function() ccui.LayoutComponent:create(1) end, errors.static("ccui.LayoutComponent:create", 1, 0) },
  { function() layout:setPosition(5) end, errors.invalid("lua_gx_ui_LayoutComponent_setPosition") },
  { function() ccui.LayoutComponent:new(1) end, errors.member("ccui.LayoutComponent:LayoutComponent", 1, 0) },
}, "layout component")
