-- Physics from a script: a scene made with physics, bodies on nodes stepped by the world, the
-- world's queries with Lua functions, shapes removed by tag, the constants, the
-- overloaded-static count text, polygon bodies and joints, point utilities, materials and
-- contact data.
local t = require "gxtest"
local errors = require "bindings_errors"
local P = require "physics_support"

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
t.eq(body:getNode(), box, "the body's node")
local sprite = cc.Sprite:create()
sprite:setPhysicsBody(cc.PhysicsBody:createCircle(5))
t.eq(tolua.type(sprite:getPhysicsBody():getNode()), "cc.Sprite", "a node arrives as its own class")
t.eq(cc.PhysicsBody:create():getNode(), nil, "a body on no node")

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
  local s, w = P.world()
  local ballBody = P.ballOnFloor(s):getPhysicsBody()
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

-- Polygon bodies from point arrays, a pin joint between them, and the joint list.
do
  local s, w = P.world()
  local square = { { x = -10, y = -10 }, { x = -10, y = 10 }, { x = 10, y = 10 }, { x = 10, y = -10 } }
  local function polygonNode(x)
    local body = cc.PhysicsBody:createPolygon(square, { density = 1, restitution = 0, friction = 0.5 })
    t.eq(tolua.type(body), "cc.PhysicsBody", "createPolygon makes a body")
    local node = cc.Node:create()
    node:setPosition(x, 200)
    node:setPhysicsBody(body)
    s:addChild(node)
    return body
  end
  local left, right = polygonNode(100), polygonNode(140)
  t.near(left:getMass(), 400, 1e-3, "a 20 x 20 polygon of density 1")
  local shape = left:getFirstShape()
  t.eq(tolua.type(shape), "cc.PhysicsShapePolygon", "its shape's class")
  t.eq(#shape:getPoints(), 4, "the polygon's points")
  local pin = cc.PhysicsJointPin:construct(left, right, { x = 120, y = 200 })
  t.eq(tolua.type(pin), "cc.PhysicsJointPin", "a pin joint as its own class")
  t.eq(w:addJoint(pin), w, "addJoint returns the world")
  w:step(1 / 60)
  t.eq(#left:getJoints(), 1, "the body's joints")
  t.eq(tolua.type(left:getJoints()[1]), "cc.PhysicsJointPin", "as their own class")
  t.eq(pin:getWorld(), w, "the joint is in the world")
  for _ = 1, 30 do w:step(1 / 60) end
  local a, b = left:getPosition(), right:getPosition()
  t.near(math.sqrt((a.x - b.x) ^ 2 + (a.y - b.y) ^ 2), 40, 0.5, "the pin holds the bodies apart")
  -- A joint removed with destroy is deleted: its userdata raises the error naming the binding,
  -- or, passed as an argument, the error naming the freed argument.
  w:removeJoint(pin, true)
  t.eq(#left:getJoints(), 0, "removed from both bodies")
  errors.expect({
    { function() return pin:getTag() end, errors.receiver("lua_gx_physics_PhysicsJoint_getTag") },
    { function() return w:addJoint(pin) end, "cc.PhysicsWorld:addJoint: argument 1 is an object that was freed" },
  }, "a destroyed joint")
end

-- Point utilities, the points of the shapes, and their failures.
do
  local box = cc.PhysicsShapeBox:create({ width = 20, height = 10 })
  local points = box:getPoints()
  t.eq(#points, 4, "a box has 4 points")
  t.check(points[1].x == -10 and points[1].y == -5, "from (-10, -5)")
  t.check(tolua.iskindof(box, "cc.PhysicsShapePolygon"), "a box is a polygon")
  t.eq(box:getPointsCount(), 4, "a polygon's point count")
  t.eq(box:getPoint(2).x, 10, "and its points")
  local chainPoints = {}
  for i = 1, 5 do chainPoints[i] = { x = i * 10, y = (i % 2) * 10 } end
  t.eq(#cc.PhysicsShapeEdgeChain:create(chainPoints):getPoints(), 5, "an edge chain of 5 points")
  t.eq(#cc.PhysicsShapeEdgePolygon:create(chainPoints):getPoints(), 5, "an edge polygon's points")
  t.eq(#cc.PhysicsShapeEdgeBox:create({ width = 10, height = 10 }):getPoints(), 4, "an edge box's points")
  local triangle = { { x = 0, y = 0 }, { x = 0, y = 30 }, { x = 30, y = 0 } }  -- clockwise
  local moved = cc.PhysicsShape:recenterPoints(triangle)
  t.near((moved[1].x + moved[2].x + moved[3].x) / 3, 0, 1e-4, "recentred: centroid x")
  t.near((moved[1].y + moved[2].y + moved[3].y) / 3, 0, 1e-4, "and y")
  t.eq(triangle[3].x, 30, "the table passed in is unchanged")
  t.near(cc.PhysicsShape:getPolyonCenter(triangle).x, 10, 1e-4, "the centroid")
  t.near(cc.PhysicsShapePolygon:calculateArea(triangle), 450, 1e-3, "a polygon's area")
  t.eq(select("#", cc.PhysicsShapePolygon:calculateMoment("heavy", triangle)), 0, "a mass that is no number: nothing")
  t.clearLog()
  local empty = cc.PhysicsBody:createPolygon({})
  t.eq(empty and empty:getFirstShape(), nil, "an empty points table reaches the engine with no points")
  t.eq(#t.logged("Function: lua_gx_physics_PhysicsBody_createPolygon"), 1, "and logs the binding")
  t.eq(#t.logged("Invalid Native Object"), 1, "with the second line")
  t.eq(errors.of(function() cc.PhysicsBody:createPolygon() end),
    "createPolygon has wrong number of arguments: 0, was expecting 2\n ", "createPolygon's count text")
end

-- Materials cross as tables; the table from getMaterial is a copy.
do
  local shape = cc.PhysicsShapeCircle:create(10, { density = 2, restitution = 0.25, friction = 0.75 })
  local material = shape:getMaterial()
  t.check(material.density == 2 and material.restitution == 0.25 and material.friction == 0.75, "the material")
  material.friction = 0
  t.eq(shape:getFriction(), 0.75, "changing the copy changes nothing")
  t.eq(shape:setMaterial(material):getFriction(), 0, "until it is set")
  t.eq(shape:setMaterial({ density = 3 }):getRestitution(), 0, "a missing key reads as 0")
  t.eq(errors.of(function() shape:setMaterial(5) end), errors.invalid("lua_gx_physics_PhysicsShape_setMaterial"),
    "a material that is no table")
  t.near(cc.PhysicsBody:createCircle(10, { density = 1 }):getMass(), math.pi * 100, 1e-3,
    "createCircle with a material")
  t.eq(shape:getCategoryBitmask(), -1, "a new shape's category mask reads -1")
  t.eq(shape:setCategoryBitmask(-1):getCategoryBitmask(), -1, "and -1 sets all bits")
  t.eq(#cc.PhysicsBody:create():getShapes(), 0, "a body without shapes has an empty list")
end

-- Queries: a ray cast whose function returns nothing sees the first hit, true every hit; a
-- rect that is no rect runs nothing.
do
  local s, w = P.world()
  for i = 1, 3 do
    local node = cc.Node:create()
    node:setPosition(50 * i, 100)
    local body = cc.PhysicsBody:createCircle(10)
    body:setDynamic(false)
    node:setPhysicsBody(body)
    s:addChild(node)
  end
  w:step(1 / 60)
  local hits = 0
  w:rayCast(function() hits = hits + 1 end, { x = 0, y = 100 }, { x = 200, y = 100 })
  t.eq(hits, 1, "a ray function returning nothing sees one hit")
  hits = 0
  w:rayCast(function() hits = hits + 1 return true end, { x = 0, y = 100 }, { x = 200, y = 100 })
  t.eq(hits, 3, "returning true it sees every hit")
  local rects = 0
  t.eq(w:queryRect(function() rects = rects + 1 return true end, { x = 0, y = 0, width = 200, height = 200 }), w,
    "queryRect returns the world")
  t.eq(rects, 3, "and reports every shape in the rect")
  t.eq(select("#", w:queryRect(function() end, 5)), 0, "a rect that is no table: no result, no error")
  t.eq(errors.of(function() w:queryRect(function() end) end),
    "queryRect has wrong number of arguments: 1, was expecting 3 \n", "queryRect's count text")
  t.eq(#w:getShapes({ x = 50, y = 100 }), 1, "getShapes at a point")
  t.eq(#w:getAllBodies(), 3, "getAllBodies")
end

-- Contact data from a begin function: one point, a unit normal.
do
  local s, w = P.world()
  P.ballOnFloor(s)
  local data, pre
  local listener = cc.EventListenerPhysicsContact:create()
  listener:registerScriptHandler(function(contact)
    data = data or contact:getContactData()
    pre = contact:getPreContactData()
    return true
  end, 53)
  local dispatcher = cc.Director:getInstance():getEventDispatcher()
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  for _ = 1, 60 do w:step(1 / 60) end
  dispatcher:removeEventListener(listener)
  t.check(data ~= nil, "a begin contact holds its data")
  t.eq(#data.points, 1, "one point")
  t.eq(data.POINT_MAX, 4, "POINT_MAX")
  t.near(math.sqrt(data.normal.x ^ 2 + data.normal.y ^ 2), 1, 1e-4, "a unit normal")
  t.eq(pre, nil, "no pre-contact data at the begin")
end

-- A script function the engine calls while a binding runs leaves that binding's results whole:
-- the world's step in which a contact function of any kind, on any kind of listener, ran
-- returns the world; so do the queries whose functions step a world into a contact, and a
-- node's update whose script function does.
local function results(...) return select("#", ...), (...) end
local dispatcher = cc.Director:getInstance():getEventDispatcher()

-- A ball dropped onto a floor, with `listener` (made from the floor's and the ball's bodies)
-- calling `fn` for contact event `kind`; the ball is thrown up again after a while, so that
-- the pair also separates.
local function ballDrop(makeListener, kind, fn)
  local s, w = P.world()
  local floor = P.reported(s, cc.PhysicsBody:createEdgeBox({ width = 480, height = 320 }), 240, 160):getPhysicsBody()
  local ball = P.reported(s, cc.PhysicsBody:createCircle(10), 240, 30):getPhysicsBody()
  local listener = makeListener(floor, ball)
  listener:registerScriptHandler(fn, kind)
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  return w, ball, listener
end

do
  local listenerKinds = {
    { "cc.EventListenerPhysicsContact", function() return cc.EventListenerPhysicsContact:create() end },
    { "cc.EventListenerPhysicsContactWithBodies",
      function(a, b) return cc.EventListenerPhysicsContactWithBodies:create(a, b) end },
    { "cc.EventListenerPhysicsContactWithShapes",
      function(a, b) return cc.EventListenerPhysicsContactWithShapes:create(a:getFirstShape(), b:getFirstShape()) end },
    { "cc.EventListenerPhysicsContactWithGroup", function() return cc.EventListenerPhysicsContactWithGroup:create(0) end },
  }
  local eventKinds = { [53] = "begin", [54] = "pre-solve", [55] = "post-solve", [56] = "separate" }
  for _, listenerKind in ipairs(listenerKinds) do
    for kind, kindName in pairs(eventKinds) do
      local what = listenerKind[1] .. " " .. kindName
      local ran = 0
      local w, ball, listener = ballDrop(listenerKind[2], kind, function() ran = ran + 1 return true end)
      local checked = false
      for step = 1, 240 do
        if step == 120 then ball:setVelocity({ x = 0, y = 400 }) end
        local before = ran
        local count, first = results(w:step(1 / 60))
        if ran > before and not checked then
          t.eq(count, 1, what .. ": one result from the step that ran the function")
          t.eq(first, w, what .. ": the step returns the world")
          checked = true
        end
      end
      t.check(checked, what .. ": the function ran")
      dispatcher:removeEventListener(listener)
    end
  end
end

-- The queries' functions step another world, whose begin function runs inside them.
do
  local s, w = P.world()
  local node = P.reported(s, cc.PhysicsBody:createCircle(10), 100, 100)
  node:getPhysicsBody():setDynamic(false)
  w:step(1 / 60)
  local queries = {
    { "queryPoint", function(f) return w:queryPoint(f, { x = 100, y = 100 }) end },
    { "queryRect", function(f) return w:queryRect(f, { x = 80, y = 80, width = 40, height = 40 }) end },
    { "rayCast", function(f) return w:rayCast(f, { x = 0, y = 100 }, { x = 200, y = 100 }) end },
  }
  for _, query in ipairs(queries) do
    local began = 0
    local other, _, listener = ballDrop(function() return cc.EventListenerPhysicsContact:create() end, 53,
      function() began = began + 1 return true end)
    local count, first = results(query[2](function()
      for _ = 1, 120 do other:step(1 / 60) end
      return false
    end))
    t.check(began >= 1, query[1] .. ": a contact function ran inside the query's function")
    t.eq(count, 1, query[1] .. ": one result")
    t.eq(first, w, query[1] .. " returns its world")
    dispatcher:removeEventListener(listener)
  end
end

-- A node's update calls its script update function, which steps a world into a contact.
do
  local began = 0
  local other, _, listener = ballDrop(function() return cc.EventListenerPhysicsContact:create() end, 53,
    function() began = began + 1 return true end)
  local node = cc.Node:create()
  node:scheduleUpdateWithPriorityLua(function()
    for _ = 1, 120 do other:step(1 / 60) end
  end, 0)
  local count, first = results(node:update(1 / 60))
  node:unscheduleUpdate()
  t.check(began >= 1, "a contact function ran inside the node's update function")
  t.eq(count, 1, "one result from the node's update")
  t.eq(first, node, "update returns the node")
  dispatcher:removeEventListener(listener)
end
