-- The sample game: one scene with a coloured background, a label and a sprite that
-- moves when touched.

local function main()
    local director = cc.Director:getInstance()
    local visible = director:getVisibleSize()

    local scene = cc.Scene:create()
    local background = cc.LayerColor:create(cc.c4b(41, 89, 161, 255))
    scene:addChild(background)

    local label = cc.Label:createWithSystemFont("Hello from gx", "DejaVu Sans", 36)
    label:setPosition(visible.width / 2, visible.height * 0.75)
    scene:addChild(label)

    local dot = cc.DrawNode:create()
    dot:drawDot(cc.p(0, 0), 24, cc.c4f(1, 0.8, 0.2, 1))
    dot:setPosition(visible.width / 2, visible.height / 2)
    scene:addChild(dot)

    local listener = cc.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function(touch)
        dot:setPosition(touch:getLocation())
        return true
    end, cc.Handler.EVENT_TOUCH_BEGAN)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)

    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
end

local ok, message = xpcall(main, debug.traceback)
if not ok then
    print(message)
end
