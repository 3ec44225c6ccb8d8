-- cc.LabelTTF and cc.LabelBMFont as old scripts use them.
local t = require "gxtest"

local FONT = "DejaVu Sans"

-- create and initWithString differ in their default alignment.
local created = cc.LabelTTF:create("left or centre", FONT, 14)
t.eq(tolua.type(created), "cc.LabelTTF", "create gives a LabelTTF")
t.eq(created:getHorizontalAlignment(), 1, "create centres by default")
t.eq(created:getVerticalAlignment(), 0, "at the top")
local initialised = cc.LabelTTF:new()
t.eq(initialised:initWithString("left or centre", FONT, 14), true, "initWithString")
t.eq(initialised:getHorizontalAlignment(), 0, "initWithString aligns left by default")
local full = cc.LabelTTF:create("all six", FONT, 16, {width = 80, height = 30}, 2, 1)
t.eq(full:getHorizontalAlignment(), 2, "explicit horizontal alignment")
t.eq(full:getVerticalAlignment(), 1, "explicit vertical alignment")
t.eq(full:getDimensions().width, 80, "dimensions")
t.eq(full:getFontSize(), 16, "font size")
t.eq(full:getFontName(), FONT, "font name")
t.eq(tolua.type(cc.LabelTTF:create()), "cc.LabelTTF", "create without arguments")

-- Setters return nothing and ignore arguments that do not convert.
t.eq(select("#", full:setString("changed")), 0, "setters return no values")
t.eq(full:getString(), "changed", "setString")
full:setDimensions("wide")
t.eq(full:getDimensions().width, 80, "a size that does not convert changes nothing")
full:setHorizontalAlignment(7)
t.eq(full:getHorizontalAlignment(), 2, "an alignment outside 0..2 changes nothing")
full:setHorizontalAlignment(0)
t.eq(full:getHorizontalAlignment(), 0, "an alignment inside does")
full:setFontSize(20)
full:setFontName("DejaVu Serif")
t.eq(full:getFontSize(), 20, "setFontSize")
t.eq(full:getFontName(), "DejaVu Serif", "setFontName")
full:setFontFillColor({r = 255, g = 0, b = 0})
t.eq(full:getTextDefinition().fontFillColor.r, 255, "fill colour through the text definition")
full:enableStroke({r = 0, g = 0, b = 255}, 2)
full:disableStroke()
full:enableShadow({width = 2, height = -2}, 0.5, 1)
full:disableShadow(false)
full:setBlendFunc({src = 1, dst = 771})
t.eq(full:getBlendFunc().dst, 771, "blend function")
t.raises(function() full:setBlendFunc("additive") end,
  "invalid arguments in function 'lua_gx_LabelTTF_setBlendFunc'", "only setBlendFunc complains")
local definition = full:getTextDefinition()
definition.fontSize = 11
full:setTextDefinition(definition)
t.eq(full:getTextDefinition().fontSize, 11, "setTextDefinition")
local fromDefinition = cc.LabelTTF:createWithFontDefinition("defined", definition)
t.eq(fromDefinition:getTextDefinition().fontSize, 11, "createWithFontDefinition")
t.eq(fromDefinition:initWithStringAndTextDefinition("again", definition), true,
  "initWithStringAndTextDefinition")

-- Count errors name the smallest count; create's texts differ.
local countErrors = {
  {function() full:setDimensions() end, "cc.LabelTTF:setDimensions has wrong number of arguments: 0, was expecting 1 \n"},
  {function() full:enableShadow({}, 1) end, "cc.LabelTTF:enableShadow has wrong number of arguments: 2, was expecting 3 \n"},
  {function() full:disableShadow(true, true) end, "cc.LabelTTF:disableShadow has wrong number of arguments: 2, was expecting 0 \n"},
  {function() cc.LabelTTF:new(1) end, "cc.LabelTTF:new has wrong number of arguments: 1, was expecting 0 \n"},
  {function() cc.LabelTTF:create("a", FONT, "big") end, "cc.LabelTTF:create has wrong number of arguments: 3, was expecting 3"},
  {function() cc.LabelTTF:create("a") end, "cc.LabelTTF:create has wrong number of arguments: 1, was expecting 3"},
  {function() cc.LabelTTF:createWithFontDefinition("a") end,
    "cc.LabelTTF:createWithFontDefinition has wrong number of arguments: 1, was expecting 2\n "},
  {function() cc.LabelBMFont:create("a") end, "cc.LabelBMFont:create has wrong number of arguments: 1, was expecting 2"},
  {function() cc.LabelBMFont:new():setFntFile() end, "cc.LabelBMFont:setFntFile has wrong number of arguments: 0, was expecting 1 \n"},
}
for i, case in ipairs(countErrors) do
  local ok, err = pcall(case[1])
  t.eq(ok, false, "count error " .. i)
  t.eq(err, case[2], "count error " .. i .. " text")
end
t.raises(function() cc.LabelTTF.setString(cc.Node:create(), "x") end,
  "invalid 'self' in function 'lua_gx_LabelTTF_setString'", "a receiver of another class")

-- Bitmap-font labels.
local bm = cc.LabelBMFont:new()
t.eq(tolua.type(bm), "cc.LabelBMFont", "new gives a LabelBMFont")
t.eq(cc.LabelBMFont:create("x", "no/such.fnt"), nil, "a missing font file gives nil")
t.eq(bm:initWithString("x", "no/such.fnt"), false, "and initWithString false")
bm:setString("hello")
t.eq(bm:getString(), "hello", "setString")
bm:setOpacityModifyRGB(true)
t.eq(bm:isOpacityModifyRGB(), true, "opacity modifies RGB")
bm:setAlignment(2)
bm:setWidth(100)
bm:setLineBreakWithoutSpace(true)
t.eq(bm:getLetter(99), nil, "a letter that is not there")
bm:setBlendFunc({src = 770, dst = 771})
t.eq(bm:getBlendFunc().src, 770, "blend function")
t.eq(tolua.type(cc.LabelBMFont:create()), "cc.LabelBMFont", "create without arguments")

-- The labels draw: a white TTF label on the black scene lights pixels.
local scene = t.scene()
local shown = cc.LabelTTF:create("MMMM", FONT, 24)
shown:setPosition({x = 80, y = 60})
scene:addChild(shown)
t.frames(1)
local lit = 0
for x = 50, 110, 2 do
  local r = t.pixel(x, 60)
  if r > 128 then lit = lit + 1 end
end
t.check(lit > 3, "the label's text is drawn")
shown:removeFromParent()
