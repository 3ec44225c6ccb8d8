-- The "gl" table: every name, the argument checks, the array arguments and results, and the
-- queries, on the real GL of the headless surface.
local t = require "gxtest"
local G = require "gl_support"
t.frames(1)

local names = {
  "getSupportedExtensions", "activeTexture", "_attachShader", "_bindAttribLocation", "_bindBuffer",
  "_bindFramebuffer", "_bindRenderbuffer", "_bindTexture", "blendColor", "blendEquation", "blendEquationSeparate",
  "blendFunc", "blendFuncSeparate", "bufferData", "bufferSubData", "checkFramebufferStatus", "clear", "clearColor",
  "clearDepthf", "clearStencil", "colorMask", "_compileShader", "compressedTexImage2D", "compressedTexSubImage2D",
  "copyTexImage2D", "copyTexSubImage2D", "_createProgram", "_createShader", "cullFace", "_deleteBuffer",
  "_deleteFramebuffer", "_deleteProgram", "_deleteRenderbuffer", "_deleteShader", "_deleteTexture", "depthFunc",
  "depthMask", "depthRangef", "detachShader", "disable", "disableVertexAttribArray", "drawArrays", "drawElements",
  "enable", "enableVertexAttribArray", "finish", "flush", "framebufferRenderbuffer", "framebufferTexture2D",
  "frontFace", "_createBuffer", "_createFramebuffer", "_createRenderbuffer", "_createTexture", "generateMipmap",
  "_getActiveAttrib", "_getActiveUniform", "_getAttachedShaders", "_getAttribLocation", "getError",
  "_getProgramInfoLog", "_getProgramParameter", "_getShaderInfoLog", "_getShaderSource", "_getShaderParameter",
  "getTexParameter", "_getUniformLocation", "_getUniform", "hint", "isBuffer", "isEnabled", "isFramebuffer",
  "isProgram", "isRenderbuffer", "isShader", "isTexture", "lineWidth", "_linkProgram", "pixelStorei",
  "polygonOffset", "readPixels", "releaseShaderCompiler", "renderbufferStorage", "sampleCoverage", "scissor",
  "_shaderSource", "stencilFunc", "stencilFuncSeparate", "stencilMask", "stencilMaskSeparate", "stencilOp",
  "stencilOpSeparate", "_texImage2D", "texParameterf", "texParameteri", "_texSubImage2D", "uniform1f", "uniform1fv",
  "uniform1i", "uniform1iv", "uniform2f", "uniform2fv", "uniform2i", "uniform2iv", "uniform3f", "uniform3fv",
  "uniform3i", "uniform3iv", "uniform4f", "uniform4fv", "uniform4i", "uniform4iv", "uniformMatrix2fv",
  "uniformMatrix3fv", "uniformMatrix4fv", "_useProgram", "_validateProgram", "vertexAttrib1f", "vertexAttrib1fv",
  "vertexAttrib2f", "vertexAttrib2fv", "vertexAttrib3f", "vertexAttrib3fv", "vertexAttrib4f", "vertexAttrib4fv",
  "vertexAttribPointer", "viewport", "glEnableVertexAttribs",
}
t.eq(#names, 128, "the list of names")
for _, name in ipairs(names) do t.eq(type(gl[name]), "function", "gl." .. name) end
local present = 0
for _ in pairs(gl) do present = present + 1 end
t.eq(present, 128, "nothing else: the table holds functions only")

-- Argument checks: tolua's argument error named after the GL function, nothing called.
local function firstLine(fn, ...)
  return (G.errorOf(fn, ...):match("^[^\n]*"))
end
local argumentErrors = {
  { function() gl._createBuffer(1) end, "glGenBuffers", "a surplus argument" },
  { function() gl._createFramebuffer() end, "glGenFramebuffers", "a missing number" },
  { function() gl.uniformMatrix4fv(0, 0, 16, {}) end, "glUniformMatrix4fv", "a number as the boolean transpose" },
  { function() gl.uniformMatrix3fv(0, false, 9, {}) end, "glUniformMatrix3fv", "a boolean as the numeric transpose" },
  { function() gl.blendFuncSeparate(1, 2, 3) end, "glBlendFuncSeparate", "one number short" },
  { function() gl._shaderSource(1, {}) end, "glShaderSource", "a table for the source" },
  { function() gl.bufferData(G.ARRAY_BUFFER, 1, 5, G.STATIC_DRAW) end, "glBufferData", "a number for the values" },
  { function() gl.getSupportedExtensions(1) end, "glGetSupportedExtensions", "an argument where none is taken" },
  { function() gl.glEnableVertexAttribs("x") end, "glEnableVertexAttribs", "a word for the flags" },
}
for _, case in ipairs(argumentErrors) do
  t.eq(firstLine(case[1]), "error in function '" .. case[2] .. "'.", case[3])
end
t.eq(G.errorOf(function() gl.clear() end),
  "error in function 'glClear'.\n     argument #1 is '[no object]'; 'number' expected.\n", "tolua names the argument")

-- Results: GL booleans as Lua booleans, everything else as numbers.
t.eq(gl.isEnabled(G.BLEND) == true or gl.isEnabled(G.BLEND) == false, true, "isEnabled answers a boolean")
gl.enable(G.SCISSOR_TEST)
t.eq(gl.isEnabled(G.SCISSOR_TEST), true, "enabled")
gl.disable(G.SCISSOR_TEST)
t.eq(gl.isEnabled(G.SCISSOR_TEST), false, "disabled")
gl.enable(0x1234)
t.eq(gl.getError(), G.INVALID_ENUM, "getError answers the number of the error")
t.eq(gl.getError(), G.NO_ERROR, "and clears it")
t.eq(#gl.readPixels(0, 0, 0, 0, G.RGBA, G.UNSIGNED_BYTE, 0), 0, "readPixels with n 0 is an empty array")

local extensions = gl.getSupportedExtensions()
t.check(#extensions > 0, "the context has extensions")
for _, name in ipairs(extensions) do
  t.check(type(name) == "string" and name:find("^GL_") ~= nil, "an extension name: " .. tostring(name))
end

-- Objects: one name made, one name deleted.
local objects = {
  { "_createBuffer", "_deleteBuffer", "isBuffer", "_bindBuffer", G.ARRAY_BUFFER },
  { "_createTexture", "_deleteTexture", "isTexture", "_bindTexture", G.TEXTURE_2D },
  { "_createFramebuffer", "_deleteFramebuffer", "isFramebuffer", "_bindFramebuffer", G.FRAMEBUFFER },
  { "_createRenderbuffer", "_deleteRenderbuffer", "isRenderbuffer", "_bindRenderbuffer", G.RENDERBUFFER },
}
for _, object in ipairs(objects) do
  local create, delete, is, bind, target = object[1], object[2], object[3], object[4], object[5]
  local name = create:find("buffer$") and create ~= "_createBuffer" and gl[create](99) or gl[create]()
  t.check(name > 0 and name ~= 99, create .. " answers a new name")
  gl[bind](target, name)
  t.eq(gl[is](name), true, is .. " after binding")
  gl[bind](target, 0)
  gl[delete](name)
  t.eq(gl[is](name), false, delete .. " deletes it")
end

-- A program through "gl": shaders, sources, logs, attributes, uniforms.
local program = G.program([[
attribute vec2 a_position;
attribute vec4 a_tint;
varying vec4 v_tint;
void main() { v_tint = a_tint; gl_Position = vec4(a_position, 0.0, 1.0); }
]], [[
precision mediump float;
varying vec4 v_tint;
uniform vec4 u_color;
void main() { gl_FragColor = u_color * v_tint; }
]], { "a_position", "a_tint" })
t.eq(gl.isProgram(program), true, "a program")
local shaders = gl._getAttachedShaders(program)
t.eq(#shaders, 2, "two shaders attached")
t.eq(gl.isShader(shaders[1]), true, "attached shaders are shaders")
t.check(gl._getShaderSource(shaders[1]):find("a_position") or gl._getShaderSource(shaders[2]):find("a_position"),
  "the source comes back")
t.eq(type(gl._getProgramInfoLog(program)), "string", "the link log is a string")
t.eq(gl._getAttribLocation(program, "a_tint"), 1, "the bound attribute location")
local attribs = {}
for index = 0, 1 do
  local size, kind, name = gl._getActiveAttrib(program, index)
  attribs[name] = { size = size, kind = kind }
end
t.eq(attribs.a_tint.kind, 0x8B52, "a_tint is a vec4")
t.eq(attribs.a_position.size, 1, "one element")
local size, kind, name = gl._getActiveUniform(program, 0)
t.eq(name, "u_color", "the one uniform")
t.eq(kind, 0x8B52, "a vec4 uniform")
size, kind, name = gl._getActiveUniform(program, 7)
t.eq(size, -1, "no uniform 7: size -1")
t.eq(kind, -1, "type -1")
t.eq(name, "", "an empty name")
local broken = gl._createShader(G.FRAGMENT_SHADER)
gl._shaderSource(broken, "void main() { this does not compile }")
gl._compileShader(broken)
t.eq(gl._getShaderParameter(broken, G.COMPILE_STATUS), 0, "a broken shader does not compile")
t.check(#gl._getShaderInfoLog(broken) > 0, "and says why")
gl._deleteShader(broken)

-- Drawing through the program inside a GLNode: buffers, sub-data offsets in floats, indices.
local colorLocation = gl._getUniformLocation(program, "u_color")
local buffer = G.arrayBuffer({ -1, -1, -0.9, -1, -1, -0.9 })
gl._bindBuffer(G.ARRAY_BUFFER, buffer)
-- The offset counts floats: vertices 1 and 2 move to the far corners.
gl.bufferSubData(G.ARRAY_BUFFER, 2, 4, { 1, -1, -1, 1 })
gl._bindBuffer(G.ARRAY_BUFFER, 0)
local indices = gl._createBuffer()
gl._bindBuffer(G.ELEMENT_ARRAY_BUFFER, indices)
-- bufferData writes floats: these two have the bits of the 16-bit indices 0, 1, 2, 0.
gl.bufferData(G.ELEMENT_ARRAY_BUFFER, 2, { 65536 * 2 ^ -149, 2 * 2 ^ -149 }, G.STATIC_DRAW)
gl._bindBuffer(G.ELEMENT_ARRAY_BUFFER, 0)

local draw
local node = G.drawingNode(function() draw() end)
local function frameWith(fn)
  draw = function()
    gl._useProgram(program)
    gl.uniform4f(colorLocation, 1, 1, 1, 1)
    gl.vertexAttrib4f(1, 1, 0, 0, 1)  -- a constant tint: red
    gl.disableVertexAttribArray(1)
    gl._bindBuffer(G.ARRAY_BUFFER, buffer)
    gl.enableVertexAttribArray(0)
    gl.vertexAttribPointer(0, 2, G.FLOAT, false, 0, 0)
    fn()
    gl._bindBuffer(G.ARRAY_BUFFER, 0)
  end
  t.frames(1)
end

frameWith(function() gl.drawArrays(G.TRIANGLES, 0, 3) end)
G.pixelIs(60, 50, 255, 0, 0, "drawn after the sub-data moved two vertices")
G.pixelIs(100, 70, 0, 0, 0, "the other half stays clear")

frameWith(function() gl.drawElements(G.TRIANGLES, 3, G.UNSIGNED_SHORT, 3, { 0, 1, 2 }) end)
G.pixelIs(60, 50, 255, 0, 0, "drawn from client indices")

frameWith(function()
  gl._bindBuffer(G.ELEMENT_ARRAY_BUFFER, indices)
  gl.drawElements(G.TRIANGLES, 3, G.UNSIGNED_SHORT, 0)
  gl._bindBuffer(G.ELEMENT_ARRAY_BUFFER, 0)
end)
G.pixelIs(60, 50, 255, 0, 0, "drawn from the bound element array buffer")

local raised = false
frameWith(function()
  raised = not pcall(gl.drawElements, G.TRIANGLES, 3, G.FLOAT, 3, { 0, 1, 2 })
end)
t.eq(raised, false, "an index type that is none raises nothing")
G.pixelIs(60, 50, 0, 0, 0, "and draws nothing")

frameWith(function()
  gl.vertexAttrib4fv(1, 4, { 1, 0, 1, 1 })
  gl.uniform4fv(colorLocation, 1, 4, { 0.5, 1, 1, 1 })
  gl.drawArrays(G.TRIANGLES, 0, 3)
end)
G.pixelIs(60, 50, 128, 0, 255, "a tint and a colour from arrays")
node:removeFromParent()

-- Uniform read-back by type: floats and matrices whole, integer vectors their first value,
-- samplers refused. Each program has one uniform, whose index and location are 0.
local readBacks = {
  { "uniform float u;", "vec4(u)", function(l) gl.uniform1f(l, 0.25) end, { 0.25 } },
  { "uniform mat3 u;", "vec4(u[0], 1.0)", function(l) gl.uniformMatrix3fv(l, 0, 9, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }) end,
    { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
  { "uniform mat4 u;", "u[3]", function(l)
      local m = {}
      for i = 1, 16 do m[i] = i end
      gl.uniformMatrix4fv(l, false, 16, m)
    end, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
  { "uniform ivec3 u;", "vec4(u, 1.0)", function(l) gl.uniform3iv(l, 1, 3, { 7, 8, 9 }) end, { 7 } },
  { "uniform ivec4 u;", "vec4(u)", function(l) gl.uniform4i(l, 3, 4, 5, 6) end, { 3 } },
}
local function singleUniformProgram(declaration, use)
  return G.program("attribute vec4 p; void main() { gl_Position = p; }",
    "precision mediump float; " .. declaration .. " void main() { gl_FragColor = " .. use .. "; }", { "p" })
end
for _, case in ipairs(readBacks) do
  local single = singleUniformProgram(case[1], case[2])
  local l = gl._getUniformLocation(single, "u")
  t.eq(l, 0, case[1] .. " at location 0")
  gl._useProgram(single)
  case[3](l)
  local values = gl._getUniform(single, l)
  t.eq(#values, #case[4], case[1] .. ": values read back")
  for i, value in ipairs(case[4]) do t.eq(values[i], value, case[1] .. " value " .. i) end
  gl._deleteProgram(single)
end
local sampler = singleUniformProgram("uniform sampler2D u;", "texture2D(u, vec2(0.5))")
t.eq(firstLine(gl._getUniform, sampler, 0), "error in function 'glGetUniformfv'.", "a sampler is refused")
gl._deleteProgram(sampler)

-- Textures and framebuffers: render into a texture and read it back.
local texture = gl._createTexture()
gl._bindTexture(G.TEXTURE_2D, texture)
gl.texParameteri(G.TEXTURE_2D, G.TEXTURE_MIN_FILTER, G.NEAREST)
gl.texParameterf(G.TEXTURE_2D, G.TEXTURE_MAG_FILTER, G.NEAREST)
t.eq(gl.getTexParameter(G.TEXTURE_2D, G.TEXTURE_MIN_FILTER), G.NEAREST, "a texture parameter")
gl._texImage2D(G.TEXTURE_2D, 0, G.RGBA, 4, 4, 0, G.RGBA, G.UNSIGNED_BYTE, 0, {})
local framebuffer = gl._createFramebuffer(0)
gl._bindFramebuffer(G.FRAMEBUFFER, framebuffer)
gl.framebufferTexture2D(G.FRAMEBUFFER, G.COLOR_ATTACHMENT0, G.TEXTURE_2D, texture, 0)
t.eq(gl.checkFramebufferStatus(G.FRAMEBUFFER), G.FRAMEBUFFER_COMPLETE, "a texture as colour buffer")
gl.viewport(0, 0, 4, 4)
gl.clearColor(0, 1, 0, 1)
gl.clear(0x4000)
local pixels = gl.readPixels(0, 0, 4, 4, G.RGBA, G.UNSIGNED_BYTE, 64)
t.eq(pixels[1] .. "," .. pixels[2] .. "," .. pixels[3] .. "," .. pixels[4], "0,255,0,255", "cleared green")
-- Uploaded bytes land where they are said to.
gl._texSubImage2D(G.TEXTURE_2D, 0, 1, 0, 1, 1, G.RGBA, G.UNSIGNED_BYTE, 4, { 10, 20, 30, 300 })
pixels = gl.readPixels(1, 0, 1, 1, G.RGBA, G.UNSIGNED_BYTE, 4)
t.eq(table.concat(pixels, ","), "10,20,30,44", "a byte is the low 8 bits of its entry")
gl._bindFramebuffer(G.FRAMEBUFFER, 0)
gl._deleteFramebuffer(framebuffer)
gl._deleteTexture(texture)
gl._deleteProgram(program)
t.frames(1)  -- the engine's next frame restores its own viewport and clear colour
