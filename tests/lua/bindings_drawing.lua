-- Atlas and batch nodes, the protected node, program states, the draw node and the layers as
-- scripts see them: every creator form, refused counts and forms, and what reaches the engine,
-- on real pixels where only pixels show it.
local t = require "gxtest"
local errors = require "bindings_errors"
local member, static, overloaded, invalid = errors.member, errors.static, errors.overloadedStatic, errors.invalid
t.frames(1)

local sheet = t.data("sprite/sheet.png")
local texture = cc.Director:getInstance():getTextureCache():addImage(sheet)
local program = cc.GLProgramCache:getInstance():getGLProgram("ShaderPositionTextureColor_noMVP")
local scene = t.scene()

local red, white = { r = 255, g = 0, b = 0, a = 255 }, { r = 1, g = 1, b = 1, a = 1 }

-- Every creator form: the class it builds.
local created = {
  { "cc.AtlasNode", "create", { sheet, 16, 16, 4 } },
  { "cc.SpriteBatchNode", "create", { sheet } }, { "cc.SpriteBatchNode", "create", { sheet, 5 } },
  { "cc.SpriteBatchNode", "createWithTexture", { texture } },
  { "cc.SpriteBatchNode", "createWithTexture", { texture, 5 } },
  { "cc.ProtectedNode", "create", {} }, { "cc.DrawNode", "create", {} },
  { "cc.GLProgramState", "create", { program } },
  { "cc.GLProgramState", "getOrCreateWithGLProgram", { program } },
  { "cc.GLProgramState", "getOrCreateWithGLProgramName", { "ShaderPositionTextureColor_noMVP" } },
  { "cc.Layer", "create", {} },
  { "cc.LayerColor", "create", {} }, { "cc.LayerColor", "create", { red } },
  { "cc.LayerColor", "create", { red, 50, 40 } },
  { "cc.LayerGradient", "create", {} }, { "cc.LayerGradient", "create", { red, white } },
  { "cc.LayerGradient", "create", { red, white, { x = 1, y = 0 } } },
}
for _, case in ipairs(created) do
  local name, creator, args = case[1], case[2], case[3]
  t.eq(tolua.type(cc[name:sub(4)][creator](cc[name:sub(4)], unpack(args))), name,
    name .. ":" .. creator .. " with " .. #args .. " arguments")
end
t.eq(cc.GLProgramState:create(nil), nil, "no program, no state")
t.eq(cc.GLProgramState:getOrCreateWithGLProgramName("no such program"), nil, "an unknown program name")
t.eq(cc.SpriteBatchNode:create("no such file.png"), nil, "a batch node needs its image")

local batch = cc.SpriteBatchNode:create(sheet)
local inBatch, outside = cc.Sprite:createWithTexture(texture), cc.Sprite:createWithTexture(texture)
batch:addChild(inBatch)
local drawNode = cc.DrawNode:create()
local gradient = cc.LayerGradient:create()
local protected = cc.ProtectedNode:create()
local state = cc.GLProgramState:create(program)

-- Counts and forms that are refused, with the text each kind of wrapper raises.
local refused = {
  { function() cc.LayerColor:create(red, 5) end, overloaded("cc.LayerColor:create", 2, 1) },
  { function() cc.LayerColor:create("red") end, overloaded("cc.LayerColor:create", 1, 1) },
  { function() cc.LayerGradient:create(red, white, { x = 1 }, 4) end, overloaded("cc.LayerGradient:create", 4, 3) },
  { function() gradient:setStartOpacity("x") end, invalid("lua_gx_LayerGradient_setStartOpacity") },
  { function() cc.SpriteBatchNode:create() end, static("cc.SpriteBatchNode:create", 0, 1) },
  { function() cc.SpriteBatchNode:create(sheet, "big") end, invalid("lua_gx_SpriteBatchNode_create") },
  { function() cc.SpriteBatchNode:createWithTexture(nil) end, invalid("lua_gx_SpriteBatchNode_createWithTexture") },
  { function() cc.AtlasNode:create(sheet, 16, 16) end, static("cc.AtlasNode:create", 3, 4) },
  { function() drawNode:drawRect({ x = 0, y = 0 }, { x = 1, y = 1 }, {}, white) end, member("cc.DrawNode:drawRect", 4, 3) },
  { function() drawNode:drawCircle({}, 1, 0, 8, false, 1, white) end, member("cc.DrawNode:drawCircle", 7, 8) },
  { function() drawNode:drawSolidCircle({}, 1, 0, 8, 1, white) end, member("cc.DrawNode:drawSolidCircle", 6, 7) },
  { function() drawNode:drawDot({}, "r", white) end, invalid("lua_gx_DrawNode_drawDot") },
  { function() state:setUniformFloat({}, 1) end, member("cc.GLProgramState:setUniformFloat", 2, 2) },
  { function() state:setUniformTexture("u", "t") end, member("cc.GLProgramState:setUniformTexture", 2, 2) },
  { function() state:applyAttributes(true, 1) end, member("cc.GLProgramState:applyAttributes", 2, 0) },
  { function() state:setGLProgram(nil) end, invalid("lua_gx_GLProgramState_setGLProgram") },
  { function() protected:addProtectedChild(nil) end, member("cc.ProtectedNode:addProtectedChild", 1, 3) },
  { function() protected:removeProtectedChildByTag() end, member("cc.ProtectedNode:removeProtectedChildByTag", 0, 1) },
  -- The index functions walk a batched sprite's children: only sprites of this batch.
  { function() batch:highestAtlasIndexInChild(outside) end, invalid("lua_gx_SpriteBatchNode_highestAtlasIndexInChild") },
  { function() batch:lowestAtlasIndexInChild(outside) end, invalid("lua_gx_SpriteBatchNode_lowestAtlasIndexInChild") },
  { function() batch:atlasIndexForChild(outside, 0) end, invalid("lua_gx_SpriteBatchNode_atlasIndexForChild") },
  { function() batch:rebuildIndexInOrder(outside, 0) end, invalid("lua_gx_SpriteBatchNode_rebuildIndexInOrder") },
  { function() batch:removeSpriteFromAtlas(outside) end, invalid("lua_gx_SpriteBatchNode_removeSpriteFromAtlas") },
  { function() batch:appendChild(outside) end, invalid("lua_gx_SpriteBatchNode_appendChild") },
  { function() batch:appendChild(inBatch) end, invalid("lua_gx_SpriteBatchNode_appendChild") },
  -- No class is registered for texture atlases: no value reaches the setters.
  { function() batch:setTextureAtlas(nil) end, invalid("lua_gx_SpriteBatchNode_setTextureAtlas") },
  { function() batch:setTextureAtlas(texture) end, invalid("lua_gx_SpriteBatchNode_setTextureAtlas") },
}
errors.expect(refused)
t.eq(batch:getTextureAtlas(), nil, "an atlas reads as nil")

-- Batch nodes.
t.eq(batch:getTexture(), texture, "the batch draws from its image")
t.eq(batch:highestAtlasIndexInChild(inBatch), 0, "the first sprite has atlas index 0")
t.eq(batch:removeSpriteFromAtlas(inBatch), batch, "out of the atlas")
t.eq(inBatch:getBatchNode(), nil, "no longer batched")
batch:appendChild(inBatch)
t.eq(inBatch:getBatchNode(), batch, "back in through appendChild")
t.clearLog()
local extra = cc.Sprite:createWithTexture(texture)
batch:insertQuadFromSprite(extra, 5)
t.check(#t.logged("cannot insert a quad at 5") == 1, "an index above the quads there are is refused")
t.eq(extra:getBatchNode(), nil, "and the sprite is left alone")
batch:removeChildAtIndex(7, true)
t.eq(batch:getChildrenCount(), 1, "an index past the children removes nothing")

local atlas = cc.AtlasNode:create(sheet, 16, 16, 4)
t.eq(atlas:getQuadsToDraw(), 4, "as many quads as items")
local kept = { { 2, 2 }, { 1000, 4 }, { -5, 0 } }
for _, case in ipairs(kept) do
  t.eq(atlas:setQuadsToDraw(case[1]):getQuadsToDraw(), case[2], "setQuadsToDraw(" .. case[1] .. ") is kept to the atlas")
end
t.eq(atlas:getTextureAtlas(), nil, "an atlas node's atlas reads as nil too")

-- The protected node: one-argument removals clean the child up.
local removals = {
  function(child) protected:removeProtectedChild(child) end,
  function() protected:removeProtectedChildByTag(7) end,
}
for i, remove in ipairs(removals) do
  local child = cc.Node:create()
  protected:addProtectedChild(child, 2, 7)
  t.eq(protected:getProtectedChildByTag(7), child, "found by tag")
  t.eq(child:getLocalZOrder(), 2, "with its z-order")
  child:runAction(cc.DelayTime:create(5))
  child:retain()
  remove(child)
  t.eq(child:getParent(), nil, "removal " .. i)
  t.eq(child:getNumberOfRunningActions(), 0, "removal " .. i .. " cleans the child up")
  child:release()
end

-- Layers.
local cases = { { 300, 44 }, { 255, 255 }, { "12", 12 } }
for _, case in ipairs(cases) do
  t.eq(gradient:setStartOpacity(case[1]):getStartOpacity(), case[2], "start opacity " .. tostring(case[1]))
  t.eq(gradient:setEndOpacity(case[1]):getEndOpacity(), case[2], "end opacity " .. tostring(case[1]))
end
local window = cc.LayerColor:create(red):getContentSize()
t.eq(window.width .. "x" .. window.height, t.width .. "x" .. t.height, "a colour alone fills the window")
local sized = cc.LayerColor:create(red, 50, 40)
t.eq(sized:getContentSize().width, 50, "a colour, width and height")
t.eq(sized:getColor().r, 255, "of that colour")
t.eq(sized:changeWidthAndHeight(10, 20):getContentSize().height, 20, "resized")
t.eq(cc.LayerGradient:create(red, white):getVector().y, -1, "the engine's default direction")
t.eq(cc.LayerGradient:create(red, white, { x = 1, y = 0 }):getVector().x, 1, "a direction given")
t.eq(gradient:setEndColor({ r = 1, g = 2, b = 3 }):getEndColor().b, 3, "the end colour")

-- The draw node, on pixels: shapes drawn white on black, one frame each.
local lit = t.lit
local canvas, drawn, background = t.canvas(scene)

drawn(function(d) d:drawRect({ x = 10, y = 10 }, { x = 30, y = 30 }, white) end)
t.check(lit(18, 8, 22, 12) > 0, "three arguments: origin to destination, bottom edge")
t.check(lit(28, 18, 32, 22) > 0, "right edge")
t.eq(lit(15, 15, 25, 25), 0, "not filled")
drawn(function(d) d:drawRect({ x = 50, y = 10 }, { x = 70, y = 30 }, { x = 50, y = 50 }, { x = 30, y = 30 }, white) end)
t.check(lit(58, 18, 62, 22) > 0, "five arguments: the four corners")
t.eq(lit(47, 27, 53, 33), 0, "the middle of the turned square stays empty")
drawn(function(d) d:drawSolidCircle({ x = 80, y = 60 }, 10, 0, 32, 2, 1, white) end)
t.check(lit(95, 58, 97, 62) > 0, "the x scale widens the disc")
t.eq(lit(80, 73, 80, 75), 0, "the y scale keeps its height")
drawn(function(d) d:drawSolidCircle({ x = 80, y = 60 }, 10, 0, 32, white) end)
t.eq(lit(95, 58, 97, 62), 0, "five arguments: unscaled")
t.clearLog()
drawn(function(d) d:drawCircle({ x = 80, y = 60 }, 20, 0, 4294967295, false, white) end)
t.check(#t.logged("4294967295 curve segments drawn as 65536") == 1, "a huge segment count is clamped")
t.check(lit(98, 58, 102, 62) > 0, "and the circle is drawn")
t.eq(lit(75, 55, 85, 65), 0, "as an outline")
drawn(function(d) d:drawSolidRect({ x = 10, y = 10 }, { x = 20, y = 20 }, { r = 1, g = 0, b = 0, a = 1 }) end)
t.eq(t.pixel(15, 15), 255, "a solid rectangle in its colour")
t.eq(select(2, t.pixel(15, 15)), 0, "red only")

-- A program state drives a sprite through a uniform set by name.
local levelProgram = cc.GLProgram:createWithByteArrays([[
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
void main() { gl_Position = CC_PMatrix * a_position; }
]], [[
precision mediump float;
uniform float u_level;
void main() { gl_FragColor = vec4(u_level, 0.0, 0.0, 1.0); }
]])
canvas:clear()
local levelState = cc.GLProgramState:create(levelProgram)
t.check(levelState:getUniformCount() >= 1, "the program's own uniform is held")
local patch = cc.Sprite:create()
patch:setTextureRect({ x = 0, y = 0, width = 20, height = 20 })
patch:setPosition(130, 90)
patch:setGLProgramState(levelState)
scene:addChild(patch)
levelState:setUniformFloat("u_level", 0.5)
t.frames(1)
t.near(t.pixel(130, 90), 128, 2, "half the level, set by name")
levelState:setUniformFloat("u_level", 1)
t.frames(1)
t.eq(t.pixel(130, 90), 255, "the full level")
t.eq(levelState:getGLProgram(), levelProgram, "the state's program")
patch:removeFromParent()
background:removeFromParent()
canvas:removeFromParent()
