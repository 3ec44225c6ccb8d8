-- Numbers beyond what the engine's integers hold, as scripts pass them: the 32-bit conversion
-- keeps 2^31's bit pattern (flags written as 0x80000000) and saturates other values; sizes
-- that no engine object can have are refused with nil, never cast blindly.
local t = require "gxtest"
t.frames(1)

local director = cc.Director:getInstance()
local scene = director:getRunningScene()

-- The 32-bit conversion of a script's number.
local node = cc.Node:create()
for _, case in ipairs({
  { 2147483648, -2147483648 }, { 2147483648.75, -2147483648 }, { 3000000000, 2147483647 },
  { 2147483647, 2147483647 }, { -1.7, -1 }, { -3e9, -2147483648 }, { 1e300, 2147483647 },
  { -1e300, -2147483648 }, { 0 / 0, 0 }, { 1 / 0, 2147483647 }, { -1 / 0, -2147483648 },
}) do
  node:setTag(case[1])
  t.eq(node:getTag(), case[2], "setTag(" .. string.format("%.17g", case[1]) .. ")")
end

-- A tile's horizontal flip passed as a plain number survives the conversion.
local map = cc.TMXTiledMap:create(t.data("tilemaps/ortho_xml.tmx"))
t.check(map ~= nil, "the fixture map loads")
local ground = map:getLayer("ground")
ground:setTileGID(1, { x = 0, y = 0 }, 0x80000000)
local gid, flags = ground:getTileGIDAt({ x = 0, y = 0 }, 0)
t.eq(gid, 1, "the tile number")
t.eq(flags, -2147483648, "the horizontal-flip flag")

-- GL context attributes beyond the int range saturate.
local attributes = cc.GLView:getGLContextAttrs()
cc.GLView:setGLContextAttrs({ redBits = 1e300, greenBits = -1e300, blueBits = 0 / 0, alphaBits = 8,
  depthBits = 1 / 0, stencilBits = 3e9 })
local read = cc.GLView:getGLContextAttrs()
t.eq(read.redBits, 2147483647, "redBits saturates high")
t.eq(read.greenBits, -2147483648, "greenBits saturates low")
t.eq(read.blueBits, 0, "NaN is 0")
t.eq(read.depthBits, 2147483647, "infinity saturates")
t.eq(read.stencilBits, 2147483647, "3e9 saturates")
cc.GLView:setGLContextAttrs(attributes)

-- Sizes that cannot be made are refused.
t.eq(cc.GLViewImpl:createWithRect("x", { x = 0, y = 0, width = -1e10, height = 10 }), nil,
  "a view of negative width")
t.eq(cc.GLViewImpl:createWithRect("x", { x = 0, y = 0, width = 1e300, height = 10 }), nil, "a view too wide")
local texture = director:getTextureCache():addImage(t.data("particles/fire.png"))
t.eq(cc.Grid3D:create({ width = 16, height = 3e9 }, texture, false), nil, "a grid of 3e9 rows")
t.eq(cc.TiledGrid3D:create({ width = 0 / 0, height = 4 }, texture, false), nil, "a grid of NaN columns")
t.check(cc.Grid3D:create({ width = 4, height = 4 }, texture, false) ~= nil, "a grid that fits is made")
t.eq(cc.Label:createWithSystemFont("a", "DejaVu Sans", -1 / 0), nil, "a label of font size -inf")
t.eq(cc.Label:createWithSystemFont("a", "DejaVu Sans", 0 / 0), nil, "a label of font size NaN")
t.check(cc.Label:createWithSystemFont("a", "DejaVu Sans", 12) ~= nil, "a label of size 12 is made")

local scale = director:getContentScaleFactor()
director:setContentScaleFactor(2)
t.eq(cc.RenderTexture:create(2000000000, 16), nil, "a render texture wider than the int range in pixels")
t.eq(cc.RenderTexture:create(-5, 16), nil, "a render texture of negative width")
director:setContentScaleFactor(scale)
t.check(cc.RenderTexture:create(16, 16) ~= nil, "one that fits is made")

-- A touch priority beyond the int range saturates; the handler still gets its touches.
local layer = cc.Layer:create()
scene:addChild(layer)
local phases = {}
layer:registerScriptTouchHandler(function(phase)
  phases[#phases + 1] = phase
  return true
end, false, 1e300, true)
layer:setTouchEnabled(true)
t.touch("began", 1, 5, 5)
t.touch("ended", 1, 5, 5)
t.eq(table.concat(phases, ","), "began,ended", "the handler with a huge priority gets the touch")
layer:removeFromParent()

-- A label whose size becomes -inf later draws nothing, and the frame goes on.
local label = cc.Label:createWithSystemFont("a", "DejaVu Sans", 12)
scene:addChild(label)
label:setSystemFontSize(-1 / 0)
t.frames(1)
label:removeFromParent()

-- System-font sizes that no texture can hold, also once the content scale multiplies them:
-- refused when the text is drawn, and the frame goes on. A size that fits still draws.
director:setContentScaleFactor(2)
local huge = {
  { "a label of font size 3e9", function() return cc.Label:createWithSystemFont("a", "DejaVu Sans", 3e9) end },
  { "a label of font size 100000, wider than any texture", function()
      return cc.Label:createWithSystemFont("a", "DejaVu Sans", 100000) end },
  { "a text field of font size 2^32", function() return ccui.TextField:create("p", "DejaVu Sans", 2 ^ 32) end },
}
for _, case in ipairs(huge) do
  t.clearLog()
  local node = case[2]()
  t.check(node ~= nil, case[1] .. " is made")
  scene:addChild(node)
  t.frames(1)
  t.check(#t.logged("Texture2D: no text of font size") > 0, case[1] .. ": its texture is refused")
  node:removeFromParent()
end
local fits = cc.Label:createWithSystemFont("a", "DejaVu Sans", 12)
scene:addChild(fits)
t.frames(1)
t.check(fits:getContentSize().width > 0, "a label of size 12 draws at content scale 2")
fits:removeFromParent()
director:setContentScaleFactor(scale)
