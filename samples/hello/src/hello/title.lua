-- The title scene: the game's name in a TrueType label, a line in the bitmap font, a menu
-- (Play, Credits) and the sprout strolling along the meadow at the bottom. An arrow key or the
-- menu key starts the game as Play does.

local flow = require "hello.flow"
local palette = require "hello.palette"
local sprites = require "hello.sprites"
local text = require "hello.text"

local title = {}

local KEY_PRESSED = 38   -- keyboard listener handler type
local KEY_MENU = 18
local KEY_DPAD_FIRST, KEY_DPAD_LAST = 159, 162

title.MEADOW_HEIGHT = 48
title.MENU_Y = 128  -- the menu's centre line; its two items sit 22 points above and below
title.CREDITS_Y = 66
title.CREDITS = "Drawn by scripts, set in DejaVu, made with gx"

local function addHeading(scene)
    local heading = text.trueType("Gem Garden", 46, palette.title)
    heading:enableOutline(palette.titleOutline, 3)
    heading:setPosition(flow.WIDTH / 2, 256)
    scene:addChild(heading)

    local line = text.bitmap("a small game in Lua")
    line:setPosition(flow.WIDTH / 2, 206)
    scene:addChild(line)
end

local function addMenu(scene)
    local credits = text.trueType(title.CREDITS, 14, palette.credits)
    credits:setPosition(flow.WIDTH / 2, title.CREDITS_Y)
    credits:setVisible(false)
    scene:addChild(credits)

    local play = cc.MenuItemLabel:create(text.trueType("Play", 30, palette.menu))
    play:registerScriptTapHandler(function()
        flow.show("play")
    end)
    local about = cc.MenuItemLabel:create(text.trueType("Credits", 30, palette.menu))
    about:registerScriptTapHandler(function()
        credits:setVisible(not credits:isVisible())
    end)
    local menu = cc.Menu:create(play, about)
    menu:alignItemsVerticallyWithPadding(8)
    menu:setPosition(flow.WIDTH / 2, title.MENU_Y)
    scene:addChild(menu)
end

-- The sprout walks from one end of the meadow to the other and back, easing in and out.
local function addStroll(scene)
    local meadow = cc.LayerColor:create(palette.meadow, flow.WIDTH, title.MEADOW_HEIGHT)
    scene:addChild(meadow)

    local sprout = sprites.sprout()
    local left, right = 40, flow.WIDTH - 40
    sprout:setPosition(left, title.MEADOW_HEIGHT / 2 + 2)
    local seconds = 3
    sprout:runAction(cc.RepeatForever:create(cc.Sequence:create({
        cc.EaseSineInOut:create(cc.MoveTo:create(seconds, {x = right, y = title.MEADOW_HEIGHT / 2 + 2})),
        cc.FlipX:create(true),
        cc.EaseSineInOut:create(cc.MoveTo:create(seconds, {x = left, y = title.MEADOW_HEIGHT / 2 + 2})),
        cc.FlipX:create(false),
    })))
    meadow:addChild(sprout)
end

local function addKeys(scene)
    local listener = cc.EventListenerKeyboard:create()
    listener:registerScriptHandler(function(key)
        if key == KEY_MENU or (key >= KEY_DPAD_FIRST and key <= KEY_DPAD_LAST) then
            flow.show("play")
        end
    end, KEY_PRESSED)
    scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)
end

function title.create()
    local scene = cc.Scene:create()
    scene:addChild(cc.LayerColor:create(palette.sky))
    addStroll(scene)
    addHeading(scene)
    addMenu(scene)
    addKeys(scene)
    return scene
end

return title
