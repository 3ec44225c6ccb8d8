-- The grid and tile effects, camera actions, progress, tween and spline actions as scripts
-- see them: every creator form, the counts and forms that are refused, what the tile methods
-- do to a running grid, and the hand-written reverse and sphericalRadius on these classes.
local t = require "gxtest"
local errors = require "bindings_errors"
local member, static, overloaded, invalid = errors.member, errors.static, errors.overloadedStatic, errors.invalid
t.frames(1)

local scene = t.scene()
local grid = { width = 4, height = 3 }
local centre = { x = 80, y = 60 }
local points = { { x = 0, y = 0 }, { x = 10, y = 0 }, { x = 10, y = 20 } }

-- Every creator form: the class it builds.
local created = {
  { "cc.StopGrid", "create", {} }, { "cc.ReuseGrid", "create", { 2 } },
  { "cc.Waves3D", "create", { 1, grid, 2, 5 } }, { "cc.FlipX3D", "create", { 1 } }, { "cc.FlipY3D", "create", { 1 } },
  { "cc.Lens3D", "create", { 1, grid, centre, 30 } }, { "cc.Ripple3D", "create", { 1, grid, centre, 30, 2, 5 } },
  { "cc.Shaky3D", "create", { 1, grid, 2, true } }, { "cc.Liquid", "create", { 1, grid, 2, 5 } },
  { "cc.Waves", "create", { 1, grid, 2, 5, true, false } }, { "cc.Twirl", "create", { 1, grid, centre, 2, 5 } },
  { "cc.PageTurn3D", "create", { 1, grid } },
  { "cc.ShakyTiles3D", "create", { 1, grid, 2, true } }, { "cc.ShatteredTiles3D", "create", { 1, grid, 2, false } },
  { "cc.ShuffleTiles", "create", { 1, grid, 3 } },
  { "cc.FadeOutTRTiles", "create", { 1, grid } }, { "cc.FadeOutBLTiles", "create", { 1, grid } },
  { "cc.FadeOutUpTiles", "create", { 1, grid } }, { "cc.FadeOutDownTiles", "create", { 1, grid } },
  { "cc.TurnOffTiles", "create", { 1, grid } }, { "cc.TurnOffTiles", "create", { 1, grid, 3 } },
  { "cc.WavesTiles3D", "create", { 1, grid, 2, 5 } }, { "cc.JumpTiles3D", "create", { 1, grid, 2, 5 } },
  { "cc.SplitRows", "create", { 1, 3 } }, { "cc.SplitCols", "create", { 1, 3 } },
  { "cc.ActionCamera", "new", {} }, { "cc.OrbitCamera", "create", { 1, 1, 0, 0, 90, 0, 0 } },
  { "cc.ProgressTo", "create", { 1, 50 } }, { "cc.ProgressFromTo", "create", { 1, 0, 100 } },
  { "cc.ActionTween", "create", { 1, "width", 0, 100 } }, { "cc.ActionTween", "create", { 1, 7, 0, 100 } },
  { "cc.CardinalSplineTo", "new", {} }, { "cc.CardinalSplineBy", "new", {} },
}
for _, case in ipairs(created) do
  local name, creator, args = case[1], case[2], case[3]
  local object = cc[name:sub(4)][creator](cc[name:sub(4)], unpack(args, 1, table.maxn(args)))
  t.eq(tolua.type(object), name, name .. ":" .. creator .. " with " .. #args .. " arguments")
end

-- Counts and forms that are refused, with the text each kind of wrapper raises.
local spline = cc.CatmullRomTo:create(1, points)
local refused = {
  { function() cc.TurnOffTiles:create(1, grid, "seed") end, overloaded("cc.TurnOffTiles:create", 3, 2) },
  { function() cc.TurnOffTiles:create(1) end, overloaded("cc.TurnOffTiles:create", 1, 2) },
  { function() cc.ProgressTo:create(1) end, static("cc.ProgressTo:create", 1, 2) },
  { function() cc.ActionTween:create(1, {}, 0, 100) end, invalid("lua_gx_ActionTween_create") },
  { function() cc.Waves3D:create(1, 5, 2, 5) end, invalid("lua_gx_Waves3D_create") },
  { function() cc.ActionCamera:new(1) end, member("cc.ActionCamera:ActionCamera", 1, 0) },
  { function() cc.CardinalSplineTo:new(1) end, member("cc.CardinalSplineTo:CardinalSplineTo", 1, 0) },
  { function() cc.ActionCamera:new():setEye(5) end, member("cc.ActionCamera:setEye", 1, 1) },
  { function() cc.CardinalSplineTo:new():initWithDuration(1, points) end,
    member("cc.CardinalSplineTo:initWithDuration", 2, 3) },
  { function() spline:initWithDuration(1, points, 0.5) end, member("cc.CatmullRomTo:initWithDuration", 3, 2) },
  -- Points are an array of points; anything else does not convert.
  { function() cc.CardinalSplineTo:new():initWithDuration(1, "points", 0) end,
    invalid("lua_gx_CardinalSplineTo_initWithDuration") },
  { function() cc.CardinalSplineTo:new():initWithDuration(1, { points[1], 5 }, 0) end,
    invalid("lua_gx_CardinalSplineTo_initWithDuration") },
  -- The tile methods and updatePosition work on the running target: without one, refused.
  { function() cc.FadeOutTRTiles:create(1, grid):turnOffTile({ x = 0, y = 0 }) end,
    invalid("lua_gx_FadeOutTRTiles_turnOffTile") },
  { function() cc.TurnOffTiles:create(1, grid):turnOnTile({ x = 0, y = 0 }) end,
    invalid("lua_gx_TurnOffTiles_turnOnTile") },
  { function() cc.FadeOutUpTiles:create(1, grid):transformTile({ x = 0, y = 0 }, 0.5) end,
    invalid("lua_gx_FadeOutUpTiles_transformTile") },
  { function() cc.CardinalSplineTo:new():updatePosition({ x = 1, y = 1 }) end,
    invalid("lua_gx_CardinalSplineTo_updatePosition") },
  -- The hand-written members of these classes.
  { function() cc.Waves3D:create(1, grid, 2, 5):reverse(1) end, member("cc.GridAction:reverse", 1, 0) },
  { function() cc.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0):sphericalRadius(1) end,
    member("cc.OrbitCamera:sphericalRadius", 1, 3) },
}
errors.expect(refused)

