-- What the README tells a game's author about scripts, checked: plain print writes nothing
-- while release_print logs; the modules it names exist, and the small Lua helpers it says a
-- game ships itself are not registered by the engine (a physics material is a plain table).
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
