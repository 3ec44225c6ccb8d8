-- Labels as scripts see them: every creation form, fonts, layout settings, effects, letters,
-- the character-map label, and TrueType, bitmap-font and character-map text drawn headless.
local t = require "gxtest"
t.frames(1)

local errors = require "bindings_errors"
local errorOf, memberCount, staticCount, overloadedStatic, invalid =
  errors.of, errors.member, errors.static, errors.overloadedStatic, errors.invalid

local folder = t.data("text/")
local sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local monoFnt = folder .. "mono.fnt"
local digitsPng, digitsPlist = folder .. "maps/digits.png", folder .. "maps/digits.plist"
local digits = cc.Director:getInstance():getTextureCache():addImage(digitsPng)
local block = "\226\150\136"  -- U+2588, a glyph that fills its box

-- Creation forms.
local plain = cc.Label:create()
t.eq(tolua.type(plain), "cc.Label", "create")
t.check(tolua.iskindof(plain, "cc.SpriteBatchNode"), "a label is a sprite batch node")
t.eq(errorOf(function() cc.Label:create(1) end), staticCount("cc.Label:create", 1, 0), "create takes nothing")

local system = cc.Label:createWithSystemFont("Hi", "DejaVu Sans", 12)
local size = system:getDimensions()
t.check(size.width == 0 and size.height == 0, "three arguments: no dimensions")
t.eq(system:getHorizontalAlignment(), 0, "left")
t.eq(system:getVerticalAlignment(), 0, "top")
t.eq(system:getSystemFontName(), "DejaVu Sans", "the font name")
t.eq(system:getSystemFontSize(), 12, "the font size")
local boxed = cc.Label:createWithSystemFont("Hi", "DejaVu Sans", 12, { width = 60, height = 20 }, 1, 2)
t.check(boxed:getWidth() == 60 and boxed:getHorizontalAlignment() == 1 and boxed:getVerticalAlignment() == 2,
  "all six arguments")
t.eq(errorOf(function() cc.Label:createWithSystemFont("Hi", "DejaVu Sans") end),
  staticCount("cc.Label:createWithSystemFont", 2, 3), "the size is required")
t.eq(errorOf(function() cc.Label:createWithSystemFont("Hi", "DejaVu Sans", 12, 5) end),
  invalid("lua_gx_Label_createWithSystemFont"), "dimensions that are no size")

local bitmap = cc.Label:createWithBMFont(monoFnt, "AB")
t.eq(tolua.type(bitmap), "cc.Label", "createWithBMFont")
t.eq(bitmap:getBMFontFilePath(), monoFnt, "with its font file")
t.eq(cc.Label:createWithBMFont(monoFnt, "AB", 2, 100, { x = 0, y = 0 }):getHorizontalAlignment(), 2,
  "all five arguments")
t.eq(cc.Label:createWithBMFont(folder .. "no-such.fnt", "AB"), nil, "a font that cannot be loaded gives nil")
t.eq(errorOf(function() cc.Label:createWithBMFont(monoFnt) end), staticCount("cc.Label:createWithBMFont", 1, 2),
  "the text is required")

-- The character-map forms: a texture object takes the texture form, a string the file forms.
local charMaps = {
  { "a texture", { digits, 16, 24, 48 } },
  { "an image file", { digitsPng, 16, 24, 48 } },
  { "a property list", { digitsPlist } },
}
for _, case in ipairs(charMaps) do
  local label = cc.Label:createWithCharMap(unpack(case[2]))
  t.eq(tolua.type(label), "cc.Label", "createWithCharMap from " .. case[1])
  t.eq(cc.Label:create():setCharMap(unpack(case[2])), true, "setCharMap from " .. case[1])
end
t.eq(cc.Label:createWithCharMap(folder .. "no-such.png", 16, 24, 48), nil, "an image that cannot be loaded")
t.eq(cc.Label:create():setCharMap(folder .. "no-such.plist"), false, "setCharMap reports failure")
t.eq(errorOf(function() cc.Label:createWithCharMap() end), overloadedStatic("cc.Label:createWithCharMap", 0, 1),
  "no argument")
