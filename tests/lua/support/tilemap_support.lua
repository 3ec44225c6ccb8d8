-- What the tile-map tests share: a file's text, and pixel probes over the
-- map of tests/data/tilemaps/ortho_xml.tmx drawn at the origin (16-pixel cells, six rows, row 0
-- the top one, each tile a colour of its own).
--
--   local probe = require "tilemap_support"
--   probe.cell(0, 0, probe.RED, "cell (0, 0) holds tile 1")
local t = require "gxtest"

local probe = {
  RED = { 200, 40, 40 }, GREEN = { 40, 160, 40 }, BLUE = { 40, 60, 200 }, BLACK = { 0, 0, 0 },
  WHITE = { 255, 255, 255 },
}

-- The whole text of a file.
function probe.readFile(path)
  local file = assert(io.open(path, "rb"))
  local text = file:read("*a")
  file:close()
  return text
end

-- The pixel at (x, y) (GL coordinates) within 2 of `expected` in each channel.
function probe.near(x, y, expected, message)
  local r, g, b = t.pixel(x, y)
  t.check(math.abs(r - expected[1]) <= 2 and math.abs(g - expected[2]) <= 2 and math.abs(b - expected[3]) <= 2,
    string.format("%s: (%d, %d, %d) at %d, %d", message, r, g, b, x, y))
end

-- The lower right of a cell, which shows its tile's colour.
function probe.cell(cx, cy, expected, message)
  probe.near(16 * cx + 12, 95 - 16 * cy - 12, expected, message)
end

return probe
