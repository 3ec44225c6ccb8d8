-- The title scene: a blue backdrop with a golden square in its middle.

local title = {}

title.BACKDROP = {r = 41, g = 89, b = 161, a = 255}
title.SQUARE = {r = 255, g = 204, b = 51, a = 255}
title.SQUARE_SIDE = 96

function title.create(size)
    local scene = cc.Scene:create()
    scene:addChild(cc.LayerColor:create(title.BACKDROP))

    local side = title.SQUARE_SIDE
    local square = cc.LayerColor:create(title.SQUARE, side, side)
    square:setPosition((size.width - side) / 2, (size.height - side) / 2)
    scene:addChild(square)
    return scene
end

return title
