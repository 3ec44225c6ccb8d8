-- harness: platform view
-- The input widgets as scripts see them: the slider, the text field, the bitmap-font text and
-- the edit box, their defaults, overloads and messages, and their events reaching script
-- functions through the real view (taps, typed text, the return key, the keyboard).
local t = require "gxtest"
local errors = require "bindings_errors"

local scene = t.scene()
local function ui(name) return t.data("ui/" .. name) end

local function tap(x, y)
  t.touch("began", 1, x, t.height - y)
  t.touch("ended", 1, x, t.height - y)
end

local function listenerCount(entry, class, given)
  return string.format("'%s' function of %s has wrong number of arguments: %d, was expecting 1\n", entry, class, given)
end

-- Slider: the default-argument loaders and the events of a tap on the track.
do
  local slider = ccui.Slider:create(ui("slider_track.png"), ui("slider_ball_normal.png"))
  t.eq(tolua.type(slider), "ccui.Slider", "create with two names")
  t.eq(tolua.type(ccui.Slider:create()), "ccui.Slider", "create without arguments")
  t.eq(slider:loadSlidBallTextures(ui("slider_ball_normal.png")), slider, "one name: empty pressed and disabled")
  slider:loadSlidBallTextures(ui("slider_ball_normal.png"), ui("slider_ball_pressed.png"),
    ui("slider_ball_disabled.png"), 0)
  errors.expect({
    { function() slider:loadSlidBallTextures() end, errors.member("ccui.Slider:loadSlidBallTextures", 0, 1) },
    { function() slider:loadSlidBallTextures("a", "b", "c", 0, 5) end,
      errors.member("ccui.Slider:loadSlidBallTextures", 5, 1) },
    { function() slider:loadBarTexture({}) end, errors.invalid("lua_gx_ui_Slider_loadBarTexture") },
    { function() slider:loadBarTexture() end, errors.member("ccui.Slider:loadBarTexture", 0, 1) },
    { function() ccui.Slider:create("a") end, errors.overloadedStatic("ccui.Slider:create", 1, 0) },
    { function() slider:addEventListener() end, listenerCount("addEventListener", "Slider", 0) },
  }, "slider")
  slider:loadProgressBarTexture(ui("slider_fill.png"))
  slider:setCapInsetProgressBarRebderer({ x = 1, y = 2, width = 3, height = 4 })
  t.eq(slider:getCapInsetsProgressBarRebderer().height, 4, "the progress bar's insets")

  slider:setPosition({ x = 80, y = 100 })
  scene:addChild(slider)
  local events = {}
  slider:addEventListener(function(sender, event)
    t.eq(tolua.type(sender), "ccui.Slider", "the sender as its class")
    events[#events + 1] = event
  end)
  t.frames(1)
  -- The ball (at 0 %, the track's left end) dragged three quarters along the 100-point track.
  t.touch("began", 1, 30, t.height - 100)
  t.touch("moved", 1, 105, t.height - 100)
  t.touch("ended", 1, 105, t.height - 100)
  t.eq(events[1], 0, "ON_PERCENTAGE_CHANGED reaches the script")
  t.check(math.abs(slider:getPercent() - 75) <= 1, "the percentage where the drag ended")
  slider:removeFromParent()
end

-- TextField: the colour overloads, the messages, and the input method's events one frame late.
do
  local field = ccui.TextField:create("name", "DejaVu Sans", 14)
  t.eq(tolua.type(field), "ccui.TextField", "create with three arguments")
  field:setPlaceHolderColor({ r = 255, g = 0, b = 0 })
  local colour = field:getPlaceHolderColor()
  t.check(colour.r == 255 and colour.g == 0 and colour.a == 0, "any table is a Color4B: no a reads 0")
  errors.expect({
    { function() field:setPlaceHolderColor(1) end, errors.member("ccui.TextField:setPlaceHolderColor", 1, 1) },
    { function() ccui.TextField:create("a") end, errors.overloadedStatic("ccui.TextField:create", 1, 0) },
    { function() field:addEventListener(1, 2) end, listenerCount("addEventListener", "TextField", 2) },
  }, "text field")
  field:setMaxLengthEnabled(true)
  field:setMaxLength(5)
  t.eq(field:getStringLength(), 4, "an empty field shows its placeholder")

  field:setPosition({ x = 80, y = 60 })
  scene:addChild(field)
  local events = {}
  field:addEventListener(function(sender, event)
    t.eq(sender, field, "the sender")
    events[#events + 1] = event
  end)
  t.frames(1)
  tap(80, 60)
  t.eq(#events, 0, "nothing before the next frame")
  t.frames(2)
  t.eq(events[1], 0, "ATTACH_WITH_IME")
  t.check(t.keyboardShown(), "the keyboard is up")
  t.typeText("abcdefg")
  t.frames(1)
  t.eq(field:getString(), "abcde", "cut to five characters")
  t.eq(events[2], 2, "INSERT_TEXT")
  t.backspace()
  t.frames(1)
  t.eq(events[3], 3, "DELETE_BACKWARD")
  tap(5, 5)
  t.frames(2)
  t.eq(events[4], 1, "a tap elsewhere: DETACH_WITH_IME")
  t.check(not t.keyboardShown(), "the keyboard is down")
  field:removeFromParent()
end

-- TextBMFont: the font is loaded before the text, so the text is laid out with it.
do
  local text = ccui.TextBMFont:create("AB", t.data("text/mono.fnt"))
  t.eq(tolua.type(text), "ccui.TextBMFont", "create")
  t.eq(text:getString(), "AB", "the text")
  t.check(text:getContentSize().width > 0, "laid out with the font")
  t.eq(errors.of(function() ccui.TextBMFont:create("AB") end),
    errors.overloadedStatic("ccui.TextBMFont:create", 1, 0), "one argument")
end

-- EditBox: creation forms, the handler trio, the keyboard notices that always fail.
do
  local size = { width = 100, height = 30 }
  local box = ccui.EditBox:create(size, ui("edit_box.png"))
  t.eq(tolua.type(box), "ccui.EditBox", "create with an image name")
  local sprite = ccui.EditBox:create(size, ccui.Scale9Sprite:create(ui("edit_box.png")))
  t.eq(tolua.type(sprite), "ccui.EditBox", "create with a nine-slice sprite")
  t.eq(ccui.EditBox:create(size, nil), nil, "nil reads as an empty file name: no background, no box")
  t.eq(ccui.EditBox:create(size, "no-such-frame", 1), nil, "a sprite frame not in the cache: no box")
  errors.expect({
    { function() ccui.EditBox:create(size) end, errors.overloadedStatic("ccui.EditBox:create", 1, 2) },
    { function() box:keyboardDidHide(1) end, errors.invalid("lua_gx_ui_EditBox_keyboardDidHide") },
    { function() box:keyboardWillShow({}) end, errors.invalid("lua_gx_ui_EditBox_keyboardWillShow") },
    { function() box:keyboardWillHide() end, errors.member("ccui.EditBox:keyboardWillHide", 0, 1) },
    { function() box:initWithSizeAndBackgroundSprite(size) end,
      errors.member("ccui.EditBox:initWithSizeAndBackgroundSprite", 1, 2) },
    { function() box:registerScriptEditBoxHandler() end,
      "ccui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 0, was expecting 1\n" },
    { function() box:unregisterScriptEditBoxHandler(1) end,
      "ccui.EditBox:unregisterScriptEditBoxHandler function of EditBox  has wrong number of arguments: 1, was expecting 0\n" },
  }, "edit box")

  t.eq(box:getScriptEditBoxHandler(), 0, "no handler at first")
  box:registerScriptEditBoxHandler(function() end)
  t.check(box:getScriptEditBoxHandler() > 0, "the function's id")
  box:unregisterScriptEditBoxHandler()
  t.eq(box:getScriptEditBoxHandler(), 0, "released")
  box:registerScriptEditBoxHandler(7)
  t.eq(box:getScriptEditBoxHandler(), 0, "a number is no function: no handler, no error")

  box:setPlaceHolder("name")
  t.eq(box:getPlaceHolder(), "name", "the placeholder")
  box:setMaxLength(12)
  t.eq(box:getMaxLength(), 12, "the maximum length")
end

-- EditBox editing through the view: "began", a "changed" per change, then "ended" and
-- "return", whether the return key or a tap outside ends it.
do
  local box = ccui.EditBox:create({ width = 100, height = 30 }, ui("edit_box.png"))
  box:setPosition({ x = 80, y = 60 })
  scene:addChild(box)
  local heard = {}
  box:registerScriptEditBoxHandler(function(name, sender)
    t.eq(sender, box, "the edit box comes with the event")
    heard[#heard + 1] = name
  end)
  t.frames(1)
  tap(80, 60)
  t.eq(table.concat(heard, " "), "began", "a touch ending on the box begins editing")
  t.typeText("h\195\169llo")
  t.typeText("\240\159\152\128")
  t.typeText("\n")
  t.eq(table.concat(heard, " "), "began changed changed ended return", "typed, then the return key")
  t.eq(box:getText(), "h\195\169llo\240\159\152\128", "the text")

  heard = {}
  t.frames(2)
  tap(80, 60)
  t.frames(2)
  t.check(t.keyboardShown(), "the keyboard is up while editing")
  t.backspace()
  tap(5, 5)
  t.eq(table.concat(heard, " "), "began changed ended return", "a tap outside ends editing too")
  t.eq(box:getText(), "h\195\169llo", "one character (two UTF-16 units) deleted")
  t.frames(2)
  t.check(not t.keyboardShown(), "the keyboard is down")
  box:removeFromParent()
end
