-- What a node keeps besides its child lists (a widget's renderers, a menu item's label and
-- images, a scroll view's container, a table view's cells, a control's sprites and per-state
-- titles, an armature's bones, a scene's default camera, a render component's node...) falls
-- under the tree's link rule.
-- Each part of each holder below (every node under it through its children and protected
-- children, and the nodes the script gave it) is taken out of the tree by each road a script
-- has, then asked to adopt the holder, or a node above the holder. While the holder keeps the
-- part, that would close a circle of references: it is refused, logged, and nothing holds the
-- offered node. A part nothing keeps may adopt it. Either way, once the script lets go, a frame
-- frees them all; and every part the holders keep (the named ones below) is refused. An
-- armature whose bones were taken out keeps playing them without reaching itself.
local t = require "gxtest"
local parts = require "part_paths"

local scene = t.scene()
local function ext(name) return t.data("ui/extensions/" .. name) end
local function sprite(name) return cc.Sprite:create(ext(name)) end
local function scale9() return ccui.Scale9Sprite:create(ext("button_normal.png")) end

cc.FileUtils:getInstance():addSearchPath(t.data("ui"))
cc.FileUtils:getInstance():addSearchPath(t.data("studio"), true)
cc.ControlColourPicker:create()  -- loads the pickers' sprite sheet
ccs.ArmatureDataManager:getInstance():addArmatureFileInfo("armature/hero.json")

-- A table view of three cells, fed by the script.
local function tableView()
  local view = cc.TableView:create({ width = 100, height = 100 })
  view:registerScriptHandler(function() return 3 end, 8)
  view:registerScriptHandler(function() return 30, 100 end, 6)
  view:registerScriptHandler(function(table)
    local cell = table:dequeueCell() or cc.TableViewCell:create()
    if cell:getChildrenCount() == 0 then cell:addChild(cc.Sprite:create()) end
    return cell
  end, 7)
  view:reloadData()
  return view
end

local function controlButton()
  local button = cc.ControlButton:create(cc.Sprite:create(), scale9())
  button:setTitleLabelForState(cc.Node:create(), 2)  -- highlighted
  button:setBackgroundSpriteForState(scale9(), 4)    -- disabled
  return button
end

-- What a holder keeps of its parts, which must then refuse it.
local function children(node) return node:getChildren() end
local function protected(node) return t.protectedChildren(node) end
local function both(...)
  local found = {}
  for _, list in ipairs({ ... }) do
    for _, node in ipairs(list) do found[#found + 1] = node end
  end
  return found
end

-- Each holder: its name, a maker (the holder, and the nodes the script gave it), and the parts
-- it keeps.
local holders = {
  { "cc.MenuItemSprite", function() return cc.MenuItemSprite:create(cc.Sprite:create(), cc.Sprite:create(), cc.Sprite:create()) end,
    children },
  { "cc.MenuItemLabel with a sprite as its label", function() return cc.MenuItemLabel:create(cc.Sprite:create()) end,
    children },
  { "cc.MenuItemToggle", function() return cc.MenuItemToggle:create(cc.MenuItemSprite:create(cc.Sprite:create(), cc.Sprite:create())) end,
    function(toggle) return both(children(toggle), children(toggle:getSelectedItem())) end },
  { "cc.ScrollView", function() return cc.ScrollView:create() end, children },
  { "cc.TableView", tableView, function(view) return both(children(view), children(view:getContainer())) end },
  -- The switch's face is no class scripts know, but its sprites are the script's own.
  { "cc.ControlSwitch", function()
      local given = { sprite("switch_mask.png"), sprite("switch_on.png"), sprite("switch_off.png"), sprite("switch_thumb.png") }
      return cc.ControlSwitch:create(unpack(given)), given
    end,
    function(_, given) return { given[2], given[3], given[4] } end },
  { "cc.ControlButton", controlButton, children },
  { "cc.ControlSlider", function()
      return cc.ControlSlider:create(sprite("slider_track.png"), sprite("slider_progress.png"), sprite("slider_thumb.png"))
    end, children },
  { "cc.ControlStepper", function() return cc.ControlStepper:create(sprite("stepper_minus.png"), sprite("stepper_plus.png")) end,
    function(stepper) return { stepper:getMinusSprite(), stepper:getPlusSprite() } end },
  -- The colour disc draws into a target node the script hands it; here the disc's own child.
  { "cc.ControlSaturationBrightnessPicker", function()
      local target = cc.Node:create()
      local disc = cc.ControlSaturationBrightnessPicker:create(target, { x = 0, y = 0 })
      disc:addChild(target)
      return disc, { target }
    end,
    function(_, given) return children(given[1]) end },
  { "ccui.Slider", function() return ccui.Slider:create() end,
    function(slider)
      local renderers = protected(slider)
      return both(renderers, children(renderers[#renderers]))  -- the ball node holds the ball's images
    end },
  { "ccui.CheckBox", function() return ccui.CheckBox:create() end, protected },
  { "ccui.Button", function()
      local button = ccui.Button:create()
      button:setTitleText("press")
      return button
    end, protected },
  { "ccui.ImageView", function() return ccui.ImageView:create() end, protected },
  { "ccui.LoadingBar", function() return ccui.LoadingBar:create() end, protected },
  { "ccui.Text", function() return ccui.Text:create() end, protected },
  { "ccui.TextField", function() return ccui.TextField:create() end, protected },
  { "ccui.Layout", function()
      local layout = ccui.Layout:create()
      layout:setBackGroundColorType(1)
      layout:setBackGroundImage(t.data("ui/edit_box.png"))
      return layout
    end, protected },
  { "ccui.ScrollView", function()
      local view = ccui.ScrollView:create()
      view:addChild(cc.Sprite:create())
      return view
    end, protected },
  { "ccui.ListView", function()
      local list = ccui.ListView:create()
      list:pushBackCustomItem(ccui.Widget:create())
      list:pushBackCustomItem(ccui.Widget:create())
      return list
    end, function(list) return both(protected(list), list:getItems()) end },
  { "ccui.PageView", function()
      local pages = ccui.PageView:create()
      pages:addPage(ccui.Layout:create())
      return pages
    end, function(pages) return both(protected(pages), pages:getPages()) end },
  { "ccui.RichText", function()
      local text = ccui.RichText:create()
      text:pushBackElement(ccui.RichElementCustomNode:create(1, { r = 255, g = 255, b = 255 }, 255, cc.Sprite:create()))
      text:formatText()
      return text
    end, protected },
  { "ccui.EditBox", function() return ccui.EditBox:create({ width = 100, height = 30 }, scale9()) end,
    function(box) return both(protected(box), children(box)) end },
  { "cc.LabelTTF", function() return cc.LabelTTF:create("Hi", "DejaVu Sans", 12) end, children },
  { "cc.LabelBMFont", function() return cc.LabelBMFont:create("Hi", t.data("text/mono.fnt")) end, children },
  { "cc.Scene", function() return cc.Scene:create() end, function(scene) return { scene:getDefaultCamera() } end },
  { "ccs.Armature", function() return ccs.Armature:create("Hero") end, children },
  -- A render component's node, which the component keeps for its owner.
  { "a node holding a ccs.ComRender", function()
      local owner = cc.Node:create()
      owner:addComponent(ccs.ComRender:create(cc.Sprite:create(), "render"))
      return owner
    end, function(owner) return { owner:getComponent("render"):getNode() } end },
}

-- The roads by which a script takes a part out of the tree, for a part of each kind of list.
local roads = {
  child = {
    { "removeFromParent", parts.removeFromParent },
    { "its parent's removeChild", function(part, parent) parent:removeChild(part) end },
    { "its parent's removeAllChildren", function(_, parent) parent:removeAllChildren() end },
  },
  -- A node the script gave the holder, wherever the holder put it (a stencil is no child).
  given = {
    { "removeFromParent", parts.removeFromParent },
    { "its parent's removeAllChildren", function(_, parent) if parent then parent:removeAllChildren() end end },
  },
  protected = {
    { "removeFromParent", parts.removeFromParent },
    { "its parent's removeProtectedChild", function(part, parent) parent:removeProtectedChild(part) end },
    { "its parent's removeAllProtectedChildren", function(_, parent) parent:removeAllProtectedChildren() end },
  },
}

local function countOf(object) return object:getReferenceCount() end
local function isGone(object) return not pcall(function() return object:getReferenceCount() end) end

-- The offered node: the holder itself, or a node holding the holder; neither has a parent.
local offers = {
  { "the holder", function(holder) return holder end },
  { "the holder's parent", function(holder)
      local top = cc.Node:create()
      top:addChild(holder)
      return top
    end },
}

local offered, refused = 0, 0
for _, case in ipairs(holders) do
  local name, make, keeps = case[1], case[2], case[3]
  local ok, err = pcall(function()
    local paths = parts.paths(make())
    t.check(#paths > 0, name .. ": has parts")
    local toFree = {}
    for _, path in ipairs(paths) do
      for _, road in ipairs(roads[path[#path][1]]) do
        for _, offer in ipairs(offers) do
          local holder, given = make()
          local node = offer[2](holder)
          local part = parts.follow(holder, given, path)
          local kept = false
          for _, keptPart in ipairs(keeps(holder, given)) do kept = kept or keptPart == part end
          local what = string.format("%s, part (%s) taken out by %s, offered %s", name, parts.describe(path), road[1], offer[1])
          local parent = part:getParent()
          road[2](part, parent)
          local before = countOf(node)
          t.clearLog()
          pcall(part.addChild, part, node)
          if kept then t.check(node:getParent() == nil, what .. ": a kept part refuses") end
          if node:getParent() == nil then
            t.check(#t.log() > 0, what .. ": refused and logged")
            t.eq(countOf(node), before, what .. ": nothing holds the offered node")
            refused = refused + 1
          end
          toFree[#toFree + 1] = { what, holder, node, part }
          offered = offered + 1
        end
      end
    end
    -- Nothing of the script's holds them: the frame's pool lets them go.
    t.frames(1)
    for _, entry in ipairs(toFree) do
      t.check(isGone(entry[2]) and isGone(entry[3]) and isGone(entry[4]), entry[1] .. ": all are freed")
    end
  end)
  -- Every holder is checked, whichever failed before it; an error of the case fails the test too.
  if not ok then pcall(t.check, false, tostring(err)) end
end
t.check(offered > 200 and refused > 200, "the parts were offered their holders")

-- An armature whose bones were taken out of the tree still updates them: a bone offered the
-- armature refuses it, and the armature plays frames without reaching itself through the bone.
do
  local armature = ccs.Armature:create("Hero")
  local bones = {}
  for _, bone in pairs(armature:getBoneDic()) do bones[#bones + 1] = bone end
  t.check(#bones == 3, "the armature has its three bones")
  armature:removeAllChildren()
  for _, bone in ipairs(bones) do
    local before = countOf(armature)
    t.clearLog()
    bone:addChild(armature)
    t.eq(armature:getParent(), nil, "a bone taken out refuses its armature")
    t.eq(#t.logged("the child is this node, one of its ancestors or draws one"), 1, "refused and logged")
    t.eq(countOf(armature), before, "nothing holds the armature")
  end
  armature:getAnimation():play("walk")
  scene:addChild(armature)
  t.frames(3)
  t.eq(armature:getAnimation():getCurrentMovementID(), "walk", "the armature plays")
  armature:removeFromParent()
  t.frames(1)
  t.check(isGone(armature) and isGone(bones[1]), "the armature and its bones are freed")
end
