-- What the README tells a game's author about scripts, checked: plain print writes nothing
-- while release_print logs; the modules it names exist, and the small Lua helpers it says a
-- game ships itself are not registered by the engine (a physics material is a plain table); a
-- bone of an armature that is not playing shows where it was moved or placed once its transform
-- is marked dirty, and a renamed bone keeps the name it was added with in its armature.
local t = require "gxtest"

t.clearLog()
print("a line from print")
release_print("a line", 2, true)
t.eq(#t.logged("a line from print"), 0, "print writes nothing")
t.eq(t.logged("[LUA-print] a line")[1], "[LUA-print] a line\t2\ttrue", "release_print logs its arguments")

for _, name in ipairs({ "cc", "ccui", "ccs", "sp", "ccexp" }) do
  t.eq(type(_G[name]), "table", "module " .. name)
end
for _, class in ipairs({ "XMLHttpRequest", "WebSocket", "AssetsManagerEx", "SimpleAudioEngine" }) do
  t.check(cc[class] ~= nil, "cc." .. class)
end
t.check(ccexp.AudioEngine ~= nil, "ccexp.AudioEngine")

for _, helper in ipairs({ "p", "size", "rect", "c3b", "c4b" }) do
  t.eq(cc[helper], nil, "cc." .. helper .. " is the game's own")
end
t.eq(ccui.TouchEventType, nil, "ccui.TouchEventType is the game's own")
t.eq(cc.PhysicsMaterial, nil, "cc.PhysicsMaterial is the game's own")
local material = cc.PhysicsShapeCircle:create(10, { density = 2, restitution = 0.25, friction = 0.75 }):getMaterial()
t.check(material.density == 2 and material.restitution == 0.25 and material.friction == 0.75,
  "a material is a plain table of density, restitution and friction")

-- A bone's world transform is rebuilt only when its transform is marked dirty (a playing
-- movement marks it every frame): a bone moved under another or placed by a script on an
-- armature that is not playing stays where it was until then.
do
  local armature = ccs.Armature:create()
  for _, name in ipairs({ "left", "right", "moved" }) do armature:addBone(ccs.Bone:create(name), "") end
  local right, moved = armature:getBone("right"), armature:getBone("moved")
  t.scene():addChild(armature)
  right:setPosition(100, 0)
  right:setTransformDirty(true)
  t.frames(1)
  local function x(bone) return bone:getNodeToArmatureTransform()[13] end
  local steps = {
    { "moved under another bone", function() armature:changeBoneParent(moved, "right") end, 0, 100 },
    { "placed by the script", function() moved:setPosition(5, 0) end, 100, 105 },
  }
  for _, step in ipairs(steps) do
    step[2]()
    t.frames(2)
    t.eq(x(moved), step[3], step[1] .. ": stays where it was")
    moved:setTransformDirty(true)
    t.frames(1)
    t.eq(x(moved), step[4], step[1] .. ": shows there once marked dirty")
  end

  -- Renamed, a bone stays under the name it was added with; removeBone takes out its entry
  -- whatever its name is now, and no other bone's.
  moved:setName("right")
  t.eq(armature:getBone("moved"), moved, "a renamed bone is found under the name it was added with")
  t.eq(armature:getBone("right"), right, "not under its new one")
  armature:removeBone(moved, false)
  t.eq(armature:getBone("moved"), nil, "removeBone takes it out")
  t.eq(armature:getBone("right"), right, "and leaves the bone whose name it took")
  armature:removeFromParent()
end