t.eq(errorOf(function() cc.Label:createWithCharMap({}, 16, 24, 48) end),
  overloadedStatic("cc.Label:createWithCharMap", 4, 1), "a first argument neither form takes")
t.eq(errorOf(function() plain:setCharMap(digits, 16) end), memberCount("cc.Label:setCharMap", 2, 1),
  "two arguments fit no form")

-- TrueType configurations cross as tables.
local ttf = cc.Label:create()
t.eq(ttf:setTTFConfig({ fontFilePath = sans, fontSize = 24, glyphs = 0 }), true, "a TrueType font")
local config = ttf:getTTFConfig()
t.check(config.fontFilePath == sans and config.fontSize == 24 and config.glyphs == 0, "read back as a table")
t.check(config.distanceFieldEnabled == false and config.outlineSize == 0 and config.customGlyphs == "",
  "with every field")
t.eq(errorOf(function() ttf:setTTFConfig(5) end), invalid("lua_gx_Label_setTTFConfig"), "not a table")
t.eq(cc.Label:create():setTTFConfig({ fontFilePath = folder .. "no-such.ttf", fontSize = 20 }), false,
  "a font that cannot be opened")
t.eq(ttf:getFontAtlas(), nil, "the font atlas has no Lua class")

-- Text, layout settings and metrics.
ttf:setString("AB\nC")
t.eq(ttf:getString(), "AB\nC", "the text")
t.eq(ttf:getStringNumLines(), 2, "two lines")
t.eq(ttf:getStringLength(), 4, "four units")
t.eq(tolua.type(ttf:getLetter(0)), "cc.Sprite", "a letter's sprite")
t.eq(ttf:getLetter(10), nil, "no letter past the text")
local settings = {
  { "MaxLineWidth", 80 }, { "AdditionalKerning", 2 }, { "LineHeight", 30 },
  { "TextColor", { r = 1, g = 2, b = 3, a = 4 } }, { "SystemFontName", "DejaVu Sans Mono" },
  { "SystemFontSize", 15 }, { "ClipMarginEnabled", true, "is" },
}
for _, case in ipairs(settings) do
  local name, value, getPrefix = case[1], case[2], case[3] or "get"
  t.eq(ttf["set" .. name](ttf, value), ttf, "set" .. name .. " returns its receiver")
  local read = ttf[getPrefix .. name](ttf)
  if type(value) == "table" then
    t.check(read.r == value.r and read.a == value.a, getPrefix .. name)
  else
    t.eq(read, value, getPrefix .. name)
  end
end
ttf:setMaxLineWidth(0):setLineBreakWithoutSpace(true):updateContent():requestSystemFontRefresh()
ttf:setDimensions(100, 50)
t.eq(ttf:setWidth(80):getHeight(), 50, "setWidth keeps the height")
t.eq(ttf:setHeight(30):getWidth(), 80, "setHeight keeps the width")
t.check(ttf:getDimensions().width == 80 and ttf:getDimensions().height == 30, "both read back")

ttf:setVerticalAlignment(2)
ttf:setAlignment(1)
t.check(ttf:getHorizontalAlignment() == 1 and ttf:getVerticalAlignment() == 2, "one argument keeps the vertical")
ttf:setAlignment(2, 1)
t.check(ttf:getHorizontalAlignment() == 2 and ttf:getVerticalAlignment() == 1, "two set both")
ttf:setHorizontalAlignment(0)
t.eq(ttf:getVerticalAlignment(), 1, "setHorizontalAlignment keeps the vertical")
ttf:setVerticalAlignment(2)
t.eq(ttf:getHorizontalAlignment(), 0, "setVerticalAlignment keeps the horizontal")
t.eq(ttf:getTextAlignment(), ttf:getHorizontalAlignment(), "getTextAlignment is the horizontal one")
t.eq(errorOf(function() ttf:setAlignment() end), memberCount("cc.Label:setAlignment", 0, 1), "no alignment")
t.eq(errorOf(function() ttf:setAlignment("left") end), memberCount("cc.Label:setAlignment", 1, 1),
  "an alignment that is no number ends in the count error")

