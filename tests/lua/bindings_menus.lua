-- Menus and menu items as scripts see them: the items the hand-written creators make answer
-- the generated members, the counts and objects that are refused, and what each member does.
local t = require "gxtest"
local errors = require "bindings_errors"
local member, static, invalid = errors.member, errors.static, errors.invalid
t.frames(1)

-- A sprite of `width` x `height` points, no texture.
local function block(width, height)
  local sprite = cc.Sprite:create()
  sprite:setTextureRect({ x = 0, y = 0, width = width, height = height })
  return sprite
end
local function itemOf(width, height) return cc.MenuItemSprite:create(block(width, height), block(width, height)) end

local toggle = cc.MenuItemToggle:create(itemOf(10, 10), itemOf(10, 10))
local refused = {
  { function() itemOf(1, 1):isEnabled(true) end, member("cc.MenuItem:isEnabled", 1, 0) },
  { function() cc.MenuItemFont:setFontSize() end, static("cc.MenuItemFont:setFontSize", 0, 1) },
  { function() cc.MenuItemFont:setFontSize("large") end, invalid("lua_gx_MenuItemFont_setFontSize") },
  { function() toggle:setSubItems(5) end, invalid("lua_gx_MenuItemToggle_setSubItems") },
  -- The toggle keeps what it is given: nil is no sub-item.
  { function() toggle:addSubItem(nil) end, invalid("lua_gx_MenuItemToggle_addSubItem") },
  { function() toggle:addSubItem(block(1, 1)) end, invalid("lua_gx_MenuItemToggle_addSubItem") },
  { function() cc.Menu:create():alignItemsVerticallyWithPadding({}) end,
    invalid("lua_gx_Menu_alignItemsVerticallyWithPadding") },
}
errors.expect(refused)

-- The default font of new items is the class's, read and set on the class table.
local defaultSize, defaultName = cc.MenuItemFont:getFontSize(), cc.MenuItemFont:getFontName()
t.eq(cc.MenuItemFont:setFontSize(30), cc.MenuItemFont, "a static setter answers the class")
t.eq(cc.MenuItemFont:getFontSize(), 30, "the default size")
t.eq(cc.MenuItemFont:setFontName("Serif"):getFontName(), "Serif", "the default name")
local font = cc.MenuItemFont:create("play")
t.eq(font:getFontSizeObj(), 30, "a new item takes the default size")
t.eq(font:getFontNameObj(), "Serif", "and name")
t.eq(font:setFontSizeObj(12):getFontSizeObj(), 12, "one item's size")
t.eq(cc.MenuItemFont:getFontSize(), 30, "leaves the default")
cc.MenuItemFont:setFontSize(defaultSize)
cc.MenuItemFont:setFontName(defaultName)
local narrow = font:getContentSize().width
font:setString("play the whole game")
t.check(font:getContentSize().width > narrow, "the item's text, and so its size")

-- Labels and images come back as their own class; what the item does not hold is nil.
local face = block(8, 8)
local labelled = cc.MenuItemLabel:create(face)
t.eq(labelled:getLabel(), face, "the label given")
t.eq(tolua.type(labelled:getLabel()), "cc.Sprite", "as its own class")
t.eq(labelled:setLabel(nil):getLabel(), nil, "no label")
local grey = labelled:setDisabledColor({ r = 1, g = 2, b = 3 }):getDisabledColor()
t.eq(grey.r .. "," .. grey.g .. "," .. grey.b, "1,2,3", "the disabled colour")

local normal, selected = block(20, 10), block(20, 10)
local sprite = cc.MenuItemSprite:create(normal, selected)
t.eq(sprite:getNormalImage(), normal, "the normal image")
t.eq(sprite:getSelectedImage(), selected, "the selected image")
t.eq(sprite:getDisabledImage(), nil, "no disabled image")
local disabled = block(20, 10)
t.eq(sprite:setDisabledImage(disabled):getDisabledImage(), disabled, "a disabled image set")
sprite:setEnabled(false)
t.eq(disabled:isVisible() and not normal:isVisible(), true, "a disabled item shows its disabled image")
sprite:setEnabled(true)
sprite:selected()
t.eq(sprite:isSelected(), true, "selected")
t.eq(selected:isVisible() and not normal:isVisible(), true, "shows its selected image")
sprite:unselected()
t.eq(sprite:isSelected(), false, "unselected")
t.eq(sprite:setSelectedImage(nil):getSelectedImage(), nil, "the selected image taken away")

