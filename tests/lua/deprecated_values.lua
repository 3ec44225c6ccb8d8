-- The deprecated globals: the CCPoint, CCRect and CCSize constructors, the kmGL matrix
-- functions, and tolua.cast with bare and old class names.
local t = require "gxtest"

-- Constructors: "new", "new_local" and calling the class, with numbers or none.
local constructors = {
  {CCPoint, {3, 4}, {x = 3, y = 4}, {x = 0, y = 0}},
  {CCRect, {1, 2, 30, 40}, {x = 1, y = 2, width = 30, height = 40}, {x = 0, y = 0, width = 0, height = 0}},
  {CCSize, {5, "6"}, {width = 5, height = 6}, {width = 0, height = 0}},  -- numeric strings count
}
local function same(actual, expected, what)
  t.eq(type(actual), "table", what .. " is a plain table")
  for key, value in pairs(expected) do t.eq(actual[key], value, what .. "." .. key) end
end
for _, case in ipairs(constructors) do
  local class, numbers, given, zero = case[1], case[2], case[3], case[4]
  same(class(unpack(numbers)), given, "called")
  same(class:new(unpack(numbers)), given, "new")
  same(class:new_local(unpack(numbers)), given, "new_local")
  same(class(), zero, "called without numbers")
  same(class:new(), zero, "new without numbers")
end
t.check(CCPoint(0.1, 0).x ~= 0.1, "numbers pass through single precision")
t.raises(function() CCSize:new("wide", 2) end, "error in function 'new'", "a call matching neither form")
t.raises(function() CCPoint:new(1) end, "error in function 'new'", "one number matches neither form")
t.raises(function() CCPoint.new({}, 1, 2) end, "error in function 'new'", "the class table comes first")

-- Matrix functions on the director's model-view stack.
local director = cc.Director:getInstance()
local MODELVIEW = 0
local function top() return director:getMatrix(MODELVIEW) end
local original = top()
kmGLPushMatrix()
kmGLTranslatef(10, 20, 30)
local moved = top()
t.eq(moved[13], original[13] + 10, "translate x")
t.eq(moved[14], original[14] + 20, "translate y")
t.eq(moved[15], original[15] + 30, "translate z")
kmGLLoadMatrix({2, 0, 0, 0, 0, 3})
local loaded = top()
t.eq(loaded[1], 2, "entry 1 loaded")
t.eq(loaded[6], 3, "entry 6 loaded")
t.eq(loaded[11], 1, "the rest is the identity")
t.eq(loaded[16], 1, "the rest is the identity (w)")
kmGLLoadMatrix({})
t.eq(top()[1], 1, "an empty table loads the identity")
local padded = {}
for i = 1, 20 do padded[i] = i end
kmGLLoadMatrix(padded)
t.eq(top()[16], 16, "sixteen entries are read")
t.raises(function() kmGLLoadMatrix({1, 2, "x"}) end, "error in function 'kmGLLoadMatrix'",
  "a non-numeric entry")
t.eq(top()[16], 16, "and nothing is loaded")
kmGLPopMatrix()
t.eq(top()[13], original[13], "pop restores the matrix pushed over")
t.clearLog()
kmGLPopMatrix()
t.eq(#t.logged("kmGLPopMatrix"), 1, "popping more than was pushed is logged")
t.eq(top()[13], original[13], "and leaves the stack alone")
t.raises(function() kmGLTranslatef(1, 2) end, "error in function 'kmGLTranslatef'", "three numbers")
t.raises(function() kmGLPushMatrix(1) end, "error in function 'kmGLPushMatrix'", "no arguments")

-- tolua.cast: bare names and old "CC" names go through the type-cast table.
local node = cc.Node:create()
local label = cc.LabelTTF:create("cast", "DejaVu Sans", 12)
local asNode = tolua.cast(label, "cc.Node")
t.eq(asNode, label, "a cast to a base class gives the same userdata")
t.eq(tolua.type(asNode), "cc.LabelTTF", "which keeps its own class")
local viaBare = tolua.cast(label, "LabelTTF")
t.eq(tolua.type(viaBare), "cc.LabelTTF", "a bare name maps to its class")
t.eq(tolua.type(tolua.cast(label, "CCLabelTTF")), "cc.LabelTTF", "an old CC name maps too")
t.eq(tolua.type(tolua.cast(node, "Node")), "cc.Node", "Node")
t.eq(tolua.cast(node, "CCNoSuchClass"), nil, "an old name of no class gives nil")
t.eq(tolua.cast(node, "NoSuchClass"), nil, "so does an unknown name")
t.eq(tolua.cast(node), nil, "no name gives nil")
t.eq(tolua.cast(nil, "Node"), nil, "no object gives nil")
t.eq(tolua.type(tolua.cast(node, "LabelTTF")), "cc.Node", "an engine object is never cast below its class")
local text = CCString:create("kept")
t.eq(tolua.type(tolua.cast(text, "CCString")), "CCString", "CCString is kept as it is")
