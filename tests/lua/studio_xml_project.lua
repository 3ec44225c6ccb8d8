-- The editor's XML project documents as scripts load them: cc.CSLoader's simulator road builds
-- the tree, ccs.ActionTimelineCache converts the same document into a new timeline each call,
-- and the tree plays it under the frame loop as the .csb file's tree does.
local t = require "gxtest"

cc.FileUtils:getInstance():addSearchPath(t.data("studio"), true)
local scene = t.scene()
local loader = cc.CSLoader:getInstance()

do
  local root = loader:createNodeWithFlatBuffersForSimulator("timeline.csd")
  t.eq(tolua.type(root), "cc.Node")
  t.eq(root:getName(), "animRoot")
  t.eq(tolua.type(root:getChildByName("mover")), "cc.Sprite")
  scene:addChild(root)

  local cache = ccs.ActionTimelineCache:getInstance()
  local action = cache:createActionWithFlatBuffersForSimulator("timeline.csd")
  t.eq(tolua.type(action), "ccs.ActionTimeline")
  t.eq(action:getDuration(), 60)
  t.check(action ~= cache:createActionWithFlatBuffersForSimulator("timeline.csd"), "a new action every call")
  root:runAction(action)
  action:gotoFrameAndPlay(0, 60, false)
  local drawn = 0
  repeat
    t.frames(1)
    drawn = drawn + 1
  until action:getCurrentFrame() >= 30 or drawn > 200
  t.near(root:getChildByName("mover"):getPositionX(), 50, 0.001)
end

t.eq(loader:createNodeWithFlatBuffersForSimulator("malformed/no_content.csd"), nil)
t.eq(ccs.ActionTimelineCache:getInstance():createActionWithFlatBuffersForSimulator("absent.csd"), nil)