-- Effects and their defaults.
t.eq(ttf:enableOutline({ r = 0, g = 255, b = 0, a = 255 }), ttf, "enableOutline with its colour only")
t.eq(ttf:enableGlow({ r = 0, g = 255, b = 0, a = 255 }):disableEffect(), ttf, "glow, then no effect")
t.eq(ttf:enableShadow(), ttf, "a shadow with every default")
t.eq(errorOf(function() ttf:enableShadow({}, {}, 0, 1) end), memberCount("cc.Label:enableShadow", 4, 0),
  "four arguments")
t.eq(errorOf(function() ttf:enableShadow(5) end), invalid("lua_gx_Label_enableShadow"), "a colour that is no table")
t.eq(errorOf(function() ttf:enableOutline() end), memberCount("cc.Label:enableOutline", 0, 1), "the outline colour")
t.eq(errorOf(function() bitmap:setBMFontFilePath() end), memberCount("cc.Label:setBMFontFilePath", 0, 1), "a path")
t.eq(bitmap:setBMFontFilePath(monoFnt, { x = 0, y = 0 }), true, "a bitmap font with an image offset")

-- cc.LabelAtlas: "_create" in the class table, errors under create.
t.eq(rawget(cc.LabelAtlas, "create"), nil, "no create of its own")
local empty = cc.LabelAtlas:_create()
t.eq(tolua.type(empty), "cc.LabelAtlas", "_create with nothing")
t.eq(empty:getString(), "", "an empty label")
t.eq(empty:getTexture(), nil, "without a texture until its init")
t.eq(cc.LabelAtlas:_create("12", digitsPlist):getString(), "12", "from a property list")
t.eq(cc.LabelAtlas:_create("12", digitsPng, 16, 24, 48):getString(), "12", "from an image file")
t.eq(cc.LabelAtlas:_create("12", folder .. "no-such.png", 16, 24, 48), nil, "an image that cannot be loaded")
t.eq(errorOf(function() cc.LabelAtlas:_create("12", digitsPng, 16) end),
  overloadedStatic("cc.LabelAtlas:create", 3, 2), "three arguments")
local initForms = {
  { "a property list", { "34", digitsPlist }, true },
  { "an image file", { "34", digitsPng, 16, 24, 48 }, true },
  { "a texture", { "34", digits, 16, 24, 48 }, true },
  { "a missing image", { "34", folder .. "no-such.png", 16, 24, 48 }, false },
}
for _, case in ipairs(initForms) do
  t.eq(empty:initWithString(unpack(case[2])), case[3], "initWithString from " .. case[1])
end
t.eq(errorOf(function() empty:initWithString("1") end), memberCount("cc.LabelAtlas:initWithString", 1, 5),
  "one argument")
t.eq(errorOf(function() empty:initWithString("1", {}, 1, 1, 1) end),
  memberCount("cc.LabelAtlas:initWithString", 5, 5), "neither an image nor a texture")
t.eq(empty:setString("56"):updateAtlasValues():getString(), "56", "setString")

-- Drawn: a TrueType block, the same with a blue shadow at the default offset, a bitmap-font
-- block and a character-map cell, each where its letters' geometry says.
local scene = t.scene()
local function place(node, x, y)
  node:setPosition(x, y)
  scene:addChild(node)
  return node
