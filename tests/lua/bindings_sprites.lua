-- Sprites, images, render textures, node grids, clipping nodes, motion streaks, progress
-- timers, grids, cameras and lights as scripts see them: every creator form, refused counts
-- and forms, and what the forms hand to the engine.
local t = require "gxtest"
local errors = require "bindings_errors"
local member, static, overloaded, invalid = errors.member, errors.static, errors.overloadedStatic, errors.invalid
t.frames(1)

local sheet = t.data("sprite/sheet.png")
local textures = cc.Director:getInstance():getTextureCache()
local texture = textures:addImage(sheet)
cc.SpriteFrameCache:getInstance():addSpriteFrames(t.data("sprite/sheet.plist"))
local frame = cc.SpriteFrame:create(sheet, { x = 0, y = 0, width = 8, height = 8 })
local rect = { x = 2, y = 4, width = 10, height = 6 }
local size = { width = 4, height = 3 }
local yellow = { r = 255, g = 255, b = 0 }
local depth24Stencil8 = 0x88F0

-- Every creator form: the class it builds.
local created = {
  { "cc.ClippingNode", "create", {} }, { "cc.ClippingNode", "create", { cc.Node:create() } },
  { "cc.ClippingRectangleNode", "create", { rect } }, { "cc.ClippingRectangleNode", "create", {} },
  { "cc.MotionStreak", "create", { 0.5, 1, 4, yellow, texture } },
  { "cc.MotionStreak", "create", { 0.5, 1, 4, yellow, sheet } },
  { "cc.ProgressTimer", "create", { cc.Sprite:create() } },
  { "cc.Sprite", "create", {} }, { "cc.Sprite", "create", { sheet } }, { "cc.Sprite", "create", { sheet, rect } },
  { "cc.Sprite", "createWithTexture", { texture } }, { "cc.Sprite", "createWithTexture", { texture, rect } },
  { "cc.Sprite", "createWithTexture", { texture, rect, true } },
  { "cc.Sprite", "createWithSpriteFrame", { frame } }, { "cc.Sprite", "createWithSpriteFrameName", { "hero_1.png" } },
  { "cc.Image", "new", {} },
  { "cc.RenderTexture", "new", {} }, { "cc.RenderTexture", "create", { 16, 8 } },
  { "cc.RenderTexture", "create", { 16, 8, 2 } }, { "cc.RenderTexture", "create", { 16, 8, 2, depth24Stencil8 } },
  { "cc.NodeGrid", "create", {} },
  { "cc.GridBase", "create", { size } }, { "cc.GridBase", "create", { size, texture, false } },
  { "cc.Grid3D", "create", { size } }, { "cc.Grid3D", "create", { size, texture, true } }, { "cc.Grid3D", "new", {} },
  { "cc.TiledGrid3D", "create", { size } }, { "cc.TiledGrid3D", "create", { size, texture, true } },
  { "cc.TiledGrid3D", "new", {} },
  { "cc.Camera", "create", {} }, { "cc.Camera", "createPerspective", { 60, 4 / 3, 1, 1000 } },
  { "cc.Camera", "createOrthographic", { 160, 120, 1, 1000 } }, { "cc.Camera", "getDefaultCamera", {} },
  { "cc.DirectionLight", "create", { { x = 0, y = 0, z = -1 }, yellow } },
  { "cc.PointLight", "create", { { x = 1, y = 2, z = 3 }, yellow, 100 } },
  { "cc.SpotLight", "create", { { x = 0, y = 0, z = -1 }, { x = 1, y = 2, z = 3 }, yellow, 0.2, 0.5, 100 } },
  { "cc.AmbientLight", "create", { yellow } },
}
for _, case in ipairs(created) do
  local name, creator, args = case[1], case[2], case[3]
  local class = cc[name:sub(4)]
  t.eq(tolua.type(class[creator](class, unpack(args))), name, name .. ":" .. creator .. " with " .. #args .. " arguments")
end
t.eq(cc.GridBase:create(size, nil, false), nil, "a grid needs a texture")
t.eq(cc.MotionStreak:create(0.5, 1, 4, yellow, nil):getTexture(), nil, "nil takes the texture form")

local sprite = cc.Sprite:create()
local progress = cc.ProgressTimer:create(cc.Sprite:create())
local target = cc.RenderTexture:create(16, 8)
target:retain()
local camera = cc.Camera:createPerspective(60, 4 / 3, 1, 1000)
local otherBatch = cc.SpriteBatchNode:create(sheet)

-- Counts and forms that are refused, with the text each kind of wrapper raises.
local refused = {
  { function() cc.ClippingNode:create(5) end, overloaded("cc.ClippingNode:create", 1, 0) },
  { function() cc.ClippingRectangleNode:create(5) end, overloaded("cc.ClippingRectangleNode:create", 1, 1) },
  { function() cc.MotionStreak:create(1, 1, 1, yellow) end, overloaded("cc.MotionStreak:create", 4, 5) },
  { function() cc.MotionStreak:create(1, 1, 1, yellow, {}) end, overloaded("cc.MotionStreak:create", 5, 5) },
  { function() progress:setReverseDirection(1) end, member("cc.ProgressTimer:setReverseProgress", 1, 1) },
  { function() progress:setReverseDirection() end, member("cc.ProgressTimer:setReverseProgress", 0, 1) },
  { function() cc.ProgressTimer:create(sprite, 1) end, static("cc.ProgressTimer:create", 2, 1) },
  { function() progress:setPercentage("half") end, invalid("lua_gx_ProgressTimer_setPercentage") },
  { function() sprite:setTexture({}) end, member("cc.Sprite:setTexture", 1, 1) },
  { function() sprite:setSpriteFrame({}) end, member("cc.Sprite:setSpriteFrame", 1, 1) },
  { function() sprite:setTextureRect(rect, true) end, member("cc.Sprite:setTextureRect", 2, 1) },
  { function() cc.Sprite:create(1, 2, 3) end, overloaded("cc.Sprite:create", 3, 2) },
  { function() cc.Sprite:createWithTexture() end, overloaded("cc.Sprite:createWithTexture", 0, 1) },
  { function() sprite:setFlippedX(true, 1) end, member("cc.Sprite:setFlippedX", 2, 1) },
  { function() sprite:setBatchNode(otherBatch) end, invalid("lua_gx_Sprite_setBatchNode") },
  { function() sprite:setTextureAtlas(nil) end, invalid("lua_gx_Sprite_setTextureAtlas") },
  { function() target:beginWithClear(0, 0, 0, 0, 0, 0, 0) end, member("cc.RenderTexture:beginWithClear", 7, 6) },
  { function() target:beginWithClear(0, 0, 0, "a") end, member("cc.RenderTexture:beginWithClear", 4, 6) },
  { function() target:saveToFile() end, member("cc.RenderTexture:saveToFile", 0, 1) },
  { function() target:saveToFile("a.png", {}) end, member("cc.RenderTexture:saveToFile", 2, 1) },
  { function() target:saveToFile("a.png", 1, true, nil, 5) end, member("cc.RenderTexture:saveToFile", 5, 1) },
  { function() target:newImage(true, 1) end, member("cc.RenderTexture:newImage", 2, 0) },
  { function() target:newImage("yes") end, invalid("lua_gx_RenderTexture_newImage") },
  { function() target:initWithWidthAndHeight(1, 2) end, member("cc.RenderTexture:initWithWidthAndHeight", 2, 3) },
  { function() target:endToLua(1) end, member("cc.RenderTexture:endToLua", 1, 0) },
  { function() target["end"](target, 1) end, member("cc.RenderTexture:end", 1, 0) },
  { function() cc.RenderTexture:create(16) end, overloaded("cc.RenderTexture:create", 1, 2) },
  { function() cc.RenderTexture:new(1) end, member("cc.RenderTexture:RenderTexture", 1, 0) },
  { function() cc.Image:new(1) end, member("cc.Image:Image", 1, 0) },
  { function() cc.Image:new():saveToFile() end, member("cc.Image:saveToFile", 0, 1) },
  { function() cc.Image:new():saveToFile("a.png", {}) end, invalid("lua_gx_Image_saveToFile") },
  { function() cc.GridBase:create(size, texture) end, overloaded("cc.GridBase:create", 2, 3) },
  { function() cc.Grid3D:new():initWithSize(size, texture) end, member("cc.GridBase:initWithSize", 2, 3) },
  { function() camera:lookAt({ x = 0 }, { y = 1 }, 1) end, member("cc.Camera:lookAt", 3, 1) },
  { function() cc.Camera:createPerspective(60, "wide", 1, 100) end, invalid("lua_gx_Camera_createPerspective") },
  -- No class is registered for bounding boxes: nil, the one value that converts, is refused.
  { function() camera:isVisibleInFrustum(nil) end, invalid("lua_gx_Camera_isVisibleInFrustum") },
}
errors.expect(refused)

-- Clipping nodes.
t.eq(cc.ClippingNode:create():getStencil(), nil, "no stencil")
local stencil = cc.Node:create()
t.eq(cc.ClippingNode:create(stencil):getStencil(), stencil, "the stencil given")
t.eq(cc.ClippingNode:create(nil):getStencil(), nil, "nil is a clipping node without stencil")
local clipper = cc.ClippingRectangleNode:create(rect)
local region = clipper:getClippingRegion()
region.width = 99
t.eq(clipper:getClippingRegion().width, 10, "the region is a new table on each call")
t.eq(cc.ClippingRectangleNode:create():getClippingRegion().width, 0, "no region")

-- Motion streaks: a file path or a texture object.
t.eq(cc.MotionStreak:create(0.5, 1, 4, yellow, sheet):getTexture(), texture, "the file's texture from the cache")
t.eq(cc.MotionStreak:create(0.5, 1, 4, yellow, texture):getTexture(), texture, "the texture given")

-- Progress timers: the reverse flag and fresh tables.
t.eq(progress:setReverseDirection(true):isReverseDirection(), true, "reversed")
t.eq(progress:setReverseDirection(nil):isReverseDirection(), false, "nil is false")
progress:setMidpoint({ x = 0.25, y = 0.75 })
local midpoint = progress:getMidpoint()
midpoint.x = 1
t.eq(progress:getMidpoint().x, 0.25, "the midpoint is a new table on each call")
t.eq(progress:setType(1):getType(), 1, "the bar type")
t.eq(progress:setPercentage(40):getPercentage(), 40, "the percentage")

-- Sprites: the file, texture and frame forms.
t.eq(sprite:setTexture(sheet):getTexture(), texture, "a file name loads and sets its texture")
local other = textures:addImage(t.data("sprite/sources.png"))
t.eq(sprite:setTexture(other):getTexture(), other, "a texture object is set")
local named = cc.SpriteFrameCache:getInstance():getSpriteFrame("hero_1.png")
t.eq(sprite:setSpriteFrame("hero_1.png"):isFrameDisplayed(named), true, "a frame by name")
t.eq(sprite:setSpriteFrame(frame):isFrameDisplayed(frame), true, "a frame object")
t.eq(sprite:isFrameDisplayed(named), false, "in place of the other")
local cut = cc.Sprite:createWithTexture(texture, rect)
t.eq(cut:isTextureRectRotated(), false, "a texture and a rectangle: unrotated")
t.eq(cut:getTextureRect().y, 4, "that rectangle")
t.eq(cc.Sprite:createWithTexture(texture, rect, true):isTextureRectRotated(), true, "rotated when asked")
t.eq(cc.Sprite:create(sheet, rect):getContentSize().width, 10, "a file and a rectangle")
cut:setTextureRect({ x = 0, y = 0, width = 8, height = 8 }, true, { width = 12, height = 9 })
t.eq(cut:isTextureRectRotated(), true, "three arguments: the rotated flag")
t.eq(cut:getContentSize().height, 9, "and the size")
local batch = cc.SpriteBatchNode:create(sheet)
local batched = cc.Sprite:createWithTexture(texture)
batch:addChild(batched)
t.eq(batched:setBatchNode(batch):getBatchNode(), batch, "its own batch")
t.eq(batched:getTextureAtlas(), nil, "an atlas reads as nil")
t.eq(cut:getBatchNode(), nil, "no batch")

-- Images.
local image = cc.Image:new()
t.eq(image:initWithImageFile(sheet), true, "decoded")
t.eq(image:getWidth() .. "x" .. image:getHeight(), "64x64", "its size")
t.eq(image:hasAlpha(), true, "with alpha")
t.eq(image:getFileType(), 1, "a PNG file")

-- Render textures: end and endToLua end the same drawing; new images belong to the script.
t.clearLog()
target:begin()
t.eq(target:endToLua(), target, "endToLua ends it")
target:endToLua()
t.eq(#t.logged("end without begin"), 1, "a second endToLua has nothing to end")
target:begin()
target["end"](target)
target["end"](target)
t.eq(#t.logged("end without begin"), 2, "end does the same")
local first, second = target:newImage(), target:newImage(false)
t.check(first ~= second, "a new image each call")
t.eq(tolua.type(first), "cc.Image", "as an image")
t.eq(first:getWidth(), 16, "of the target's size")
first:release()
second:release()
t.eq(cc.RenderTexture:new():newImage(), nil, "an uninitialised target has nothing to read")
local blank = cc.RenderTexture:new()
t.eq(blank:initWithWidthAndHeight(8, 8, 2), true, "initialised after new")
t.eq(blank:getSprite():getContentSize().width, 8, "with a sprite of its size")
local called = false
local writable = cc.FileUtils:getInstance():getWritablePath()
local saves = { { "format.png", 1 }, { "flag.png", true }, { "called.png", true, function() called = true end } }
for _, save in ipairs(saves) do
  os.remove(writable .. save[1])
  t.eq(target:saveToFile(unpack(save, 1, 3)), true, "saving " .. save[1])
end
scene = t.scene()
scene:addChild(target)
t.frames(1)
for _, save in ipairs(saves) do
  local file = io.open(writable .. save[1], "rb")
  t.check(file ~= nil, save[1] .. " is written after the frame")
  if file then file:close() end
  os.remove(writable .. save[1])
end
t.eq(called, false, "a script function given as the completion is never called")
target:removeFromParent()
target:release()

-- Node grids and grids.
local grid = cc.Grid3D:create(size)
local host = cc.NodeGrid:create()
t.eq(host:setGrid(grid):getGrid(), grid, "the grid set")
t.eq(host:setGrid(nil):getGrid(), nil, "and none")
t.eq(grid:getGridSize().width, 4, "the grid's size")
t.eq(grid:isTextureFlipped(), false, "one argument: the grid grabs the window unflipped")
t.eq(cc.Grid3D:create(size, texture, true):isTextureFlipped(), true, "three arguments: the flag given")
local unset = cc.TiledGrid3D:new()
t.eq(unset:initWithSize({ width = 2, height = 5 }), true, "a grid made with new is initialised later")
t.eq(unset:getGridSize().height, 5, "to its size")
t.eq(grid:setNeedDepthTestForBlit(true):getNeedDepthTestForBlit(), true, "the depth test flag")
grid:setGridSize({ width = 40, height = 30 })
t.eq(grid:getGridSize().width, 40, "a new size is only stored")

-- Cameras and lights (the frame above drained the pool the first camera was in).
camera = cc.Camera:createPerspective(60, 4 / 3, 1, 1000)
t.eq(camera:getType(), 1, "a perspective camera")
t.eq(cc.Camera:createOrthographic(160, 120, 1, 1000):getType(), 2, "an orthographic one")
local function viewAfter(...)
  local eye = cc.Camera:createPerspective(60, 4 / 3, 1, 1000)
  eye:setPosition3D({ x = 0, y = 0, z = 10 })
  eye:lookAt(...)
  return eye:getViewMatrix()
end
local origin = { x = 0, y = 0, z = 0 }
local upright, sideways = viewAfter(origin), viewAfter(origin, { x = 1, y = 0, z = 0 })
t.eq(upright[1], viewAfter(origin, { x = 0, y = 1, z = 0 })[1], "one argument looks with y up")
t.check(math.abs(upright[1] - sideways[1]) > 0.5, "two arguments use the up given")
t.eq(cc.Camera:getVisitingCamera(), nil, "no camera is visiting outside the drawing")
t.eq(camera:setCameraFlag(4):getCameraFlag(), 4, "the flag bits")
local kinds = {
  { cc.DirectionLight:create({ x = 0, y = 0, z = -1 }, yellow), 0 },
  { cc.PointLight:create(origin, yellow, 10), 1 },
  { cc.SpotLight:create({ x = 0, y = 0, z = -1 }, origin, yellow, 0.2, 0.5, 10), 2 },
  { cc.AmbientLight:create(yellow), 3 },
}
for _, kind in ipairs(kinds) do
  t.eq(cc.BaseLight.getLightType(kind[1]), kind[2], tolua.type(kind[1]) .. " answers its own kind")
end
local spot = kinds[3][1]
t.near(spot:setInnerAngle(0.3):getCosInnerAngle(), math.cos(0.3), 1e-6, "the inner angle's cosine")
t.eq(spot:setRange(50):getRange(), 50, "the range")
t.eq(kinds[2][1]:setIntensity(0.5):getIntensity(), 0.5, "the intensity")
