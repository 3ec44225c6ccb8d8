-- What an audio instance answers right after ccexp.AudioEngine:play2d, the same on every
-- output (a sound device, OpenAL's null output, the silence the engine falls back to without a
-- device): a file not yet read is state 0 with duration -1 until its data is ready on a later
-- frame; a file read before starts at once, state 1 with its length.
local t = require "gxtest"

local PLAYING = 1

return function(AudioEngine, file, length)
  AudioEngine:uncache(file)
  for round = 1, 3 do
    local first = AudioEngine:play2d(file)
    t.eq(AudioEngine:getState(first), 0, "a file not yet read waits for its data (" .. round .. ")")
    t.eq(AudioEngine:getDuration(first), -1, "its duration is not known yet (" .. round .. ")")
    t.check(t.waitFor(function() return AudioEngine:getState(first) == PLAYING end), "then it plays")
    local again = AudioEngine:play2d(file)
    t.eq(AudioEngine:getState(again), PLAYING, "a file read before plays at once")
    t.near(AudioEngine:getDuration(again), length, 0.001, "with its length")
    AudioEngine:stopAll()
    AudioEngine:uncache(file)
  end
end
