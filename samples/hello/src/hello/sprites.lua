-- The game's sprites, all from one sheet (res/sprites.plist): the sprout, whose four frames
-- play as it moves, and the gem, which bobs up and down.

local sprites = {}

local SHEET = "sprites.plist"
local STEP_SECONDS = 0.15   -- per frame of the sprout's walk
local BOB_SECONDS = 0.7     -- per half of the gem's bob
sprites.BOB_HEIGHT = 5

-- The sheet's frames, loaded the first time a sprite needs them.
local function frame(name)
    local cache = cc.SpriteFrameCache:getInstance()
    if not cache:getSpriteFrame(name) then
        cache:addSpriteFrames(SHEET)
    end
    return cache:getSpriteFrame(name)
end

function sprites.sprout()
    local frames = {}
    for i = 0, 3 do
        frames[#frames + 1] = frame(string.format("sprout_%d.png", i))
    end
    local sprout = cc.Sprite:createWithSpriteFrame(frames[1])
    local walk = cc.Animation:createWithSpriteFrames(frames, STEP_SECONDS)
    sprout:runAction(cc.RepeatForever:create(cc.Animate:create(walk)))
    return sprout
end

function sprites.gem()
    local gem = cc.Sprite:createWithSpriteFrame(frame("gem.png"))
    local up = cc.EaseSineInOut:create(cc.MoveBy:create(BOB_SECONDS, {x = 0, y = sprites.BOB_HEIGHT}))
    local down = cc.EaseSineInOut:create(cc.MoveBy:create(BOB_SECONDS, {x = 0, y = -sprites.BOB_HEIGHT}))
    gem:runAction(cc.RepeatForever:create(cc.Sequence:create({up, down})))
    return gem
end

return sprites
