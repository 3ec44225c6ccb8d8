-- The scene components as scripts see them ("ccs.ComAttribute", "ccs.ComAudio",
-- "ccs.ComController", "ccs.ComRender"; OpenAL's null output, see tests/CMakeLists.txt): the
-- defaulted getters, the overloaded sound calls and their count messages, "end" reached by
-- string indexing, and render components made with and without a node.
local t = require "gxtest"
local errors = require "bindings_errors"

cc.FileUtils:getInstance():addSearchPath(t.data("studio/components"))
cc.FileUtils:getInstance():addSearchPath(t.data("studio"))

-- Attributes: the defaults the wrappers pass, values set at run time, the file's values.
do
  local attribute = ccs.ComAttribute:create()
  t.eq(tolua.type(attribute), "ccs.ComAttribute")
  t.eq(attribute:getName(), "CCComAttribute")
  t.eq(attribute:getInt("hp"), 0)
  t.eq(attribute:getFloat("speed"), 0)
  t.eq(attribute:getBool("gone"), false)
  t.eq(attribute:getString("title"), "")
  t.eq(attribute:getString("title", "x"), "x")
  t.eq(attribute:setInt("hp", 5), attribute, "a setter returns its object")
  t.eq(attribute:getInt("hp", 1), 5)
  t.eq(attribute:parse("attributes.json"), true)
  t.eq(attribute:getInt("hp", 1), 5, "a value set at run time wins over the file's 9")
  t.eq(attribute:getFloat("speed", 1), 2.5)
  t.eq(attribute:getBool("gone", true), false, "null in the file reads as false")
  t.eq(attribute:parse("no_such_file.json"), false)
  t.eq(tolua.type(ccs.ComAttribute:createInstance()), "ccs.ComAttribute")
  errors.expect({
    { function() return attribute:getFloat() end, errors.member("ccs.ComAttribute:getFloat", 0, 1) },
    { function() return attribute:getInt("a", 1, 2) end, errors.member("ccs.ComAttribute:getInt", 3, 1) },
    { function() return attribute:getFloat("k", "not a number") end,
      errors.invalid("lua_gx_studio_ComAttribute_getFloat") },
  }, "attribute")
end

-- Sound: the remembered file and loop flag, the overloads, "end".
do
  local audio = ccs.ComAudio:createInstance()
  t.eq(tolua.type(audio), "ccs.ComAudio")
  t.eq(audio:getName(), "CCComAudio")
  audio:setFile("effect.wav")
  audio:setLoop(true)
  t.eq(audio:getFile(), "effect.wav")
  t.eq(audio:isLoop(), true)
  audio:preloadEffect("effect.wav")
  t.eq(audio:isLoop(), false, "a preload clears the loop flag")
  t.eq(type(audio:playEffect()), "number")
  t.eq(type(audio:playEffect("effect.wav")), "number")
  t.eq(type(audio:playEffect("effect.wav", false)), "number")
  t.eq(audio:playBackgroundMusic("music.wav", true), audio)
  t.eq(audio:isBackgroundMusicPlaying(), true)
  t.eq(audio:stopBackgroundMusic(), audio)
  t.eq(audio:isBackgroundMusicPlaying(), false)
  t.eq(audio:stopBackgroundMusic(true), audio)
  t.eq(audio["end"](audio), audio, "end, reached through string indexing")
  errors.expect({
    { function() return audio:playEffect({}) end, errors.member("ccs.ComAudio:playEffect", 1, 0) },
    { function() return audio:playBackgroundMusic("a", true, 3) end,
      errors.member("ccs.ComAudio:playBackgroundMusic", 3, 0) },
    { function() return audio:stopBackgroundMusic(true, 2) end, errors.member("ccs.ComAudio:stopBackgroundMusic", 2, 1) },
    { function() return audio:stopBackgroundMusic({}) end, errors.member("ccs.ComAudio:stopBackgroundMusic", 1, 1) },
    { function() return audio:setLoop() end, errors.member("ccs.ComAudio:setLoop", 0, 1) },
  }, "audio")
end

-- Controller: made by its constructor, added to a node like any component.
do
  local controller = ccs.ComController:new()
  t.eq(tolua.type(controller), "ccs.ComController")
  t.eq(controller:getName(), "CCComController")
  t.eq(tolua.type(ccs.ComController:createInstance()), "ccs.ComController")
  local node = cc.Node:create()
  t.eq(node:addComponent(controller), true)
  t.eq(node:getComponent("CCComController"), controller)
  errors.expect({
    { function() return ccs.ComController:new(1) end, errors.member("ccs.ComController:ComController", 1, 0) },
  }, "controller")
end

-- Render: with a node and a name, without, and the overloaded-static count message.
do
  local sprite = cc.Sprite:create("red.png")
  local render = ccs.ComRender:create(sprite, "look")
  t.eq(tolua.type(render), "ccs.ComRender")
  t.eq(render:getName(), "look")
  t.eq(render:getNode(), sprite)
  t.eq(tolua.type(render:getNode()), "cc.Sprite", "the node arrives as its own class")
  t.eq(render:setNode(nil), render)
  t.eq(render:getNode(), nil)
  local empty = ccs.ComRender:create()
  t.eq(empty:getName(), "CCComRender")
  t.eq(empty:getNode(), nil)
  t.eq(tolua.type(ccs.ComRender:createInstance()), "ccs.ComRender")
  errors.expect({
    { function() return ccs.ComRender:create(sprite) end, errors.overloadedStatic("ccs.ComRender:create", 1, 0) },
    { function() return ccs.ComRender:create({}, "x") end, errors.overloadedStatic("ccs.ComRender:create", 2, 0) },
  }, "render")
end
