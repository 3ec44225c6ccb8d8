-- cc.GLNode: a script's draw function runs inside the render pass and draws with a shader it
-- compiled through "gl"; the frame shows what it drew.
local t = require "gxtest"
local G = require "gl_support"
t.frames(1)

local program = G.program(G.FLAT_VERTEX, G.FLAT_FRAGMENT, { "a_position" })
local colorLocation = gl._getUniformLocation(program, "u_color")
t.check(colorLocation >= 0, "the colour uniform has a location")
-- The lower-left half of the screen, in clip space.
local triangle = G.arrayBuffer({ -1, -1, 1, -1, -1, 1 })

local function drawTriangle(r, g, b)
  gl._useProgram(program)
  gl.uniform4f(colorLocation, r, g, b, 1)
  gl._bindBuffer(G.ARRAY_BUFFER, triangle)
  gl.enableVertexAttribArray(0)
  gl.vertexAttribPointer(0, 2, G.FLOAT, false, 0, 0)
  gl.drawArrays(G.TRIANGLES, 0, 3)
  gl._bindBuffer(G.ARRAY_BUFFER, 0)
end

-- The triangle, its colour read back at probe points on both sides of its diagonal.
local calls = {}
local node = G.drawingNode(function(transform, flags)
  calls[#calls + 1] = { transform = transform, flags = flags }
  drawTriangle(1, 0, 0)
end)
node:setPosition(30, 40)
t.frames(1)
t.eq(#calls, 1, "one call per visited frame")
G.pixelIs(10, 10, 255, 0, 0, "inside the triangle")
G.pixelIs(60, 50, 255, 0, 0, "just below the diagonal")
G.pixelIs(100, 70, 0, 0, 0, "just above the diagonal")
G.pixelIs(150, 110, 0, 0, 0, "the far corner")

-- The arguments: the node's transform as keys 1..16 in storage order, and the visit flags.
local transform = calls[1].transform
local keys = 0
for _ in pairs(transform) do keys = keys + 1 end
t.eq(keys, 16, "exactly the keys 1 to 16")
local expected = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 40, 0, 1 }
for k = 1, 16 do t.eq(transform[k], expected[k], "a translation's element " .. k) end
t.eq(type(calls[1].flags), "number", "the flags are a number")

-- Registering again replaces the function; unregistering leaves the node drawing nothing.
local second = 0
node:registerScriptDrawHandler(function() second = second + 1 drawTriangle(0, 0, 1) end)
t.frames(2)
t.eq(#calls, 1, "the first function no longer runs")
t.eq(second, 2, "the second runs every frame")
G.pixelIs(10, 10, 0, 0, 255, "drawn by the second function")
node:unregisterScriptDrawHandler()
t.frames(1)
t.eq(second, 2, "no function after unregistering")
G.pixelIs(10, 10, 0, 0, 0, "nothing drawn")

-- A draw function that fails is reported and the frame goes on.
node:registerScriptDrawHandler(function() error("drawing failed") end)
t.clearLog()
t.frames(1)
t.check(#t.logged("drawing failed") > 0, "the error is logged")

-- The engine's own drawing keeps its program after a script used another one: a node
-- drawing with the primitives' program before the script's program each frame.
node:registerScriptDrawHandler(function() drawTriangle(1, 0, 0) end)
local primitives = G.drawingNode(function()
  cc.DrawPrimitives.drawSolidRect({ x = 120, y = 80 }, { x = 150, y = 110 }, { r = 0, g = 1, b = 0, a = 1 })
end)
primitives:setLocalZOrder(-1)
t.frames(3)
G.pixelIs(135, 95, 0, 255, 0, "the primitives' rectangle, frames after the script's program")
G.pixelIs(10, 10, 255, 0, 0, "and the script's triangle")
primitives:removeFromParent()

-- The functions' argument errors.
t.eq(G.errorOf(function() cc.GLNode:create(1) end),
  "error in function 'create'.\n     argument #2 is 'number'; '[no object]' expected.\n", "create takes nothing")
t.eq(G.errorOf(function() cc.GLNode.create(node) end):match("^[^\n]*"), "error in function 'create'.",
  "create is called on the class")
t.eq(G.errorOf(function() node:setShaderProgram(5) end):match("^[^\n]*"), "error in function 'setShaderProgram'.",
  "setShaderProgram takes a program")
t.eq(G.errorOf(function() node:registerScriptDrawHandler(nil) end):match("^[^\n]*"),
  "error in function 'registerScriptDrawHandler'.", "a draw function is a function")
t.eq(G.errorOf(function() node:unregisterScriptDrawHandler(1) end):match("^[^\n]*"),
  "error in function 'unregisterScriptDrawHandler'.", "unregistering takes nothing")

-- setShaderProgram sets the node's program.
local engineProgram = cc.GLProgramCache:getInstance():getGLProgram("ShaderPositionColor")
node:setShaderProgram(engineProgram)
t.eq(node:getGLProgram(), engineProgram, "the node's program")

-- The collector that tolua runs for a script-owned node gives back one reference and never
-- deletes the node.
local owned = cc.GLNode:create()
owned:retain()
owned:retain()
local references = owned:getReferenceCount()
local collector = rawget(getmetatable(owned), ".collector")
t.eq(type(collector), "function", "the class has a collector")
collector(owned)
t.eq(owned:getReferenceCount(), references - 1, "one reference given back")
owned:release()

-- A node that dies takes its draw function with it.
local functions = t.registryCount("toluafix_refid_function_mapping")
node:removeFromParent()
node = nil
t.collect()
t.frames(1)
t.check(t.registryCount("toluafix_refid_function_mapping") < functions, "the draw function is released")
