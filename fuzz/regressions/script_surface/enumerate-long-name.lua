-- script_surface program
-- Searches for children by names far longer than any real one, plain and as patterns, by a
-- short pattern whose repeat count expands it far, and under a child whose own name is long.
local call, P = __fz.call, {}
local scene = cc.Director:getInstance():getRunningScene()
local long = string.rep("a", 100000)
P[1] = cc.Node:create()
scene:addChild(P[1])
P[1]:setName(long)
local found = 0
local count = function() found = found + 1 end
call(scene.enumerateChildren, scene, long, count)
call(scene.enumerateChildren, scene, "//" .. long, count)
call(scene.enumerateChildren, scene, long .. "/..", count)
call(scene.enumerateChildren, scene, string.rep("a*", 50000), count)
call(scene.enumerateChildren, scene, string.rep("(", 50000), count)
call(scene.enumerateChildren, scene, "(){20000}", count)
call(scene.enumerateChildren, scene, "a*", count)
call(scene.enumerateChildren, scene, "//.*", count)
call(cc.utils.findChildren, cc.utils, scene, string.rep("b", 20000) .. "+")
__fz.frame()
