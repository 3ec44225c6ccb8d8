-- A node keeps the parts it draws through (a widget's renderers, a slider's ball images, a menu
-- item's label and images, a scroll view's container, an edit box's labels, the colour disc's
-- sprites in the target it was given, an old-style label's label): a script that takes them out
-- of the tree leaves a node that no longer shows them and still answers, draws and goes, and
-- never one that reads them freed (AddressSanitizer sees any read). A label refuses to let its
-- own parts go.
local t = require "gxtest"

local scene = t.scene()
local font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

local function removeProtected(node) node:removeAllProtectedChildren() end
local function removeChildren(node) node:removeAllChildren() end
-- The slider's ball node is the third of its protected children under one tag (the track and
-- the fill come first): the script reaches it by taking those out, and empties it.
local function emptySlidersBall(node)
  node:removeProtectedChild(node:getProtectedChildByTag(-1))
  node:removeProtectedChild(node:getProtectedChildByTag(-1))
  node:getProtectedChildByTag(-1):removeAllChildren()
end

-- The colour disc draws into a target node the script hands it; here the disc's own child.
cc.FileUtils:getInstance():addSearchPath(t.data("ui"))
cc.ControlColourPicker:create()  -- loads the pickers' sprite sheet
local function colourDisc()
  local target = cc.Node:create()
  local disc = cc.ControlSaturationBrightnessPicker:create(target, { x = 0, y = 0 })
  disc:addChild(target)
  return disc
end

-- Each case: the node, how its parts are taken out, and what is asked of it afterwards.
local cases = {
  { "a text field", function() return ccui.TextField:create() end, removeProtected,
    function(node) node:setString("typed") node:attachWithIME() node:setDetachWithIME(true) end },
  { "a button", function() return ccui.Button:create() end, removeProtected,
    function(node) node:setTitleText("press") node:setBright(false) node:setContentSize({ width = 20, height = 10 }) end },
  { "a check box", function() return ccui.CheckBox:create() end, removeProtected,
    function(node) node:setSelected(true) node:setEnabled(false) end },
  { "an image view", function() return ccui.ImageView:create() end, removeProtected,
    function(node) node:setScale9Enabled(true) node:setContentSize({ width = 20, height = 10 }) end },
  { "a loading bar", function() return ccui.LoadingBar:create() end, removeProtected,
    function(node) node:setPercent(40) node:setDirection(1) end },
  { "a slider", function() return ccui.Slider:create() end, removeProtected,
    function(node) node:setPercent(40) node:setScale9Enabled(true) end },
  { "a text", function() return ccui.Text:create() end, removeProtected,
    function(node) node:setString("words") node:setFontSize(20) end },
  { "a layout", function() local layout = ccui.Layout:create() layout:setBackGroundColorType(1) return layout end,
    removeProtected, function(node) node:setBackGroundColor({ r = 1, g = 2, b = 3 }) node:setBackGroundColorOpacity(100)
      node:setBackGroundColorType(2) end },
  { "a scroll view", function() return ccui.ScrollView:create() end, removeProtected,
    function(node) node:addChild(cc.Node:create()) node:jumpToBottom() end },
  { "a rich text", function() return ccui.RichText:create() end, removeProtected,
    function(node) node:pushBackElement(ccui.RichElementText:create(1, { r = 255, g = 0, b = 0 }, 255, "x", "Arial", 12))
      node:formatText() end },
  { "a label item", function() return cc.MenuItemLabel:create(cc.Label:createWithTTF("Hi", font, 12)) end,
    removeChildren, function(node) node:setString("Ho") node:selected() node:setEnabled(false) end },
  { "a sprite item", function() return cc.MenuItemSprite:create(cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create()) end,
    removeChildren, function(node) node:selected() node:setEnabled(false) node:setEnabled(true) end },
  { "an extension scroll view", function() return cc.ScrollView:create() end, removeChildren,
    function(node) node:setContentOffsetInDuration({ x = 5, y = 5 }, 0.1) node:setContentSize({ width = 30, height = 30 }) end },
  { "a slider's ball", function() return ccui.Slider:create() end, emptySlidersBall,
    function(node) node:loadSlidBallTextureNormal(t.data("ui/edit_box.png")) node:setPercent(60) node:setEnabled(false) end },
  { "a colour disc", colourDisc, removeChildren, function(node) node:setEnabled(false) node:setEnabled(true) end },
  { "an edit box", function() return ccui.EditBox:create({ width = 100, height = 30 },
      ccui.Scale9Sprite:create(t.data("ui/edit_box.png"))) end, removeChildren,
    function(node) node:setText("typed") node:setPlaceHolder("name") node:setFontColor({ r = 1, g = 2, b = 3 }) end },
  { "a TrueType label of the old kind", function() return cc.LabelTTF:create("Hi", "DejaVu Sans", 12) end,
    removeChildren, function(node) node:setString("Ho") node:setFontSize(20) end },
  { "a bitmap-font label of the old kind", function() return cc.LabelBMFont:create("Hi", t.data("text/mono.fnt")) end,
    removeChildren, function(node) node:setString("Ho") node:setWidth(40) end },
}

for _, case in ipairs(cases) do
  local name, make, takeOut, ask = case[1], case[2], case[3], case[4]
  local node = make()
  node:setPosition(t.width / 2, t.height / 2)
  scene:addChild(node)
  t.frames(1)
  takeOut(node)
  -- A frame lets what the node let go be freed.
  t.frames(2)
  local asked, err = pcall(ask, node)
  t.check(asked, name .. ": answers without its parts (" .. tostring(err) .. ")")
  t.frames(2)
  node:removeFromParent()
end
t.collect()

-- A label keeps its own parts: a system-font label's text sprite stays and draws.
do
  local label = cc.Label:createWithSystemFont("\226\150\136\226\150\136", "DejaVu Sans", 40)
  label:setPosition(t.width / 2, t.height / 2)
  scene:addChild(label)
  t.frames(1)
  local sprite = label:getChildren()[1]
  t.clearLog()
  label:removeAllChildren()
  sprite:removeFromParent()
  label:removeChild(sprite, true)
  t.eq(#t.logged("Label::removeChild: the label's text sprite, shadow and letter pages leave only with it"), 2,
    "taking the text sprite out is refused")
  t.eq(sprite:getParent(), label, "the text sprite stays")
  t.frames(2)
  label:setString("\226\150\136")
  t.frames(1)
  t.check(t.lit(t.width / 2 - 10, t.height / 2 - 10, t.width / 2 + 10, t.height / 2 + 10) > 50, "the label draws its text")
  label:removeFromParent()
end
