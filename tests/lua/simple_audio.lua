-- "cc.SimpleAudioEngine" as scripts reach it (OpenAL's null output, see tests/CMakeLists.txt):
-- effect ids, the defaults of playEffect, clamped volumes, the refusal of a missing file,
-- the texts of wrong calls, and a userdata kept across destroyInstance.
local t = require "gxtest"
local errors = require "bindings_errors"

local REFUSED = 267312043  -- 0x0FEEDBAB
local NO_SOURCE = 267313068  -- 0x0FEEDFAC

cc.FileUtils:getInstance():addSearchPath(t.data("audio"))
local audio = cc.SimpleAudioEngine:getInstance()
t.eq(tolua.type(audio), "cc.SimpleAudioEngine")
t.eq(cc.SimpleAudioEngine:getInstance(), audio, "one front")

-- Effects: ids with the defaults and with some given; both start.
local plain = audio:playEffect("sine_1k_mono16.wav")
t.check(type(plain) == "number" and plain ~= REFUSED and plain ~= NO_SOURCE, "an effect id: " .. tostring(plain))
local pitched = audio:playEffect("sine_1k_mono16.wav", true, 1.5)
t.check(pitched ~= REFUSED and pitched ~= NO_SOURCE and pitched ~= plain, "a second effect on another source")
t.eq(audio:stopEffect(pitched), audio, "a call that returns nothing returns its object")
t.eq(audio:playEffect("no_such_sound.wav"), REFUSED, "a missing file is refused")
t.eq(audio:preloadEffect("sine_mono8.wav"):unloadEffect("sine_mono8.wav"), audio, "calls chain")

-- Volumes: clamped on the way in.
audio:setMusicVolume(2)
t.eq(audio:getMusicVolume(), 1.0)
audio:setEffectsVolume(-1)
t.eq(audio:getEffectsVolume(), 0.0)
audio:setEffectsVolume(0.25)
t.eq(audio:getEffectsVolume(), 0.25)

-- Music: loaded and played; the flags read back.
audio:playMusic("music_loop.wav", true)
t.eq(audio:willPlayMusic(), true)
t.eq(audio:isMusicPlaying(), true)
audio:pauseMusic()
t.eq(audio:isMusicPlaying(), false)
audio:resumeMusic()
t.eq(audio:isMusicPlaying(), true)
audio:stopMusic(true)
t.eq(audio:isMusicPlaying(), false)
audio:rewindMusic()
t.eq(audio:isMusicPlaying(), true)
audio:stopMusic()
t.eq(audio:isMusicPlaying(), false)

-- Wrong calls.
errors.expect({
  { function() return audio:playEffect() end, errors.member("cc.SimpleAudioEngine:playEffect", 0, 1) },
  { function() return audio:playEffect("a", true, 1, 0, 1, 9) end, errors.member("cc.SimpleAudioEngine:playEffect", 6, 1) },
  { function() return audio:playMusic() end, errors.member("cc.SimpleAudioEngine:playBackgroundMusic", 0, 1) },
  { function() return audio:stopMusic(true, 1) end, errors.member("cc.SimpleAudioEngine:stopBackgroundMusic", 2, 0) },
  { function() return audio:pauseEffect({}) end, errors.invalid("lua_gx_simpleaudio_SimpleAudioEngine_pauseEffect") },
  { function() return cc.SimpleAudioEngine:destroyInstance(1) end, errors.static("cc.SimpleAudioEngine:end", 1, 0) },
  { function() return cc.SimpleAudioEngine:getInstance(1) end, errors.static("cc.SimpleAudioEngine:getInstance", 1, 0) },
}, "wrong call")

-- destroyInstance ends the engine: the old userdata reaches nothing, a new front works.
t.eq(cc.SimpleAudioEngine:destroyInstance(), cc.SimpleAudioEngine, "a static returns its class")
local message = errors.of(function() return audio:playEffect("sine_1k_mono16.wav") end)
t.check(message:find("lua_gx_simpleaudio_SimpleAudioEngine_playEffect", 1, true) ~= nil, "the error names the binding: " .. message)
local again = cc.SimpleAudioEngine:getInstance()
local id = again:playEffect("sine_1k_mono16.wav")
t.check(id ~= REFUSED and id ~= NO_SOURCE, "the new front plays")
cc.SimpleAudioEngine:destroyInstance()
