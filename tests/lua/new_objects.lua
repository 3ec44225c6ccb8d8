-- Objects made by "new". Widgets and scroll views come out of "new" as "create" makes them:
-- the same calls give the same sizes, and drawing them goes on. Then every class a script can
-- make with "new" and no arguments: each node among them is drawn for one frame.
local t = require "gxtest"

local scene = t.scene()
local MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
local red = { r = 255, g = 0, b = 0 }

local function sizeText(size) return string.format("%.1f x %.1f", size.width, size.height) end

-- Per class: what a script does with it. A widget made by "new" and one made by "create"
-- (with no arguments) must end with the same content size.
local widgets = {
  { ccui.Text, function(w)
      w:setFontName(MONO); w:setFontSize(20); w:setString("new text")
      w:enableShadow(); w:enableOutline(red, 1); w:setTextColor({ r = 0, g = 255, b = 0, a = 255 })
    end },
  { ccui.TextAtlas, function(w) w:setProperty("0123", t.data("text/maps/digits.png"), 16, 24, "0"); w:setString("321") end },
  { ccui.TextBMFont, function(w) w:setFntFile(t.data("text/mono.fnt")); w:setString("AB") end },
  { ccui.Button, function(w)
      w:loadTextures(t.data("ui/button_normal.png"), t.data("ui/button_pressed.png"), "")
      w:setTitleText("go"); w:setTitleFontSize(14); w:setScale9Enabled(true); w:setContentSize({ width = 60, height = 30 })
    end },
  { ccui.CheckBox, function(w)
      w:loadTextureBackGround(t.data("ui/button_normal.png")); w:setSelected(true); w:setSelected(false)
    end },
  { ccui.ImageView, function(w)
      w:loadTexture(t.data("ui/button_normal.png")); w:setScale9Enabled(true)
      w:setCapInsets({ x = 2, y = 2, width = 4, height = 4 }); w:setContentSize({ width = 50, height = 20 })
    end },
  { ccui.LoadingBar, function(w)
      w:loadTexture(t.data("ui/button_normal.png")); w:setPercent(40); w:setScale9Enabled(true); w:setDirection(1)
    end },
  { ccui.RichText, function(w)
      w:pushBackElement(ccui.RichElementText:create(1, red, 255, "rich", MONO, 16))
      w:ignoreContentAdaptWithSize(false); w:setContentSize({ width = 80, height = 30 }); w:formatText()
    end },
  { ccui.TextField, function(w)
      w:setFontName(MONO); w:setFontSize(18); w:setPlaceHolder("name"); w:setString("abc")
      w:setMaxLengthEnabled(true); w:setMaxLength(2); w:setPasswordEnabled(true)
    end },
  { ccui.ScrollView, function(w)
      w:setContentSize({ width = 60, height = 40 }); w:setInnerContainerSize({ width = 60, height = 200 })
      w:addChild(cc.Node:create()); w:jumpToBottom(); w:setBackGroundColorType(1)
    end },
  { ccui.ListView, function(w) w:pushBackDefaultItem(); w:pushBackCustomItem(ccui.Text:create("x", MONO, 12)); w:refreshView() end },
  { ccui.PageView, function(w) w:addPage(ccui.Layout:create()); w:scrollToPage(0) end },
  { ccui.Slider, function(w) w:loadBarTexture(t.data("ui/button_normal.png")); w:setPercent(70) end },
  { ccui.Layout, function(w) w:setBackGroundColorType(1); w:setContentSize({ width = 10, height = 10 }) end },
}

local holder = cc.Node:create()
scene:addChild(holder)
for _, case in ipairs(widgets) do
  local class, use = case[1], case[2]
  local name = tolua.type(class)
  local made = class:new()
  local created = class:create()
  local ok, err = pcall(use, made)
  t.check(ok, name .. " made by new takes the calls: " .. tostring(err))
  use(created)
  t.eq(sizeText(made:getContentSize()), sizeText(created:getContentSize()), name .. ": new and create agree")
  t.eq(sizeText(made:getVirtualRendererSize()), sizeText(created:getVirtualRendererSize()),
    name .. ": the renderer new made")
  holder:addChild(made)
  holder:addChild(created)
end
-- The first visit lays the widgets out through their renderers.
t.frames(1)

-- A text made by new draws as one made by create does.
do
  local made = ccui.Text:new()
  made:setFontName(MONO); made:setFontSize(24); made:setString("MMMM"); made:setTextColor({ r = 255, g = 0, b = 0, a = 255 })
  made:setPosition(60, 60)
  scene:addChild(made)
  t.frames(1)
  t.check(t.lit(20, 45, 100, 75) > 50, "the text made by new is drawn")
  made:removeFromParent()
end

-- The scroll view of the extension keeps what a script adds in the container new made; a
-- second init replaces that container and leaves no other child behind.
do
  local view = cc.ScrollView:new()
  local node = cc.Node:create()
  view:addChild(node)
  t.eq(node:getParent(), view:getContainer(), "the child goes to the container")
  view:setContentOffset({ x = 0, y = -10 })
  view:setViewSize({ width = 40, height = 40 })
  scene:addChild(view)
  t.frames(1)
  t.check(view:initWithViewSize({ width = 30, height = 30 }), "initialised again")
  t.eq(view:getChildrenCount(), 1, "only the new container is a child")
  t.eq(sizeText(view:getViewSize()), "30.0 x 30.0", "the new view size")
  local table = cc.TableView:new()
  table:addChild(cc.Node:create())
  scene:addChild(table)
  t.frames(1)
  view:removeFromParent()
  table:removeFromParent()
end

-- Every class with a "new" that takes no arguments: made, and each node drawn for one frame.
local manifest = dofile(os.getenv("GX_LUA_BINDINGS_MANIFEST") or "../generated/lua-bindings/bindings_manifest.lua")
local drawn = cc.Node:create()
scene:addChild(drawn)
local made = 0
for _, class in ipairs(manifest) do
  for _, entry in ipairs(class.methods) do
    if entry.name == "new" and entry.kind == "constructor" and entry.counts and entry.counts[1] == 0 then
      local name = class.module .. "." .. class.class
      local ok, object = pcall(function() return _G[class.module][class.class]:new() end)
      t.check(ok and object ~= nil, name .. ":new() gives an object: " .. tostring(object))
      if ok and object ~= nil and tolua.iskindof(object, "cc.Node") and not tolua.iskindof(object, "cc.Scene") then
        drawn:addChild(object)
        made = made + 1
      end
    end
  end
end
t.check(made > 0, "nodes made by new")
t.frames(1)
drawn:removeFromParent()
holder:removeFromParent()
t.frames(1)
