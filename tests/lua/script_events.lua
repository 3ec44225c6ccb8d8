-- The events that menu items, controls and script-created widgets send: what the handler
-- receives and what the sender gets back.
local t = require "gxtest"

local manager = ScriptHandlerMgr:getInstance()
local MENU_ITEM_TAP, CONTROL_EVENT_BIT_0 = 1, 7

-- A menu item: its tag, then the item.
local item = t.newNode()
local received
manager:registerScriptHandler(item, function(...)
  received = {n = select("#", ...), ...}
  return 5
end, MENU_ITEM_TAP)
t.eq(t.menuItemActivated(item, 42), 5, "the handler's result")
t.eq(received.n, 2, "two arguments")
t.eq(received[1], 42, "tag first")
t.eq(received[2], item, "the item second")

-- A control: every set bit with a function, in rising order, each with the whole mask.
local control = t.newNode()
local bits = {}
manager:registerScriptHandler(control, function(sender, mask)
  bits[#bits + 1] = {"bit0", sender, mask}
  return 1
end, CONTROL_EVENT_BIT_0)
manager:registerScriptHandler(control, function(sender, mask)
  bits[#bits + 1] = {"bit2", sender, mask}
  return 3
end, CONTROL_EVENT_BIT_0 + 2)
t.eq(t.controlEvent(control, 5), 3, "the last call's result")
t.eq(#bits, 2, "two calls")
t.eq(bits[1][1], "bit0", "bit 0 first")
t.eq(bits[1][2], control, "the control")
t.eq(bits[1][3], 5, "the whole mask")
t.eq(bits[2][1], "bit2", "then bit 2")
t.eq(t.controlEvent(control, 2), 0, "a bit without a function calls nothing")

-- Named events: the name, and the source when there is one.
local args
local function named(...)
  args = {n = select("#", ...), ...}
  return 9
end
t.eq(t.namedEvent(named, "clicked", item, ""), 9, "the handler's result")
t.eq(args.n, 2, "name and source")
t.eq(args[1], "clicked", "name")
t.eq(args[2], item, "source")
t.namedEvent(named, "alone")
t.eq(args.n, 1, "only the name without a source")
t.eq(args[1], "alone", "name")