-- Grids: a new one of the action's kind and size on every call.
local waves = cc.Waves3D:create(1, { width = 15, height = 10 }, 2, 5)
local first, second = waves:getGrid(), waves:getGrid()
t.eq(tolua.type(first), "cc.Grid3D", "a vertex effect's grid")
t.check(first ~= second, "a new grid on every call")
t.eq(first:getGridSize().width .. "x" .. first:getGridSize().height, "15x10", "of the size given")
t.eq(tolua.type(cc.SplitRows:create(1, 3):getGrid()), "cc.TiledGrid3D", "a tile effect's grid")
t.eq(tolua.type(cc.PageTurn3D:create(1, grid):getGrid()), "cc.Grid3D", "the page turn's own")
t.eq(waves:setAmplitude(7):getAmplitude(), 7, "the amplitude")
t.eq(waves:setAmplitudeRate(0.5):getAmplitudeRate(), 0.5, "its rate")
local lens = cc.Lens3D:create(1, grid, centre, 30)
t.eq(lens:setPosition({ x = 3, y = 4 }):getPosition().y, 4, "the lens centre")
t.eq(lens:setLensEffect(0.25):getLensEffect(), 0.25, "the lens effect")

-- A reverse is a time reversal, which no class of module cc stands for: it reaches scripts
-- under the class of the method. The members of that class are refused on it, since it is
-- none of them; the interval members it has work.
local reversals = {
  { "a grid effect", cc.Waves3D:create(2, grid, 2, 5), "cc.GridAction", "getGrid", "cc.Waves3D" },
  { "a camera action", cc.OrbitCamera:create(2, 1, 0, 0, 90, 0, 0), "cc.ActionCamera", "getEye", "cc.OrbitCamera" },
}
t.eq(cc.ReverseTime, nil, "no time-reversal class in module cc")
for _, case in ipairs(reversals) do
  local reversed = case[2]:reverse()
  t.eq(tolua.type(reversed), case[3], case[1] .. " reversed")
  t.check(tolua.iskindof(reversed, case[3]), case[1] .. ": a kind of " .. case[3])
  t.eq(reversed:getDuration(), 2, case[1] .. ": the duration kept")
  t.raises(function() reversed[case[4]](reversed) end, "invalid 'self' in function", case[1] .. ": " .. case[4])
  t.eq(tolua.type(reversed:reverse()), case[5], case[1] .. ": reversed again, a copy of the action")
  t.check(reversed:clone() ~= nil, case[1] .. ": an interval member")
end

-- Tests of the fade-out tiles run the version of the object's own class.
local at, time = { width = 2, height = 1 }, 0.5
local tests = {
  { "cc.FadeOutTRTiles", (3 / 4) ^ 6 }, { "cc.FadeOutBLTiles", (4 / 3) ^ 6 },
  { "cc.FadeOutUpTiles", (1 / 2) ^ 6 }, { "cc.FadeOutDownTiles", (2 / 1) ^ 6 },
}
for _, case in ipairs(tests) do
  local action = cc[case[1]:sub(4)]:create(1, { width = 4, height = 4 })
  t.near(action:testFunc(at, time), case[2], 1e-4, case[1] .. ":testFunc")
end

