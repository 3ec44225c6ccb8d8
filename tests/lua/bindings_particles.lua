-- Particles as scripts see them: the emitter's properties, the quad emitter's creation forms,
-- the batch node, the eleven presets, and a preset and a batch drawn headless.
local t = require "gxtest"
t.frames(1)

local errors = require "bindings_errors"
local errorOf, memberCount, staticCount, overloadedStatic, invalid =
  errors.of, errors.member, errors.static, errors.overloadedStatic, errors.invalid

local data = t.data("particles/")
local blueImage = data .. "fire.png"  -- 4 x 4 opaque blue
local blueTexture = cc.Director:getInstance():getTextureCache():addImage(blueImage)
t.check(blueTexture ~= nil, "the fixture texture loads")

-- cc.ParticleSystem: every property through its getter and setter.
local system = cc.ParticleSystemQuad:createWithTotalParticles(20)
t.eq(tolua.type(system), "cc.ParticleSystemQuad", "pushed as its own class")
t.check(tolua.iskindof(system, "cc.ParticleSystem") and tolua.iskindof(system, "cc.Node"), "the class chain")
system:retain()

local function same(a, b)
  if type(a) ~= "table" then return a == b end
  for key, value in pairs(b) do
    if a[key] ~= value then return false end
  end
  return true
end

local properties = {
  -- name, value set, value read back (nil: the same)
  { "Angle", 12.5 }, { "AngleVar", 2.25 }, { "Duration", -1 }, { "EmissionRate", 30 },
  { "EndRadius", 4 }, { "EndRadiusVar", 1.5 }, { "EndSize", 7 }, { "EndSizeVar", 0.5 },
  { "EndSpin", 90 }, { "EndSpinVar", 45 }, { "Life", 3 }, { "LifeVar", 0.75 },
  { "RadialAccel", -8 }, { "RadialAccelVar", 2 }, { "RotatePerSecond", 33 }, { "RotatePerSecondVar", 3 },
  { "Speed", 60 }, { "SpeedVar", 6 }, { "StartRadius", 20 }, { "StartRadiusVar", 2 },
  { "StartSize", 16 }, { "StartSizeVar", 4 }, { "StartSpin", 10 }, { "StartSpinVar", 1 },
  { "TangentialAccel", 5 }, { "TangentialAccelVar", 0.5 },
  { "Gravity", { x = 1.5, y = -9 } }, { "PosVar", { x = 3, y = 4 } }, { "SourcePosition", { x = -2, y = 8 } },
  { "StartColor", { r = 1, g = 0.5, b = 0.25, a = 1 } }, { "StartColorVar", { r = 0, g = 0.125, b = 0, a = 0 } },
  { "EndColor", { r = 0, g = 0, b = 1, a = 0.5 } }, { "EndColorVar", { r = 0.25, g = 0, b = 0, a = 0 } },
  { "BlendFunc", { src = 1, dst = 771 } },
  { "AtlasIndex", 3 }, { "EmitterMode", 1 }, { "PositionType", 2 },
  { "TotalParticles", 2.7, 2 },  -- the integer conversion truncates toward zero
  { "RotationIsDir", true }, { "BlendAdditive", true, true, "is" }, { "OpacityModifyRGB", true, true, "is" },
  { "AutoRemoveOnFinish", true, true, "is" },
}
for _, case in ipairs(properties) do
  local name, value, expected, getPrefix = case[1], case[2], case[3], case[4] or "get"
  if expected == nil then expected = value end
  t.eq(system["set" .. name](system, value), system, "set" .. name .. " returns its receiver")
  t.check(same(system[getPrefix .. name](system), expected), getPrefix .. name .. " reads back what was set")
end
system:setAutoRemoveOnFinish(false)
local gravity = system:getGravity()
t.eq(gravity.x, 1.5, "getGravity is a new table of x and y")
gravity.x = 100
t.eq(system:getGravity().x, 1.5, "changing the table changes nothing")
system:setScale(2):setScaleX(3):setRotation(30)
t.eq(system:getScaleX(), 3, "the node operations reach the emitter")
t.eq(system:getRotation(), 30, "rotated")
t.eq(system:isActive(), true, "a new emitter is active")
t.eq(system:stopSystem():isActive(), false, "stopSystem")
t.eq(system:resetSystem():isActive(), true, "resetSystem")
t.eq(system:getParticleCount(), 0, "nothing emitted yet")
t.eq(system:addParticle(), true, "one added by hand")
t.eq(system:getParticleCount(), 1, "counted")
t.eq(system:isFull(), false, "not full")
t.eq(system:setTexture(blueTexture):getTexture(), blueTexture, "a texture")
t.eq(system:setTexture(nil):getTexture(), nil, "nil takes the texture away")
t.eq(system:getBatchNode(), nil, "in no batch")
t.eq(errorOf(function() system:setGravity("down") end), invalid("lua_gx_ParticleSystem_setGravity"),
  "a value that is no point")
