-- GL enumerants and small helpers for the gl_*.lua tests: the "gl" table takes enumerants as
-- plain numbers.
--
--   local G = require "gl_support"
--   local program = G.program(vertexSource, fragmentSource, { "a_position" })
local t = require "gxtest"

local G = {
  TRIANGLES = 0x0004, TRIANGLE_STRIP = 0x0005,
  ARRAY_BUFFER = 0x8892, ELEMENT_ARRAY_BUFFER = 0x8893, STATIC_DRAW = 0x88E4,
  BYTE = 0x1400, UNSIGNED_BYTE = 0x1401, UNSIGNED_SHORT = 0x1403, INT = 0x1404, UNSIGNED_INT = 0x1405,
  FLOAT = 0x1406,
  ALPHA = 0x1906, RGB = 0x1907, RGBA = 0x1908, LUMINANCE = 0x1909,
  UNSIGNED_SHORT_5_6_5 = 0x8363,
  TEXTURE_2D = 0x0DE1, TEXTURE0 = 0x84C0, TEXTURE_MIN_FILTER = 0x2801, TEXTURE_MAG_FILTER = 0x2800,
  TEXTURE_WRAP_S = 0x2802, TEXTURE_WRAP_T = 0x2803, NEAREST = 0x2600, LINEAR = 0x2601,
  CLAMP_TO_EDGE = 0x812F, REPEAT = 0x2901,
  FRAMEBUFFER = 0x8D40, RENDERBUFFER = 0x8D41, COLOR_ATTACHMENT0 = 0x8CE0, FRAMEBUFFER_COMPLETE = 0x8CD5,
  VERTEX_SHADER = 0x8B31, FRAGMENT_SHADER = 0x8B30, COMPILE_STATUS = 0x8B81, LINK_STATUS = 0x8B82,
  ATTACHED_SHADERS = 0x8B85, ACTIVE_UNIFORMS = 0x8B86,
  BLEND = 0x0BE2, DEPTH_TEST = 0x0B71, SCISSOR_TEST = 0x0C11, UNPACK_ALIGNMENT = 0x0CF5,
  PACK_ALIGNMENT = 0x0D05, NO_ERROR = 0, INVALID_ENUM = 0x0500,
  ETC1_RGB8 = 0x8D64,
}

-- Compiles and links a program through "gl"; `attributes` are bound to indices 0, 1, ...
function G.program(vertexSource, fragmentSource, attributes)
  local function shader(kind, source)
    local name = gl._createShader(kind)
    gl._shaderSource(name, source)
    gl._compileShader(name)
    t.eq(gl._getShaderParameter(name, G.COMPILE_STATUS), 1, "the shader compiles: " .. gl._getShaderInfoLog(name))
    return name
  end
  local program = gl._createProgram()
  gl._attachShader(program, shader(G.VERTEX_SHADER, vertexSource))
  gl._attachShader(program, shader(G.FRAGMENT_SHADER, fragmentSource))
  for index, name in ipairs(attributes or {}) do gl._bindAttribLocation(program, index - 1, name) end
  gl._linkProgram(program)
  t.eq(gl._getProgramParameter(program, G.LINK_STATUS), 1, "the program links: " .. gl._getProgramInfoLog(program))
  return program
end

-- A position-only program whose fragments take the uniform "u_color".
G.FLAT_VERTEX = [[
attribute vec2 a_position;
void main() { gl_Position = vec4(a_position, 0.0, 1.0); }
]]
G.FLAT_FRAGMENT = [[
precision mediump float;
uniform vec4 u_color;
void main() { gl_FragColor = u_color; }
]]

-- A new array buffer holding the floats.
function G.arrayBuffer(values)
  local buffer = gl._createBuffer()
  gl._bindBuffer(G.ARRAY_BUFFER, buffer)
  gl.bufferData(G.ARRAY_BUFFER, #values, values, G.STATIC_DRAW)
  gl._bindBuffer(G.ARRAY_BUFFER, 0)
  return buffer
end

-- The message of the error fn raises (which must raise), without a "chunk:line: " prefix.
function G.errorOf(fn, ...)
  local ok, err = pcall(fn, ...)
  t.check(not ok, "an error is raised")
  return (tostring(err):gsub("^.-:%d+: ", ""))
end

-- A GLNode in the running scene whose draw function is `draw`.
function G.drawingNode(draw)
  local node = cc.GLNode:create()
  node:registerScriptDrawHandler(draw)
  t.scene():addChild(node)
  return node
end

-- Expects the last frame's pixel at (x, y) to be the colour, within 2 per channel.
function G.pixelIs(x, y, r, g, b, what)
  local pr, pg, pb = t.pixel(x, y)
  local line = debug.getinfo(2, "l").currentline
  t.check(math.abs(pr - r) <= 2 and math.abs(pg - g) <= 2 and math.abs(pb - b) <= 2,
    string.format("line %d, %s: pixel (%d, %d) is %d %d %d, expected %d %d %d", line, what, x, y, pr, pg, pb, r, g,
      b))
end

-- Expects the colour at (x, y) or one of its eight neighbours: for lines, whose rows and
-- columns depend on how the rasteriser rounds.
function G.lineNear(x, y, r, g, b, what)
  for dy = -1, 1 do
    for dx = -1, 1 do
      local pr, pg, pb = t.pixel(x + dx, y + dy)
      if math.abs(pr - r) <= 2 and math.abs(pg - g) <= 2 and math.abs(pb - b) <= 2 then
        t.check(true)
        return
      end
    end
  end
  t.check(false, string.format("line %d, %s: no pixel near (%d, %d) is %d %d %d", debug.getinfo(2, "l").currentline,
    what, x, y, r, g, b))
end

return G
