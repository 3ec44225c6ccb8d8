-- A label of a colour-emoji face (bitmap strikes in colour only): the glyph is drawn in its
-- own colours, scaled from the strike to the asked size, and clipped to its cell (the
-- label's box), over a black layer.
local t = require "gxtest"

local scene = t.scene()
scene:addChild(cc.LayerColor:create({ r = 0, g = 0, b = 0, a = 255 }))
local label = cc.Label:createWithSystemFont("\240\159\152\128", "Noto Color Emoji", 32)  -- U+1F600
label:setAnchorPoint({ x = 0, y = 0 })
label:setPosition({ x = 40, y = 30 })
scene:addChild(label)
t.frames(1)

local size = label:getContentSize()
t.check(size.width >= 28 and size.width <= 48, "one glyph about the asked size wide: " .. size.width)
t.check(size.height >= 28 and size.height <= 48, "one line about the asked size tall: " .. size.height)

local yellow, coloured, outside = 0, 0, 0
for y = 0, t.height - 1 do
  for x = 0, t.width - 1 do
    local r, g, b = t.pixel(x, y)
    if r + g + b > 0 then
      local inside = x >= 40 and x < 40 + size.width and y >= 30 and y < 30 + size.height
      if not inside then outside = outside + 1 end
      if r > 180 and g > 120 and b < 100 then yellow = yellow + 1 end
      if math.max(r, g, b) - math.min(r, g, b) > 60 then coloured = coloured + 1 end
    end
  end
end
t.check(yellow > 150, "the face is yellow, as the strike draws it: " .. yellow .. " pixels")
t.check(coloured > 200, "in colour, not in grey levels: " .. coloured .. " pixels")
t.eq(outside, 0, "nothing drawn outside the glyph's cell")

-- A larger size scales the strike up, still within its cell.
label:setSystemFontSize(64)
t.frames(1)
local larger = label:getContentSize()
t.check(larger.width > size.width * 1.7, "twice the size, about twice as wide")
