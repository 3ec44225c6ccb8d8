-- The harness itself: frames on the fixed clock, pixels read back, the engine's log, the
-- reference tables as a script sees them.
local t = require "gxtest"

t.frames(2)
local r, g, b, a = t.pixel(math.floor(t.width / 2), math.floor(t.height / 2))
t.eq(r + g + b, 0, "an empty scene clears to black")
t.eq(a, 255, "opaque")

t.clearLog()
release_print("hello", 1, nil)
print("print writes nothing")
t.eq(#t.logged("[LUA-print] hello\t1\tnil"), 1, "release_print goes to the engine log")
t.eq(#t.logged("print writes nothing"), 0, "print stays silent")

local scene = t.scene()
t.eq(t.scene(), scene, "the same object is the same userdata")
t.eq(tolua.type(scene), "cc.Scene", "pushed as its class")
t.check(tolua.iskindof(scene, "cc.Node"), "a scene is a node")
local objects = t.registryCount("toluafix_refid_ptr_mapping")
t.eq(t.registryCount("toluafix_refid_type_mapping"), objects, "one recorded type per object")
t.check(t.registryCount("tolua_value_root") >= objects, "every pushed object is rooted")
t.collect()
t.eq(t.scene(), scene, "a running scene survives collection")

t.raises(function() t.touch("sideways", 1, 0, 0) end, "unknown touch phase", "input phases are checked")
