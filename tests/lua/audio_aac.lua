-- AAC sounds (".m4a", and AAC in ".caf") as scripts play them through both audio engines
-- (OpenAL's null output; the files are made by ffmpeg as the tests are built, see
-- tests/CMakeLists.txt): the id-based engine plays them for their 0.1 s, the simple engine
-- plays them as effects and as music, and a damaged file is refused with its reason logged.
local t = require "gxtest"

local REFUSED = 267312043  -- 0x0FEEDBAB
local NO_SOURCE = 267313068  -- 0x0FEEDFAC
local PLAYING = 1
local fixtures = assert(os.getenv("GX_AAC_FIXTURES"), "GX_AAC_FIXTURES names the AAC fixtures")

local AudioEngine = ccexp.AudioEngine
local audio = cc.SimpleAudioEngine:getInstance()
for _, name in ipairs({"tone.m4a", "tone_aac.caf"}) do
  local path = fixtures .. "/" .. name
  local id = AudioEngine:play2d(path)
  t.check(t.waitFor(function() return AudioEngine:getState(id) == PLAYING end), name .. " plays")
  t.near(AudioEngine:getDuration(id), 0.1, 0.001, name .. ": its duration")
  AudioEngine:stop(id)

  audio:preloadEffect(path)
  local effect = audio:playEffect(path)
  t.check(effect ~= REFUSED and effect ~= NO_SOURCE, name .. " plays as an effect: " .. tostring(effect))
  audio:playMusic(path, false)
  t.eq(audio:isMusicPlaying(), true, name .. " plays as music")
  audio:stopMusic(true)
end

t.clearLog()
audio:preloadEffect(fixtures .. "/corrupt.m4a")
t.eq(#t.logged("corrupt.m4a: its first packets do not decode"), 1, "a damaged file is refused with its reason")
AudioEngine:stopAll()
