-- The value controls of the extension module: "cc.ControlSlider", "cc.ControlPotentiometer",
-- "cc.ControlStepper", "cc.ControlSwitch" and the colour picker with its two pickers. Their
-- overloaded create and init forms with the count texts, nil parts refused, "new" giving a
-- bare control, and each control's VALUE_CHANGED reaching a function registered with
-- registerControlEventHandler.
local t = require "gxtest"
local errors = require "bindings_errors"

local VALUE_CHANGED = 256
local scene = t.scene()
local function ext(name) return t.data("ui/extensions/" .. name) end
local function sprite(name) return cc.Sprite:create(ext(name)) end

-- Registers a recorder for VALUE_CHANGED on the control; heard() gives "sender-ok:mask" lines.
local function listen(control)
  local lines = {}
  control:registerControlEventHandler(function(sender, mask)
    lines[#lines + 1] = tostring(sender == control) .. ":" .. mask
  end, VALUE_CHANGED)
  return function()
    local text = table.concat(lines, ",")
    lines = {}
    return text
  end
end

-- ---------------------------------------------------------------------------
-- cc.ControlSlider
-- ---------------------------------------------------------------------------
local trackFile, progressFile, thumbFile = ext("slider_track.png"), ext("slider_progress.png"), ext("slider_thumb.png")
local fromFiles = cc.ControlSlider:create(trackFile, progressFile, thumbFile)
t.eq(tolua.type(fromFiles), "cc.ControlSlider", "three strings reach the file form")
t.eq(fromFiles:getBackgroundSprite():getContentSize().width, 200)
local fromSprites = cc.ControlSlider:create(sprite("slider_track.png"), sprite("slider_progress.png"),
                                            sprite("slider_thumb.png"))
t.eq(tolua.type(fromSprites), "cc.ControlSlider", "three sprites reach the sprite form")
t.eq(fromSprites:getSelectedThumbSprite():getColor().r, 166, "the selected thumb made grey from the thumb")
local fourFiles = cc.ControlSlider:create(trackFile, progressFile, thumbFile, thumbFile)
t.eq(fourFiles:getSelectedThumbSprite():getColor().r, 255, "four strings: the selected thumb is its own file")
local fourSprites = cc.ControlSlider:create(sprite("slider_track.png"), sprite("slider_progress.png"),
                                            sprite("slider_thumb.png"), sprite("slider_thumb.png"))
t.eq(tolua.type(fourSprites), "cc.ControlSlider", "four sprites")
t.eq(cc.ControlSlider:create(trackFile, progressFile, "no/such/thumb.png"), nil, "a missing file gives nil")

local bare = cc.ControlSlider:new()
t.eq(tolua.type(bare), "cc.ControlSlider", "new gives a bare slider")
t.eq(bare:getThumbSprite(), nil, "with no parts")
t.eq(bare:initWithSprites(sprite("slider_track.png"), sprite("slider_progress.png"), sprite("slider_thumb.png")), true)
t.eq(bare:getMaximumValue(), 1)

errors.expect({
  { function() cc.ControlSlider:create(trackFile, progressFile, sprite("slider_thumb.png")) end,
    errors.overloadedStatic("cc.ControlSlider:create", 3, 4) },
  { function() cc.ControlSlider:create(trackFile, progressFile) end, errors.overloadedStatic("cc.ControlSlider:create", 2, 4) },
  { function() bare:initWithSprites(sprite("slider_track.png"), sprite("slider_progress.png")) end,
    errors.member("cc.ControlSlider:initWithSprites", 2, 3) },
  { function() bare:initWithSprites(sprite("slider_track.png"), nil, sprite("slider_thumb.png")) end,
    errors.member("cc.ControlSlider:initWithSprites", 3, 3) },
  { function() bare:setValue("high") end, errors.invalid("lua_gx_extension_ControlSlider_setValue") },
}, "slider")

local sliderHeard = listen(fromFiles)
fromFiles:setMaximumValue(100)
t.eq(sliderHeard(), "true:256", "the slider's VALUE_CHANGED reaches the function")
fromFiles:setValue(40)
t.eq(fromFiles:getValue(), 40)
t.eq(sliderHeard(), "true:256")

-- ---------------------------------------------------------------------------
-- cc.ControlPotentiometer
-- ---------------------------------------------------------------------------
local dial = cc.ControlPotentiometer:create(ext("dial_track.png"), ext("dial_progress.png"), ext("dial_thumb.png"))
t.eq(tolua.type(dial), "cc.ControlPotentiometer")
t.eq(tolua.type(dial:getProgressTimer()), "cc.ProgressTimer")
local dialHeard = listen(dial)
dial:setValue(0.25)
t.eq(dialHeard(), "true:256", "the dial's VALUE_CHANGED reaches the function")
t.eq(dial:getProgressTimer():getPercentage(), 25)
t.near(dial:angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
  { x = 0, y = 0 }, { x = 1, y = 0 }, { x = 0, y = 0 }, { x = 0, y = 1 }), 90, 1e-4, "clockwise from the y axis")
