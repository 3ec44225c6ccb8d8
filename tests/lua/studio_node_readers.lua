-- The particle, tile-map and armature nodes of a .csb file, and a JSON node export, as
-- scripts see them: each node is its own class, and the loader's JSON road is reachable.
local t = require "gxtest"

cc.FileUtils:getInstance():addSearchPath(t.data(""), true)

local root = cc.CSLoader:createNode("studio/nodes/nodes.csb")
t.check(root ~= nil, "the .csb file loads")
t.scene():addChild(root)
t.eq(tolua.type(root:getChildByName("particles")), "cc.ParticleSystemQuad")
t.eq(tolua.type(root:getChildByName("map")), "cc.TMXTiledMap")
t.eq(tolua.type(root:getChildByName("armPaused")), "ccs.Armature")
t.eq(root:getChildByName("armPaused"):getAnimation():getCurrentMovementID(), "reach")
t.eq(root:getChildByName("mapBlank"):getChildren()[1]:getString(), "Some error of gid are in TMX Layer 'blank'")
t.eq(root:getChildByName("particleMissing"):getChildren()[1]:getString(), "nope.plist missed")

local loader = cc.CSLoader:getInstance()
local export = loader:createNodeFromJson("studio/exports/nodes.json")
t.check(export ~= nil, "the JSON export loads")
t.eq(loader:getJsonPath(), "studio/exports/")
t.eq(export:getChildByTag(4):getTotalParticles(), 50)
t.eq(loader:loadNodeWithContent("not json"), nil)
t.eq(cc.CSLoader:createNode("studio/exports/corrupt/deep.json"), nil)
loader:setRecordJsonPath(false)
t.eq(loader:isRecordJsonPath(), false)
cc.CSLoader:destroyInstance()

