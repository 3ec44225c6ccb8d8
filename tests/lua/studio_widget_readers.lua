-- Widgets of a .csb layout as scripts see them: cc.CSLoader builds each widget as its own
-- ccui class with the values of its options table, and the tree draws (checked on pixels).
local t = require "gxtest"

cc.FileUtils:getInstance():addSearchPath(t.data(""), true)
local scene = t.scene()

local root = cc.CSLoader:createNode("studio/widgets/all.csb")
t.check(root ~= nil, "the layout loads")
scene:addChild(root)
t.eq(tolua.type(root), "ccui.Layout")
t.eq(root:getBackGroundColorType(), 2)

local expected = {
  {"button", "ccui.Button"}, {"image", "ccui.ImageView"}, {"bar", "ccui.LoadingBar"}, {"slider", "ccui.Slider"},
  {"atlas", "ccui.TextAtlas"}, {"bmfont", "ccui.TextBMFont"}, {"label", "ccui.Text"},
}
for _, entry in ipairs(expected) do
  local widget = root:getChildByName(entry[1])
  t.check(widget ~= nil, entry[1] .. " is there")
  t.eq(tolua.type(widget), entry[2])
end
t.eq(root:getChildByName("bar"):getPercent(), 50)
t.eq(root:getChildByName("slider"):getPercent(), 75)
t.eq(root:getChildByName("atlas"):getString(), "012")
t.eq(root:getChildByName("label"):getString(), "Hi")

t.frames(1)
local r, g, b = t.pixel(10 + 45, 90)
t.check(r > 250 and g > 250 and b > 250, "the bar is filled at 45 % of its width")
r, g, b = t.pixel(10 + 55, 90)
t.check(not (r > 250 and g > 250 and b > 250), "and empty at 55 %")
