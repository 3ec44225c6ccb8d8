-- script_surface program
-- Node grids whose target is the grid itself or one of its ancestors, drawn on the next frame.
local call, P = __fz.call, {}
local scene = cc.Director:getInstance():getRunningScene()
P[1] = cc.NodeGrid:create()
scene:addChild(P[1])
call(P[1].setTarget, P[1], P[1])
__fz.frame()
P[2] = cc.NodeGrid:create()
P[3] = cc.Node:create()
scene:addChild(P[3])
P[3]:addChild(P[2])
call(P[2].setTarget, P[2], scene)
__fz.frame()
