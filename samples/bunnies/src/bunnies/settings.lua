-- The sample's settings, from "bunnies.json" on the search paths: a folder searched before
-- res/ can bring its own (the benchmark does, to ask for other counts). A missing or broken
-- file, or a count that is not a whole number from 0 to 1,000,000, leaves the default.

local cjson = require "cjson.safe"

local settings = {}

settings.FILE = "bunnies.json"
settings.DEFAULT_COUNT = 1000
settings.MAX_COUNT = 1000000

function settings.read()
    local result = {count = settings.DEFAULT_COUNT}
    local text = cc.FileUtils:getInstance():getStringFromFile(settings.FILE)
    local decoded = cjson.decode(text)
    if type(decoded) ~= "table" then
        release_print("bunnies: no settings in " .. settings.FILE .. ", " .. result.count .. " bunnies")
        return result
    end
    local count = decoded.count
    if type(count) == "number" and count >= 0 and count <= settings.MAX_COUNT and count % 1 == 0 then
        result.count = count
    else
        release_print("bunnies: count must be a whole number from 0 to " .. settings.MAX_COUNT)
    end
    return result
end

return settings
