-- The hand-written methods of cc.GLProgram and cc.Texture2D: programs from shader files,
-- uniform setters from Lua arrays (checked on the pixels they colour), the uniform and
-- attribute look-ups, texture parameters, and their count errors.
local t = require "gxtest"
local G = require "gl_support"
t.frames(1)

local source = debug.getinfo(1, "S").source:sub(2)
if source:sub(1, 1) ~= "/" then source = os.getenv("PWD") .. "/" .. source end
local dataDir = source:match("^(.*)/lua/[^/]*$") .. "/data"

-- Shader files, written for this test.
local function writeFile(text)
  local path = os.tmpname()
  local file = assert(io.open(path, "w"))
  file:write(text)
  file:close()
  return path
end
local vertexFile = writeFile([[
attribute vec2 a_position;
void main() { gl_Position = vec4(a_position, 0.0, 1.0); }
]])
local fragmentFile = writeFile([[
uniform float u_a;
uniform vec2 u_b;
uniform vec3 u_c;
uniform vec4 u_d;
uniform ivec2 u_pairs[2];
uniform mat2 u_m2;
uniform mat4 u_m4;
void main() {
  gl_FragColor = vec4(u_a, u_b.y, u_c.z, 1.0) * u_d.w
      + vec4(float(u_pairs[1].x) / 4.0, float(u_pairs[0].y) / 4.0, 0.0, 0.0)
      + vec4(u_m2[1], u_m4[3].xy);
}
]])

local program = cc.GLProgram:create(vertexFile, fragmentFile)
os.remove(vertexFile)
os.remove(fragmentFile)
t.eq(tolua.type(program), "cc.GLProgram", "create makes a program")
program:retain()
t.eq(type(program:getProgram()), "number", "the GL program name")
t.eq(gl.isProgram(program:getProgram()), true, "a GL program")
t.eq(gl._getProgramParameter(program:getProgram(), G.LINK_STATUS), 0, "left unlinked")
program:bindAttribLocation("a_position", 0)
t.eq(program:link(), true, "the script links it")
program:updateUniforms()

-- Look-ups: a record, nil for a name the program lacks, nothing for a name that is no string.
local uniform = program:getUniform("u_d")
t.eq(uniform.name, "u_d", "the uniform's name")
t.eq(uniform.type, 0x8B52, "a vec4")
t.eq(uniform.size, 1, "one element")
t.eq(uniform.location, gl._getUniformLocation(program:getProgram(), "u_d"), "its location")
t.eq(program:getUniform("u_nothing"), nil, "no such uniform: nil")
t.eq(select("#", program:getUniform(5)), 0, "a number for the name: no result")
local attribute = program:getVertexAttrib("a_position")
t.eq(attribute.name, "a_position", "the attribute's name")
t.eq(attribute.index, 0, "its location")
t.eq(attribute.type, 0x8B50, "a vec2")
t.eq(program:getVertexAttrib("a_nothing"), nil, "no such attribute: nil")
t.eq(select("#", program:getVertexAttrib({})), 0, "a table for the name: no result")

-- The setters colour a triangle; each value array sets what its count says.
local function location(name) return program:getUniform(name).location end
local triangle = G.arrayBuffer({ -1, -1, 1, -1, -1, 1 })
local setUniforms
local node = G.drawingNode(function()
  program:use()
  setUniforms()
  gl._bindBuffer(G.ARRAY_BUFFER, triangle)
  gl.enableVertexAttribArray(0)
  gl.vertexAttribPointer(0, 2, G.FLOAT, false, 0, 0)
  gl.drawArrays(G.TRIANGLES, 0, 3)
  gl._bindBuffer(G.ARRAY_BUFFER, 0)
end)
local chained = {}
setUniforms = function()
  program:setUniformLocationF32(location("u_a"), 0.5)
  program:setUniformLocationF32(location("u_b"), 0, 0.25)
  program:setUniformLocationF32(location("u_c"), 0, 0, 1)
  program:setUniformLocationF32(location("u_d"), 0, 0, 0, 1)
  chained[1] = program:setUniformLocationWith2iv(location("u_pairs"), { 0, 0, 0, 0 }, 2)
  chained[2] = program:setUniformLocationWithMatrix2fv(location("u_m2"), { 0, 0, 0, 0 }, 1)
  chained[3] = program:setUniformLocationWithMatrix4fv(location("u_m4"), {}, 1)
end
t.frames(1)
G.pixelIs(20, 20, 128, 64, 255, "one to four floats set float, vec2, vec3 and vec4 uniforms")
t.eq(chained[1], program, "the integer setter returns the program")
t.eq(chained[2], program, "so does the matrix setter")

