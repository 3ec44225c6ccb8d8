-- Physics from a script: a scene made with physics, bodies on nodes stepped by the world, the
-- world's queries with Lua functions, shapes removed by tag, the constants, and the
-- overloaded-static count text.
local t = require "gxtest"

local scene = cc.Scene:createWithPhysics()
t.check(scene ~= nil, "a scene made with physics")
local world = scene:getPhysicsWorld()
t.check(world ~= nil, "it has a world")
t.eq(world:getScene(), scene, "the world's scene")
t.eq(world:isAutoStep(), true, "steps automatically")
world:setAutoStep(false)

-- Constants.
t.eq(cc.PhysicsWorld.DEBUGDRAW_ALL, 7, "DEBUGDRAW_ALL")
t.eq(cc.PhysicsWorld.DEBUGDRAW_SHAPE + cc.PhysicsWorld.DEBUGDRAW_JOINT + cc.PhysicsWorld.DEBUGDRAW_CONTACT, 7,
  "the sum of the bits")
t.check(PHYSICS_INFINITY > 1e308, "PHYSICS_INFINITY exceeds every number")

-- A ground and a box falling onto it.
local ground = cc.Node:create()
ground:setPosition(240, 160)
ground:setPhysicsBody(cc.PhysicsBody:createEdgeBox({ width = 480, height = 320 }))
scene:addChild(ground)
local box = cc.Node:create()
box:setPosition(100, 100)
local body = cc.PhysicsBody:createBox({ width = 20, height = 20 })
box:setPhysicsBody(body)
scene:addChild(box)
t.eq(box:getPhysicsBody(), body, "the node carries its body")
t.eq(body:getCPBody(), body, "getCPBody returns its receiver")
t.eq(body:getWorld(), world, "the body is in the scene's world")

for _ = 1, 10 do world:step(1 / 60) end
t.check(body:getPosition().y < 100, "the body falls")

-- Queries with Lua functions.
local hits = {}
local returned = world:rayCast(function(w, info)
  hits[#hits + 1] = info
  return true
end, { x = 100, y = 300 }, { x = 100, y = -10 })
t.eq(returned, world, "rayCast returns the world")
t.check(#hits >= 1, "the ray hits")
t.check(hits[1].ended ~= nil and hits[1]["end"] == nil, "a hit carries ended, not end")
t.eq(hits[1].ended.y, -10, "the end point")

local calls = 0
world:queryPoint(function() calls = calls + 1 end, body:getPosition())
t.eq(calls, 1, "a function that returns nothing sees one shape")

-- Shapes by tag: a shape removed without reducing keeps mass and moment.
local mass, moment = body:getMass(), body:getMoment()
body:getFirstShape():setTag(7)
body:removeShape(7, false)
t.eq(body:getFirstShape(), nil, "removeShape(7) removes by tag")
t.eq(body:getMass(), mass, "mass kept")
t.eq(body:getMoment(), moment, "moment kept")

-- The overloaded static names its count.
t.raises(function() cc.PhysicsBody:create(1, 2, 3) end, "arguments: 3, was expecting 2", "three numbers")

box:removeFromPhysicsWorld()
t.eq(body:getWorld(), nil, "out of the world")

-- Contact functions: a begin function that returns false vetoes the pair, one that returns
-- nothing too; one returning true lets it collide.
local function dropOnto(answer)
  local s = cc.Scene:createWithPhysics()
  local w = s:getPhysicsWorld()
  w:setAutoStep(false)
  local floor = cc.Node:create()
  floor:setPosition(240, 160)
  local floorBody = cc.PhysicsBody:createEdgeBox({ width = 480, height = 320 })
  floorBody:setContactTestBitmask(1)
  floor:setPhysicsBody(floorBody)
  s:addChild(floor)
  local ball = cc.Node:create()
  ball:setPosition(240, 30)
  local ballBody = cc.PhysicsBody:createCircle(10)
  ballBody:setContactTestBitmask(1)
  ball:setPhysicsBody(ballBody)
  s:addChild(ball)
  local listener = cc.EventListenerPhysicsContact:create()
  local begins = 0
  listener:registerScriptHandler(function(contact)
    begins = begins + 1
    t.eq(tolua.type(contact), "cc.PhysicsContact", "the contact")
    return answer()
  end, 53)
  cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  t.eq(w:step(1 / 60), w, "step returns the world")
  for _ = 1, 120 do w:step(1 / 60) end
  cc.Director:getInstance():getEventDispatcher():removeEventListener(listener)
  return ballBody:getPosition().y, begins
end

local y, begins = dropOnto(function() return false end)
t.check(y < 0 and begins >= 1, "a begin function returning false vetoes the pair")
y = dropOnto(function() end)
t.check(y < 0, "a begin function returning nothing vetoes it too")
y = dropOnto(function() return true end)
t.near(y, 10, 1.5, "a begin function returning true lets it rest on the floor")
t.eq(cc.EventListenerPhysicsContact:create():registerScriptHandler(function() end, 57), nil, "type 57 registers nothing")