-- Tiles of a running effect: turned off and on by hand, on pixels.
local gridNode = cc.NodeGrid:create()
scene:addChild(gridNode)
gridNode:addChild(cc.LayerColor:create({ r = 255, g = 255, b = 255, a = 255 }))
local switch = cc.TurnOffTiles:create(100, { width = 4, height = 3 })
gridNode:runAction(switch)
t.frames(1)
gridNode:pause()  -- the effect's own steps would switch the tiles back
switch:turnOffTile({ x = 0, y = 0 })
t.frames(1)
t.eq(t.pixel(20, 20), 0, "the bottom-left tile is off")
t.eq(t.pixel(60, 20), 255, "its neighbour to the right is on")
t.eq(t.pixel(20, 60), 255, "and the one above")
switch:turnOnTile({ x = 0, y = 0 })
t.frames(1)
t.eq(t.pixel(20, 20), 255, "turned on again")
gridNode:removeFromParent()

-- A running shuffle sends every tile to another place: the places are all tiles once.
local shuffleNode = cc.NodeGrid:create()
scene:addChild(shuffleNode)
local shuffle = cc.ShuffleTiles:create(100, { width = 3, height = 2 }, 7)
shuffleNode:runAction(shuffle)
local reached = {}
for column = 0, 2 do
  for row = 0, 1 do
    local delta = shuffle:getDelta({ width = column, height = row })
    local place = (column + delta.width) .. "," .. (row + delta.height)
    t.check(not reached[place], "tile " .. place .. " reached once")
    reached[place] = true
  end
end
for column = 0, 2 do
  for row = 0, 1 do t.check(reached[column .. "," .. row], "tile " .. column .. "," .. row .. " is a destination") end
end
shuffleNode:removeFromParent()

-- Camera actions: the eye in either form, and the sphere the orbit computes from it.
local camera = cc.ActionCamera:new()
local byNumbers = camera:setEye(1, 2, 3):getEye()
camera:setEye({ x = 4, y = 5, z = 6 })
local byTable = camera:getEye()
t.eq(byNumbers.x .. "," .. byNumbers.y .. "," .. byNumbers.z, "1,2,3", "three numbers")
t.eq(byTable.x .. "," .. byTable.y .. "," .. byTable.z, "4,5,6", "a vector")
t.eq(camera:getUp().y, 1, "the default up")
t.eq(camera:setCenter({ x = 1, y = 1, z = 1 }):getCenter().z, 1, "the centre")
local epsilon = 1.1920929e-7  -- the camera measures its radius in steps of the float epsilon
local spheres = {
  { { x = 0, y = 4, z = 0 }, 4 / epsilon, math.pi / 2, math.pi / 2 },
  { { x = 3, y = 4, z = 0 }, 5 / epsilon, math.pi / 2, math.asin(0.8) },
  { { x = -3, y = 4, z = 0 }, 5 / epsilon, math.pi / 2, math.pi - math.asin(0.8) },
  { { x = 0, y = 0, z = 2 }, 2 / epsilon, 0, 0 },
}
for i, case in ipairs(spheres) do
  local orbit = cc.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0)
  orbit:setEye(case[1])
  local radius, zenith, azimuth = orbit:sphericalRadius(0, 0, 0)
  t.near(radius / case[2], 1, 1e-5, "sphere " .. i .. ": radius")
  t.near(zenith, case[3], 1e-5, "sphere " .. i .. ": zenith")
  t.near(azimuth, case[4], 1e-5, "sphere " .. i .. ": azimuth")
end

-- Progress actions drive a progress timer.
local timer = cc.ProgressTimer:create(cc.Sprite:create())
scene:addChild(timer)
local fill = cc.ProgressFromTo:create(1, 20, 80)
timer:runAction(fill)
fill:update(0.5)
t.eq(timer:getPercentage(), 50, "half way from 20 to 80")
local to = cc.ProgressTo:create(1, 30)
timer:stopAllActions()
timer:runAction(to)
to:update(1)
t.eq(timer:getPercentage(), 30, "to 30")
timer:removeFromParent()

-- Splines: no points until initialised, then the points given, as an array of points.
local path = cc.CardinalSplineTo:new()
t.eq(path:getPoints(), nil, "no points yet")
t.eq(path:initWithDuration(2, points, 0.5), true, "initialised")
local kept = path:getPoints()
t.eq(#kept, 3, "three points")
t.eq(kept[3].x .. "," .. kept[3].y, "10,20", "in order")
local walker = cc.Node:create()
scene:addChild(walker)
walker:runAction(path)
path:update(1)
t.eq(walker:getPositionX() .. "," .. walker:getPositionY(), "10,20", "a spline to its last point")
path:updatePosition({ x = 5, y = 6 })
t.eq(walker:getPositionX() .. "," .. walker:getPositionY(), "5,6", "a position set by hand")
spline = cc.CatmullRomTo:create(1, points)
t.eq(spline:initWithDuration(1, { { x = 1, y = 1 }, { x = 2, y = 2 } }), true, "a Catmull-Rom spline again")
t.eq(#spline:getPoints(), 2, "with the new points")
walker:removeFromParent()
