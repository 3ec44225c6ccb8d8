-- A game that asks for a web page over part of its screen, through the test build's native
-- class WebViewProbe (gx-app-probes), where the browser cannot run its pages: the view is
-- refused and the game goes on drawing its green field. It asks in its first frame, then says
-- in every later one whether a view exists, and ends its director after 30 of them.
local call = LuaObjcBridge.callStaticMethod
local window = os.getenv("GX_WEB_VIEW_WINDOW") == "1"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
scene:addChild(cc.LayerColor:create({ r = 0, g = 200, b = 0, a = 255 }))
director:runWithScene(scene)

local function made()
  local ok, state = call("WebViewProbe", "state", nil)
  assert(ok, "WebViewProbe.state failed: " .. tostring(state))
  return state.made
end

local asked, framesAfter, framesWithAView = false, 0, 0
director:getScheduler():scheduleScriptFunc(function()
  if not asked then
    asked = true
    local ok, code = call("WebViewProbe", "show", { x = 100, y = 40, width = 120, height = 80,
                                                   html = "<body style='background:#ff0000'></body>" })
    assert(ok, "WebViewProbe.show failed: " .. tostring(code))
    release_print(string.format("web view asked for (%s)", window and "window" or "headless"))
    return
  end
  framesAfter = framesAfter + 1
  if made() then framesWithAView = framesWithAView + 1 end
  if framesAfter == 30 then
    release_print(string.format("30 frames after the web view was asked for, %d of them with a view", framesWithAView))
    director:endToLua()
  end
end, 0, false)
