-- How the game goes from scene to scene: every scene is a module "hello.<name>" whose
-- create() builds it; show() fades to it. A request made while a fade is still running is
-- dropped, so a double tap on a button cannot stack two transitions.

local flow = {}

flow.WIDTH = 480  -- the design size, in points
flow.HEIGHT = 320
flow.FADE_SECONDS = 0.4

local FADE_COLOUR = {r = 0, g = 0, b = 0}
local fading = false

local function build(name)
    local scene = require("hello." .. name).create()
    scene:registerScriptHandler(function(event)
        if event == "enterTransitionFinish" then
            fading = false
        end
    end)
    return scene
end

-- The first scene, shown at once.
function flow.start(name)
    local director = cc.Director:getInstance()
    local scene = build(name)
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
end

-- Fades from the running scene to the named one.
function flow.show(name)
    if fading then
        return
    end
    fading = true
    local transition = cc.TransitionFade:create(flow.FADE_SECONDS, build(name), FADE_COLOUR)
    cc.Director:getInstance():replaceScene(transition)
end

return flow