local image = cc.MenuItemImage:create()
t.eq(image:getNormalImage(), nil, "an empty image item")
local frame = cc.SpriteFrame:create(t.data("sprite/sheet.png"), { x = 0, y = 0, width = 8, height = 6 })
image:setNormalSpriteFrame(frame)
t.eq(tolua.type(image:getNormalImage()), "cc.Sprite", "a frame becomes a sprite")
t.eq(image:getNormalImage():getSpriteFrame():getRect().height, 6, "of that frame")
t.eq(image:setSelectedSpriteFrame(frame):getSelectedImage() ~= nil, true, "a selected frame")
t.eq(image:setDisabledSpriteFrame(frame):getDisabledImage() ~= nil, true, "a disabled frame")

-- An atlas-font item is registered without members of its own: it answers through its parents.
t.eq(rawget(cc.MenuItemAtlasFont, "setString"), nil, "no member of its own")
t.check(cc.MenuItemAtlasFont.setString == cc.MenuItemLabel.setString, "the label item's")

-- Activating an item calls its tap handler; a disabled item stays enabled-state as set.
local item = itemOf(20, 10)
local taps = 0
item:registerScriptTapHandler(function() taps = taps + 1 end)
item:activate()
t.eq(taps, 1, "activate calls the tap handler")
t.eq(item:setEnabled(false):isEnabled(), false, "disabled")
item:unregisterScriptTapHandler()

-- Toggles: the index stays among the sub-items.
local a, b, c = itemOf(10, 10), itemOf(12, 10), itemOf(14, 10)
toggle = cc.MenuItemToggle:create(a, b)
t.eq(toggle:getSelectedIndex(), 0, "the first sub-item")
t.eq(toggle:getSelectedItem(), a, "is selected")
t.eq(toggle:setSelectedIndex(1):getSelectedItem(), b, "the second")
t.eq(toggle:getContentSize().width, 12, "takes its size")
t.clearLog()
t.eq(toggle:setSelectedIndex(2):getSelectedIndex(), 1, "an index past the sub-items is ignored")
t.eq(#t.logged("no sub-item 2"), 1, "and logged")
toggle:addSubItem(c)
t.eq(toggle:setSelectedIndex(2):getSelectedItem(), c, "a sub-item added")
toggle:setSubItems({})
t.eq(toggle:getSelectedIndex(), 2, "emptied: the index stays")
t.eq(toggle:getSelectedItem(), nil, "and selects nothing")
toggle:setSubItems({ a, "no item", b })
t.eq(toggle:setSelectedIndex(1):getSelectedItem(), b, "an array of items; other values skipped")

-- Menus lay their items out about their origin.
local left, right = itemOf(20, 10), itemOf(20, 10)
local menu = cc.Menu:create(left, right)
menu:alignItemsHorizontallyWithPadding(10)
t.eq(left:getPositionX() .. "," .. right:getPositionX(), "-15,15", "two 20-point items 10 apart")
menu:alignItemsVerticallyWithPadding(4)
t.eq(left:getPositionY() .. "," .. right:getPositionY(), "7,-7", "two 10-point items 4 apart")
t.eq(left:getPositionX(), 0, "in one column")
menu:alignItemsHorizontally()
t.check(left:getPositionY() == 0 and left:getPositionX() < 0, "a row with the default gap")
menu:alignItemsVertically()
t.check(left:getPositionX() == 0 and left:getPositionY() > 0, "a column with the default gap")
t.eq(menu:setEnabled(false):isEnabled(), false, "a disabled menu")
left:setPosition(10, 20)
local r = left:rect()
t.eq(r.x .. "," .. r.y .. "," .. r.width .. "," .. r.height, "0,15,20,10", "an item's rectangle in its menu")
