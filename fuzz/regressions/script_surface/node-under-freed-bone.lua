-- script_surface program
-- A node added to a bone, kept alive by the script, outlives the bone; the next frames draw it
-- in the scene and ask for its place in the world.
local call, P = __fz.call, {}
local scene = cc.Director:getInstance():getRunningScene()
P[1] = ccs.Bone:create("bone")
P[2] = cc.Sprite:create()
P[1]:addChild(P[2])
P[2]:retain()
P[1] = nil
__fz.frame()
collectgarbage()
__fz.frame()
call(P[2].convertToWorldSpace, P[2], {x = 1, y = 1})
call(scene.addChild, scene, P[2])
__fz.frame()
P[2]:release()
