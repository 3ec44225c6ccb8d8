-- The layout, the basic widgets, the boxes, rich text and the helper as scripts see them: a
-- layout of every widget drawn and tapped (a button's click, a check box's toggle), then the
-- overloads, defaults, count messages and conversions of their classes.
local t = require "gxtest"
local errors = require "bindings_errors"

local scene = t.scene()
local function ui(name) return t.data("ui/" .. name) end
local MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

local function tap(x, y)
  t.touch("began", 1, x, t.height - y)
  t.touch("ended", 1, x, t.height - y)
end

-- Whether the pixel at (x, y), GL coordinates, is within 2 of the colour in every channel.
local function near(x, y, er, eg, eb)
  local r, g, b = t.pixel(x, y)
  return math.abs(r - er) <= 2 and math.abs(g - eg) <= 2 and math.abs(b - eb) <= 2
end

-- A layout of every widget, drawn; the button clicked and the check box toggled by taps.
do
  local layout = ccui.Layout:create()
  layout:setContentSize({ width = 160, height = 120 })
  layout:setBackGroundColorType(1)
  layout:setBackGroundColor({ r = 40, g = 40, b = 40 })
  scene:addChild(layout)

  local button = ccui.Button:create(ui("button_normal.png"), ui("button_pressed.png"))
  button:setPosition({ x = 20, y = 100 })
  layout:addChild(button)
  local box = ccui.CheckBox:create(ui("checkbox_background.png"), ui("checkbox_cross.png"))
  box:setPosition({ x = 60, y = 100 })
  layout:addChild(box)
  local image = ccui.ImageView:create(ui("image_50x20.png"))
  image:setPosition({ x = 120, y = 100 })
  layout:addChild(image)
  local bar = ccui.LoadingBar:create(ui("loading_bar.png"), 25)
  bar:setAnchorPoint({ x = 0, y = 0 })
  bar:setPosition({ x = 0, y = 60 })
  layout:addChild(bar)
  local text = ccui.Text:create("gx", MONO, 16)
  text:setPosition({ x = 20, y = 40 })
  layout:addChild(text)
  local atlas = ccui.TextAtlas:create("@", t.data("text/maps/digits.png"), 16, 24, "0")
  atlas:setPosition({ x = 60, y = 40 })
  layout:addChild(atlas)
  local rich = ccui.RichText:create()
  rich:pushBackElement(ccui.RichElementImage:create(0, { r = 255, g = 255, b = 255 }, 255, ui("rich_tall.png")))
  rich:setPosition({ x = 130, y = 30 })
  layout:addChild(rich)
  local row = ccui.HBox:create({ width = 20, height = 20 })
  row:setPosition({ x = 0, y = 0 })
  layout:addChild(row)
  t.frames(1)

  t.check(near(20, 100, 255, 0, 0), "the button's normal image")
  t.check(near(60, 100, 200, 200, 200), "the check box's background")
  t.check(near(100, 100, 255, 128, 0), "the image view's left half")
  local r, g, b = t.pixel(10, 70)
  t.eq(r .. "," .. g .. "," .. b, "10,0,128", "the bar's tenth column")
  t.check(near(60, 70, 40, 40, 40), "the bar ends at 25 % of 200")
  t.check(t.pixel(60, 40) > 128, "the atlas's solid cell")
  t.check(near(130, 30, 255, 0, 255), "the rich text's image")

  local clicks, sender = 0, nil
  button:addClickEventListener(function(widget)
    clicks = clicks + 1
    sender = widget
  end)
  tap(20, 100)
  t.eq(clicks, 1, "a tap clicks")
  t.eq(tolua.type(sender), "ccui.Button", "the sender as its own class")

  local events = {}
  box:addEventListener(function(widget, event)
    t.eq(widget, box, "the check box itself")
    events[#events + 1] = event
  end)
  tap(60, 100)
  t.eq(box:isSelected(), true, "toggled on")
  tap(60, 100)
  t.eq(box:isSelected(), false, "and off")
  t.eq(table.concat(events, ","), "0,1", "SELECTED, then UNSELECTED")
  box:setSelected(true)
  t.eq(#events, 2, "setSelected sends nothing")
  t.eq(errors.of(function() box:addEventListener() end),
    "'addEventListener' function of CheckBox has wrong number of arguments: 0, was expecting 1\n")
  layout:removeFromParent()
end

-- ccui.LoadingBar:create: a number second is the percent; the texture source needs three.
do
  cc.SpriteFrameCache:getInstance():addSpriteFrames(ui("sheet.plist"))
  local fromFile = ccui.LoadingBar:create(ui("loading_bar.png"), 1)
  t.eq(fromFile:getPercent(), 1, "(name, 1): 1 %")
  t.eq(fromFile:getVirtualRendererSize().width, 200, "(name, 1): the file")
  local fromFrame = ccui.LoadingBar:create("nine_plain.png", 1, 50)
  t.eq(fromFrame:getPercent(), 50, "(name, 1, 50): 50 %")
  t.eq(fromFrame:getVirtualRendererSize().width, 30, "(name, 1, 50): the sprite frame")
  t.eq(ccui.LoadingBar:create():getPercent(), 100, "a new bar is full")
  t.eq(errors.of(function() ccui.LoadingBar:create(1, 2, 3, 4) end),
    errors.overloadedStatic("ccui.LoadingBar:create", 4, 2))
end

-- Overloads of create and setBackGroundColor answer a bad call with their count message.
do
  local layout = ccui.Layout:create()
  errors.expect({
    { function() ccui.CheckBox:create("a") end, errors.overloadedStatic("ccui.CheckBox:create", 1, 2) },
    { function() ccui.Button:create({}) end, errors.overloadedStatic("ccui.Button:create", 1, 0) },
    { function() layout:setBackGroundColor({ r = 1, g = 2, b = 3 }, 5) end,
      errors.member("ccui.Layout:setBackGroundColor", 2, 1) },
    { function() ccui.Text:create("a") end, errors.overloadedStatic("ccui.Text:create", 1, 0) },
    { function() ccui.ImageView:create("a", 0, 1) end, errors.overloadedStatic("ccui.ImageView:create", 3, 0) },
    { function() ccui.TextAtlas:create("a") end, errors.overloadedStatic("ccui.TextAtlas:create", 1, 0) },
    { function() ccui.Layout:create(1) end, errors.static("ccui.Layout:create", 1, 0) },
    { function() ccui.Button:createInstance(1) end, errors.static("ccui.Button:createInstance", 1, 0) },
    { function() ccui.Text:create():enableShadow(1) end, errors.invalid("lua_gx_ui_Text_enableShadow") },
    { function() ccui.Text:create():enableShadow(nil, nil, nil, nil) end,
      errors.member("ccui.Text:enableShadow", 4, 0) },
    { function() ccui.Button:create():loadTextures("a") end, errors.member("ccui.Button:loadTextures", 1, 2) },
    { function() ccui.Button:new(1) end, errors.member("ccui.Button:Button", 1, 0) },
  })
  t.eq(tolua.type(ccui.CheckBox:create()), "ccui.CheckBox")
  local two = ccui.CheckBox:create(ui("checkbox_background.png"), ui("checkbox_cross.png"), 0)
  t.eq(two:getContentSize().width, 20, "the two-image form")
  t.eq(tolua.type(ccui.Text:create("a", "Arial", 12)), "ccui.Text")
  t.eq(ccui.Text:create("a", "Arial", 12):getFontSize(), 12)

  layout:setBackGroundColor({ r = 1, g = 2, b = 3 }, { r = 4, g = 5, b = 6 })
  t.eq(layout:getBackGroundStartColor().r, 1, "two colours: the gradient")
  t.eq(layout:getBackGroundEndColor().b, 6)
  layout:setBackGroundColor({ r = 7, g = 8, b = 9 })
  t.eq(layout:getBackGroundColor().g, 8, "one colour: the solid colour")
  for _, case in ipairs { { 256, 0 }, { 300, 44 }, { 255, 255 } } do
    layout:setBackGroundImageOpacity(case[1])
    t.eq(layout:getBackGroundImageOpacity(), case[2], "image opacity " .. case[1])
    layout:setBackGroundColorOpacity(case[1])
    t.eq(layout:getBackGroundColorOpacity(), case[2], "colour opacity " .. case[1])
  end
end

-- createInstance pushes each object as its own class, though declared a cc.Ref.
do
  for _, name in ipairs { "Layout", "Button", "CheckBox", "ImageView", "Text", "TextAtlas", "LoadingBar" } do
    t.eq(tolua.type(ccui[name]:createInstance()), "ccui." .. name, name .. ":createInstance")
  end
end

-- enableShadow without arguments: opaque black, offset (2, -2), no blur.
do
  local background = cc.LayerColor:create({ r = 128, g = 128, b = 128, a = 255 })
  scene:addChild(background)
  local block = ccui.Text:create("\u{2588}", MONO, 20)
  block:setPosition({ x = 80, y = 60 })
  scene:addChild(block)
  t.frames(1)
  -- The block's right edge on the middle row, and the row just under its bottom.
  local right, bottom = nil, nil
  for x = 60, 100 do if t.pixel(x, 60) > 200 then right = x end end
  for y = 80, 40, -1 do if t.pixel(80, y) > 200 then bottom = y end end
  t.check(right ~= nil and bottom ~= nil, "the block is drawn")
  -- (The edge pixels are blended: the probes stand two points out.)
  t.check(near(right + 2, 60, 128, 128, 128), "no shadow yet")
  t.eq(block:enableShadow(), block, "no result")
  t.frames(1)
  t.check(t.pixel(right + 2, 60) < 40, "the shadow two points right")
  t.check(t.pixel(80, bottom - 2) < 40, "and two points down")
  t.check(near(right + 4, 60, 128, 128, 128), "no further: offset 2, no blur")
  background:removeFromParent()
  block:removeFromParent()
end

-- Rich elements: opacity keeps the low byte; count messages of the element classes.
local function rendered(rich)
  rich:formatText()
  local texts = {}
  for _, child in ipairs(rich:getProtectedChildByTag(-1):getChildren()) do
    texts[#texts + 1] = child.getString and child:getString() or "<node>"
  end
  return table.concat(texts, ",")
end

do
  local red = { r = 255, g = 0, b = 0 }
  for _, case in ipairs { { 255, 255 }, { 256, 0 }, { 300, 44 }, { -1, 255 } } do
    local rich = ccui.RichText:create()
    rich:pushBackElement(ccui.RichElementText:create(1, red, case[1], "txt", "Arial", 20))
    rich:formatText()
    t.eq(rich:getProtectedChildByTag(-1):getChildren()[1]:getOpacity(), case[2], "opacity " .. case[1])
  end
  errors.expect({
    { function() ccui.RichElementText:create(1, red, 255, "txt", "Arial") end,
      errors.static("ccui.RichElementText:create", 5, 6) },
    { function() ccui.RichElementImage:create(1, red, 255, "x.png"):init(1, red, 255) end,
      errors.member("ccui.RichElementImage:init", 3, 4) },
    { function() ccui.RichElementImage:new():init(1, red, 255) end,
      errors.member("ccui.RichElementImage:init", 3, 4) },
  })
  local element = ccui.RichElementText:new()
  t.eq(element:init(1, red, 255, "a", "Arial", 10), true, "init")
  t.eq(ccui.RichElement:new():init(1, red, 255), true)
  -- A bare element is of no kind: a rich text lays it out as nothing, beside a text it places.
  local rich = ccui.RichText:create()
  rich:pushBackElement(ccui.RichElement:new())
  rich:pushBackElement(ccui.RichElementText:create(1, red, 255, "txt", "Arial", 20))
  t.eq(rendered(rich), "txt", "a bare element places nothing")
  t.eq(ccui.RichElementCustomNode:create(1, red, 255, nil), nil, "a nil node makes nothing")
  t.eq(ccui.RichElementCustomNode:new():init(1, red, 255, nil), false)
  t.eq(tolua.type(ccui.RichElementCustomNode:create(1, red, 255, cc.Node:create())), "ccui.RichElementCustomNode")
end

-- removeElement by object or index; insertElement within 0 .. count.
do
  local white = { r = 255, g = 255, b = 255 }
  local function element(text) return ccui.RichElementText:create(0, white, 255, text, "Arial", 12) end
  local function richOf(...)
    local rich = ccui.RichText:create()
    for _, text in ipairs { ... } do rich:pushBackElement(element(text)) end
    return rich
  end
  local rich = richOf("a", "b")
  t.eq(rich:removeElement(0), rich, "returns the widget")
  t.eq(rendered(rich), "b", "index 0: the first")
  rich = richOf("a", "b")
  local b = element("c")
  rich:pushBackElement(b)
  rich:removeElement(b)
  t.eq(rendered(rich), "a,b", "by object")
  rich:removeElement("1")
  t.eq(rendered(rich), "a", "a numeric string is an index")
  t.eq(errors.of(function() rich:removeElement("x") end), errors.member("ccui.RichText:removeElement", 1, 1))
  rich = richOf("a", "b")
  rich:removeElement(5)
  t.eq(rendered(rich), "a,b", "an index outside changes nothing")
  rich:removeElement(nil)
  t.eq(rendered(rich), "a,b", "nil takes the element form and removes nothing")

  local cases = { { 0, "x,a,b" }, { 2, "a,b,x" }, { 3, "a,b" }, { -1, "a,b" } }
  for _, case in ipairs(cases) do
    rich = richOf("a", "b")
    rich:insertElement(element("x"), case[1])
    t.eq(rendered(rich), case[2], "insert at " .. case[1])
  end
  rich = richOf("a")
  rich:pushBackElement(nil)
  rich:insertElement(nil, 0)
  t.eq(rendered(rich), "a", "nil elements add nothing")
  t.eq(errors.of(function() rich:insertElement(element("x")) end), errors.member("ccui.RichText:insertElement", 1, 2))
end

-- Boxes: a fixed layout type, with or without a size.
do
  for _, case in ipairs { { "HBox", 2 }, { "VBox", 1 }, { "RelativeBox", 3 } } do
    local box = ccui[case[1]]:create()
    t.eq(tolua.type(box), "ccui." .. case[1])
    t.eq(box:getLayoutType(), case[2], case[1] .. "'s layout type")
    local sized = ccui[case[1]]:create({ width = 30, height = 40 })
    t.eq(sized:getContentSize().height, 40, case[1] .. " with a size")
    t.eq(errors.of(function() ccui[case[1]]:create(1, 2) end),
      errors.overloadedStatic("ccui." .. case[1] .. ":create", 2, 0))
  end
  t.eq(errors.of(function() ccui.HBox:create({ width = 1, height = 1 }, 2) end),
    "ccui.HBox:create has wrong number of arguments: 2, was expecting 0", "no line end")
  t.eq(errors.of(function() ccui.HBox:create(5) end), errors.overloadedStatic("ccui.HBox:create", 1, 0))
end

-- The helper: substrings by characters, searches, cap insets, the layout refresh switch.
do
  local H = ccui.Helper
  t.eq(H.new, nil, "no constructor")
  local text = "ÄÖÜßé"
  t.eq(H:getSubStringOfUTF8String(text, 1, 3), "ÖÜß")
  t.eq(H:getSubStringOfUTF8String(text, 1, -1), "", "a negative length is 0")
  t.eq(H:getSubStringOfUTF8String(text, 1, 4294967295), "ÖÜßé", "the largest length: to the end")
  t.eq(H:getSubStringOfUTF8String(text, 9, 1), "", "a start past the end")
  t.eq(errors.of(function() H:getSubStringOfUTF8String(text, 1) end),
    errors.static("ccui.Helper:getSubStringOfUTF8String", 2, 3))

  local root = ccui.Layout:create()
  root:setName("root")
  local child = ccui.Button:create()
  child:setName("child")
  child:setTag(7)
  child:setActionTag(9)
  root:addChild(child)
  t.eq(H:seekWidgetByName(nil, "x"), nil, "a nil root")
  t.eq(H:seekWidgetByName(root, "root"), root, "the root itself")
  local found = H:seekWidgetByName(root, "child")
  t.eq(tolua.type(found), "ccui.Button", "found as its own class")
  t.eq(H:seekWidgetByTag(root, 7), child)
  t.eq(H:seekActionWidgetByActionTag(root, 9), child)
  t.eq(H:seekWidgetByTag(root, 8), nil, "nothing matches")

  local insets = H:restrictCapInsetRect({ x = 5, y = 6, width = 50, height = 10 }, { width = 40, height = 40 })
  t.eq(table.concat({ insets.x, insets.y, insets.width, insets.height }, ","), "0,6,0,10", "only the axis that is too wide")

  local parent = cc.Node:create()
  parent:setContentSize({ width = 100, height = 100 })
  local node = cc.Node:create()
  parent:addChild(node)
  local component = ccui.LayoutComponent:bindLayoutComponent(node)
  component:setPositionPercentXEnabled(true)
  component:setPositionPercentX(0.5)
  node:setPosition({ x = 0, y = 0 })
  t.eq(H:changeLayoutSystemActiveState(false), H, "a static returns its first argument")
  t.eq(H:doLayout(parent), H, "the class table")
  t.eq(node:getPositionX(), 0, "switched off: nothing")
  H:changeLayoutSystemActiveState(true)
  H:doLayout(parent)
  t.eq(node:getPositionX(), 50, "switched on: the component refreshed")
end
