-- A label is a sprite batch node, and scripts reach every batch method it inherits (each entry
-- of cc.SpriteBatchNode's table, as the binding manifest lists them). A label that draws a
-- system font, or no text yet, has no texture atlas: what would read or change one is refused
-- with a logged message and the label draws its text as before; a label with an atlas (a
-- TrueType or bitmap-font one) keeps its letters. AddressSanitizer sees any read of a missing
-- or freed atlas.
local t = require "gxtest"

-- The generator's list of what it registers, written beside the generated sources (the test
-- runs in build/<config>/tests).
local manifest = dofile(os.getenv("GX_LUA_BINDINGS_MANIFEST") or "../generated/lua-bindings/bindings_manifest.lua")

local scene = t.scene()
local sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

-- The argument lists tried for each method, by count: a fresh sprite, the label's own first
-- child (the system-font sprite, or a page of letters), numbers and flags.
local function argumentLists(label, count)
  local child = label:getChildren()[1]
  local lists = {
    [0] = { {} },
    [1] = { { cc.Sprite:create() }, { child }, { 0 }, { true } },
    [2] = { { cc.Sprite:create(), 0 }, { child, 0 }, { 0, true }, { 1, false } },
    [3] = { { cc.Sprite:create(), 0, 0 }, { child, 0, 1 } },
  }
  return lists[count] or {}
end

local labels = {
  { "a label without a font", function() return cc.Label:create() end, false },
  { "a system-font label", function() return cc.Label:createWithSystemFont("Hi", "DejaVu Sans", 24) end, false },
  { "a TrueType label", function() return cc.Label:createWithTTF("Hi", sans, 24) end, true },
  { "a bitmap-font label", function() return cc.Label:createWithBMFont(t.data("text/mono.fnt"), "Hi") end, true },
}

local members = {}
for _, class in ipairs(manifest) do
  if class.module == "cc" and class.class == "SpriteBatchNode" then
    for _, entry in ipairs(class.methods) do
      if entry.kind == "member" then members[#members + 1] = entry end
    end
  end
end
t.check(#members > 15, "the batch methods a label inherits")

for _, case in ipairs(labels) do
  local name, make, drawsAtlas = case[1], case[2], case[3]
  for _, entry in ipairs(members) do
    local label = make()
    label:setPosition(t.width / 2, t.height / 2)
    scene:addChild(label)
    t.frames(1)
    local text = label:getString()
    for _, count in ipairs(entry.counts or { 0, 1, 2 }) do
      for _, args in ipairs(argumentLists(label, count)) do
        pcall(label[entry.name], label, unpack(args, 1, count))
      end
    end
    t.frames(1)
    t.eq(label:getString(), text, name .. ", " .. entry.name .. ": the text stays")
    label:removeFromParent()
  end
  t.collect()

  -- The two methods that read the atlas unasked: refused with the reason where there is none.
  local label = make()
  t.clearLog()
  label:increaseAtlasCapacity()
  label:insertQuadFromSprite(cc.Sprite:create(), 0)
  local refused = #t.logged("has no texture atlas")
  t.eq(refused, drawsAtlas and 0 or 2, name .. ": increaseAtlasCapacity and insertQuadFromSprite without an atlas")
end

-- A system-font label still draws its text after every batch method was tried on it.
local label = cc.Label:createWithSystemFont("\226\150\136\226\150\136", "DejaVu Sans", 40)
label:setPosition(t.width / 2, t.height / 2)
scene:addChild(label)
for _, entry in ipairs(members) do
  for _, count in ipairs(entry.counts or { 0, 1, 2 }) do
    for _, args in ipairs(argumentLists(label, count)) do
      pcall(label[entry.name], label, unpack(args, 1, count))
    end
  end
end
t.frames(1)
t.check(t.lit(t.width / 2 - 20, t.height / 2 - 10, t.width / 2 + 20, t.height / 2 + 10) > 100,
  "the system-font label's text is drawn")

-- A sprite that insertQuadFromSprite placed in a batch node (a label with an atlas among them)
-- outlives the node when a script keeps it: it names no batch node once that node is freed,
-- and answers without reading the node's freed atlas.
local batches = {
  { "a batch node", function() return cc.SpriteBatchNode:createWithTexture(cc.Texture2D:new()) end },
  { "a TrueType label", function() return cc.Label:createWithTTF("Hi", sans, 24) end },
}
for _, case in ipairs(batches) do
  local sprite = cc.Sprite:create()
  sprite:retain()
  case[2]():insertQuadFromSprite(sprite, 0)
  t.check(sprite:getBatchNode() ~= nil, case[1] .. ": the sprite names it")
  t.frames(1)
  t.eq(sprite:getBatchNode(), nil, case[1] .. ": freed, it is named no more")
  sprite:setColor({ r = 1, g = 2, b = 3 })
  sprite:setOpacity(10)
  sprite:setTextureRect({ x = 0, y = 0, width = 2, height = 2 })
  scene:addChild(sprite)
  t.frames(1)
  sprite:removeFromParent()
  sprite:release()
end
