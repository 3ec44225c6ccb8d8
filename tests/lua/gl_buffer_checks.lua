-- Every buffer a script hands to "gl" is checked against what GL reads or writes for the other
-- arguments before GL sees it. Each guarded call runs once at the exact size GL needs, then is
-- refused with an error, before anything is allocated or GL is called, for a count one short
-- of that size and for negative sizes.
local t = require "gxtest"
local G = require "gl_support"
t.frames(1)

local program = G.program([[
attribute vec2 a_position;
void main() { gl_Position = vec4(a_position, 0.0, 1.0); }
]], [[
precision mediump float;
uniform vec4 u_color;
uniform ivec4 u_ints;
uniform mat4 u_matrix;
void main() { gl_FragColor = u_color + vec4(u_ints) + u_matrix[0]; }
]], { "a_position" })
gl._useProgram(program)
local location = gl._getUniformLocation(program, "u_color")

local texture = gl._createTexture()
gl._bindTexture(G.TEXTURE_2D, texture)

local function bytes(n)
  local values = {}
  for i = 1, n do values[i] = i % 256 end
  return values
end
local function numbers(n)
  local values = {}
  for i = 1, n do values[i] = i / n end
  return values
end

-- name, the call at its exact size, then the refused calls with a part of their message.
local RGBA, RGB, UB = G.RGBA, G.RGB, G.UNSIGNED_BYTE
local cases = {
  { "readPixels", function() t.eq(#gl.readPixels(0, 0, 2, 2, RGBA, UB, 16), 16, "16 bytes back") end,
    { function() gl.readPixels(0, 0, 2, 2, RGBA, UB, 15) end, "n holds 15 bytes, GL writes 16" },
    { function() gl.readPixels(0, 0, 2, 2, RGBA, UB, -1) end, "argument #7 (n) is negative" },
    { function() gl.readPixels(0, 0, -2, 2, RGBA, UB, 16) end, "argument #3 (width) is negative" },
    { function() gl.readPixels(0, 0, 2, -2, RGBA, UB, 16) end, "argument #4 (height) is negative" },
    { function() gl.readPixels(0, 0, 2, 2, 0x1234, UB, 4096) end, "not a pixel layout known here" } },
  { "readPixels with padded rows", function()
      gl.pixelStorei(G.PACK_ALIGNMENT, 8)
      t.eq(#gl.readPixels(0, 0, 3, 2, RGBA, UB, 28), 28, "a row of 12 bytes padded to 16, then 12")
    end,
    { function() gl.readPixels(0, 0, 3, 2, RGBA, UB, 27) end, "n holds 27 bytes, GL writes 28" } },
  { "_texImage2D", function()
      gl.pixelStorei(G.UNPACK_ALIGNMENT, 4)
      gl._texImage2D(G.TEXTURE_2D, 0, RGB, 3, 2, 0, RGB, UB, 21, bytes(21))
      gl._texImage2D(G.TEXTURE_2D, 0, RGBA, 2, 2, 0, RGBA, UB, 0, {})  -- storage without data
    end,
    { function() gl._texImage2D(G.TEXTURE_2D, 0, RGB, 3, 2, 0, RGB, UB, 20, bytes(21)) end,
      "n holds 20 bytes, GL reads 21" },
    { function() gl._texImage2D(G.TEXTURE_2D, 0, RGB, 3, 2, 0, RGB, UB, -21, bytes(21)) end,
      "argument #9 (n) is negative" },
    { function() gl._texImage2D(G.TEXTURE_2D, 0, RGB, -3, 2, 0, RGB, UB, 21, bytes(21)) end,
      "argument #4 (width) is negative" },
    { function() gl._texImage2D(G.TEXTURE_2D, 0, RGB, 3, 2, 0, 0x1234, UB, 64, bytes(64)) end,
      "not a pixel layout known here" } },
  { "_texSubImage2D", function()
      gl._texImage2D(G.TEXTURE_2D, 0, RGBA, 4, 4, 0, RGBA, UB, 64, bytes(64))
      t.eq(#gl._texSubImage2D(G.TEXTURE_2D, 0, 1, 1, 2, 2, RGBA, UB, 16), 16, "16 zero bytes")
      t.eq(gl._texSubImage2D(G.TEXTURE_2D, 0, 1, 1, 2, 2, RGBA, UB, 16, bytes(16))[16], 16, "the given bytes")
      t.eq(#gl._texSubImage2D(G.TEXTURE_2D, 0, 1, 1, 1, 1, RGB, G.UNSIGNED_SHORT_5_6_5, 2), 2, "a packed pixel is two bytes")
    end,
    { function() gl._texSubImage2D(G.TEXTURE_2D, 0, 1, 1, 2, 2, RGBA, UB, 15) end, "n holds 15 bytes, GL reads 16" },
    { function() gl._texSubImage2D(G.TEXTURE_2D, 0, 1, 1, 2, -2, RGBA, UB, 16) end,
      "argument #6 (height) is negative" },
    { function() gl._texSubImage2D(G.TEXTURE_2D, 0, 1, 1, 2, 2, RGBA, UB, -1) end, "argument #9 (n) is negative" } },
  { "compressedTexImage2D", function()
      gl.compressedTexImage2D(G.TEXTURE_2D, 0, G.ETC1_RGB8, 4, 4, 0, 8, 2, numbers(2))
    end,
    { function() gl.compressedTexImage2D(G.TEXTURE_2D, 0, G.ETC1_RGB8, 4, 4, 0, 12, 2, numbers(2)) end,
      "the data of n floats holds 8 bytes, GL reads 12" },
    { function() gl.compressedTexImage2D(G.TEXTURE_2D, 0, G.ETC1_RGB8, 4, 4, 0, -8, 2, numbers(2)) end,
      "argument #7 (imageSize) is negative" },
    { function() gl.compressedTexImage2D(G.TEXTURE_2D, 0, G.ETC1_RGB8, 4, 4, 0, 8, -2, numbers(2)) end,
      "argument #8 (n) is negative" } },
  { "compressedTexSubImage2D", function()
      gl.compressedTexSubImage2D(G.TEXTURE_2D, 0, 0, 0, 4, 4, G.ETC1_RGB8, 8, 2, numbers(2))
    end,
    { function() gl.compressedTexSubImage2D(G.TEXTURE_2D, 0, 0, 0, 4, 4, G.ETC1_RGB8, 9, 2, numbers(2)) end,
      "the data of n floats holds 8 bytes, GL reads 9" },
    { function() gl.compressedTexSubImage2D(G.TEXTURE_2D, 0, 0, 0, 4, 4, G.ETC1_RGB8, 8, -1, numbers(2)) end,
      "argument #9 (n) is negative" } },
  { "uniformMatrix4fv", function() gl.uniformMatrix4fv(location, false, 16, numbers(16)) end,
    { function() gl.uniformMatrix4fv(location, false, 15, numbers(16)) end, "n holds 15 values, GL reads 16" },
    { function() gl.uniformMatrix4fv(location, false, -16, numbers(16)) end, "argument #3 (n) is negative" } },
  { "uniformMatrix3fv", function() gl.uniformMatrix3fv(location, 0, 9, numbers(9)) end,
    { function() gl.uniformMatrix3fv(location, 0, 8, numbers(9)) end, "n holds 8 values, GL reads 9" } },
  { "uniformMatrix2fv", function() gl.uniformMatrix2fv(location, 0, 4, numbers(4)) end,
    { function() gl.uniformMatrix2fv(location, 0, 3, numbers(4)) end, "n holds 3 values, GL reads 4" } },
  { "bufferData", function()
      local buffer = gl._createBuffer()
      gl._bindBuffer(G.ARRAY_BUFFER, buffer)
      gl.bufferData(G.ARRAY_BUFFER, 4, numbers(4), G.STATIC_DRAW)
      gl.bufferSubData(G.ARRAY_BUFFER, 2, 2, numbers(2))
      gl._bindBuffer(G.ARRAY_BUFFER, 0)
      gl._deleteBuffer(buffer)
    end,
    { function() gl.bufferData(G.ARRAY_BUFFER, -4, numbers(4), G.STATIC_DRAW) end, "argument #2 (n) is negative" },
    { function() gl.bufferSubData(G.ARRAY_BUFFER, -1, 2, numbers(2)) end, "argument #2 (offset) is negative" },
    { function() gl.bufferSubData(G.ARRAY_BUFFER, 0, -2, numbers(2)) end, "argument #3 (n) is negative" } },
  { "vertexAttribPointer", function()
      local buffer = G.arrayBuffer(numbers(4))
      gl._bindBuffer(G.ARRAY_BUFFER, buffer)
      gl.vertexAttribPointer(0, 2, G.FLOAT, false, 0, 8)
      gl._bindBuffer(G.ARRAY_BUFFER, 0)
      gl._deleteBuffer(buffer)
    end,
    { function() gl.vertexAttribPointer(0, 2, G.FLOAT, false, 0, 8) end, "no array buffer is bound for the offset 8" },
    { function()
        gl._bindBuffer(G.ARRAY_BUFFER, G.arrayBuffer(numbers(4)))
        gl.vertexAttribPointer(0, 2, G.FLOAT, false, 0, -8)
      end, "argument #6 (offset) is negative" } },
}

-- The vector forms, by width: uniform{1..4}{f,i}v and vertexAttrib{1..4}fv.
for width = 1, 4 do
  for _, suffix in ipairs({ "fv", "iv" }) do
    local name = "uniform" .. width .. suffix
    local fn = gl[name]
    cases[#cases + 1] = { name, function() fn(location, 2, 2 * width, numbers(2 * width)) end,
      { function() fn(location, 2, 2 * width - 1, numbers(2 * width)) end,
        string.format("n holds %d values, GL reads %d", 2 * width - 1, 2 * width) },
      { function() fn(location, -1, 2 * width, numbers(2 * width)) end, "argument #2 (count) is negative" },
      { function() fn(location, 1, -1, numbers(2 * width)) end, "argument #3 (n) is negative" } }
  end
  local name = "vertexAttrib" .. width .. "fv"
  local fn = gl[name]
  cases[#cases + 1] = { name, function() fn(1, width, numbers(width)) end,
    { function() fn(1, width - 1, numbers(width)) end,
      string.format("n holds %d values, GL reads %d", width - 1, width) },
    { function() fn(1, -width, numbers(width)) end, "argument #2 (n) is negative" } }
end

-- Indexed drawing: client indices, or the bound element array buffer when n is 0.
local indexBuffer = gl._createBuffer()
cases[#cases + 1] = { "drawElements", function()
    gl.drawElements(G.TRIANGLES, 3, G.UNSIGNED_SHORT, 3, { 0, 1, 2 })
    gl.drawElements(G.TRIANGLES, 3, G.UNSIGNED_BYTE, 4, { 0, 1, 2, 3 })
    gl._bindBuffer(G.ELEMENT_ARRAY_BUFFER, indexBuffer)
    gl.bufferData(G.ELEMENT_ARRAY_BUFFER, 2, { 0, 0 }, G.STATIC_DRAW)  -- 8 bytes
    gl.drawElements(G.TRIANGLES, 2, G.UNSIGNED_INT, 0)
    gl.drawElements(G.TRIANGLES, 3, G.UNSIGNED_SHORT, 3, { 0, 1, 2 })  -- client indices while one is bound
    gl._bindBuffer(G.ELEMENT_ARRAY_BUFFER, 0)
  end,
  { function() gl.drawElements(G.TRIANGLES, 4, G.UNSIGNED_SHORT, 3, { 0, 1, 2 }) end, "n holds 3 indices, GL reads 4" },
  { function() gl.drawElements(G.TRIANGLES, -3, G.UNSIGNED_SHORT, 3, { 0, 1, 2 }) end,
    "argument #2 (count) is negative" },
  { function() gl.drawElements(G.TRIANGLES, 3, G.UNSIGNED_SHORT, -3, { 0, 1, 2 }) end, "argument #4 (n) is negative" },
  { function() gl.drawElements(G.TRIANGLES, 3, G.UNSIGNED_SHORT, 0) end, "n is 0 and no element array buffer is bound" },
  { function()
      gl._bindBuffer(G.ELEMENT_ARRAY_BUFFER, indexBuffer)
      gl.drawElements(G.TRIANGLES, 3, G.UNSIGNED_INT, 0)
    end, "the element array buffer holds 8 bytes, GL reads 12" },
  { function() gl.drawElements(G.TRIANGLES, 3, G.UNSIGNED_SHORT, 3) end, "argument #5 is '[no object]'; 'table' expected" },
}

for _, case in ipairs(cases) do
  local name, fits = case[1], case[2]
  local ok, err = pcall(fits)
  t.check(ok, name .. " at its exact size runs: " .. tostring(err))
  for i = 3, #case do
    local refused, expected = case[i][1], case[i][2]
    local message = G.errorOf(refused)
    t.check(message:find(expected, 1, true) ~= nil,
      string.format("%s, refusal %d: %q should contain %q", name, i - 2, message, expected))
  end
  gl._bindBuffer(G.ARRAY_BUFFER, 0)
  gl._bindBuffer(G.ELEMENT_ARRAY_BUFFER, 0)
end

gl._deleteTexture(texture)
gl._deleteProgram(program)
