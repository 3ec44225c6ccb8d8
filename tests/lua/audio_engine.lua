-- "ccexp.AudioEngine" and "ccexp.AudioProfile" as scripts reach them (OpenAL's null output,
-- see tests/CMakeLists.txt): play2d and its defaults, profiles made by scripts and the
-- engine's own, the finish callback, the texts of wrong calls, and a profile kept across end.
local t = require "gxtest"
local errors = require "bindings_errors"

local AudioEngine = ccexp.AudioEngine
local SHORT = "sine_1k_mono16.wav"   -- 0.1 s
local OTHER = "sine_stereo16.wav"    -- 0.1 s
local PLAYING = 1

cc.FileUtils:getInstance():addSearchPath(t.data("audio"))

-- play2d: the defaults, and given loop and volume.
local plain = AudioEngine:play2d(SHORT)
t.check(type(plain) == "number" and plain >= 0, "an id: " .. tostring(plain))
t.eq(AudioEngine:isLoop(plain), false, "not looping by default")
t.eq(AudioEngine:getVolume(plain), 1.0, "full volume by default")
local looping = AudioEngine:play2d(OTHER, true, 0.5)
t.eq(AudioEngine:isLoop(looping), true)
t.eq(AudioEngine:getVolume(looping), 0.5)
t.check(t.waitFor(function() return AudioEngine:getState(looping) == PLAYING end), "the looping instance plays")
t.near(AudioEngine:getDuration(looping), 0.1, 0.001, "its duration")
t.eq(AudioEngine:getState(-5), -1, "an unknown id")
t.eq(AudioEngine:stop(looping), AudioEngine, "a static returns its class")
t.eq(AudioEngine:getState(looping), -1, "stopped")
require "audio_start"(AudioEngine, OTHER, 0.1)

-- Profiles made by scripts: the limit is the engine's copy under the name.
local ui = ccexp.AudioProfile:new()
t.eq(tolua.type(ui), "ccexp.AudioProfile")
t.eq(ui.name, "", "a new profile is all zero")
t.eq(ui.maxInstances, 0)
t.eq(ui.minDelay, 0)
ui.name = "ui"
ui.maxInstances = 2
t.eq(ui.name, "ui")
t.eq(ui.maxInstances, 2)
t.eq(AudioEngine:getProfile("ui"), nil, "no start has used the name yet")
local first = AudioEngine:play2d(SHORT, true, 1, ui)
local second = AudioEngine:play2d(SHORT, true, 1, ui)
t.check(first >= 0 and second >= 0, "two starts under the profile")
t.eq(AudioEngine:play2d(SHORT, true, 1, ui), -1, "a third is refused")
local kept = AudioEngine:getProfile("ui")
t.check(kept ~= nil and kept ~= ui, "the engine's copy of the profile")
t.eq(kept.maxInstances, 2)
-- The string form comes first and takes numbers too: an id is looked up as a name.
t.eq(AudioEngine:getProfile(first), nil, "a number is a profile name")
AudioEngine:stopAll()

-- The default profile limits starts without a profile once it exists.
local defaults = AudioEngine:getDefaultProfile()
t.eq(tolua.type(defaults), "ccexp.AudioProfile")
defaults.maxInstances = 1
local only = AudioEngine:play2d(SHORT, true)
t.check(only >= 0, "one start without a profile")
t.eq(AudioEngine:play2d(OTHER, true), -1, "a second is refused while it lives")
AudioEngine:stop(only)
t.check(AudioEngine:play2d(OTHER) >= 0, "and allowed once it is gone")
defaults.maxInstances = 0
AudioEngine:stopAll()

-- The finish callback: once, with the id and the file as given to play2d.
local calls = {}
local ending = AudioEngine:play2d(SHORT)
AudioEngine:setFinishCallback(ending, function(id, file) calls[#calls + 1] = { id, file } end)
local never = false
AudioEngine:setFinishCallback(98765, function() never = true end)
t.check(t.waitFor(function() return #calls > 0 end), "the finish callback runs")
t.frames(10)
t.eq(#calls, 1, "once")
t.eq(calls[1][1], ending)
t.eq(calls[1][2], SHORT)
t.eq(AudioEngine:getState(ending), -1, "the instance is gone after its callback")
t.eq(never, false, "never for an unknown id")

-- A function whose instance goes without calling it is released all the same: stopped,
-- uncached, or ended with the engine.
local FUNCTIONS = "toluafix_refid_function_mapping"
local before = t.registryCount(FUNCTIONS)
local called = false
local stopped = AudioEngine:play2d(SHORT, true)
AudioEngine:setFinishCallback(stopped, function() called = true end)
local uncached = AudioEngine:play2d(OTHER, true)
AudioEngine:setFinishCallback(uncached, function() called = true end)
local ended = AudioEngine:play2d(SHORT, true)
AudioEngine:setFinishCallback(ended, function() called = true end)
t.eq(t.registryCount(FUNCTIONS), before + 3, "three functions kept")
AudioEngine:stop(stopped)
t.eq(t.registryCount(FUNCTIONS), before + 2, "released by stop")
AudioEngine:uncache(OTHER)
t.eq(t.registryCount(FUNCTIONS), before + 1, "released by uncache")
AudioEngine["end"](AudioEngine)
t.eq(t.registryCount(FUNCTIONS), before, "released by end")
t.eq(called, false, "none of them called")

-- Wrong calls.
errors.expect({
  { function() return AudioEngine:play2d(SHORT, false, 1, nil, 5) end, errors.static("ccexp.AudioEngine:play2d", 5, 1) },
  { function() return AudioEngine:setFinishCallback(1) end, errors.static("ccexp.AudioEngine:setFinishCallback", 1, 2) },
  { function() return AudioEngine:getProfile({}) end, errors.overloadedStatic("ccexp.AudioEngine:getProfile", 1, 1) },
  { function() return ccexp.AudioProfile:new(1) end, errors.member("ccexp.AudioProfile:AudioProfile", 1, 0) },
}, "wrong call")

-- end frees the default profile: its userdata reaches nothing any more, while a named profile
-- (kept by the engine) and a script's own profile stay.
local oldDefaults = AudioEngine:getDefaultProfile()
t.eq(oldDefaults, AudioEngine:getDefaultProfile(), "one default profile")
AudioEngine:play2d(SHORT, true)
AudioEngine["end"](AudioEngine)
t.eq(AudioEngine:getState(0), -1, "end forgets every instance")
t.raises(function() return oldDefaults.maxInstances end, "lua_gx_audioengine_AudioProfile_get_maxInstances",
  "a freed default profile")
t.raises(function() oldDefaults.maxInstances = 3 end, "lua_gx_audioengine_AudioProfile_set_maxInstances",
  "a freed default profile")
t.eq(AudioEngine:getProfile("ui").maxInstances, 2, "named profiles survive end")
t.eq(ui.maxInstances, 2, "the script's own profile too")
t.check(AudioEngine:getDefaultProfile() ~= nil, "a new default profile")

-- A script's profile is collected with its userdata.
ui = nil
t.collect()
local made = ccexp.AudioProfile:new()
made.name = "after"
t.eq(made.name, "after")
AudioEngine["end"](AudioEngine)