setUniforms = function()
  program:setUniformLocationF32(location("u_d"), 0, 0, 0, 0)
  -- Two ivec2 from four integers: u_pairs[0].y = 2 and u_pairs[1].x = 3.
  program:setUniformLocationWith2iv(location("u_pairs"), { 1, 2, 3, 4 }, 2)
  -- The second column of the 2x2 matrix and the translation of the 4x4 one.
  program:setUniformLocationWithMatrix2fv(location("u_m2"), { 9, 9, 0.25, 0 }, 1)
  local m4 = {}
  for i = 1, 16 do m4[i] = 9 end
  m4[13], m4[14] = 0.5, 1
  program:setUniformLocationWithMatrix4fv(location("u_m4"), m4, 1)
end
t.frames(1)
G.pixelIs(20, 20, 255, 128, 128, "integer vectors and the matrices' columns from arrays")
node:removeFromParent()

-- Count and parameter errors.
local function message(fn) return G.errorOf(fn) end
local counts = {
  { function() cc.GLProgram:create(vertexFile) end, "cc.GLProgram:create wrong number of arguments: 1, was expecting 2\n" },
  { function() program:getProgram(1) end, "cc.GLProgram:getProgram has wrong number of arguments: 1, was expecting 0\n" },
  { function() program:setUniformLocationF32(0, 1, 2, 3, 4, 5) end,
    " cc.GLProgram:setUniformLocationF32 has wrong number of arguments: 6, was expecting 2\n" },
  { function() program:setUniformLocationF32(0) end,
    " cc.GLProgram:setUniformLocationF32 has wrong number of arguments: 1, was expecting 2\n" },
  { function() program:setUniformLocationWithMatrix3fv(0, {}) end,
    "cc.GLProgram:setUniformLocationWithMatrix3fv has wrong number of arguments: 2, was expecting 3 \n" },
  { function() program:getUniform() end,
    "cc.GLProgram:getUniform:getUniform has wrong number of arguments: 0, was expecting 1 \n" },
  { function() program:getVertexAttrib("a", "b") end,
    "cc.GLProgram:getVertexAttrib has wrong number of arguments: 2, was expecting 1 \n" },
  { function() program:setUniformLocationWith3iv({}, {}, 1) end,
    "Parse params error in the lua_gx_GLProgram_setUniformLocationWith3iv" },
  { function() program:setUniformLocationWith4iv(0, {}, "many") end,
    "Parse params error in the lua_gx_GLProgram_setUniformLocationWith4iv" },
  { function() program:setUniformLocationWithMatrix4fv(0, {}, 2 ^ 30) end,
    "Allocate matrixArry in the lua_gx_GLProgram_setUniformLocationWithMatrix4fv failed!" },
  { function() program:setUniformLocationWith4iv(0, {}, 2 ^ 31) end,
    "Allocate intArray in the lua_gx_GLProgram_setUniformLocationWith4iv failed!" },
  { function() cc.GLProgram.getProgram({}) end, "invalid 'self' in function 'getProgram'" },
}
for i, case in ipairs(counts) do t.eq(message(case[1]), case[2], "error " .. i) end
-- The values must be indexable: Lua's own error, and the array made for them is freed.
t.raises(function() program:setUniformLocationWithMatrix2fv(0, 5, 1) end, "attempt to index", "values that are no table")

-- Texture parameters: four numbers, set on the texture.
local texture = cc.Director:getInstance():getTextureCache():addImage(dataDir .. "/image/rgba.png")
t.check(texture ~= nil, "a texture to set")
texture:setTexParameters(G.NEAREST, G.LINEAR, G.CLAMP_TO_EDGE, G.REPEAT)
gl._bindTexture(G.TEXTURE_2D, texture:getName())
t.eq(gl.getTexParameter(G.TEXTURE_2D, G.TEXTURE_MIN_FILTER), G.NEAREST, "minification")
t.eq(gl.getTexParameter(G.TEXTURE_2D, G.TEXTURE_MAG_FILTER), G.LINEAR, "magnification")
t.eq(gl.getTexParameter(G.TEXTURE_2D, G.TEXTURE_WRAP_S), G.CLAMP_TO_EDGE, "wrap s")
t.eq(gl.getTexParameter(G.TEXTURE_2D, G.TEXTURE_WRAP_T), G.REPEAT, "wrap t")
t.eq(message(function() texture:setTexParameters(1, 2, 3) end),
  "'setTexParameters' function of Texture2D wrong number of arguments: 3, was expecting 4\n", "three numbers")
program:release()
