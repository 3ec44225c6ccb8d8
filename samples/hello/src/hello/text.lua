-- The game's two fonts: labels in the TrueType font at any size and colour, and lines in the
-- bitmap font, whose gold is in its glyphs.

local text = {}

text.TRUETYPE = "fonts/title.ttf"
text.BITMAP = "fonts/gold.fnt"

-- A label of `words` in the TrueType font, `size` points high, in `colour` ({r, g, b}).
function text.trueType(words, size, colour)
    local label = cc.Label:createWithTTF(words, text.TRUETYPE, size)
    label:setTextColor({r = colour.r, g = colour.g, b = colour.b, a = 255})
    return label
end

function text.bitmap(words)
    return cc.Label:createWithBMFont(text.BITMAP, words)
end

return text
