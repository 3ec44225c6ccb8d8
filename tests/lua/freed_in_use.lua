-- An object is never freed while a call into it, into its parent, or the frame being built can
-- still read it: what the engine lets go on a script's behalf (a removed child, a stopped
-- action and its target, a replaced display or program state) lives to the end of the frame.
-- Each case sets up the last reference that such a release drops and then takes the road;
-- AddressSanitizer sees any read of freed memory. Once the frame is over, what nothing holds
-- any more is gone.
local t = require "gxtest"

local scene = t.scene()
local font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

-- Whether the object was freed: its userdata then reaches no object, and a call through it
-- raises.
local function gone(object)
  return not pcall(function() return object:getReferenceCount() end)
end

-- A parent whose last reference its child holds (the child's user object is the parent, and
-- nothing else keeps either): the removal lets the child go, the child lets the parent go,
-- inside the parent's own removal.
local function widgetChild()
  local child = ccui.Widget:create()
  child:setContentSize({ width = 10, height = 10 })
  return child
end
local function protectedNode() return cc.ProtectedNode:create() end
local function node() return cc.Node:create() end
local function batch() return cc.SpriteBatchNode:create(t.data("image/gradient.png")) end
local function batchSprite() return cc.Sprite:create(t.data("image/gradient.png")) end
local function layout() return ccui.Layout:create() end
local parentRoads = {
  { "ProtectedNode:removeProtectedChild", protectedNode, node, "addProtectedChild",
    function(parent, child) parent:removeProtectedChild(child) end },
  { "ProtectedNode:removeProtectedChildByTag", protectedNode, node, "addProtectedChild",
    function(parent) parent:removeProtectedChildByTag(7) end },
  { "ProtectedNode:removeAllProtectedChildren", protectedNode, node, "addProtectedChild",
    function(parent) parent:removeAllProtectedChildren() end },
  { "SpriteBatchNode:removeAllChildren", batch, batchSprite, "addChild",
    function(parent) parent:removeAllChildren() end },
  { "SpriteBatchNode:removeChild", batch, batchSprite, "addChild",
    function(parent, child) parent:removeChild(child) end },
  { "ccui.Layout:removeChild", layout, widgetChild, "addChild",
    function(parent, child) parent:removeChild(child) end },
  { "ccui.ScrollView:removeChild", function() return ccui.ScrollView:create() end, widgetChild, "addChild",
    function(parent, child) parent:removeChild(child) end },
  { "ccui.ListView:removeItem", function() return ccui.ListView:create() end, widgetChild, "pushBackCustomItem",
    function(parent) parent:removeItem(0) end },
  { "ccui.ListView:removeAllItems", function() return ccui.ListView:create() end, widgetChild, "pushBackCustomItem",
    function(parent) parent:removeAllItems() end },
  { "ccui.PageView:removePage", function() return ccui.PageView:create() end, layout, "addPage",
    function(parent, child) parent:removePage(child) end },
  { "Node:removeChildByTag", node, node, "addChild",
    function(parent) parent:removeChildByTag(7) end },
  { "Node:removeFromParent", node, node, "addChild",
    function(_, child) child:removeFromParent() end },
}
for _, road in ipairs(parentRoads) do
  local what, makeParent, makeChild, add, remove = unpack(road)
  local parent, child = makeParent(), makeChild()
  parent[add](parent, child)
  child:setTag(7)
  child:setUserObject(parent)
  t.frames(1)  -- the pool lets go of both: each now holds the other's last reference
  t.check(not gone(parent) and not gone(child), what .. ": the two hold each other")
  remove(parent, child)
  t.check(not gone(parent), what .. ": the parent outlives its own removal call")
  t.frames(1)
  t.check(gone(parent) and gone(child), what .. ": both are freed after the frame")
end

-- An item whose only owner is its zoom action (taken out with removeFromParent(false), which
-- keeps its actions) goes on with itself after the method that stops the zoom.
local menu = cc.Menu:create()
scene:addChild(menu)
local function zoomingLabelItem()
  local item = cc.MenuItemLabel:create(cc.Label:createWithTTF("Hi", font, 12))
  menu:addChild(item)
  item:selected()  -- starts the zoom
  return item
end
local ownerRoads = {
  { "MenuItemLabel:selected", zoomingLabelItem, function(item) item:selected() end },
  { "MenuItemLabel:unselected", zoomingLabelItem, function(item) item:unselected() end },
  { "MenuItemLabel:activate", zoomingLabelItem, function(item) item:activate() end },
  { "ControlButton:setHighlighted", function()
      local button = cc.ControlButton:create("Hi", "DejaVu Sans", 12)
      button:setZoomOnTouchDown(true)
      scene:addChild(button)
      button:setHighlighted(true)  -- starts the zoom
      return button
    end, function(button) button:setHighlighted(false) end },
}
for _, road in ipairs(ownerRoads) do
  local what, make, call = unpack(road)
  local item = make()
  t.frames(1)
  item:removeFromParent(false)
  t.frames(1)  -- the parent's reference is gone; the running zoom holds the item
  call(item)
  t.check(not gone(item), what .. ": the item outlives the call that stopped its zoom")
  t.frames(1)
end
menu:removeFromParent()

-- A display taken from the running scene by a bone: the scene held its last reference.
do
  local snow = cc.ParticleSnow:create()
  scene:addChild(snow)
  t.frames(1)
  local bone = ccs.Bone:create("b")
  bone:retain()
  bone:addDisplay(snow, 0)
  t.eq(snow:getParent(), nil, "addDisplay: the display left the scene")
  t.check(not gone(snow), "addDisplay: the bone keeps the display")
  t.frames(1)
  t.check(not gone(snow), "addDisplay: still kept after the frame")
  bone:release()
  t.frames(1)
  t.check(gone(snow), "addDisplay: freed with the bone")
end

-- A program state replaced after the visit that queued the sprite's command: the frame draws
-- with the state the visit saw, which lives to the end of the frame.
do
  -- A white texture: a small render texture cleared to white, drawn once, kept hidden.
  local canvas = cc.RenderTexture:create(8, 8)
  canvas:setVisible(false)
  scene:addChild(canvas)
  canvas:clear(1, 1, 1, 1)
  t.frames(1)
  local program = cc.GLProgramCache:getInstance():getGLProgram("ShaderPositionTextureColor_noMVP")
  local holder = cc.Node:create()
  holder:retain()
  local sprite = cc.Sprite:createWithTexture(canvas:getSprite():getTexture())
  sprite:setPosition(40, 40)
  holder:addChild(sprite)
  sprite:setGLProgramState(cc.GLProgramState:create(program))
  t.frames(1)  -- the sprite holds its state's last reference
  local replaced = sprite:getGLProgramState()
  t.insideAFrame("a program state replaced after the visit", function()
    holder:visit()
    sprite:setGLProgramState(cc.GLProgramState:create(program))
    t.check(not gone(replaced), "the state the visit queued lives on")
  end)
  t.check(t.lit(38, 38, 42, 42) > 0, "the sprite was drawn with it")
  t.check(gone(replaced), "and it was freed after the frame")
  holder:release()
  canvas:removeFromParent()
end

t.frames(1)
