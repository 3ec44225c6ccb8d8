-- A game that shows a web page over part of its screen through the test build's native class
-- WebViewProbe (gx-app-probes), while its own scene keeps drawing around the page: a green
-- field with a yellow square. GX_WEB_VIEW_WHEN says where the view is made: "frame" (in a
-- scheduled callback) or "between" (on the run loop, between two frames).
--
-- The first page is made, drawn, driven by a script and destroyed; a second one is then made
-- the same way and left on screen, and the game ends its director once the page shows its
-- driven colour, so gx-app writes the screenshot with the page in it. In the frame that first
-- sees a view made, the game loads a texture for a new sprite (a magenta square): it must be
-- made with the engine's GL context, whatever the browser did to the thread's binding.
local call = LuaObjcBridge.callStaticMethod
local between = os.getenv("GX_WEB_VIEW_WHEN") == "between"
local window = os.getenv("GX_WEB_VIEW_WINDOW") == "1"

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
scene:addChild(cc.LayerColor:create({ r = 0, g = 200, b = 0, a = 255 }))
local square = cc.LayerColor:create({ r = 255, g = 255, b = 0, a = 255 }, 40, 40)
square:setPosition(10, 10)
scene:addChild(square)
director:runWithScene(scene)

local page = "<body style='margin:0;background:#ff0000'></body>"
local drive = "document.body.style.background = '#0000ff'; 'driven'"
-- The page's frame inside its edges (points, top-left): in a window, where the page paints
-- itself in its own process, the driven page is shown once the X server shows it blue there.
local pageInside = { x = 101, y = 41, width = 118, height = 78 }

-- Whether the X server shows the page's inside in the driven blue.
local function shownDriven()
  local ok, colour = call("WebViewProbe", "shown", pageInside)
  assert(ok, "WebViewProbe.shown failed: " .. tostring(colour))
  return type(colour) == "table" and colour.r <= 2 and colour.g <= 2 and colour.b >= 253
end

local function state()
  local ok, value = call("WebViewProbe", "state", nil)
  assert(ok, "WebViewProbe.state failed: " .. tostring(value))
  return value
end

-- The magenta sprite, added in the first frame that sees the first view made.
local spriteAdded = false
local function addSpriteOnceMade(made)
  if spriteAdded or not made then return end
  spriteAdded = true
  local sprite = cc.Sprite:create("res/magenta.png")
  if not sprite then return end  -- the log says why; the screenshot misses it
  sprite:setAnchorPoint(0, 0)
  sprite:setScale(2)
  sprite:setPosition(260, 10)
  scene:addChild(sprite)
end

local steps
-- The round (1, then 2), its step and what the step waits to see move (the count of script
-- answers, then of pictures).
local round, step, mark = 1, 1, 0
local function nextStep(markNow)
  step, mark = step + 1, markNow or 0
end

steps = {
  function()  -- make the page at 100,40 (points, top-left), 120 x 80
    local ok, code = call("WebViewProbe", "show", { x = 100, y = 40, width = 120, height = 80, html = page, between = between })
    assert(ok, "WebViewProbe.show failed: " .. tostring(code))
    release_print(string.format("web view %d asked for (%s)", round, between and "between frames" or "in a frame"))
    addSpriteOnceMade(state().made)
    nextStep()
  end,
  function()
    local s = state()
    addSpriteOnceMade(s.made)
    if s.made and s.loaded >= 1 then
      call("WebViewProbe", "evaluate", { script = drive })
      nextStep(s.results)
    end
  end,
  function()
    local s = state()
    if s.results > mark then
      assert(s.result == "driven", "the page's script answered " .. tostring(s.result))
      nextStep(s.pictures)
    end
  end,
  function()
    local s = state()
    -- Headless: until a picture asked for after the answer came is in.
    local shown = window and shownDriven() or not window and s.pictures >= mark + 2
    if not shown then return end
    release_print(string.format("web view %d shown and driven", round))
    if round == 1 then
      call("WebViewProbe", "destroy", nil)
      release_print("web view 1 destroyed")
      round, step = 2, 1
    else
      director:endToLua()
    end
  end,
}

director:getScheduler():scheduleScriptFunc(function()
  if steps[step] then steps[step]() end
end, 0, false)
