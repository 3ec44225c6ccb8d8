-- The ccb module as register_ccb_module leaves it: a script-controlled document loaded through
-- "cc.CCBProxy" and the reader's "load", its outlets typed by getNodeTypeName, its menu item,
-- control and timeline callbacks bound to Lua functions, the generated reader and manager
-- classes with their quirks, and the count texts of the hand-written functions.
local t = require "gxtest"
local errors = require "bindings_errors"

local scene = t.scene()
cc.FileUtils:getInstance():addSearchPath(t.data("ccb"), true)

-- Readers and proxies are autoreleased engine objects: a script keeps what it uses past a
-- frame in the scene (the proxy) or uses it before the next frame (the readers).
local proxy = cc.CCBProxy:create()
scene:addChild(proxy)
t.eq(tolua.type(proxy), "cc.CCBProxy", "a proxy")
local reader = proxy:createCCBReader()
t.eq(tolua.type(reader), "cc.CCBReader", "a reader")
t.eq(proxy:readCCBFromFile("", reader), nil, "an empty name reads nothing")
t.eq(proxy:readCCBFromFile("script_main", nil), nil, "nor does a nil reader")

local root = proxy:readCCBFromFile("script_main", reader, false)
t.check(root ~= nil, "the script-controlled document loads")
scene:addChild(root)
local manager = reader:getActionManager()
t.eq(tolua.type(manager), "cc.CCBAnimationManager", "the document's manager")
t.eq(manager:getDocumentControllerName(), "MainController")

-- The outlets, typed for the script.
local names = manager:getDocumentOutletNames()
local nodes = manager:getDocumentOutletNodes()
t.eq(table.concat(names, ","), "playItem,goButton,frame,hero,plain", "document outlets")
local types = {}
for i, node in ipairs(nodes) do types[i] = proxy:getNodeTypeName(node) end
t.eq(table.concat(types, ","), "cc.MenuItemImage,cc.ControlButton,ccui.Scale9Sprite,cc.Sprite,No Support",
  "outlet types")
t.eq(proxy:getNodeTypeName(cc.LayerGradient:create()), "cc.LayerGradient")
t.eq(proxy:getNodeTypeName(cc.LayerColor:create()), "cc.LayerColor")
t.eq(proxy:getNodeTypeName(cc.Menu:create()), "cc.Menu")
t.eq(proxy:getNodeTypeName(cc.Control:create()), "cc.Layer", "a plain control is a layer")
t.eq(proxy:getNodeTypeName(nil), nil)
t.eq(table.concat(reader:getOwnerOutletNames(), ","), "title,subItem", "owner outlets, the sub-document's too")

