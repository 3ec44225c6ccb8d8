-- The field of bunnies. Bunny i (from 0) circles its own centre, ((i * 37) mod width,
-- (i * 53) mod height), 20 points out, a twentieth of a radian further each frame, and turns
-- i mod 7 - 3 degrees a frame: every sprite's transform changes on every frame.

local field = {}

field.SHEET = "bunnies.plist"
field.KINDS = 8          -- bunny_0.png .. bunny_7.png
field.RADIUS = 20
field.ANGLE_STEP = 0.05  -- radians per frame
field.BACKGROUND = {r = 0.11, g = 0.12, b = 0.18, a = 1}

local TOUCH_BEGAN, TOUCH_ENDED = 40, 42

local function addBunnies(scene, count, size)
    local sprites, centresX, centresY, spins = {}, {}, {}, {}
    local width, height = math.floor(size.width), math.floor(size.height)
    local names = {}
    for kind = 0, field.KINDS - 1 do
        names[kind] = string.format("bunny_%d.png", kind)
    end
    for i = 0, count - 1 do
        local bunny = cc.Sprite:createWithSpriteFrameName(names[i % field.KINDS])
        scene:addChild(bunny)
        sprites[i + 1] = bunny
        centresX[i + 1] = (i * 37) % width
        centresY[i + 1] = (i * 53) % height
        spins[i + 1] = i % 7 - 3
    end
    return sprites, centresX, centresY, spins
end

function field.create(count)
    local director = cc.Director:getInstance()
    director:setClearColor(field.BACKGROUND)
    cc.SpriteFrameCache:getInstance():addSpriteFrames(field.SHEET)

    local scene = cc.Scene:create()
    local sprites, centresX, centresY, spins = addBunnies(scene, count, director:getVisibleSize())

    -- The loop below runs count times a frame: it calls the bindings straight from locals.
    local setPosition, setRotation = cc.Node.setPosition, cc.Node.setRotation
    local cos, sin = math.cos, math.sin
    local radius, step = field.RADIUS, field.ANGLE_STEP
    local tick = 0
    local moving = true
    scene:scheduleUpdateWithPriorityLua(function()
        if not moving then
            return
        end
        tick = tick + 1
        local angle = tick * step
        local dx, dy = radius * cos(angle), radius * sin(angle)
        for i = 1, count do
            local bunny = sprites[i]
            setPosition(bunny, centresX[i] + dx, centresY[i] + dy)
            setRotation(bunny, spins[i] * tick)
        end
    end, 0)

    local taps = cc.EventListenerTouchOneByOne:create()
    taps:registerScriptHandler(function()
        return true
    end, TOUCH_BEGAN)
    taps:registerScriptHandler(function()
        moving = not moving
    end, TOUCH_ENDED)
    scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(taps, scene)
    return scene
end

return field
