-- The play scene: the garden map, the sprout walking where the player taps or where the arrow
-- keys send it, five gems to pick up, a campfire, and the count of gems found in the bitmap
-- font. Escape or Back returns to the title; finding every gem does too, after a cheer.

local flow = require "hello.flow"
local palette = require "hello.palette"
local sprites = require "hello.sprites"
local text = require "hello.text"

local play = {}

play.MAP = "garden.tmx"
play.SPEED = 140      -- points per second of a walk to a tapped point
play.STEP = 32        -- points of one arrow-key step: a tile
play.REACH = 20       -- how close the sprout must come to pick up a gem
play.HUD_HEIGHT = 34  -- the strip at the top with the count and the Back button

local WALK_TAG = 1
local TOUCH_BEGAN, TOUCH_ENDED = 40, 42  -- one-by-one touch listener handler types
local KEY_PRESSED = 38                   -- keyboard listener handler type
local KEY_BACK = 7
-- The directional pad (the window's arrow keys): the step each key makes.
local STEPS = {[159] = {-1, 0}, [160] = {1, 0}, [161] = {0, 1}, [162] = {0, -1}}

-- The centres of the map's objects of one name.
local function places(map, name)
    local found = {}
    for _, object in ipairs(map:getObjectGroup("things"):getObjects()) do
        if object.name == name then
            found[#found + 1] = {x = object.x + object.width / 2, y = object.y + object.height / 2}
        end
    end
    return found
end

local function clamp(value, low, high)
    return math.max(low, math.min(high, value))
end

-- The sprout eases to (x, y), kept inside the garden below the top strip.
local function walkTo(game, x, y)
    x = clamp(x, 12, flow.WIDTH - 12)
    y = clamp(y, 16, flow.HEIGHT - play.HUD_HEIGHT - 12)
    local sprout = game.sprout
    local dx, dy = x - sprout:getPositionX(), y - sprout:getPositionY()
    if dx ~= 0 then
        sprout:setFlippedX(dx < 0)
    end
    local seconds = math.max(math.sqrt(dx * dx + dy * dy) / play.SPEED, 0.15)
    local walk = cc.EaseSineInOut:create(cc.MoveTo:create(seconds, {x = x, y = y}))
    walk:setTag(WALK_TAG)
    sprout:stopActionByTag(WALK_TAG)
    sprout:runAction(walk)
end

local function showCount(game)
    game.count:setString(string.format("Gems %d/%d", game.found, game.total))
end

local function cheer(game)
    local banner = text.bitmap("All gems found!")
    banner:setPosition(flow.WIDTH / 2, flow.HEIGHT / 2)
    banner:setScale(0.2)
    banner:runAction(cc.Sequence:create({
        cc.EaseBackOut:create(cc.ScaleTo:create(0.4, 1.6)),
        cc.DelayTime:create(2),
        cc.CallFunc:create(function()
            flow.show("title")
        end),
    }))
    game.scene:addChild(banner, 2)
end

-- Every frame: the gems the sprout reaches grow, fade and go.
local function pickUpGems(game)
    local x, y = game.sprout:getPositionX(), game.sprout:getPositionY()
    for i = #game.gems, 1, -1 do
        local gem = game.gems[i]
        local dx, dy = gem:getPositionX() - x, gem:getPositionY() - y
        if dx * dx + dy * dy < play.REACH * play.REACH then
            table.remove(game.gems, i)
            gem:stopAllActions()
            gem:runAction(cc.Sequence:create({
                cc.Spawn:create({cc.ScaleTo:create(0.25, 2), cc.FadeOut:create(0.25)}),
                cc.RemoveSelf:create(),
            }))
            game.found = game.found + 1
            showCount(game)
            if #game.gems == 0 then
                cheer(game)
            end
        end
    end
end

local function addGarden(game, layer)
    local map = cc.TMXTiledMap:create(play.MAP)
    layer:addChild(map)

    -- A campfire: the fire preset, shrunk to fit its ring of stones.
    local fire = cc.ParticleFire:create()
    local place = places(map, "fire")[1]
    fire:setScale(0.4)
    fire:setPosition(place.x, place.y)
    layer:addChild(fire)

    for _, place in ipairs(places(map, "gem")) do
        local gem = sprites.gem()
        gem:setPosition(place.x, place.y)
        layer:addChild(gem)
        game.gems[#game.gems + 1] = gem
    end
    game.total = #game.gems

    local start = places(map, "sprout")[1]
    game.sprout = sprites.sprout()
    game.sprout:setPosition(start.x, start.y)
    layer:addChild(game.sprout)
end

local function addTopStrip(game)
    local strip = cc.LayerColor:create(palette.hud, flow.WIDTH, play.HUD_HEIGHT)
    strip:setPosition(0, flow.HEIGHT - play.HUD_HEIGHT)
    game.scene:addChild(strip, 1)

    game.count = text.bitmap("")
    game.count:setAnchorPoint({x = 0, y = 0.5})
    game.count:setPosition(10, play.HUD_HEIGHT / 2)
    strip:addChild(game.count)
    showCount(game)

    local back = cc.MenuItemLabel:create(text.trueType("Back", 20, palette.menu))
    back:registerScriptTapHandler(function()
        flow.show("title")
    end)
    local menu = cc.Menu:create(back)
    menu:setPosition(flow.WIDTH - 44, play.HUD_HEIGHT / 2)
    strip:addChild(menu)
end

-- A tap sends the sprout to the tapped point; the arrows step it a tile; Escape leaves.
local function addInput(game, layer)
    local touches = cc.EventListenerTouchOneByOne:create()
    touches:registerScriptHandler(function()
        return true
    end, TOUCH_BEGAN)
    touches:registerScriptHandler(function(touch)
        local at = touch:getLocation()
        walkTo(game, at.x, at.y)
    end, TOUCH_ENDED)
    local dispatcher = layer:getEventDispatcher()
    dispatcher:addEventListenerWithSceneGraphPriority(touches, layer)

    local keys = cc.EventListenerKeyboard:create()
    keys:registerScriptHandler(function(key)
        local step = STEPS[key]
        if step then
            local sprout = game.sprout
            walkTo(game, sprout:getPositionX() + step[1] * play.STEP, sprout:getPositionY() + step[2] * play.STEP)
        elseif key == KEY_BACK then
            flow.show("title")
        end
    end, KEY_PRESSED)
    dispatcher:addEventListenerWithSceneGraphPriority(keys, layer)
end

function play.create()
    local scene = cc.Scene:create()
    local game = {scene = scene, gems = {}, found = 0, total = 0}
    local layer = cc.Layer:create()
    scene:addChild(layer)
    addGarden(game, layer)
    addTopStrip(game)
    addInput(game, layer)
    layer:scheduleUpdateWithPriorityLua(function()
        pickUpGems(game)
    end, 0)
    return scene
end

return play