end
local red = place(cc.Label:create(), 25, 80)
red:setTTFConfig({ fontFilePath = sans, fontSize = 40, glyphs = 0 })
red:setString(block)
red:setTextColor({ r = 255, g = 0, b = 0, a = 255 })
local shadowed = place(cc.Label:create(), 70, 80)
shadowed:setTTFConfig({ fontFilePath = sans, fontSize = 40, glyphs = 0 })
shadowed:setString(block)
shadowed:setTextColor({ r = 255, g = 255, b = 255, a = 255 })
shadowed:enableShadow({ r = 0, g = 0, b = 255, a = 255 })
local mono = place(cc.Label:createWithBMFont(monoFnt, block), 120, 90)
mono:setColor({ r = 0, g = 255, b = 0 })
local cells = place(cc.LabelAtlas:_create("@", digitsPng, 16, 24, 48), 130, 10)
cells:setColor({ r = 0, g = 0, b = 255 })
t.frames(1)

-- A letter's box on screen: the label's position plus the letter sprite's box in the label.
local function letterBox(label)
  local box = label:getLetter(0):getBoundingBox()
  local origin = label:convertToWorldSpace({ x = box.x, y = box.y })
  return origin.x, origin.y, origin.x + box.width, origin.y + box.height
end
local function colourAt(x, y)
  local r, g, b = t.pixel(math.floor(x), math.floor(y))
  return r, g, b
end
local function isColour(x, y, want, message)
  local r, g, b = colourAt(x, y)
  t.check(math.abs(r - want[1]) < 16 and math.abs(g - want[2]) < 16 and math.abs(b - want[3]) < 16,
    string.format("%s: (%d, %d, %d) at %d, %d", message, r, g, b, x, y))
end
local RED, GREEN, BLUE, WHITE, BLACK = { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 255 }, { 0, 0, 0 }

local left, bottom, right, top = letterBox(red)
t.check(right - left > 10 and top - bottom > 20, "the block has a size")
isColour((left + right) / 2, (bottom + top) / 2, RED, "the TrueType block's middle")
isColour(left - 3, (bottom + top) / 2, BLACK, "left of it")
isColour((left + right) / 2, top + 3, BLACK, "above it")

-- The shadow lies two pixels right of and below the block: from the block's last white
-- pixel outward, blue follows within two pixels on those sides and ends after them, and no
-- blue shows on the other two.
left, bottom, right, top = letterBox(shadowed)
local middleX, middleY = math.floor((left + right) / 2), math.floor((bottom + top) / 2)
isColour(middleX, middleY, WHITE, "the shadowed block's middle")
local function lastWhite(dx, dy)
  local x, y = middleX, middleY
  while t.pixel(x + dx, y + dy) > 200 do x, y = x + dx, y + dy end
  return x, y
end
local function blueAt(x, y)
  local r, _, b = t.pixel(x, y)
  return b > 200 and r < 60
end
local function blueTint(x, y)
  local r, _, b = t.pixel(x, y)
  return b > r + 30
end
local shadowSides = {
  { "right", 1, 0, true }, { "below", 0, -1, true }, { "left", -1, 0, false }, { "above", 0, 1, false },
}
for _, side in ipairs(shadowSides) do
  local name, dx, dy, shadowed = side[1], side[2], side[3], side[4]
  local x, y = lastWhite(dx, dy)
  if shadowed then
    t.check(blueAt(x + dx, y + dy) or blueAt(x + 2 * dx, y + 2 * dy), "the shadow shows " .. name)
    isColour(x + 4 * dx, y + 4 * dy, BLACK, "and ends within two pixels " .. name)
  else
    for step = 1, 3 do t.check(not blueTint(x + step * dx, y + step * dy), "no shadow " .. name) end
  end
end

left, bottom, right, top = letterBox(mono)
t.check(right - left == 10 and top - bottom == 20, "the bitmap block fills its 10 x 20 cell")
isColour(left + 5, bottom + 10, GREEN, "the bitmap-font block")
isColour(right + 2, bottom + 10, BLACK, "right of it")

local cell = cells:convertToWorldSpace({ x = 0, y = 0 })
isColour(cell.x + 8, cell.y + 12, BLUE, "the character-map cell")
isColour(cell.x + 18, cell.y + 12, BLACK, "past its 16 pixels")
isColour(cell.x + 8, cell.y + 26, BLACK, "above its 24 pixels")
