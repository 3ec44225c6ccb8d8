-- The base classes, the node, the scene and the GL view as scripts see them.
local t = require "gxtest"
t.frames(1)

local errors = require "bindings_errors"
local errorOf, memberCount, staticCount, invalid = errors.of, errors.member, errors.static, errors.invalid

-- cc.Ref
local node = cc.Node:create()
local count = node:getReferenceCount()
t.eq(node:retain():getReferenceCount(), count + 1, "retain adds a reference")
t.eq(node:release():getReferenceCount(), count, "release takes it back")
node:retain()

-- cc.Touch: the script name getId calls getID.
local touch = cc.Touch:new()
touch:setTouchInfo(7, 10, 20)
t.eq(touch:getId(), 7, "getId answers the stored id")
local inView = touch:getLocationInView()
t.eq(inView.x, 10, "view x")
t.eq(inView.y, 20, "view y")
t.eq(touch:getStartLocationInView().x, 10, "the first point is the start")

-- cc.EventKeyboard and cc.EventTouch
t.eq(errorOf(function() cc.EventKeyboard:new(5) end), memberCount("cc.EventKeyboard:EventKeyboard", 1, 2),
  "a constructor's count")
t.eq(errorOf(function() cc.EventKeyboard:new(5, {}) end), invalid("lua_gx_EventKeyboard_constructor"),
  "a constructor's conversion")
local key = cc.EventKeyboard:new(5, true)
t.eq(tolua.type(key), "cc.EventKeyboard", "an event made by a script")
t.eq(key:getType(), 1, "a keyboard event")
t.eq(key:isStopped(), false, "not stopped")
t.eq(key:stopPropagation():isStopped(), true, "stopped")
t.eq(cc.EventTouch:new():setEventCode(2):getEventCode(), 2, "the touch event's code")

-- cc.Texture2D: formats by number (2 RGBA8888, 4 RGB565).
local texture = cc.Texture2D:new()
t.eq(texture:getBitsPerPixelForFormat(), 0, "a new texture has no format yet")
t.eq(texture:getBitsPerPixelForFormat(2), 32, "the given format")
t.eq(texture:getBitsPerPixelForFormat(4), 16, "another")
t.eq(errorOf(function() texture:getBitsPerPixelForFormat({}) end),
  memberCount("cc.Texture2D:getBitsPerPixelForFormat", 1, 0), "overloads name the count they expect")
t.eq(texture:getStringForFormat(), nil, "no format's name is nil")
t.eq(texture:getName(), 0, "no GL texture yet")
t.eq(texture:initWithImage(nil), false, "the engine takes a null image and refuses it")

-- Text textures: a font definition, or a font name and size with the box and alignments left
-- out; any integer may come for an alignment.
local text = cc.Texture2D:new()
t.eq(text:initWithString("Hi", "DejaVu Sans", 12), true, "text, font name and size")
local fitted = text:getPixelsWide()
t.check(fitted > 0, "a zero box fits the text")
t.eq(text:initWithString("Hi", "DejaVu Sans", 12, { width = 64, height = 32 }, 2, 2), true, "a box, aligned")
t.eq(text:getPixelsWide(), 64, "the box's width")
t.eq(text:initWithString("Hi", { fontName = "DejaVu Sans", fontSize = 12 }), true, "a font definition")
t.eq(text:initWithString("", "DejaVu Sans", 12), false, "no text, no texture")
t.eq(text:initWithString("Hi", "DejaVu Sans", 12, { width = 64, height = 32 }, -7, 0), true,
  "an unknown horizontal alignment is right")
t.eq(text:initWithString("Hi", "DejaVu Sans", 12, { width = 64, height = 32 }, 0, -1), false,
  "an unknown vertical alignment draws nothing")
t.eq(text:initWithString("Hi", { fontName = "DejaVu Sans", fontAlignmentV = 7 }), false, "in a definition too")
t.eq(errorOf(function() text:initWithString("a", "b", 1, {}, 0, 0, 0) end),
  memberCount("cc.Texture2D:initWithString", 7, 3), "seven arguments fit no form")

