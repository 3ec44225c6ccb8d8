-- The global matrix and vector functions scripts use on plain tables.
local t = require "gxtest"

local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
local function translation(x, y, z)
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}
end
local function scaling(s)
  return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1}
end

-- Inversion.
local inverse = mat4_getInversed(translation(2, 3, 4))
t.eq(#inverse, 16, "an inverse is a 16-entry array")
t.eq(inverse[13], -2, "inverse translation x")
t.eq(inverse[15], -4, "inverse translation z")
t.eq(mat4_getInversed({1, 2, 3}), nil, "a short matrix returns nothing")

-- Transforming: six values give a 3-vector, three give a 4-vector; dst only chooses.
local dst = {x = 0, y = 0, z = 0}
local moved = mat4_transformVector(translation(10, 20, 30), 1, 2, 3, 1, dst)
t.eq(moved.x, 11, "point x")
t.eq(moved.z, 33, "point z")
t.eq(moved.w, nil, "a 3-vector")
t.eq(dst.x, 0, "the passed table keeps its zeros")
local direction = mat4_transformVector(translation(10, 20, 30), 1, 2, 3, 0, dst)
t.eq(direction.x, 1, "a direction does not move")
local absentNumbers = mat4_transformVector(translation(10, 0, 0), nil, "x", 3, nil, dst)
t.eq(absentNumbers.x, 0, "absent and non-numbers read as 0")
local v4 = mat4_transformVector(scaling(2), {x = 1, y = 2, z = 3, w = 1}, {x = 0, y = 0, z = 0, w = 0})
t.eq(v4.y, 4, "4-vector y")
t.eq(v4.w, 1, "4-vector w")
t.eq(select("#", mat4_transformVector(identity, 1, 2, 3, dst)), 0, "five values fit no form")
t.eq(select("#", mat4_transformVector(identity, 1, 2, 3)), 0, "four values fit no form")
t.eq(select("#", mat4_transformVector(identity, 1, 2, 3, 1, 5)), 0, "dst must be a 3-vector")

-- Decomposition: a non-nil placeholder asks for its component.
local quaternion = {x = 0, y = 0, z = 0, w = 1}
local vec3 = {x = 0, y = 0, z = 0}
local onlyRotation = mat4_decompose(translation(1, 2, 3), nil, quaternion, nil)
t.eq(onlyRotation.rotation.w, 1, "rotation of a translation")
t.eq(onlyRotation.scale, nil, "scale not asked for")
t.eq(onlyRotation.translation, nil, "translation not asked for")
local all = mat4_decompose(translation(1, 2, 3), vec3, quaternion, vec3)
t.eq(all.scale.x, 1, "scale")
t.eq(all.translation.z, 3, "translation")
local scaled = mat4_decompose(scaling(3), vec3, nil, nil)
t.eq(scaled.scale.y, 3, "scale alone")
t.eq(select("#", mat4_decompose(identity)), 0, "nothing asked for: no result")
t.eq(mat4_decompose(identity, {}, nil, nil).scale.x, 1, "any table serves as a 3-vector placeholder")
t.eq(select("#", mat4_decompose(identity, nil, 1, nil)), 0, "a number is no quaternion")

-- Multiplication: a x b.
local product = mat4_multiply(translation(1, 0, 0), scaling(2))
t.eq(product[1], 2, "scaled")
t.eq(product[13], 1, "translated after scaling")
local reversed = mat4_multiply(scaling(2), translation(1, 0, 0))
t.eq(reversed[13], 2, "scaling applies to the translation")
t.eq(select("#", mat4_multiply({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, identity)), 0,
  "a 15-entry matrix returns nothing")

-- Cross products, with and without dst.
local xAxis, yAxis = {x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}
local z1 = vec3_cross(xAxis, yAxis)
local z2 = vec3_cross(xAxis, yAxis, {x = 9, y = 9, z = 9})
t.eq(z1.z, 1, "x cross y")
t.eq(z2.z, 1, "x cross y with dst")
t.eq(xAxis.y, 0, "arguments are not modified")
t.eq(select("#", vec3_cross(xAxis, yAxis, 1)), 0, "a dst that is no 3-vector")
