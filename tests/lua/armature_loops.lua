-- What a bone shows never leads back to it: an armature offered to a bone as its display or its
-- child armature that is the bone's own armature, or one whose bones show the bone's armature at
-- any depth, is refused with the reason in the log, the earlier state kept and nothing held;
-- the armatures then free in either order (LeakSanitizer cannot see a circle of armatures,
-- which the weak pointers' table reaches, so weak witnesses tell each one freed). The helpers
-- of a bone or an armature serve it alone, a player passes its speed down a chain of shown
-- armatures and runs to its end, and the player an armature takes is its bones' tweens' too.
local t = require "gxtest"

cc.FileUtils:getInstance():addSearchPath(t.data("studio"), true)
local manager = ccs.ArmatureDataManager:getInstance()
manager:addArmatureFileInfo("armature/hero.json")
manager:addArmatureFileInfo("armature/slow.json")
local scene = t.scene()
local COMPLETE, LOOP_COMPLETE = 1, 2

-- The two roads by which a bone shows an armature.
local roads = {
  { "setChildArmature", "Bone::setChildArmature: the armature is ",
    function(bone, armature) bone:setChildArmature(armature) end,
    function(bone) return bone:getChildArmature() end },
  { "addDisplay", "Bone::addDisplay: the display is ",
    function(bone, armature)
      bone:addDisplay(armature, 0)
      bone:changeDisplayWithIndex(0, true)
    end,
    function(bone) return bone:getDisplayRenderNode() end },
}

-- An armature with one bone, held by the case; the first of a loop is in the scene.
local function armatureWithBone(name)
  local armature = ccs.Armature:create()
  armature:addBone(ccs.Bone:create(name), "")
  armature:retain()
  return armature, armature:getBone(name)
end

-- Loops of armatures, each shown in a bone of the one before by `earlier` (a road), the last
-- offered the first by `closing`: the bone's own armature, two armatures, three.
local lengths = { { "its own armature", 1 }, { "two armatures", 2 }, { "three armatures", 3 } }

local cases = {}
for _, length in ipairs(lengths) do
  for _, earlier in ipairs(roads) do
    for _, closing in ipairs(roads) do
      for _, firstFreedFirst in ipairs({ true, false }) do
        -- Without earlier links the earlier road does not matter: one table row each.
        if length[2] > 1 or earlier == closing then
          local name = string.format("%s, shown by %s, closed by %s, the %s freed first", length[1], earlier[1],
            closing[1], firstFreedFirst and "first" or "last")
          cases[#cases + 1] = { name, function()
            local armatures, bones, witnesses = {}, {}, {}
            for i = 1, length[2] do
              armatures[i], bones[i] = armatureWithBone("b" .. i)
              witnesses[i] = ccs.Bone:create("witness")
              witnesses[i]:retain()
              witnesses[i]:setArmature(armatures[i])
            end
            scene:addChild(armatures[1])
            for i = 1, length[2] - 1 do
              earlier[3](bones[i], armatures[i + 1])
              t.eq(earlier[4](bones[i]), armatures[i + 1], name .. ": a chain is taken")
            end
            local first, last = armatures[1], bones[length[2]]
            local references = first:getReferenceCount()
            t.clearLog()
            closing[3](last, first)
            t.eq(#t.logged(closing[2]), 1, name .. ": refused, logged")
            t.eq(closing[4](last), nil, name .. ": nothing shown")
            t.eq(last:getChildArmature(), nil, name .. ": no child armature")
            t.eq(first:getReferenceCount(), references, name .. ": nothing held")
            t.frames(2)

            first:removeFromParent()
            bones = nil
            local order = {}
            for i = 1, length[2] do order[i] = firstFreedFirst and i or length[2] + 1 - i end
            for _, i in ipairs(order) do
              armatures[i]:release()
              armatures[i] = nil
              t.collect()
              t.frames(1)
            end
            for i, witness in ipairs(witnesses) do
              t.eq(witness:getArmature(), nil, name .. ": armature " .. i .. " freed")
              witness:release()
            end
          end }
        end
      end
    end
  end
end

-- A bone's display manager serves that bone: named another bone, it would take the bone's own
-- armature, judged by the other, and the armature would update and draw itself without end.
-- Its tween and its armature's player serve theirs the same way; each is refused, and still
-- serves its own.
local helpers = {
  { "DisplayManager", "DisplayManager::init: the manager is another bone's display manager",
    function(armature, bone, other) return bone:getDisplayManager():init(other:getBone("root")) end,
    function(name, armature, bone)
      t.clearLog()
      bone:getDisplayManager():addDisplay(armature, 0)
      t.eq(#t.logged("Bone::addDisplay: the display is this bone's armature"), 1,
        name .. ": it still judges by its bone")
    end },
  { "Tween", "Tween::init: the tween is another bone's",
    function(armature, bone, other) return bone:getTween():init(other:getBone("root")) end,
    function(name, armature, bone)
      t.eq(bone:getTween():getAnimation(), armature:getAnimation(), name .. ": it still raises its bone's events")
    end },
  { "ArmatureAnimation", "ArmatureAnimation::init: the player is another armature's",
    function(armature, bone, other) return armature:getAnimation():init(other) end,
    function(name, armature)
      local played
      armature:getAnimation():setMovementEventCallFunc(function(target, kind)
        if kind == LOOP_COMPLETE then played = target end
      end)
      armature:getAnimation():play("walk")
      t.check(t.waitFor(function() return played ~= nil end), name .. ": a pass ends")
      t.eq(played, armature, name .. ": it still plays its armature")
    end },
}
for _, helper in ipairs(helpers) do
  cases[#cases + 1] = { helper[1] .. ":init with another", function()
    local armature, other = ccs.Armature:create("Hero"), ccs.Armature:create("Hero")
    scene:addChild(armature)
    other:retain()
    local bone = armature:getBone("body")
    t.clearLog()
    t.eq(helper[3](armature, bone, other), false, helper[1] .. ": init refused")
    t.eq(#t.logged(helper[2]), 1, helper[1] .. ": logged")
    helper[4](helper[1], armature, bone)
    t.frames(2)
    armature:removeFromParent()
    other:release()
  end }
end

-- A speed scale just under 1: each armature shown in a bone takes its player's speed times its
-- movement's scale, so a loop would never reach a speed it had. A loop offered is refused, and
-- the movement, passing its speed down a chain of armatures, plays to its end.
local speedCases = {
  { "a bone offered its own armature", 1 },
  { "two armatures offered each other", 2 },
  { "a chain of three, the last offered the first", 3 },
}
for _, case in ipairs(speedCases) do
  for _, road in ipairs(roads) do
    local name = case[1] .. " by " .. road[1] .. ", at a speed scale of 0.9999999"
    cases[#cases + 1] = { name, function()
      local armatures = {}
      for i = 1, case[2] do armatures[i] = ccs.Armature:create("Slow") end
      scene:addChild(armatures[1])
      for i = 1, case[2] do
        t.clearLog()
        road[3](armatures[i]:getBone("only"), armatures[i % case[2] + 1])
        t.eq(#t.logged(road[2]), i == case[2] and 1 or 0, name .. ": only the closing one refused")
      end
      local completed = false
      armatures[1]:getAnimation():setMovementEventCallFunc(function(_, kind)
        if kind == COMPLETE then completed = true end
      end)
      armatures[1]:getAnimation():play("run")
      t.check(t.waitFor(function() return completed end), name .. ": the movement plays to its end")
      for i = 2, case[2] do
        t.near(armatures[i]:getAnimation():getSpeedScale(), 0.9999999, 5e-8, name .. ": the speed passed down")
      end
      armatures[1]:removeFromParent()
    end }
  end
end

-- The player an armature takes is the one its bones' tweens raise frame events on, for the
-- bones it has and one added later; a player that plays another armature is refused, and the
-- other keeps playing once the first is freed.
cases[#cases + 1] = { "setAnimation", function()
  local armature, other = ccs.Armature:create("Hero"), ccs.Armature:create("Hero")
  scene:addChild(armature)
  scene:addChild(other)
  local player = ccs.ArmatureAnimation:create(armature)
  player:setAnimationData(armature:getAnimation():getAnimationData())
  armature:setAnimation(player)
  armature:addBone(ccs.Bone:create("later"), "root")
  for name, bone in pairs(armature:getBoneDic()) do
    t.eq(bone:getTween():getAnimation(), player, name .. ": its tween follows the player taken")
  end
  local steps = {}
  player:setFrameEventCallFunc(function(bone, event) steps[#steps + 1] = bone:getName() .. " " .. event end)
  player:play("walk")
  t.check(t.waitFor(function() return #steps > 0 end), "a frame event")
  t.eq(steps[1], "root step", "raised on the player taken")

  t.clearLog()
  armature:setAnimation(other:getAnimation())
  t.eq(#t.logged("Armature::setAnimation: the player plays another armature"), 1, "another's player: refused")
  t.eq(armature:getAnimation(), player, "the player before stays")
  local passes = 0
  other:getAnimation():setMovementEventCallFunc(function(_, kind)
    if kind == LOOP_COMPLETE then passes = passes + 1 end
  end)
  other:getAnimation():play("walk")
  armature:removeFromParent()
  armature, player = nil, nil
  t.collect()
  t.check(t.waitFor(function() return passes >= 2 end), "the other plays on")
  other:removeFromParent()
end }

for _, case in ipairs(cases) do case[2]() end
