-- The hand-written methods on the generated drawing classes, live: the draw node's point-list
-- methods on pixels, the two-number setBlendFunc of every class that has it beside the
-- generated table form, a program state drawing from a script's vertex array, and
-- Camera:unproject.
local t = require "gxtest"
local G = require "gl_support"
local errors = require "bindings_errors"
t.frames(1)

local scene = t.scene()
local white = { r = 1, g = 1, b = 1, a = 1 }

local lit = t.lit
local canvas, drawn, background = t.canvas(scene)

local square = { { x = 70, y = 10 }, { x = 90, y = 10 }, { x = 90, y = 30 }, { x = 70, y = 30 } }
local arch = { { x = 10, y = 50 }, { x = 40, y = 80 }, { x = 70, y = 50 } }
local shapes = {
  { "drawPolygon fills", function(d) d:drawPolygon(square, 4, white, 0, white) end, { 78, 18, 82, 22 }, true },
  { "drawPolygon with more points counted than given draws nothing",
    function(d) d:drawPolygon(square, 5, white, 0, white) end, { 78, 18, 82, 22 }, false },
  { "drawSolidPoly fills", function(d) d:drawSolidPoly(square, 4, white) end, { 78, 18, 82, 22 }, true },
  { "drawSolidPoly draws the points counted", function(d) d:drawSolidPoly(square, 3, white) end,
    { 72, 26, 74, 28 }, false },
  { "drawPoly closed: the closing edge", function(d) d:drawPoly(square, 4, true, white) end, { 68, 18, 72, 22 }, true },
  { "drawPoly open: no closing edge", function(d) d:drawPoly(square, 4, false, white) end, { 68, 18, 72, 22 }, false },
  { "drawPoly: an outline", function(d) d:drawPoly(square, 4, true, white) end, { 78, 18, 82, 22 }, false },
  { "drawPoints", function(d) d:drawPoints({ { x = 100, y = 100 } }, 1, white) end, { 99, 99, 101, 101 }, true },
  { "drawCardinalSpline through its middle point",
    function(d) d:drawCardinalSpline(arch, 0, 32, white) end, { 38, 78, 42, 82 }, true },
  { "drawCatmullRom through its middle point", function(d) d:drawCatmullRom(arch, 32, white) end,
    { 38, 78, 42, 82 }, true },
}
for _, case in ipairs(shapes) do
  drawn(case[2])
  local count = lit(unpack(case[3]))
  if case[4] then
    t.check(count > 0, case[1])
  else
    t.eq(count, 0, case[1])
  end
end
t.eq(errors.of(function() canvas:drawSolidPoly(square, 0, white) end),
  errors.member("cc.DrawNode:drawSolidPoly", 3, 3), "a count of 0 is the count error")
canvas:removeFromParent()

-- setBlendFunc with two numbers is hand-written; with a table it is the generated method.
local texture = cc.Director:getInstance():getTextureCache():addImage(t.data("sprite/sheet.png"))
local blended = {
  { "cc.Sprite", cc.Sprite:create() },
  { "cc.LayerColor", cc.LayerColor:create({ r = 1, g = 2, b = 3, a = 4 }) },
  { "cc.DrawNode", cc.DrawNode:create() },
  { "cc.SpriteBatchNode", cc.SpriteBatchNode:createWithTexture(texture) },
  { "cc.MotionStreak", cc.MotionStreak:create(1, 1, 4, { r = 255, g = 255, b = 255 }, texture) },
  { "cc.AtlasNode", cc.AtlasNode:create(t.data("sprite/sheet.png"), 8, 8, 4) },
  { "cc.ParticleSystemQuad", cc.ParticleSystemQuad:create(), "cc.ParticleSystem" },
  { "cc.ParticleBatchNode", cc.ParticleBatchNode:createWithTexture(texture) },
}
local ONE, ZERO, SRC_ALPHA, DST_COLOR = 1, 0, 0x0302, 0x0306
for _, case in ipairs(blended) do
  local object = case[2]
  t.eq(tolua.type(object), case[1], case[1] .. " made")
  object:setBlendFunc(SRC_ALPHA, DST_COLOR)
  local numbers = object:getBlendFunc()
  t.eq(numbers.src .. "," .. numbers.dst, SRC_ALPHA .. "," .. DST_COLOR, case[1] .. ": two numbers")
  object:setBlendFunc({ src = ONE, dst = ZERO })
  local byTable = object:getBlendFunc()
  t.eq(byTable.src .. "," .. byTable.dst, ONE .. "," .. ZERO, case[1] .. ": a table, through the generated method")
  t.eq(errors.of(function() object:setBlendFunc() end), errors.member((case[3] or case[1]) .. ":setBlendFunc", 0, 1),
    case[1] .. ": no argument")
end

-- A program state draws a script's triangle (the lower-left half of the window) from a copy
-- of the script's array.
local program = cc.GLProgram:createWithByteArrays(G.FLAT_VERTEX, G.FLAT_FRAGMENT)
local state = cc.GLProgramState:create(program)
local values = { -1, -1, 1, -1, -1, 1 }
t.eq(state:setVertexAttribPointer("a_position", 2, G.FLOAT, false, 0, values, 6), state, "answers the state")
values[1], values[2] = 9, 9  -- the state keeps its own copy
state:setUniformVec4("u_color", { x = 0, y = 1, z = 0, w = 1 })
local identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }
local node = G.drawingNode(function()
  state:apply(identity)
  gl.drawArrays(G.TRIANGLES, 0, 3)
end)
background:removeFromParent()
t.frames(1)
G.pixelIs(10, 10, 0, 255, 0, "inside the triangle")
G.pixelIs(150, 110, 0, 0, 0, "outside it")
node:removeFromParent()
t.eq(errors.of(function() state:setVertexAttribPointer("a_position", 2, G.FLOAT, false) end),
  errors.member("cc.GLProgramState:setVertexAttribPointer", 4, 6), "too few arguments")

-- Camera:unproject: a point of a viewport back into the camera's world; the viewport's y
-- runs down.
local camera = cc.Camera:createOrthographic(160, 120, 1, 1000)
local points = {
  { { width = 160, height = 120 }, { x = 40, y = 30, z = 0.5 }, 40, 90 },
  { { width = 320, height = 240 }, { x = 80, y = 60, z = 0.5 }, 40, 90 },
  { { width = 160, height = 120 }, { x = 0, y = 120, z = 0.5 }, 0, 0 },
}
for i, case in ipairs(points) do
  local world = camera:unproject(case[1], case[2], { x = 0, y = 0, z = 0 })
  t.near(world.x, case[3], 1e-3, "point " .. i .. ": x")
  t.near(world.y, case[4], 1e-3, "point " .. i .. ": y")
end
t.eq(errors.of(function() camera:unproject({ width = 160, height = 120 }, { x = 0, y = 0, z = 0 }) end),
  errors.member("cc.Camera:unproject", 2, 3), "two arguments")
