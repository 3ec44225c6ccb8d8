-- Images asked for with addImageAsync and not yet answered when the director ends: the loader
-- thread decodes nothing more, and what it has decoded for the frames to answer (4 MB an image
-- here) is let go unanswered. The harness ends the director right after the frame of the first
-- answer, with the other requests still queued, being decoded, or decoded and waiting for
-- their frame; LeakSanitizer reports any image left when this script's process exits.
local t = require "gxtest"

local director = cc.Director:getInstance()
local cache = director:getTextureCache()

-- The images: one 1024 x 1024 picture saved under several names, each a file of its own (left
-- in the writable folder for the loader thread, which reads them after this script ends).
local side = 1024
local canvas = cc.RenderTexture:create(side, side)
canvas:retain()
canvas:beginWithClear(0.2, 0.4, 0.6, 1)
canvas:endToLua()
t.frames(1)
local picture = canvas:newImage()
canvas:release()
t.eq(picture:getWidth(), side, "the picture is drawn")
local folder = cc.FileUtils:getInstance():getWritablePath()
local files = {}
for i = 1, 6 do
  files[i] = folder .. "director_end_queued_" .. i .. ".png"
  t.check(picture:saveToFile(files[i], false), "image " .. i .. " saved")
end
picture:release()

local answers = {}
for i, file in ipairs(files) do
  cache:addImageAsync(file, function(texture)
    answers[#answers + 1] = { index = i, type = tolua.type(texture) }
  end)
end
t.check(t.waitFor(function() return #answers > 0 end), "the first image is answered")
t.eq(#answers, 1, "one answer a frame: the others are still to come when the director ends")
t.eq(answers[1].type, "cc.Texture2D", "the answer is a texture")
t.eq(answers[1].index, 1, "answered in the order asked")
t.eq(cache:getTextureForKey(files[1]):getPixelsWide(), side, "of the picture's size")