t.eq(errorOf(function() system:setEmitterMode() end), memberCount("cc.ParticleSystem:setEmitterMode", 0, 1),
  "a setter without its value")

-- cc.ParticleSystem's own creators.
t.eq(tolua.type(cc.ParticleSystem:createWithTotalParticles(5)), "cc.ParticleSystem", "a plain emitter")
t.eq(cc.ParticleSystem:create(data .. "no-such.plist"), nil, "a file that cannot be read gives nil")
t.eq(errorOf(function() cc.ParticleSystem:createWithTotalParticles({}) end),
  invalid("lua_gx_ParticleSystem_createWithTotalParticles"), "not a count")

-- cc.ParticleSystemQuad:create: a file name, nothing, or a description table.
local fromFile = cc.ParticleSystemQuad:create(data .. "fx/fire.plist")
t.eq(tolua.type(fromFile), "cc.ParticleSystemQuad", "a property list by name")
t.eq(fromFile:getEmitterMode(), 1, "read from the file: radius mode")
local empty = cc.ParticleSystemQuad:create()
t.eq(empty:getTotalParticles(), 150, "no argument: the parameterless create and its 150 particles")
local described = cc.ParticleSystemQuad:create({ maxParticles = 7, emitterType = 1, particleLifespan = 2 })
t.eq(described:getTotalParticles(), 7, "a table is the description")
t.eq(described:getEmitterMode(), 1, "with its mode")
t.eq(described:getLife(), 2, "and its life")
t.eq(cc.ParticleSystemQuad:create({ emitterType = 5 }), nil, "a description the engine refuses gives nil")
t.clearLog()
t.eq(cc.ParticleSystemQuad:create(5):getTotalParticles(), 0, "a number is a file name")
t.check(#t.logged('no property list "5"') == 1, "its text names the file the engine looks for")
t.eq(errorOf(function() cc.ParticleSystemQuad:create(true) end),
  overloadedStatic("cc.ParticleSystemQuad:create", 1, 1), "a value neither form takes")
t.eq(errorOf(function() cc.ParticleSystemQuad:create("a", "b") end),
  overloadedStatic("cc.ParticleSystemQuad:create", 2, 1), "two arguments")
t.eq(described:setTextureWithRect(blueTexture, { x = 0, y = 0, width = 2, height = 2 }):getTexture(), blueTexture,
  "a texture with a rectangle")
t.eq(described:setDisplayFrame(nil):getTexture(), blueTexture, "a nil frame changes nothing")
t.eq(described:listenRendererRecreated(nil), described, "listenRendererRecreated takes nil")

-- The presets: both creators, each pushing its own class; create takes no argument.
local presets = { "ParticleFire", "ParticleFireworks", "ParticleSun", "ParticleGalaxy", "ParticleFlower",
  "ParticleMeteor", "ParticleSpiral", "ParticleExplosion", "ParticleSmoke", "ParticleSnow", "ParticleRain" }
for _, name in ipairs(presets) do
  local class = cc[name]
  local preset = class:create()
  t.eq(tolua.type(preset), "cc." .. name, name .. ":create")
  t.check(preset:getTotalParticles() > 0 and preset:getTexture() ~= nil, name .. " has particles and a texture")
  local sized = class:createWithTotalParticles(12)
  t.eq(tolua.type(sized), "cc." .. name, name .. ":createWithTotalParticles")
  t.eq(sized:getTotalParticles(), 12, name .. " with 12 particles")
  t.eq(errorOf(function() class:create(1) end), staticCount("cc." .. name .. ":create", 1, 0), name .. " takes none")
end

-- cc.ParticleBatchNode
local batch = cc.ParticleBatchNode:createWithTexture(blueTexture)
t.eq(tolua.type(batch), "cc.ParticleBatchNode", "createWithTexture with the default capacity")
t.eq(batch:getTexture(), blueTexture, "the texture of its atlas")
t.eq(tolua.type(cc.ParticleBatchNode:create(blueImage, 100)), "cc.ParticleBatchNode", "create with a capacity")
t.eq(cc.ParticleBatchNode:create(data .. "no-such.png"):getTexture(), nil, "an image that cannot be loaded: none")
t.eq(errorOf(function() cc.ParticleBatchNode:create() end), staticCount("cc.ParticleBatchNode:create", 0, 1),
  "the file is required")
t.eq(errorOf(function() cc.ParticleBatchNode:create("a", 1, 2) end),
  staticCount("cc.ParticleBatchNode:create", 3, 1), "three arguments")
t.eq(cc.ParticleBatchNode:createWithTexture(nil, 10):getTexture(), nil, "nil: a batch without a texture")
t.eq(errorOf(function() cc.ParticleBatchNode:createWithTexture(blueTexture, {}) end),
  invalid("lua_gx_ParticleBatchNode_createWithTexture"), "a capacity that is no number")
t.eq(errorOf(function() cc.ParticleBatchNode:create(blueImage, "many") end),
  invalid("lua_gx_ParticleBatchNode_create"), "the capacity is a number")
-- Its atlas has no Lua class: the getter gives nil and the setter takes no script value.
t.eq(batch:getTextureAtlas(), nil, "no class for the atlas")
t.eq(errorOf(function() batch:setTextureAtlas(nil) end), invalid("lua_gx_ParticleBatchNode_setTextureAtlas"),
  "nil is no atlas")
t.eq(batch:setBlendFunc({ src = 1, dst = 1 }):getBlendFunc().dst, 1, "the blend function")
batch:insertChild(nil, 0)
t.check(#t.logged("insertChild") > 0, "a nil child passes the conversion and the engine refuses it")

-- A preset and a batch of two emitters, drawn: every particle stays where it was born.
local function steady(emitter, x, y, size)
  emitter:setEmitterMode(0):setPositionType(0)
  emitter:setSpeed(0):setSpeedVar(0):setGravity({ x = 0, y = 0 }):setPosVar({ x = 0, y = 0 })
  emitter:setRadialAccel(0):setRadialAccelVar(0):setTangentialAccel(0):setTangentialAccelVar(0)
  emitter:setStartSize(size):setStartSizeVar(0):setEndSize(size):setEndSizeVar(0)
  emitter:setStartSpin(0):setStartSpinVar(0):setEndSpin(0):setEndSpinVar(0)
  local white = { r = 1, g = 1, b = 1, a = 1 }
  local none = { r = 0, g = 0, b = 0, a = 0 }
  emitter:setStartColor(white):setStartColorVar(none):setEndColor(white):setEndColorVar(none)
  emitter:setLife(100):setLifeVar(0):setDuration(-1):setEmissionRate(1000)
  emitter:setBlendFunc({ src = 1, dst = 0 })
  emitter:setPosition(x, y)
end

local scene = t.scene()
local sun = cc.ParticleSun:create()
sun:setTexture(blueTexture)
steady(sun, 40, 60, 20)
scene:addChild(sun)

local drawnBatch = cc.ParticleBatchNode:createWithTexture(blueTexture, 50)
local left = cc.ParticleSystemQuad:create({ maxParticles = 10, particleLifespan = 1 })
local right = cc.ParticleSystemQuad:create({ maxParticles = 10, particleLifespan = 1 })
steady(left, 100, 30, 10)
steady(right, 140, 30, 10)
drawnBatch:addChild(left)
drawnBatch:addChild(right)
t.eq(left:getBatchNode(), drawnBatch, "a child of the batch draws through it")
drawnBatch:setBlendFunc({ src = 1, dst = 0 })
scene:addChild(drawnBatch)
t.frames(3)

local function isBlue(x, y)
  local r, g, b = t.pixel(x, y)
  return r < 40 and g < 40 and b > 200
end
local function isBlack(x, y)
  local r, g, b = t.pixel(x, y)
  return r + g + b == 0
end
t.check(sun:getParticleCount() > 0, "the preset emits")
t.check(isBlue(40, 60), "the preset's particles at its position")
t.check(isBlue(32, 52) and isBlue(47, 67), "a quad of size 20 around it")
t.check(isBlack(28, 60) and isBlack(52, 60) and isBlack(40, 48) and isBlack(40, 72), "and no further")
t.check(isBlue(100, 30) and isBlue(140, 30), "both emitters of the batch draw")
t.check(isBlack(120, 30) and isBlack(100, 40), "between and above them nothing")

-- Removing the first child keeps the other's particles.
drawnBatch:removeChildAtIndex(0, true)
t.eq(drawnBatch:getChildrenCount(), 1, "removed by index")
drawnBatch:removeChildAtIndex(5, true)
t.eq(drawnBatch:getChildrenCount(), 1, "an index past the children removes nothing")
t.frames(1)
t.check(isBlack(100, 30), "the removed emitter's particles are gone")
t.check(isBlue(140, 30), "the other's stay")

system:release()
