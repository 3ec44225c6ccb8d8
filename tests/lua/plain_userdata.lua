-- Engine objects that scripts hold as plain userdata (not reference counted) cannot dangle:
-- when the engine deletes one, every userdata a script kept of it is emptied, and a call
-- through it raises the error naming the binding instead of reaching freed memory.
local t = require "gxtest"
local errors = require "bindings_errors"
local P = require "physics_support"

-- A world dies with its scene.
local scene = cc.Scene:createWithPhysics()
local world = scene:getPhysicsWorld()
t.eq(world:getScene(), scene, "the world is alive while its scene is")
scene = nil
t.collect()

-- Two bodies and the joints between them; the joints die with the bodies.
local bodyA = cc.PhysicsBody:createBox({ width = 10, height = 10 })
local bodyB = cc.PhysicsBody:createBox({ width = 10, height = 10 })
local pin = cc.PhysicsJointPin:construct(bodyA, bodyB, { x = 0, y = 0 })
local limit = cc.PhysicsJointLimit:construct(bodyA, bodyB, { x = 0, y = 0 }, { x = 5, y = 0 })
t.eq(tolua.type(pin), "cc.PhysicsJointPin")
t.eq(pin:setTag(3):getTag(), 3, "a live joint answers")
bodyA, bodyB = nil, nil
t.collect()

-- Solve records kept past the callbacks that received them.
local function keptSolveRecords()
  local s, w = P.world()
  P.ballOnFloor(s)
  local kept, frictionInside = {}, nil
  local listener = cc.EventListenerPhysicsContact:create()
  listener:registerScriptHandler(function() return true end, 53)
  listener:registerScriptHandler(function(_, solve)
    frictionInside = frictionInside or solve:getFriction()
    kept.pre = solve
    return true
  end, 54)
  listener:registerScriptHandler(function(_, solve) kept.post = solve end, 55)
  local dispatcher = cc.Director:getInstance():getEventDispatcher()
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  for _ = 1, 60 do w:step(1 / 60) end
  dispatcher:removeEventListener(listener)
  return kept, frictionInside
end
local kept, frictionInside = keptSolveRecords()
t.check(frictionInside ~= nil, "a pre-solve record answers inside its callback")
t.check(kept.pre ~= nil and kept.post ~= nil, "both records were handed out")

errors.expect({
  { function() return world:getGravity() end, errors.receiver("lua_gx_physics_PhysicsWorld_getGravity") },
  { function() return world:step(1) end, errors.receiver("lua_gx_physics_PhysicsWorld_step") },
  { function() return world:getScene() end, errors.receiver("lua_gx_physics_PhysicsWorld_getScene") },
  { function() return world:queryPoint(function() end, { x = 0, y = 0 }) end,
    errors.receiver("lua_gx_physics_PhysicsWorld_queryPoint") },
  { function() return pin:getTag() end, errors.receiver("lua_gx_physics_PhysicsJoint_getTag") },
  { function() return pin:createConstraints() end, errors.receiver("lua_gx_physics_PhysicsJointPin_createConstraints") },
  { function() return limit:getMax() end, errors.receiver("lua_gx_physics_PhysicsJointLimit_getMax") },
  { function() return kept.pre:getFriction() end, errors.receiver("lua_gx_physics_PhysicsContactPreSolve_getFriction") },
  { function() return kept.pre:ignore() end, errors.receiver("lua_gx_physics_PhysicsContactPreSolve_ignore") },
  { function() return kept.post:getRestitution() end,
    errors.receiver("lua_gx_physics_PhysicsContactPostSolve_getRestitution") },
}, "call through an emptied userdata")

-- New objects (possibly at a freed address) get userdata of their own that work.
local fresh = cc.Scene:createWithPhysics()
t.eq(fresh:getPhysicsWorld():getScene(), fresh, "a new world answers")
local a, b = cc.PhysicsBody:createCircle(5), cc.PhysicsBody:createCircle(5)
t.eq(cc.PhysicsJointPin:construct(a, b, { x = 0, y = 0 }):getTag(), 0, "a new joint answers")
