-- Stops with an error two calls deep, before any scene runs.
local function explode()
    error("the failing game's fault")
end

local function start()
    explode()
end

start()
