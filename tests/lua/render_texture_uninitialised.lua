-- A render texture made with new alone has no target: every operation does nothing, and the
-- frame that draws it goes on. One made with a size works as before beside it.
local t = require "gxtest"
t.frames(1)

local scene = cc.Director:getInstance():getRunningScene()
local empty = cc.RenderTexture:new()
t.eq(tolua.type(empty), "cc.RenderTexture", "made by new")
scene:addChild(empty)

local operations = {
  { "clear", function() empty:clear(1, 0, 0, 1) end },
  { "begin and end", function() empty:begin(); empty:endToLua() end },
  { "beginWithClear", function() empty:beginWithClear(1, 0, 0, 1, 1, 0); empty:endToLua() end },
  { "clearDepth", function() empty:clearDepth(1) end },
  { "clearStencil", function() empty:clearStencil(1) end },
  { "setAutoDraw", function() empty:setAutoDraw(true) end },
  { "newImage", function() t.eq(empty:newImage(), nil, "no image without a target") end },
  { "saveToFile", function() t.eq(empty:saveToFile("never.png"), false, "nothing to save") end },
}
for _, operation in ipairs(operations) do
  local ok, err = pcall(operation[2])
  t.check(ok, operation[1] .. " does nothing: " .. tostring(err))
end
t.eq(empty:getSprite(), nil, "no sprite")
t.frames(2)

-- The render texture beside it draws: its clear colour reaches the screen.
local target = cc.RenderTexture:create(32, 32)
target:setPosition(40, 40)
scene:addChild(target)
target:clear(1, 0, 0, 1)
t.frames(1)
t.eq(t.lit(30, 30, 49, 49), 400, "the working render texture's red")
target:removeFromParent()
empty:removeFromParent()
