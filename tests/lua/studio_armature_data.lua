-- The armature data records as scripts see them in module "ccs": construction by new and
-- create, adding and finding by name and by index, the movement count, the colour round trip,
-- nil for an index outside a list or a name not stored, and the errors of nil records and of
-- wrong counts.
local t = require "gxtest"
local errors = require "bindings_errors"

-- new and create of every class, and the class each gives.
do
  for _, name in ipairs({ "BaseData", "DisplayData", "SpriteDisplayData", "ArmatureDisplayData",
                          "ParticleDisplayData", "BoneData", "ArmatureData", "FrameData",
                          "MovementBoneData", "MovementData", "AnimationData", "ContourData",
                          "TextureData" }) do
    t.eq(tolua.type(ccs[name]:new()), "ccs." .. name, name .. ":new")
    t.eq(tolua.type(ccs[name]:create()), "ccs." .. name, name .. ":create")
  end
  t.eq(ccs.BoneData:new():init(), true)
end

-- A bone's displays by index, each as its own class; nil outside the list.
do
  local bone = ccs.BoneData:create()
  local sprite, nested = ccs.SpriteDisplayData:create(), ccs.ArmatureDisplayData:create()
  t.eq(bone:addDisplayData(sprite), bone, "a member without result returns its object")
  bone:addDisplayData(nested)
  t.eq(bone:getDisplayData(0), sprite)
  t.eq(tolua.type(bone:getDisplayData(1)), "ccs.ArmatureDisplayData")
  t.eq(bone:getDisplayData(2), nil)
  t.eq(bone:getDisplayData(-1), nil)

  local track = ccs.MovementBoneData:create()
  track:addFrameData(ccs.FrameData:create())
  t.eq(tolua.type(track:getFrameData(0)), "ccs.FrameData")
  t.eq(track:getFrameData(1), nil)
  local texture = ccs.TextureData:create()
  local contour = ccs.ContourData:create()
  contour:addVertex({ x = 1, y = 2 })
  texture:addContourData(contour)
  t.eq(texture:getContourData(0), contour)
  t.eq(texture:getContourData(5), nil)
end

-- Records by name: armatures hold bones, movements tracks, animations movements.
do
  local armature = ccs.ArmatureData:create()
  t.eq(armature:getBoneData("absent"), nil)
  local animation = ccs.AnimationData:create()
  t.eq(animation:getMovementCount(), 0)
  local movement = ccs.MovementData:create()
  animation:addMovement(movement)
  t.eq(animation:getMovementCount(), 1)
  t.eq(animation:getMovement(""), movement)
  t.eq(animation:getMovement("run"), nil)
  animation:addMovement(ccs.MovementData:create())
  t.eq(animation:getMovementCount(), 1, "one name, one movement")
end

-- Adding again a record that only its container holds keeps it alive.
do
  local armature = ccs.ArmatureData:create()
  local movement, animation = ccs.MovementData:new(), ccs.AnimationData:create()
  local track = ccs.MovementBoneData:create()
  armature:retain()
  animation:retain()
  movement:retain()
  do
    local bone = ccs.BoneData:new()
    armature:addBoneData(bone)
    animation:addMovement(movement)
    movement:addMovementBoneData(track)
  end
  t.frames(2)  -- the autorelease pools let go of everything the container does not hold
  local bone = armature:getBoneData("")
  armature:addBoneData(bone)
  movement:addMovementBoneData(movement:getMovementBoneData(""))
  animation:addMovement(animation:getMovement(""))
  t.frames(2)
  t.eq(tolua.type(armature:getBoneData("")), "ccs.BoneData")
  t.eq(armature:getBoneData(""):getReferenceCount(), 1)
  t.eq(movement:getMovementBoneData(""):getReferenceCount(), 1)
  t.eq(animation:getMovement(""):getReferenceCount(), 2)
  armature:release()
  animation:release()
  movement:release()
end

-- The colour round trip, and the copies.
do
  local frame = ccs.FrameData:create()
  frame:setColor({ r = 10, g = 20, b = 30, a = 40 })
  local colour = frame:getColor()
  t.eq(colour.r, 10)
  t.eq(colour.g, 20)
  t.eq(colour.b, 30)
  t.eq(colour.a, 40)
  local other = ccs.FrameData:create()
  other:copy(frame)
  t.eq(other:getColor().g, 20)
  t.eq(ccs.DisplayData:changeDisplayToTexture("res/hero/body.png"), "res/hero/body")
  t.eq(ccs.DisplayData:changeDisplayToTexture("a.b.png"), "a.b")
  t.eq(ccs.DisplayData:changeDisplayToTexture("plain"), "plain")
end

-- Errors: nil records, a string that is no number, wrong counts.
do
  local bone, frame = ccs.BoneData:create(), ccs.FrameData:create()
  errors.expect({
    { function() bone:addDisplayData(nil) end, errors.invalid("lua_gx_studio_BoneData_addDisplayData") },
    { function() ccs.ArmatureData:create():addBoneData(nil) end, errors.invalid("lua_gx_studio_ArmatureData_addBoneData") },
    { function() ccs.MovementBoneData:create():addFrameData(nil) end,
      errors.invalid("lua_gx_studio_MovementBoneData_addFrameData") },
    { function() ccs.MovementData:create():addMovementBoneData(nil) end,
      errors.invalid("lua_gx_studio_MovementData_addMovementBoneData") },
    { function() ccs.AnimationData:create():addMovement(nil) end, errors.invalid("lua_gx_studio_AnimationData_addMovement") },
    { function() ccs.TextureData:create():addContourData(nil) end,
      errors.invalid("lua_gx_studio_TextureData_addContourData") },
    { function() frame:copy(nil) end, errors.invalid("lua_gx_studio_FrameData_copy") },
    { function() ccs.DisplayData:create():copy(nil) end, errors.invalid("lua_gx_studio_DisplayData_copy") },
    { function() ccs.SpriteDisplayData:create():copy(nil) end, errors.invalid("lua_gx_studio_SpriteDisplayData_copy") },
    { function() bone:getDisplayData("first") end, errors.invalid("lua_gx_studio_BoneData_getDisplayData") },
    { function() ccs.DisplayData.changeDisplayToTexture("a.png") end,
      errors.static("ccs.DisplayData:changeDisplayToTexture", 0, 1) },
    { function() bone:getDisplayData() end, errors.member("ccs.BoneData:getDisplayData", 0, 1) },
    { function() ccs.BoneData:new(1) end, errors.member("ccs.BoneData:BoneData", 1, 0) },
  })
end

