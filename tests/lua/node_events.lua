-- Node life-cycle handlers registered through ScriptHandlerMgr, nested events, and what a
-- dead node leaves behind.
local t = require "gxtest"

local manager = ScriptHandlerMgr:getInstance()
local NODE_LIFECYCLE = 0
local scene = t.scene()
local functions = t.registryCount("toluafix_refid_function_mapping")
local objects = t.registryCount("toluafix_refid_ptr_mapping")
local roots = t.registryCount("tolua_value_root")

local events = {}
local node = t.newNode()
manager:registerScriptHandler(node, function(event, extra)
  t.eq(extra, nil, "one argument only")
  events[#events + 1] = event
end, NODE_LIFECYCLE)

t.addChild(scene, node)
t.eq(table.concat(events, ","), "enter,enterTransitionFinish", "entering a running scene")

-- The events fire while the binding that removes the node still holds its arguments.
events = {}
local a, b, c = t.removeFromParent(node, "second", 3)
t.eq(table.concat(events, ","), "exitTransitionStart,exit,cleanup", "leaving with cleanup")
t.eq(a, node, "the binding's first argument survived the nested events")
t.eq(b, "second", "its second argument")
t.eq(c, 3, "its third argument")

-- A handler that raises is logged with its traceback; the frame and later events go on.
local broken = t.newNode()
manager:registerScriptHandler(broken, function(event)
  if event == "enter" then error("broken handler") end
  events[#events + 1] = "broken:" .. event
end, NODE_LIFECYCLE)
t.clearLog()
events = {}
t.addChild(scene, broken)
t.eq(#t.logged("broken handler"), 1, "the error is logged")
t.eq(#t.logged("stack traceback"), 1, "with its traceback")
t.frames(2)
t.eq(events[1], "broken:enterTransitionFinish", "the next event still arrives")
t.removeFromParent(broken)

-- Once the nodes are gone, their userdata read as nothing and every entry they made is gone.
t.collect()
t.eq(t.registryCount("toluafix_refid_function_mapping"), functions, "both handlers released")
t.eq(t.registryCount("toluafix_refid_ptr_mapping"), objects, "both objects forgotten")
t.eq(t.registryCount("tolua_value_root"), roots, "both roots dropped")
t.eq(tolua.type(node), "cc.Node", "the script's reference stays a node reference")
t.raises(function() t.addChild(scene, node) end, "invalid 'self'", "a dead node is refused")
