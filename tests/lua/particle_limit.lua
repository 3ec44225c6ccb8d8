-- A particle system holds at most the stated limit of particles, however a script sizes it:
-- a count beyond it is refused, never allocated.
local t = require "gxtest"
t.frames(1)

t.eq(cc.ParticleSystemQuad:createWithTotalParticles(20000000), nil, "twenty million particles are refused")
t.eq(cc.ParticleSystemQuad:createWithTotalParticles(65537), nil, "one more than the limit is refused")
t.eq(cc.ParticleSystemQuad:createWithTotalParticles(2147483648), nil, "2^31 (the int conversion's INT_MIN)")
local system = cc.ParticleSystemQuad:createWithTotalParticles(65536)
t.check(system ~= nil, "the limit itself is made")
t.eq(system:getTotalParticles(), 65536, "with its count")

-- Growing one past the limit keeps what it has.
local small = cc.ParticleSystemQuad:createWithTotalParticles(10)
small:setTotalParticles(20000000)
t.eq(small:getTotalParticles(), 10, "a setter beyond the limit changes nothing")
small:setTotalParticles(100)
t.eq(small:getTotalParticles(), 100, "within it the system grows")
cc.Director:getInstance():getRunningScene():addChild(small)
t.frames(2)
small:removeFromParent()
