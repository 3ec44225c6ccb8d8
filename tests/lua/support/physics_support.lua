-- Scenes of the physics script tests: a world stepped by hand, and nodes carrying bodies whose
-- contacts are reported (contact-test mask 1).
--
--   local P = require "physics_support"
--   local scene, world = P.world()
--   P.reported(scene, cc.PhysicsBody:createCircle(10), 240, 30)
local P = {}

-- A scene made with physics whose world steps only when the test says so.
function P.world()
  local scene = cc.Scene:createWithPhysics()
  local world = scene:getPhysicsWorld()
  world:setAutoStep(false)
  return scene, world
end

-- A node at (x, y) carrying `body`, added to `scene`, its contacts reported.
function P.reported(scene, body, x, y)
  body:setContactTestBitmask(1)
  local node = cc.Node:create()
  node:setPosition(x, y)
  node:setPhysicsBody(body)
  scene:addChild(node)
  return node
end

-- A floor (an edge box around the 480 x 320 view) and a ball of radius 10 resting near it.
function P.ballOnFloor(scene)
  P.reported(scene, cc.PhysicsBody:createEdgeBox({ width = 480, height = 320 }), 240, 160)
  return P.reported(scene, cc.PhysicsBody:createCircle(10), 240, 30)
end

return P
