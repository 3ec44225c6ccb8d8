-- What a bone keeps of the bones, armatures and nodes around it once scripts free them, in
-- either order. AddressSanitizer sees any read or write of a freed one, LeakSanitizer any circle
-- of references left at the end.
local t = require "gxtest"

local scene = t.scene()

-- An armature in the scene with a top bone "upper" and its child bone "lower".
local function skeleton()
  local armature = ccs.Armature:create()
  local upper, lower = ccs.Bone:create("upper"), ccs.Bone:create("lower")
  armature:addBone(upper, "")
  armature:addBone(lower, "upper")
  scene:addChild(armature)
  return armature, upper, lower
end

local function childCount(node) return #node:getChildren() end

local removeChildText = "Bone::removeChild: a child bone leaves by removeChildBone"

local cases = {}

-- removeChild and removeAllChildren take a bone's node children (a script's effects); its child
-- bones stay listed until removeChildBone, whichever bone is freed first afterwards.
local nodeRoads = {
  { "removeChild", function(upper, lower, effect)
      t.clearLog()
      upper:removeChild(lower)
      t.eq(#t.logged(removeChildText), 1, "removeChild of a child bone: logged")
      upper:removeChild(effect)
    end },
  { "removeAllChildren", function(upper) upper:removeAllChildren() end },
}
for _, road in ipairs(nodeRoads) do
  for _, upperFirst in ipairs({ true, false }) do
    local name = road[1] .. (upperFirst and ", the parent bone freed first" or ", the child bone freed first")
    cases[#cases + 1] = { name, function()
      local armature, upper, lower = skeleton()
      local effect = cc.Node:create()
      upper:addChild(effect)
      road[2](upper, lower, effect)
      t.eq(effect:getParent(), nil, name .. ": the node child leaves")
      t.eq(childCount(upper), 1, name .. ": the child bone stays listed")
      t.eq(lower:getParentBone(), upper, name .. ": and names its parent bone")
      t.eq(lower:getParent(), armature, name .. ": its node parent is still the armature")
      t.frames(1)
      if upperFirst then
        armature:removeBone(upper, false)
        upper = nil
        t.collect()
        t.frames(1)
        t.eq(lower:getParentBone(), nil, name .. ": no parent bone once it is freed")
        armature:changeBoneParent(lower, "")
        t.eq(armature:getBone("lower"), lower, name .. ": the child bone is still the armature's")
      else
        armature:removeBone(lower, false)
        lower = nil
        t.collect()
        t.frames(1)
        t.eq(childCount(upper), 0, name .. ": the freed child bone left the list")
      end
      t.frames(1)
      armature:removeFromParent()
    end }
  end
end

-- A bone added with addChild is a node child, not a child bone: removeChildBone leaves it as it
-- is (logged), and its parent never outlives itself.
for _, parentFirst in ipairs({ true, false }) do
  local name = "a node child passed to removeChildBone, " .. (parentFirst and "the parent" or "the child") ..
    " freed first"
  cases[#cases + 1] = { name, function()
    local upper, bone = ccs.Bone:create("upper"), ccs.Bone:create("bone")
    upper:retain()
    bone:retain()
    upper:addChild(bone)
    t.clearLog()
    upper:removeChildBone(bone, false)
    t.eq(#t.logged("Bone::removeChildBone: the bone is a node child of this bone"), 1, name .. ": logged")
    t.eq(bone:getParent(), upper, name .. ": still a child of its parent")
    t.eq(childCount(upper), 1, name .. ": which still holds it")
    if parentFirst then
      upper:release()
      upper = nil
      t.collect()
      t.eq(bone:getParent(), nil, name .. ": no parent once the parent is freed")
      scene:addChild(bone)
      t.eq(bone:getParent(), scene, name .. ": it joins a scene")
      t.frames(1)
      scene:removeChild(bone)
      bone:release()
    else
      bone:release()
      bone = nil
      t.collect()
      t.eq(upper:getChildren()[1]:getName(), "bone", name .. ": the parent still holds it")
      upper:removeChild(upper:getChildren()[1])
      t.eq(childCount(upper), 0, name .. ": until it leaves by removeChild")
      upper:release()
    end
  end }
end

-- Child bones that also name their lister with setParent: such a child bone still leaves only by
-- removeChildBone; when the lister goes, the one it held last is freed after the names are
-- dropped, and one the script keeps has neither a parent nor a parent bone.
cases[#cases + 1] = { "child bones naming their lister with setParent", function()
  local upper = ccs.Bone:create("upper")
  upper:retain()
  local held, kept, gone = ccs.Bone:create("held"), ccs.Bone:create("kept"), ccs.Bone:create("gone")
  kept:retain()
  for _, child in ipairs({ held, kept, gone }) do
    upper:addChildBone(child)
    child:setParent(upper)
    t.eq(child:getParent(), upper, child:getName() .. ": names its lister as parent")
  end
  -- A child bone freed before its lister.
  t.clearLog()
  upper:removeChild(gone)
  t.eq(#t.logged(removeChildText), 1, "removeChild of a child bone whose parent it names: logged")
  t.eq(childCount(upper), 3, "the child bone stays listed")
  upper:removeChildBone(gone, false)
  t.eq(gone:getParentBone(), nil, "removeChildBone unlists it")
  gone = nil
  held = nil
  t.collect()
  t.eq(childCount(upper), 2, "the others stay")
  -- The lister freed before its child bones.
  upper:release()
  upper = nil
  t.collect()
  t.frames(1)
  t.eq(kept:getParent(), nil, "no parent once the lister is freed")
  t.eq(kept:getParentBone(), nil, "nor a parent bone")
  kept:release()
end }

-- The bone a bone follows and the armature it belongs to are weak: scripts may name any, which
-- may be freed first; the bone then has none, and its armature's frames read nothing of it. The
-- other order, the follower freed first, leaves the one it named as it was.
local named = {
  { "setParentBone", "getParentBone", function() return ccs.Bone:create("named") end },
  { "setArmature", "getArmature", function() return ccs.Armature:create() end },
}
for _, case in ipairs(named) do
  local setter, getter = case[1], case[2]
  cases[#cases + 1] = { setter, function()
    local armature, _, lower = skeleton()
    local target = case[3]()
    target:retain()
    target:setPosition(5, 6)
    lower[setter](lower, target)
    t.eq(lower[getter](lower), target, setter .. ": named")
    t.frames(2)
    target:release()
    target = nil
    t.collect()
    t.frames(2)
    t.eq(lower[getter](lower), nil, setter .. ": none once it is freed")
    lower:setPosition(1, 2)
    t.frames(1)

    local follower = ccs.Bone:create("follower")
    local kept = case[3]()
    kept:retain()
    follower[setter](follower, kept)
    follower = nil
    t.collect()
    t.eq(kept:getPositionX(), 0, setter .. ": the named one outlives its follower")
    kept:release()
    armature:removeFromParent()
  end }
end

-- A skin's bone is weak too: a skin a script keeps has no bone once that bone is freed, and
-- places itself on its own; a skin freed first leaves its bone as it was.
cases[#cases + 1] = { "Skin:setBone", function()
  local skin, bone = ccs.Skin:create(), ccs.Bone:create("bone")
  skin:retain()
  bone:retain()
  skin:setBone(bone)
  t.eq(skin:getBone(), bone, "the skin names its bone")
  bone:release()
  bone = nil
  t.collect()
  t.eq(skin:getBone(), nil, "none once the bone is freed")
  local world = skin:convertToWorldSpace({ x = 1, y = 2 })
  t.eq(world.x + world.y, 3, "the skin's place in the world is its own")
  skin:release()

  local kept = ccs.Bone:create("kept")
  kept:retain()
  ccs.Skin:create():setBone(kept)
  t.collect()
  t.eq(kept:getName(), "kept", "a bone outlives the skins that named it")
  kept:release()
end }

-- The players, tweens and display managers a script makes for an armature or a bone hold it
-- weakly: once it is freed they have none, and what they are asked to do reads nothing of it. A
-- player, tween or manager freed first leaves its armature or bone as it was.
local function track()
  local made = ccs.MovementBoneData:create()
  made:addFrameData(ccs.FrameData:create())
  return made
end
local madeFor = {
  { "ccs.ArmatureAnimation", function() return ccs.Armature:create() end,
    function(armature) return ccs.ArmatureAnimation:create(armature) end,
    function(animation)
      animation:setSpeedScale(2)
      animation:update(0.1)
    end },
  { "ccs.Tween", function() return ccs.Bone:create("bone") end, function(bone) return ccs.Tween:create(bone) end,
    function(tween)
      tween:play(track(), 0, 10, 1, 0)
      tween:gotoAndPlay(5)
    end },
  { "ccs.DisplayManager", function() return ccs.Bone:create("bone") end,
    function(bone) return ccs.DisplayManager:create(bone) end,
    function(manager)
      local skin = ccs.Skin:create()
      manager:addDisplay(skin, 0)
      manager:changeDisplayWithIndex(0, true)
      t.eq(manager:getDisplayRenderNode(), skin, "the manager still shows a display")
    end },
}
for _, case in ipairs(madeFor) do
  cases[#cases + 1] = { case[1] .. " made for an armature or bone", function()
    local target = case[2]()
    target:retain()
    t.collect()
    -- Made in this frame, the player, tween or manager lives until the frame's pool is drained;
    -- the release frees the target at once.
    local made = case[3](target)
    target:release()
    target = nil
    case[4](made)
    t.collect()

    local kept = case[2]()
    kept:retain()
    case[3](kept)
    t.collect()
    t.eq(kept:getReferenceCount(), 1, case[1] .. ": freed first, it leaves its owner as it was")
    kept:release()
  end }
end

-- The chains a bone follows never lead back to it: two armatures that name each other's bones, an
-- armature given to a bone it is shown inside, a bone that names or lists one that follows it,
-- are refused and the earlier state kept, so the walks up those chains (addDisplay's) end.
cases[#cases + 1] = { "chains of parent bones", function()
  local first, second = ccs.Armature:create(), ccs.Armature:create()
  local a, b = ccs.Bone:create("a"), ccs.Bone:create("b")
  first:addBone(a, "")
  second:addBone(b, "")
  scene:addChild(first)
  scene:addChild(second)
  first:setParentBone(b)
  t.eq(first:getParentBone(), b, "an armature shown in another's bone")
  t.clearLog()
  second:setParentBone(a)
  t.eq(#t.logged("Armature::setParentBone: the bone is one of this armature's or of an armature shown inside it"), 1,
    "the other names the first's bone: refused")
  t.eq(second:getParentBone(), nil, "and it has none")
  b:setArmature(first)
  t.eq(#t.logged("Bone::setArmature: the armature is shown inside this bone"), 1,
    "a bone given the armature shown inside it: refused")
  t.eq(b:getArmature(), second, "it keeps its own")
  for _, bone in ipairs({ a, b }) do
    local shown = ccs.Armature:create()
    bone:addDisplay(shown, 0)
    bone:changeDisplayWithIndex(0, true)
    t.eq(bone:getDisplayRenderNode(), shown, bone:getName() .. ": addDisplay returns with the armature shown")
  end
  t.frames(2)

  local top, middle, low = ccs.Bone:create("top"), ccs.Bone:create("middle"), ccs.Bone:create("low")
  low:retain()
  middle:setParentBone(top)
  low:setParentBone(middle)
  t.clearLog()
  for _, bone in ipairs({ top, middle }) do
    bone:setParentBone(low)
    t.eq(bone:getParentBone() ~= low, true, bone:getName() .. " follows a bone that follows it: refused")
  end
  low:setParentBone(low)
  t.eq(#t.logged("Bone::setParentBone: the parent bone is this bone or follows it through its parent bones"), 3,
    "each refusal logged")
  t.eq(low:getParentBone(), middle, "the parent bone before stays")
  low:addChildBone(top)
  t.eq(#t.logged("Bone::addChildBone: the bone is one that this bone follows through its parent bones"), 1,
    "a bone lists one it follows: refused")
  t.eq(#low:getChildren(), 0, "nothing listed")
  t.eq(top:getParentBone(), nil, "and the bone follows none")

  -- Freed in either order, what is left names nothing freed.
  top, middle = nil, nil
  t.collect()
  t.eq(low:getParentBone(), nil, "its parent bones freed, the bone follows none")
  low:release()
  second:removeFromParent()
  second = nil
  t.collect()
  t.frames(1)
  t.eq(first:getParentBone(), nil, "the outer armature freed, the inner one is shown in none")
  first:removeFromParent()
end }

for _, case in ipairs(cases) do case[2]() end
