-- The game's colours, in one place: the scenes use them, and the game's tests probe for them.

return {
    sky = {r = 41, g = 89, b = 161, a = 255},
    meadow = {r = 92, g = 168, b = 72, a = 255},
    title = {r = 255, g = 255, b = 255},
    titleOutline = {r = 22, g = 44, b = 92, a = 255},
    menu = {r = 255, g = 236, b = 150},
    credits = {r = 200, g = 220, b = 255},
    hud = {r = 0, g = 0, b = 0, a = 110},
}