t.eq(dial:distanceBetweenPointAndPoint({ x = 0, y = 0 }, { x = 3, y = 4 }), 5)
t.eq(cc.ControlPotentiometer:create(ext("dial_track.png"), "no/such.png", ext("dial_thumb.png")), nil,
  "a missing file gives nil")
errors.expect({
  { function() cc.ControlPotentiometer:new():initWithTrackSprite_ProgressTimer_ThumbSprite(sprite("dial_track.png"), nil,
      sprite("dial_thumb.png")) end,
    errors.invalid("lua_gx_extension_ControlPotentiometer_initWithTrackSprite_ProgressTimer_ThumbSprite") },
}, "dial")

-- ---------------------------------------------------------------------------
-- cc.ControlStepper
-- ---------------------------------------------------------------------------
local stepper = cc.ControlStepper:create(sprite("stepper_minus.png"), sprite("stepper_plus.png"))
t.eq(tolua.type(stepper), "cc.ControlStepper")
t.eq(stepper:getMinusLabel():getString(), "-")
local stepperHeard = listen(stepper)
stepper:setValue(7)
t.eq(stepperHeard(), "true:256", "the stepper's VALUE_CHANGED reaches the function")
stepper:setValueWithSendingEvent(8, false)
t.eq(stepperHeard(), "", "sent only when asked")
t.eq(stepper:getValue(), 8)
t.eq(cc.ControlStepper:new():getValue(), 0, "new gives a bare stepper")
t.eq(cc.ControlStepper:new():setValue(3):getValue(), 0, "a bare stepper (no labels to colour) has the range [0, 0]")
errors.expect({
  { function() cc.ControlStepper:create(nil, sprite("stepper_plus.png")) end,
    errors.invalid("lua_gx_extension_ControlStepper_create") },
  { function() stepper:setValueWithSendingEvent(1) end, errors.member("cc.ControlStepper:setValueWithSendingEvent", 1, 2) },
}, "stepper")

