-- Sound on a machine with no sound device (OpenAL's output is pointed at a device that does
-- not exist, see tests/CMakeLists.txt): the engine says so once and plays on in silence. Ids
-- and states are those of playing sounds, and a sound ends after its length as it would.
local t = require "gxtest"

local REFUSED = 267312043  -- 0x0FEEDBAB
local NO_SOURCE = 267313068  -- 0x0FEEDFAC
local PLAYING = 1
local SHORT = "sine_1k_mono16.wav"   -- 0.1 s

cc.FileUtils:getInstance():addSearchPath(t.data("audio"))
t.clearLog()

local audio = cc.SimpleAudioEngine:getInstance()
for _ = 1, 3 do
  local effect = audio:playEffect(SHORT)
  t.check(effect ~= 0 and effect ~= REFUSED and effect ~= NO_SOURCE, "an effect id: " .. tostring(effect))
end

local AudioEngine = ccexp.AudioEngine
local ended = {}
for i = 1, 3 do
  local id = AudioEngine:play2d(SHORT)
  t.check(type(id) == "number" and id >= 0, "an id: " .. tostring(id))
  t.check(t.waitFor(function() return AudioEngine:getState(id) == PLAYING end), "it plays")
  AudioEngine:setFinishCallback(id, function() ended[i] = true end)
end
t.check(t.waitFor(function() return ended[1] and ended[2] and ended[3] end), "each ends after its length")
AudioEngine:stopAll()
require "audio_start"(AudioEngine, SHORT, 0.1)
AudioEngine["end"](AudioEngine)

-- A new engine after the old one went asks no device again and says nothing more.
local again = AudioEngine:play2d(SHORT)
t.check(again >= 0, "a new engine plays too")
t.eq(#t.logged("no sound device"), 1, "said once")
AudioEngine["end"](AudioEngine)