-- cc.Node: children, removal, components, transforms.
local parent = cc.Node:create()
parent:retain()
local a, b, c = cc.Node:create(), cc.Node:create(), cc.Node:create()
parent:addChild(a, 3)
parent:addChild(b, 1)
parent:addChild(c, 2)
parent:sortAllChildren()
local children = parent:getChildren()
t.eq(#children, 3, "a new array of the children")
t.eq(children[1], b, "in the engine's order after sorting")
t.eq(children[3], a, "last the highest z-order")
parent:removeChild(b)
t.eq(b:getParent(), nil, "removeChild with a node alone removes it")
t.eq(a:removeFromParent(), a, "removeFromParent returns its receiver")
t.eq(parent:getChildrenCount(), 1, "removed")
t.eq(c:removeFromParent(false):getParent(), nil, "removeFromParent(false) removes without cleanup")
t.eq(errorOf(function() c:removeFromParent(true, 1) end), memberCount("cc.Node:removeFromParent", 2, 0),
  "the renamed overloads report the script name")
parent:addChild(a)
parent:addChild(b)
t.eq(parent:removeAllChildren(false):getChildrenCount(), 0, "removeAllChildren(false)")
parent:addChild(a, 0, 11)
t.eq(parent:getChildByTag(11), a, "by tag")
parent:removeChildByTag(11)
t.eq(parent:getChildByTag(11), nil, "removed by tag with the default cleanup")
a:setName("first")
parent:addChild(a)
t.eq(parent:getChildByName("first"), a, "by name")
parent:removeChildByName("first", false)
t.eq(parent:getChildrenCount(), 0, "removed by name")

local component = cc.Component:create()
t.eq(component:getOwner(), nil, "a component on no node has no owner")
component:setName("mover")
t.eq(parent:addComponent(component), true, "added")
t.eq(component:getOwner(), parent, "its owner")
t.eq(parent:getComponent("mover"), component, "found by name")
t.eq(parent:addComponent(nil), false, "a null component is refused by the engine")
t.eq(parent:removeComponent("mover"), true, "a string calls the name overload")
t.eq(parent:removeComponent("mover"), false, "already gone")
t.eq(component:setEnabled(false):isEnabled(), false, "components switch off")

parent:setPosition({ x = 10, y = 20 })
t.eq(parent:getPositionX(), 10, "a point table")
parent:setPosition(30, 40)
t.eq(parent:getPositionY(), 40, "two numbers")
local world = parent:convertToWorldSpace({ x = 1, y = 2 })
t.eq(world.x, 31, "converted x")
t.eq(world.y, 42, "converted y")
local matrix = parent:getNodeToParentTransform()
t.eq(#matrix, 16, "a matrix is 16 numbers")
t.eq(matrix[13], 30, "stored column by column: the x translation is the 13th")
t.eq(parent:getNodeToParentAffineTransform().ty, 40, "an affine transform table")
parent:setColor({ r = 300, g = 20, b = 30 })
t.eq(parent:getColor().r, 44, "colour bytes keep their low 8 bits")
t.eq(parent:getContentSize().width, 0, "a size table")
t.eq(parent:getBoundingBox().x, 30, "a rect table")
local before = parent:getNodeToParentTransform()
t.eq(errorOf(function() parent:setNodeToParentTransform({ 1, 2, 3 }) end),
  invalid("lua_gx_Node_setNodeToParentTransform"), "a matrix of other than 16 numbers")
t.eq(parent:getNodeToParentTransform()[13], before[13], "leaves the node as it was")

-- cc.Scene
local sized = cc.Scene:createWithSize({ width = 480, height = 320 })
t.eq(tolua.type(sized), "cc.Scene", "createWithSize pushes a scene")
t.eq(sized:getContentSize().height, 320, "of that size")
t.eq(errorOf(function() cc.Scene:createWithSize(5) end), invalid("lua_gx_Scene_createWithSize"), "not a size")

-- cc.GLView: the harness's view.
local view = cc.Director:getInstance():getOpenGLView()
t.eq(view:getFrameSize().width, t.width, "the frame in pixels")
t.eq(type(view:setContentScaleFactor(1)), "boolean", "the engine's answer, not the receiver")
t.eq(errorOf(function() view:setDesignResolutionSize(160, 120) end),
  memberCount("cc.GLView:setDesignResolutionSize", 2, 3), "three arguments")
t.eq(view:getDesignResolutionSize().width, t.width, "the design size")

-- The GL context attributes cross as a table.
local attrs = cc.GLView:getGLContextAttrs()
t.eq(type(attrs.depthBits), "number", "read as a table")
local changed = { redBits = 5, greenBits = 6, blueBits = 5, alphaBits = 0, depthBits = 16, stencilBits = 0 }
t.eq(cc.GLView:setGLContextAttrs(changed), cc.GLView, "a void static")
t.eq(cc.GLView:getGLContextAttrs().greenBits, 6, "the engine holds them")
t.eq(cc.GLView:setGLContextAttrs({ redBits = 8 }):getGLContextAttrs().depthBits, 0, "a missing field is 0")
cc.GLView:setGLContextAttrs(attrs)
t.eq(errorOf(function() cc.GLView:setGLContextAttrs(5) end), invalid("lua_gx_GLView_setGLContextAttrs"), "a number")
t.eq(errorOf(function() cc.GLView:getGLContextAttrs(attrs) end), staticCount("cc.GLView:getGLContextAttrs", 1, 0),
  "no argument")

parent:release()
node:release()
