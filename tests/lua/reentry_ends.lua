-- Script code that runs while the game ends: the "exit" and "cleanup" handlers the director's end
-- sends, the "cleanup" a freed toggle and multiplexer send from their destructors inside it, and
-- the finalizers the script engine's end runs, each doing the hazardous thing (removing nodes
-- that hold their parents' last references, releasing, running actions, making nodes, visiting
-- into a render texture, asking for frames, an end or a restart). Each case is a game of its own
-- run by gx-app, the real shell, to its end: it must exit 0 with no report of the sanitizers.
local t = require "gxtest"

local app = os.getenv("GX_APP")
t.check(app ~= nil and app ~= "", "GX_APP names the shell to run")
local scratch = io.popen("mktemp -d"):read("*l")

-- What every case's main.lua starts with: a scene and the hazards.
local preamble = [[
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
local function alive(o) return pcall(function() return o:getReferenceCount() end) end
local hazards = {
  remove = function(node)
    if not alive(node) then return end
    local parent = node:getParent()
    node:removeFromParent()
    if parent and alive(parent) and parent ~= scene then parent:removeFromParent() end
  end,
  release = function(node)
    -- The reference the game took for this (held, below), once: the node may go with it.
    if alive(node) and HELD[node] then
      HELD[node] = nil
      node:release()
    end
    local spare = cc.Node:create()
    pcall(function() while spare:getReferenceCount() > 0 do spare:release() end end)
  end,
  action = function(node)
    if alive(node) then node:runAction(cc.RotateBy:create(10, 90)) end
  end,
  make = function()
    local made = cc.Sprite:create()
    made:addChild(cc.Node:create())
    if alive(scene) then scene:addChild(cc.Node:create()) end
  end,
  visit = function(node)
    local holder = alive(node) and node:getParent() or scene
    if not alive(holder) then return end
    local rt = cc.RenderTexture:create(16, 16)
    rt:begin()
    holder:visit()
    holder:removeAllChildren()
    rt:endToLua()
  end,
  frame = function() director:mainLoop() end,
  restart = function() director:restart() end,
  ["end"] = function() director:endToLua() end,
}
local hazard = hazards[HAZARD]
-- The nodes whose handlers run the hazard: for "release" the game retains each once, for the
-- hazard to let go of.
HELD = {}
local function held(node)
  if HAZARD == "release" then
    node:retain()
    HELD[node] = true
  end
  return node
end
-- A parent whose last reference is held by its child (the child's user object), in the scene,
-- for the script engine's end, which comes while the director and the scene still are.
local function pair()
  local parent, child = cc.Node:create(), held(cc.Node:create())
  parent:addChild(child)
  child:setUserObject(parent)
  scene:addChild(parent)
  return parent, child
end
-- Ends the director once a few frames ran.
local function endAfterFrames(frames)
  local entry
  entry = director:getScheduler():scheduleScriptFunc(function()
    frames = frames - 1
    if frames > 0 then return end
    director:getScheduler():unscheduleScriptEntry(entry)
    director:endToLua()
  end, 0, false)
end
]]

-- The roads that end the game, each firing script code from inside the end.
local roads = {
  -- The director's end: the running scene's "exit" and "cleanup", a toggle's sub-item and a
  -- multiplexer's layer told "cleanup" by destructors inside it.
  { "the director's end", [[
local parent, child = cc.Node:create(), held(cc.Node:create())
parent:addChild(child)
scene:addChild(parent)
child:registerScriptHandler(function(what) if what == "exit" or what == "cleanup" then hazard(child) end end)
local item = held(cc.MenuItemFont:create("a"))
item:registerScriptHandler(function(what) if what == "cleanup" then hazard(item) end end)
local menu = cc.Menu:create()
menu:addChild(cc.MenuItemToggle:create(item, cc.MenuItemFont:create("b")))
scene:addChild(menu)
local layer = held(cc.Layer:create())
layer:registerScriptHandler(function(what) if what == "cleanup" then hazard(layer) end end)
scene:addChild(cc.LayerMultiplex:create(cc.Layer:create(), layer))
endAfterFrames(3)
]], },
  -- The script engine's end: finalizers, run as the state closes after the last frame, reach
  -- nodes in the scene (a child holding its parent's last reference, a layout's child, a
  -- protected child).
  { "the script engine's end", [[
local parent, child = pair()
local layout = ccui.Layout:create()
local widget = held(ccui.Widget:create())
layout:addChild(widget)
widget:setUserObject(layout)
scene:addChild(layout)
local protected = cc.ProtectedNode:create()
local inner = held(cc.Node:create())
protected:addProtectedChild(inner)
inner:setUserObject(protected)
scene:addChild(protected)
for _, node in ipairs({ child, widget, inner }) do
  local proxy = newproxy(true)
  getmetatable(proxy).__gc = function() hazard(node) end
  _G["keep" .. tostring(proxy)] = proxy  -- alive until the state closes
end
local ffi = require "ffi"
_G.keptCdata = ffi.gc(ffi.new("int[1]"), function() hazard(child) end)
]], },
  -- Both: the director ends first, then the script engine's finalizers run without it.
  { "the script engine's end after the director's", [[
-- The game's own reference keeps the child past the director's end, for the finalizer; it
-- lets go of it last.
local parent, child = cc.Node:create(), held(cc.Node:create())
child:retain()
parent:addChild(child)
scene:addChild(parent)
local proxy = newproxy(true)
getmetatable(proxy).__gc = function()
  pcall(hazard, child)
  pcall(hazards.make)
  if alive(child) then child:release() end
end
_G.keptProxy = proxy
endAfterFrames(2)
]], },
}

local hazardNames = { "remove", "release", "action", "make", "visit", "frame", "restart", "end" }

local function run(folder)
  local pipe = io.popen("'" .. app .. "' '" .. folder .. "' --frames 12 2>&1; echo \"exit $?\"")
  local output = pipe:read("*a")
  pipe:close()
  return output
end

for _, road in ipairs(roads) do
  local roadName, body = unpack(road)
  for _, hazardName in ipairs(hazardNames) do
    local what = roadName .. ", a script that does \"" .. hazardName .. "\""
    local folder = scratch .. "/" .. roadName:gsub("[^%w]", "_") .. "_" .. hazardName
    os.execute("mkdir -p '" .. folder .. "/src'")
    local file = io.open(folder .. "/src/main.lua", "w")
    file:write("HAZARD = \"" .. hazardName .. "\"\n", preamble, body)
    file:close()
    local output = run(folder)
    t.check(output:find("exit 0\n", 1, true) ~= nil, what .. ": gx-app exits 0\n" .. output)
    for _, report in ipairs({ "AddressSanitizer", "LeakSanitizer", "runtime error:" }) do
      t.check(output:find(report, 1, true) == nil, what .. ": no report of " .. report .. "\n" .. output)
    end
  end
end
os.execute("rm -rf '" .. scratch .. "'")