-- The callbacks: the menu item on an injected touch, the control's mask 5 under types 7 and 9.
local callbackNames = manager:getDocumentCallbackNames()
local callbackNodes = manager:getDocumentCallbackNodes()
local masks = manager:getDocumentCallbackControlEvents()
t.eq(table.concat(callbackNames, ","), "onTap,onGo")
t.eq(table.concat(masks, ","), "1,5")
local tapped, went = 0, {}
proxy:setCallback(callbackNodes[1], function() tapped = tapped + 1 end, masks[1])
proxy:setCallback(callbackNodes[2], function(sender, event) went[#went + 1] = event end, masks[2])
-- The document leaves its nodes at the origin, where the buttons would take the touch: its
-- menu moves to the middle of the view, and a touch there (view pixels from the top-left)
-- activates the item.
local item = callbackNodes[1]
item:getParent():setPosition({ x = 80, y = 60 })
local inside = item:convertToWorldSpace({ x = 30, y = 30 })
t.touch("began", 1, inside.x, t.height - inside.y)
t.touch("ended", 1, inside.x, t.height - inside.y)
t.frames(1)
t.eq(tapped, 1, "the menu item's function runs on a touch inside it")
t.touch("began", 1, inside.x + 30, t.height - inside.y)
t.touch("ended", 1, inside.x + 30, t.height - inside.y)
t.frames(1)
t.eq(tapped, 1, "a touch beside it does not")
local button = callbackNodes[2]
button:sendActionsForControlEvents(1)
button:sendActionsForControlEvents(4)
button:sendActionsForControlEvents(2)
t.eq(table.concat(went, ","), "1,4", "bits 0 and 2 reach the function")
proxy:setCallback(t.newNode(), function() end, 5)  -- neither item nor control: nothing, no error

-- Timeline callbacks: call-funcs registered under the manager's keys run at their times.
local keys = manager:getKeyframeCallbacks()
t.eq(table.concat(keys, ","), "1:first,2:second,1:third")
local heard = {}
for _, key in ipairs(keys) do
  manager:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(function() heard[#heard + 1] = key end), key)
end
manager:setCallFuncForLuaCallbackNamed(nil, "1:first")  -- nil is not stored
t.eq(manager:runAnimationsForSequenceNamed("cues"), manager, "calls chain")
t.eq(manager:getRunningSequenceName(), "cues")
t.frames(3)
t.eq(table.concat(heard, ","), "1:first,2:second", "the two callbacks at 0 s")
t.frames(90)
t.eq(table.concat(heard, ","), "1:first,2:second,1:third", "the third at 1.5 s")

-- The generated classes.
t.eq(#manager:getSequences(), 0, "sequences have no script class")
t.eq(manager:getSequenceId("cues"), 0)
manager:setSequences({})
t.eq(manager:getSequenceId("cues"), -1, "an empty list empties the sequences")
t.eq(cc.CCBReader:setResolutionScale(2), cc.CCBReader, "the class table")
cc.CCBReader:setResolutionScale(1)
local fresh = cc.CCBAnimationManager:new()
t.eq(fresh:getRunningSequenceName(), nil)
fresh:runAnimationsForSequenceNamed("nothing")  -- no root, no sequence: nothing
t.eq(fresh:actionForCallbackChannel(nil), nil)
local orphan = cc.CCBReader:new()
t.eq(orphan:load("script_main"), nil, "a reader without library reads no node")
t.check(#t.logged("no corresponding node loader for CCLayer") > 0, "and says why")
t.eq(cc.CCBReader:new(nil):readCallbackKeyframesForSeq(nil), false)

-- "load" of a reader with an owner and a parent size; a size that is no table reads nothing.
local second = proxy:createCCBReader()
t.eq(second:load("main", nil, "wide"), nil, "a parent size that is no table")
local main = second:load("main", proxy, { width = 480, height = 320 })
t.eq(tolua.type(main), "cc.Layer")
t.eq(second:readUTF8(), "", "reads after the document stay within the data")
t.eq(second:readSoundKeyframesForSeq(nil), false)

errors.expect({
  { function() second:setActionManager() end, errors.member("cc.CCBReader:setAnimationManager", 0, 1) },
  { function() cc.CCBReader:new(1, 2, 3, 4, 5) end, errors.member("cc.CCBReader:CCBReader", 5, 0) },
  { function() cc.CCBProxy:create(1) end,
    "cc.CCBProxy:create function of CCBProxy has wrong number of arguments: 1, was expecting 0\n" },
  { function() proxy:createCCBReader(1) end,
    "cc.CCBProxy:createCCBReader function of CCBProxy  has wrong number of arguments: 1, was expecting 0\n" },
  { function() proxy:readCCBFromFile("a") end,
    "cc.CCBProxy:readCCBFromFile function of CCBProxy  has wrong number of arguments: 1, was expecting 2\n" },
  { function() proxy:getNodeTypeName() end,
    " cc.CCBProxy:getNodeTypeName has wrong number of arguments: 0, was expecting 1\n" },
  { function() proxy:setCallback(root) end, " cc.CCBProxy:setCallback has wrong number of arguments: 1, was expecting 2\n" },
  { function() second:load() end, "cc.CCBReader:load has wrong number of arguments: 0, was expecting 1\n" },
  { function() manager:setCallFuncForLuaCallbackNamed(nil, "a", 3) end,
    "cc.CCBAnimationManager:setCallFuncForLuaCallbackNamed has wrong number of arguments: 3, was expecting 2\n" },
  { function() proxy:readCCBFromFile("main", cc.Sprite:create()) end,
    "invalid 'cc.CCBReader' argument #2 in function 'cc.CCBProxy:readCCBFromFile'" },
  { function() manager:setCallFuncForLuaCallbackNamed(root, "a") end,
    "invalid 'cc.CallFunc' argument #1 in function 'cc.CCBAnimationManager:setCallFuncForLuaCallbackNamed'" },
}, "ccb")
