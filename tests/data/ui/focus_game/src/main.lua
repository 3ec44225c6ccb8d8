-- A game of three bands in a column, for the window test of focus navigation: the arrow
-- keys move the focus from band to band, and the band that has the focus is white.
local WIDTH, HEIGHT = 480, 320
local SHOW_ALL = 2
local VERTICAL = 1
cc.Director:getInstance():getOpenGLView():setDesignResolutionSize(WIDTH, HEIGHT, SHOW_ALL)

local scene = cc.Scene:create()
local column = ccui.Layout:create()
column:setContentSize({ width = WIDTH, height = HEIGHT })
column:setLayoutType(VERTICAL)
scene:addChild(column)

local GREY = { r = 60, g = 60, b = 60, a = 255 }
local WHITE = { r = 255, g = 255, b = 255, a = 255 }
local fills = {}
local bands = {}
for i = 1, 3 do
  local band = ccui.Widget:create()
  band:ignoreContentAdaptWithSize(false)
  band:setContentSize({ width = WIDTH, height = 100 })
  local fill = cc.LayerColor:create(GREY, WIDTH, 96)
  band:addChild(fill)
  column:addChild(band)
  bands[i], fills[band] = band, fill
end

local listener = cc.EventListenerFocus:create()
listener:registerScriptHandler(function(lost, got)
  if lost and fills[lost] then fills[lost]:setColor(GREY) end
  if got and fills[got] then fills[got]:setColor(WHITE) end
end)
cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)

bands[1]:requestFocus()
ccui.Widget:enableDpadNavigation(true)
cc.Director:getInstance():runWithScene(scene)
