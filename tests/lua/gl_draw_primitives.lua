-- cc.DrawPrimitives inside a GLNode's draw function: what each call draws, the colour state,
-- and the argument errors of the counted point lists.
local t = require "gxtest"
local G = require "gl_support"
t.frames(1)

local draw
local node = G.drawingNode(function() draw() end)
local function frameWith(fn)
  draw = fn
  t.frames(1)
end
local P = cc.DrawPrimitives
local function point(x, y) return { x = x, y = y } end

-- Colours: bytes are the low 8 bits of each number; floats as they are.
local colours = {
  { function() P.drawColor4B(255, 0, 0, 255) end, { 255, 0, 0 }, "opaque red from bytes" },
  { function() P.drawColor4B(256, 255, 0, 255) end, { 0, 255, 0 }, "256 is a red byte of 0" },
  { function() P.drawColor4F(0, 0, 1, 1) end, { 0, 0, 255 }, "blue from floats" },
}
for _, case in ipairs(colours) do
  frameWith(function()
    case[1]()
    P.drawSolidCircle(point(40, 40), 20, 0, 32)
  end)
  G.pixelIs(40, 40, case[2][1], case[2][2], case[2][3], case[3])
end

-- The optional scales default to 1.
frameWith(function()
  P.drawColor4F(1, 1, 1, 1)
  P.drawSolidCircle(point(40, 40), 10, 0, 32)
  P.drawSolidCircle(point(120, 40), 10, 0, 32, 2, 1)
  P.drawCircle(point(40, 90), 10, 0, 32, true)
end)
G.pixelIs(55, 40, 0, 0, 0, "four arguments: a circle of radius 10")
G.pixelIs(135, 40, 255, 255, 255, "a horizontal scale of 2 reaches 15 points out")
G.lineNear(45, 90, 255, 255, 255, "five arguments: the line to the centre")
G.pixelIs(46, 94, 0, 0, 0, "an outline, not a disc")

-- The other shapes, each at a probe of its own.
frameWith(function()
  P.drawColor4F(1, 1, 1, 1)
  P.setPointSize(8)
  P.drawPoint(point(10, 10))
  P.drawPoints({ point(30, 10), point(50, 10) }, 2)
  P.drawLine(point(0, 30), point(159, 30))
  P.drawRect(point(60, 60), point(80, 80))
  P.drawSolidRect(point(100, 60), point(120, 80), { r = 1, g = 0, b = 0, a = 1 })
  P.drawSolidPoly({ point(130, 60), point(150, 60), point(150, 80) }, 3, { r = 0, g = 1, b = 0, a = 1 })
  P.drawPoly({ point(10, 100), point(30, 100), point(30, 110) }, 3, true)
  P.drawQuadBezier(point(40, 100), point(50, 115), point(60, 100), 16)
  P.drawCubicBezier(point(70, 100), point(75, 115), point(85, 115), point(90, 100), 16)
  P.drawCardinalSpline({ point(100, 100), point(120, 110), point(140, 100) }, 0.5, 16)
end)
G.pixelIs(12, 12, 255, 255, 255, "a point of 8 pixels reaches 2 pixels out")
G.pixelIs(50, 10, 255, 255, 255, "the second of the points")
G.lineNear(80, 30, 255, 255, 255, "the line")
G.lineNear(60, 70, 255, 255, 255, "the rectangle's left edge")
G.pixelIs(70, 70, 0, 0, 0, "the rectangle is an outline")
G.pixelIs(110, 70, 255, 0, 0, "the solid rectangle in its own colour")
G.pixelIs(147, 64, 0, 255, 0, "the solid polygon in its own colour")
G.lineNear(20, 100, 255, 255, 255, "the polygon's first side")
G.lineNear(50, 107, 255, 255, 255, "the quadratic curve's top")
G.lineNear(120, 110, 255, 255, 255, "the spline through its middle point")

-- Counted lists: a count of 0 draws nothing; a longer count, a negative one or an entry that is
-- no table raises before anything is drawn or allocated.
local results = {}
frameWith(function()
  local function record(fn) results[#results + 1] = { pcall(fn) } end
  record(function() P.drawPoints({ point(10, 10) }, 0) end)
  record(function() P.drawPoints({ point(10, 10) }, 2) end)
  record(function() P.drawPoints({ point(10, 10) }, 2 ^ 40) end)
  record(function() P.drawPoints({ point(10, 10) }, -1) end)
  record(function() P.drawPoly({ point(10, 10), 5 }, 2, false) end)
  record(function() P.drawPoly({ point(10, 10) }, "one", false) end)
  record(function() P.drawSolidPoly({ point(10, 10) }, 3, { r = 1, g = 1, b = 1, a = 1 }) end)
  record(function() P.drawCatmullRom({ point(10, 10), 7, point(20, 20) }, 8) end)
  record(function() P.drawCatmullRom({}, 8) end)
  record(function() P.drawCardinalSpline({ point(10, 10), "x" }, 0.5, 8) end)
end)
local function firstLine(result) return (tostring(result[2]):gsub("^.-:%d+: ", ""):match("^[^\n]*")) end
t.eq(results[1][1], true, "a count of 0 raises nothing")
t.eq(firstLine(results[2]), "error in function 'drawPoints'.", "a count beyond the list")
t.eq(firstLine(results[3]), "error in function 'drawPoints'.", "a huge count allocates nothing")
t.eq(firstLine(results[4]), "error in function 'drawPoints': argument #2 (count) is negative", "a negative count")
t.eq(firstLine(results[5]), "error in function 'ccDrawPoly'.", "an entry that is no table")
t.eq(firstLine(results[6]), "error in function 'ccDrawPoly'.", "drawPoly names itself ccDrawPoly")
t.eq(firstLine(results[7]), "error in function 'drawSolidPoly'.", "the solid polygon's count")
t.eq(results[8][1], true, "a spline with an entry that is no table raises nothing")
t.eq(results[9][1], true, "an empty spline raises nothing")
t.eq(results[10][1], true, "nor does the cardinal spline")
G.pixelIs(10, 10, 0, 0, 0, "and none of them drew")

-- Argument checks of the other functions.
local function errorLine(fn) return (G.errorOf(fn):match("^[^\n]*")) end
t.eq(errorLine(function() P.drawPoint(5) end), "error in function 'drawPoint'.", "a point is a table")
t.eq(errorLine(function() P.drawCircle(point(1, 1), 1, 0, 8) end), "error in function 'drawCircle'.",
  "drawCircle needs lineToCentre")
t.eq(errorLine(function() P.drawColor4B(1, 2, 3) end), "error in function 'drawColor4B'.", "four channels")
t.eq(errorLine(function() P.setPointSize(1, 2) end), "error in function 'setPointSize'.", "one size")
node:removeFromParent()
