-- An enumeration argument takes the numbers its enumeration holds. Another number is the
-- binding's invalid-arguments error, and the engine keeps what it had: no script number
-- reaches the engine as a value its enumeration cannot hold. Bit sets and open ranges take
-- any number, as they always did.
local t = require "gxtest"

local function invalid(wrapper)
  return "invalid arguments in function '" .. wrapper .. "'"
end

local director = cc.Director:getInstance()
local label = cc.Label:createWithSystemFont("enum", "", 12)
local widget = ccui.Widget:create()
local particles = cc.ParticleSystemQuad:createWithTotalParticles(4)
for _, object in ipairs({ label, widget, particles }) do object:retain() end

-- { what, object, setter, getter, numbers taken, numbers refused, wrapper }
local cases = {
  { "label alignment", label, "setHorizontalAlignment", "getHorizontalAlignment", { 0, 1, 2 }, { 3, -1 },
    "lua_gx_Label_setHorizontalAlignment" },
  { "size type", widget, "setSizeType", "getSizeType", { 0, 1 }, { 2, -1 }, "lua_gx_ui_Widget_setSizeType" },
  { "particle position type", particles, "setPositionType", "getPositionType", { 0, 1, 2 }, { 3, 100 },
    "lua_gx_ParticleSystem_setPositionType" },
}
for _, case in ipairs(cases) do
  local what, object, set, get, taken, refused, wrapper = unpack(case)
  local before = object[get](object)
  for _, number in ipairs(taken) do
    object[set](object, number)
    t.eq(object[get](object), number, what .. " takes " .. number)
  end
  object[set](object, before)
  for _, number in ipairs(refused) do
    t.raises(function() object[set](object, number) end, invalid(wrapper), what .. " refuses " .. number)
    t.eq(object[get](object), before, what .. " keeps its value after " .. number)
  end
end

-- The projection has no getter for scripts; the ones it holds are drawn with.
for _, number in ipairs({ 7, 3, -1, 2.5e9 }) do
  t.raises(function() director:setProjection(number) end, invalid("lua_gx_Director_setProjection"),
    "the projection refuses " .. number)
end
for _, number in ipairs({ 0, 2, 1 }) do
  t.check(pcall(director.setProjection, director, number), "the projection takes " .. number)
  t.frames(1)
end

-- A spelled enumeration argument with a default, and one among overloads, whose failed
-- candidates end in the count error.
t.raises(function() cc.Label:createWithSystemFont("a", "", 12, { width = 0, height = 0 }, 9) end,
  invalid("lua_gx_Label_createWithSystemFont"), "an alignment past the last")
t.check(cc.Label:createWithSystemFont("a", "", 12, { width = 0, height = 0 }, 2) ~= nil, "the last alignment")
t.raises(function() label:setAlignment(4) end, "has wrong number of arguments", "overloads refuse it too")
label:setAlignment(2, 1)
t.eq(label:getHorizontalAlignment(), 2, "overloads take a held value")
t.eq(label:getVerticalAlignment(), 1, "overloads take a held value (vertical)")

-- Bit sets and open ranges take what they took.
local camera = cc.Camera:createPerspective(60, 4 / 3, 1, 1000)
t.eq(camera:setCameraFlag(3 + 2 ^ 12):getCameraFlag(), 3 + 2 ^ 12, "camera flags that no one name gives")
t.check(cc.EventKeyboard:new(1000, true) ~= nil, "a key code no name gives")
for _, object in ipairs({ label, widget, particles }) do object:release() end