-- ---------------------------------------------------------------------------
-- cc.ControlSwitch
-- ---------------------------------------------------------------------------
local function parts() return sprite("switch_mask.png"), sprite("switch_on.png"), sprite("switch_off.png"), sprite("switch_thumb.png") end
local switch = cc.ControlSwitch:create(parts())
t.eq(tolua.type(switch), "cc.ControlSwitch")
t.eq(switch:isOn(), true)
local switchHeard = listen(switch)
switch:setOn(false)
t.eq(switch:isOn(), false, "setOn with one boolean")
t.eq(switchHeard(), "true:256", "the switch's VALUE_CHANGED reaches the function")
switch:setOn(true, nil)
t.eq(switch:isOn(), true, "setOn with a boolean and nil: not animated")
t.eq(switchHeard(), "true:256")
local m, on, off, thumb = parts()
local labelled = cc.ControlSwitch:create(m, on, off, thumb, cc.Label:createWithSystemFont("I", "DejaVu Sans", 10), nil)
t.eq(tolua.type(labelled), "cc.ControlSwitch", "six arguments, one label nil")
t.eq(cc.ControlSwitch:new():initWithMaskSprite(parts()), true, "new, then the four-sprite init")
local m2, on2, off2, thumb2 = parts()
t.eq(cc.ControlSwitch:new():initWithMaskSprite(m2, on2, off2, thumb2, nil, nil), true, "the six-argument init")
errors.expect({
  { function() cc.ControlSwitch:new():initWithMaskSprite(m2, on2, off2, thumb2, nil) end,
    errors.member("cc.ControlSwitch:initWithMaskSprite", 5, 4) },
  { function() cc.ControlSwitch:create(nil, on2, off2, thumb2) end, errors.overloadedStatic("cc.ControlSwitch:create", 4, 6) },
  { function() cc.ControlSwitch:create(m2, on2, off2) end, errors.overloadedStatic("cc.ControlSwitch:create", 3, 6) },
  { function() switch:setOn() end, errors.member("cc.ControlSwitch:setOn", 0, 2) },
  { function() switch:setOn(true, false, true) end, errors.member("cc.ControlSwitch:setOn", 3, 2) },
}, "switch")

-- ---------------------------------------------------------------------------
-- The colour picker and its pickers, through the real touch path
-- ---------------------------------------------------------------------------
errors.expect({
  { function() cc.ControlHuePicker:create(nil, { x = 0, y = 0 }) end,
    errors.invalid("lua_gx_extension_ControlHuePicker_create") },
}, "hue picker")
t.eq(cc.ControlColourPicker:create(), nil, "no sheet on the search path: nil")
t.check(t.logged("ControlColourPicker: cannot load the sprite sheet"), "and a log")
cc.FileUtils:getInstance():addSearchPath(t.data("ui"))
local picker = cc.ControlColourPicker:create()
t.eq(tolua.type(picker), "cc.ControlColourPicker")
t.eq(tolua.type(picker:getHuePicker()), "cc.ControlHuePicker")
t.eq(tolua.type(picker:getcolourPicker()), "cc.ControlSaturationBrightnessPicker")
t.eq(tolua.type(cc.ControlColourPicker:new()), "cc.ControlColourPicker", "new gives a bare panel")
picker:setPosition({ x = 80, y = 60 })
scene:addChild(picker)
t.frames(1)

local pickerHeard = listen(picker)
local hueHeard = listen(picker:getHuePicker())
local discHeard = listen(picker:getcolourPicker())
picker:setColor({ r = 255, g = 0, b = 0 })
t.eq(pickerHeard(), "", "setColor sends nothing")
-- The ring right of its centre (-10, 0): panel (60, 0), view pixel (140, 60).
t.touch("began", 1, 140, 60)
t.touch("ended", 1, 140, 60)
t.eq(hueHeard(), "true:256", "the hue picker's VALUE_CHANGED reaches the function")
t.eq(pickerHeard(), "true:256", "the panel's VALUE_CHANGED reaches the function")
t.near(picker:getHuePicker():getHue(), 180, 1e-3)
local colour = picker:getColor()
t.eq(colour.r .. "," .. colour.g .. "," .. colour.b, "0,255,255")
-- The disc's picking square, top-left: panel (-35, 35), view pixel (45, 25).
t.touch("began", 1, 45, 25)
t.touch("ended", 1, 45, 25)
t.eq(discHeard(), "true:256", "the saturation picker's VALUE_CHANGED reaches the function")
t.eq(pickerHeard(), "true:256")
t.eq(picker:getcolourPicker():getSaturation(), 1)

-- The handlers called from a script: a nil sender keeps the stored colour.
picker:hueSliderValueChanged(nil, VALUE_CHANGED)
t.eq(pickerHeard(), "true:256", "hueSliderValueChanged sends like the engine's handler")
t.eq(picker:getHuePicker():getHue(), picker:getHuePicker():getHue(), "never NaN")
