-- The 1.x scene reader from scripts (ccs.SceneReader): a plain userdata singleton, its
-- defaulted and static functions with their messages, what a load gives, the triggers handed
-- to "__onParseConfig", and a reader value kept across destroyInstance.
local t = require "gxtest"
local errors = require "bindings_errors"
local files = cc.FileUtils:getInstance()
for _, folder in ipairs({ "studio/scene", "studio/components", "studio", "studio/armature", "studio/ui" }) do
  files:addSearchPath(t.data(folder))
end

local reader = ccs.SceneReader:getInstance()
t.eq(tolua.type(reader), "ccs.SceneReader", "the reader is its own class")
t.eq(ccs.SceneReader:getInstance(), reader, "one reader")
t.eq(ccs.SceneReader:sceneReaderVersion(), "1.0.0.0", "the version, colon form")
t.eq(reader:getAttachComponentType(), 0, "a new reader's attach type")
t.eq(reader:setTarget(function() end), reader, "setTarget returns the reader")

errors.expect({
  { function() return ccs.SceneReader.sceneReaderVersion() end,
    errors.static("ccs.SceneReader:sceneReaderVersion", -1, 0) },
  { function() return reader:setTarget() end, errors.member("ccs.SceneReader:setTarget", 0, 1) },
  { function() return reader:createNodeWithSceneFile() end,
    errors.member("ccs.SceneReader:createNodeWithSceneFile", 0, 1) },
  { function() return reader:createNodeWithSceneFile("a.json", "many") end,
    errors.invalid("lua_gx_studio_SceneReader_createNodeWithSceneFile") },
  { function() return reader:getNodeByTag() end, errors.member("ccs.SceneReader:getNodeByTag", 0, 1) },
}, "refused call")

-- A load with attach type 1: the sprite is the game object; the reader's own type stays 0.
local scene = reader:createNodeWithSceneFile("attach.json", 1)
t.eq(tolua.type(scene), "cc.Node", "the root arrives as a node")
t.eq(tolua.type(scene:getChildByTag(10)), "cc.Sprite", "the render node is the game object")
t.eq(reader:getAttachComponentType(), 0, "the attach type is not kept")
t.eq(tolua.type(reader:createNodeWithSceneFile("attach.csb")), "cc.Node", "the binary form, attach type defaulted")
t.eq(tolua.type(scene:getChildByTag(10)), "cc.Sprite")

-- The tag search walks the last scene, its root first.
local tags = reader:createNodeWithSceneFile("tags.json")
t.eq(reader:getNodeByTag(1), tags, "the root first")
t.eq(reader:getNodeByTag(5):getName(), "a1", "depth first")
t.eq(reader:getNodeByTag(42), nil, "no such tag")

-- What does not load gives nil, and the search then finds nothing.
t.eq(reader:createNodeWithSceneFile("missing.json"), nil, "a missing scene")
t.eq(reader:getNodeByTag(1), nil, "no scene to search")
t.clearLog()
t.eq(reader:createNodeWithSceneFile("tags.txt"), nil, "another extension")
t.eq(#t.logged("read file [tags.txt] error!"), 1, "logged with the file name")

-- The triggers reach the scripts as compact JSON, type 1, whichever form the scene has.
local configs = {}
function __onParseConfig(kind, text)
  configs[#configs + 1] = { kind = kind, text = text }
end
reader:createNodeWithSceneFile("triggers.json")
reader:createNodeWithSceneFile("triggers.csb")
reader:createNodeWithSceneFile("triggers_empty.json")
t.eq(#configs, 2, "one call per scene with triggers")
t.eq(configs[1].kind, 1, "the editor's configuration type")
t.eq(configs[1].text:sub(1, 98),
  '[{"id":1,"conditions":[{"classname":"SceneTestCondition","dataitems":[{"key":"answer","value":0},{',
  "the JSON scene's triggers")
t.eq(configs[2].text, configs[1].text, "the binary scene gives the same text")
__onParseConfig = nil

-- A reader value kept across destroyInstance is emptied; the next getInstance makes a new one.
local kept = reader
ccs.SceneReader:destroyInstance()
errors.expect({
  { function() return kept:getAttachComponentType() end,
    errors.receiver("lua_gx_studio_SceneReader_getAttachComponentType") },
  { function() return kept:createNodeWithSceneFile("tags.json") end,
    errors.receiver("lua_gx_studio_SceneReader_createNodeWithSceneFile") },
}, "call through a destroyed reader")
local fresh = ccs.SceneReader:getInstance()
t.eq(fresh:getAttachComponentType(), 0, "a new reader answers")
t.eq(fresh:getNodeByTag(1), nil, "and has no scene")
ccs.SceneReader:destroyInstance()
