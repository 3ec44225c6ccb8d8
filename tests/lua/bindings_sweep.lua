-- Every entry of the binding tables once: reachable in its class table, and a generated one
-- raising its wrong-count error; every function of a class table is an entry of the tables;
-- a sample of texts written out word for word; and
-- the classes with the parents and registration places the module gives them.
local t = require "gxtest"

-- The generator's list of what it registers, written beside the generated sources (the test
-- runs in build/<config>/tests).
local manifest = dofile(os.getenv("GX_LUA_BINDINGS_MANIFEST") or "../generated/lua-bindings/bindings_manifest.lua")

local errors = require "bindings_errors"

-- A sample, with the texts written out: the three wrong-count formats (members and
-- constructors end with a blank and a line feed, statics of one engine function with a line
-- feed and a blank, overloaded statics with nothing), the invalid-arguments text, and names
-- the engine spells differently from the script.
local node = cc.Node:create()
local sample = {
  { function() node:setRotation() end, "cc.Node:setRotation has wrong number of arguments: 0, was expecting 1 \n" },
  { function() cc.Node.create() end, "cc.Node:create has wrong number of arguments: -1, was expecting 0\n " },
  { function() node:setPosition(5) end, "cc.Node:setPosition has wrong number of arguments: 1, was expecting 1 \n" },
  { function() node:setRotation("a") end, "invalid arguments in function 'lua_gx_Node_setRotation'" },
  { function() cc.LayerColor:create(1, 2) end, "cc.LayerColor:create has wrong number of arguments: 2, was expecting 1" },
  { function() cc.Texture2D:new(1) end, "cc.Texture2D:Texture2D has wrong number of arguments: 1, was expecting 0 \n" },
  { function() cc.Director:getInstance():endToLua(1) end, "cc.Director:end has wrong number of arguments: 1, was expecting 0 \n" },
  { function() cc.Touch:new():getId(1) end, "cc.Touch:getID has wrong number of arguments: 1, was expecting 0 \n" },
}
errors.expect(sample, "specified text")

local function wrongCountText(entry, argc)
  local expected = entry.overloaded and entry.expects or entry.counts[1]
  local format = errors.member
  if entry.kind == "static" then format = entry.overloaded and errors.overloadedStatic or errors.static end
  return format(entry.display, argc, expected)
end

-- Hand-written entries that replace a generated one take this count themselves and hand every
-- other count on to the generated wrapper, so the sweep reaches the wrapper with one more.
local handTakes = {
  lua_gx_LayerColor_setBlendFunc = 2,
  lua_gx_AtlasNode_setBlendFunc = 2,
  lua_gx_SpriteBatchNode_setBlendFunc = 2,
  lua_gx_DrawNode_setBlendFunc = 2,
  lua_gx_MotionStreak_setBlendFunc = 2,
  lua_gx_Sprite_setBlendFunc = 2,
  lua_gx_ParticleSystem_setBlendFunc = 2,
  lua_gx_ParticleBatchNode_setBlendFunc = 2,
}

local registry = debug.getregistry()
local ccClasses, ccGenerated, handWritten = 0, 0, 0
for _, class in ipairs(manifest) do
  -- The class table, which holds the class's own entries (its metatable leads to the parent's).
  local classTable = registry[class.module .. "." .. class.class]
  t.check(classTable ~= nil, class.module .. "." .. class.class .. " is registered")
  local core = (class.binding or class.module) == "cc"
  if core then ccClasses = ccClasses + 1 end
  local listed = {}
  for _, entry in ipairs(class.methods) do
    listed[entry.name] = true
    local fn = rawget(classTable, entry.name)
    t.eq(type(fn), "function", class.class .. "." .. entry.name .. " is reachable")
    if entry.manual then handWritten = handWritten + 1 end
    if entry.wrapper and core then ccGenerated = ccGenerated + 1 end
    -- A generated wrapper is reached through its entry, or through the hand-written one that
    -- replaced it and hands it the calls it does not take.
    if entry.wrapper and (not entry.manual or entry.falls_back) then
      -- One more argument than the largest accepted count; the receiver is not read first.
      local argc = entry.counts[#entry.counts] + 1
      if handTakes[entry.wrapper] == argc then argc = argc + 1 end
      t.eq(errors.of(fn, unpack({}, 1, argc + 1)), wrongCountText(entry, argc), entry.wrapper)
    end
  end
  -- The tables are the whole script interface of their classes.
  for name, value in pairs(classTable) do
    if type(value) == "function" and type(name) == "string" and not name:find("^[_.]") then
      t.check(listed[name], class.module .. "." .. class.class .. "." .. name .. " is an entry of the tables")
    end
  end
end
t.eq(ccGenerated, 1382, "the generated wrappers of module cc")
-- The 250 classes, the interface that the eased transitions implement among them.
t.eq(ccClasses, 250, "the class tables of module cc")
t.check(handWritten > 100, "the hand-written entries are listed too")

-- Parents and places, as the module's registration gives them. A parent's class metatable is
-- the metatable of its children's.
local byName = {}
for _, class in ipairs(manifest) do byName[class.module .. "." .. class.class] = class end
local places = {
  { "cc.Ref", 1, "" }, { "cc.Console", 2, "cc.Ref" }, { "cc.Node", 3, "cc.Ref" }, { "cc.Scene", 4, "cc.Node" },
  { "cc.AnimationCache", 22, "cc.Ref" }, { "cc.EventListener", 29, "cc.Ref" },
  { "cc.EventListenerKeyboard", 30, "cc.EventListener" }, { "cc.EventListenerMouse", 31, "cc.EventListener" },
  { "cc.Director", 33, "" }, { "cc.Scheduler", 34, "cc.Ref" }, { "cc.Texture2D", 40, "cc.Ref" },
  { "cc.EventListenerCustom", 64, "cc.EventListener" }, { "cc.Event", 74, "cc.Ref" },
  { "cc.EventMouse", 75, "cc.Event" }, { "cc.GLView", 76, "cc.Ref" }, { "cc.Application", 92, "" },
  { "cc.AsyncTaskPool", 95, "" }, { "cc.EventAcceleration", 100, "cc.Event" }, { "cc.TextureCache", 102, "cc.Ref" },
  { "cc.EventKeyboard", 112, "cc.Event" }, { "cc.Timer", 114, "cc.Ref" },
  { "cc.EventListenerAcceleration", 117, "cc.EventListener" }, { "cc.Touch", 133, "cc.Ref" },
  { "cc.GLProgram", 140, "cc.Ref" }, { "cc.EventListenerTouchAllAtOnce", 148, "cc.EventListener" },
  { "cc.GLViewImpl", 149, "cc.GLView" }, { "cc.Device", 164, "" }, { "cc.EventListenerFocus", 166, "cc.EventListener" },
  { "cc.UserDefault", 173, "" }, { "cc.EventFocus", 175, "cc.Event" }, { "cc.SpriteFrameCache", 177, "cc.Ref" },
  { "cc.EventTouch", 204, "cc.Event" }, { "cc.EventDispatcher", 210, "cc.Ref" }, { "cc.EventCustom", 216, "cc.Event" },
  { "cc.Component", 218, "cc.Ref" }, { "cc.EventListenerTouchOneByOne", 220, "cc.EventListener" },
  { "cc.FileUtils", 234, "" }, { "cc.GLProgramCache", 245, "cc.Ref" },
}
-- A class's place and parent; a parent of the same binding module comes earlier in it.
local function checkPlace(place)
  local name, order, parent = place[1], place[2], place[3]
  local class = byName[name]
  t.check(class ~= nil, name .. " is generated")
  t.eq(class.order, order, name .. "'s place in the module")
  t.eq(class.parent, parent, name .. "'s parent")
  if parent ~= "" then
    t.eq(getmetatable(registry[name]), registry[parent], name .. " inherits from " .. parent)
    if byName[parent].binding == class.binding then
      t.check(byName[parent].order < order, name .. " is registered after its parent")
    end
  else
    t.check(getmetatable(registry[name]) ~= registry["cc.Ref"], name .. " has no parent")
  end
end
for _, place in ipairs(places) do checkPlace(place) end
-- Places and parents in the other binding modules: the input widgets of "ccui", the layout
-- reader of "ccs", and every class of the physics module.
local physicsClasses = {
  { "PhysicsBody", "cc.Ref" }, { "PhysicsWorld", "" }, { "PhysicsJoint", "" },
  { "PhysicsJointLimit", "cc.PhysicsJoint" }, { "PhysicsJointFixed", "cc.PhysicsJoint" },
  { "EventListenerPhysicsContact", "cc.EventListenerCustom" },
  { "EventListenerPhysicsContactWithGroup", "cc.EventListenerPhysicsContact" }, { "PhysicsShape", "cc.Ref" },
  { "PhysicsShapePolygon", "cc.PhysicsShape" }, { "PhysicsShapeBox", "cc.PhysicsShapePolygon" },
  { "PhysicsJointMotor", "cc.PhysicsJoint" }, { "PhysicsJointRatchet", "cc.PhysicsJoint" },
  { "PhysicsJointDistance", "cc.PhysicsJoint" }, { "PhysicsShapeCircle", "cc.PhysicsShape" },
  { "PhysicsShapeEdgePolygon", "cc.PhysicsShape" }, { "PhysicsJointPin", "cc.PhysicsJoint" },
  { "PhysicsContactPreSolve", "" }, { "PhysicsDebugDraw", "" }, { "PhysicsShapeEdgeChain", "cc.PhysicsShape" },
  { "PhysicsShapeEdgeSegment", "cc.PhysicsShape" }, { "PhysicsJointGear", "cc.PhysicsJoint" },
  { "PhysicsContact", "cc.EventCustom" }, { "EventListenerPhysicsContactWithBodies", "cc.EventListenerPhysicsContact" },
  { "PhysicsJointRotarySpring", "cc.PhysicsJoint" }, { "PhysicsContactPostSolve", "" },
  { "PhysicsJointGroove", "cc.PhysicsJoint" }, { "PhysicsShapeEdgeBox", "cc.PhysicsShapeEdgePolygon" },
  { "PhysicsJointRotaryLimit", "cc.PhysicsJoint" }, { "PhysicsJointSpring", "cc.PhysicsJoint" },
  { "EventListenerPhysicsContactWithShapes", "cc.EventListenerPhysicsContact" },
}
local otherPlaces = {
  { "ccui.TextBMFont", 6, "ccui.Widget" }, { "ccui.TextField", 8, "ccui.Widget" }, { "ccui.Slider", 13, "ccui.Widget" },
  { "ccui.EditBox", 25, "ccui.Widget" }, { "ccs.GUIReader", 37, "cc.Ref" },
}
for order, class in ipairs(physicsClasses) do otherPlaces[#otherPlaces + 1] = { "cc." .. class[1], order, class[2] } end
for _, place in ipairs(otherPlaces) do checkPlace(place) end
-- The skeleton renderer's functions in their registration order.
local rendererOrder = {}
for _, entry in ipairs(byName["sp.SkeletonRenderer"].methods) do rendererOrder[#rendererOrder + 1] = entry.name end
t.eq(table.concat(rendererOrder, " "), "setTimeScale isOpacityModifyRGB setDebugSlotsEnabled getDebugSlotsEnabled "
  .. "setBonesToSetupPose setSlotsToSetupPose getBlendFunc setSkin setToSetupPose setOpacityModifyRGB "
  .. "setDebugBonesEnabled getSkeleton getDebugBonesEnabled setBlendFunc getTimeScale createWithFile",
  "sp.SkeletonRenderer's registration order")

-- Each binding module registers its classes in their order.
for i = 2, #manifest do
  if manifest[i - 1].binding == manifest[i].binding then
    t.check(manifest[i - 1].order < manifest[i].order, "registered in order: " .. manifest[i].class)
  end
end

-- Names the engine spells differently from the script.
local renamed = {
  { cc.Touch, "getId", "lua_gx_Touch_getID", "cc.Touch:getID" },
  { cc.Node, "removeAllChildren", "lua_gx_Node_removeAllChildrenWithCleanup", "cc.Node:removeAllChildren" },
  { cc.Node, "removeFromParent", "lua_gx_Node_removeFromParentAndCleanup", "cc.Node:removeFromParent" },
  { cc.Director, "endToLua", "lua_gx_Director_end", "cc.Director:end" },
  { cc.FileUtils, "loadFilenameLookup", "lua_gx_FileUtils_loadFilenameLookupDictionaryFromFile",
    "cc.FileUtils:loadFilenameLookupDictionaryFromFile" },
  { cc.GLProgram, "setUniformLocationI32", "lua_gx_GLProgram_setUniformLocationWith1i",
    "cc.GLProgram:setUniformLocationWith1i" },
  { cc.AnimationCache, "addAnimations", "lua_gx_AnimationCache_addAnimationsWithFile",
    "cc.AnimationCache:addAnimationsWithFile" },
  { cc.SpriteFrameCache, "addSpriteFrames", "lua_gx_SpriteFrameCache_addSpriteFramesWithFile",
    "cc.SpriteFrameCache:addSpriteFramesWithFile" },
  { cc.SpriteFrameCache, "getSpriteFrame", "lua_gx_SpriteFrameCache_getSpriteFrameByName",
    "cc.SpriteFrameCache:getSpriteFrameByName" },
  { cc.Texture2D, "new", "lua_gx_Texture2D_constructor", "cc.Texture2D:Texture2D" },
}
local wrappers = {}
for _, class in ipairs(manifest) do
  for _, entry in ipairs(class.methods) do
    if entry.wrapper then wrappers[entry.wrapper] = entry end
  end
end
for _, case in ipairs(renamed) do
  local entry = wrappers[case[3]]
  t.check(entry ~= nil and entry.name == case[2], case[3] .. " is registered as " .. case[2])
  t.eq(entry.display, case[4], case[2] .. " reports its engine name")
  t.check(case[1][case[2]] ~= nil, case[2] .. " is reachable")
end
t.eq(cc.Touch.getID, nil, "the engine's spelling is not a script name")
t.eq(cc.Director.retain, nil, "cc.Director has no parent, so no cc.Ref methods")

-- Every C function the engine sets outside the class tables (the GL functions, helper tables,
-- globals, classes registered by hand) is a name the tables list as a library, and every
-- listed name is set: the manifest holds every Lua name the engine registers.
-- A library's names, from every registration function that sets some of them.
local libraries = {}
for _, library in ipairs(manifest.libraries) do
  local listed = libraries[library.name] or {}
  for _, name in ipairs(library.functions) do listed[name] = true end
  libraries[library.name] = listed
end
local classTables = {}
for _, class in ipairs(manifest) do classTables[registry[class.module .. "." .. class.class]] = true end
-- What Lua, LuaJIT, tolua and the bundled libraries set, and what the application shell
-- sets for a game (its native functions and service stand-ins); the engine sets the rest.
local notTheEngines = {}
for name in ([[_G _VERSION assert collectgarbage dofile error gcinfo getfenv getmetatable ipairs load loadfile
  loadstring module newproxy next pairs pcall rawequal rawget rawset require select setfenv setmetatable
  tonumber tostring type unpack xpcall coroutine debug io math os package string table bit jit ffi socket mime
  ltn12 cjson lpeg lfs tolua GetDeviceId OnFeedback UTF8strlen UTF8strncpy UTF8toGBK agentsdk GameAnalytics
  GameAnalyticsAccount GameAnalyticsItem GameAnalyticsMission GameAnalyticsVirtualCurrency]]):gmatch("%S+") do
  notTheEngines[name] = true
end
local function isEngineFunction(value)
  return type(value) == "function" and debug.getinfo(value, "S").what == "C"
end
-- Every table reachable from the globals (the modules and their helper tables, the class
-- tables aside, which the registry walk below covers): the engine functions no table lists,
-- sorted, with the tables visited and the count of functions seen.
local function unlistedInModules()
  local visited, unlisted, sets = {}, {}, 0
  local function sweep(tbl, path)
    if visited[tbl] or classTables[tbl] then return end
    visited[tbl] = true
    local listed = libraries[path] or {}
    for name, value in pairs(tbl) do
      if type(name) == "string" and not (path == "_G" and notTheEngines[name]) then
        if isEngineFunction(value) then
          sets = sets + 1
          if not listed[name] then unlisted[#unlisted + 1] = path .. "." .. name end
        elseif type(value) == "table" then
          sweep(value, path == "_G" and name or path .. "." .. name)
        end
      end
    end
  end
  sweep(_G, "_G")
  table.sort(unlisted)
  return unlisted, visited, sets
end
local unlisted, visited, sets = unlistedInModules()
t.eq(table.concat(unlisted, " "), "", "engine functions no table lists")
t.check(visited[gl] and visited[cc.DrawPrimitives] and visited[cc.utils] and sets > 100,
  "the sweep reached the hand-written modules")
-- A function set by hand into a module, a helper table or the globals is named.
gl.plantedByHand, cc.utils.plantedByHand = os.clock, os.clock
rawset(_G, "plantedByHand", os.clock)
t.eq(table.concat((unlistedInModules()), " "), "_G.plantedByHand cc.utils.plantedByHand gl.plantedByHand",
  "functions planted in the modules are found")
gl.plantedByHand, cc.utils.plantedByHand = nil, nil
rawset(_G, "plantedByHand", nil)
t.eq(table.concat((unlistedInModules()), " "), "", "and nothing once they are gone")
for _, library in ipairs(manifest.libraries) do
  -- A class registered by hand is found by its Lua type, a plain table by its path.
  local tbl = registry[library.name]
  if type(tbl) ~= "table" then
    tbl = _G
    if library.name ~= "_G" then
      for part in library.name:gmatch("[^.]+") do tbl = tbl and rawget(tbl, part) end
    end
  end
  t.eq(type(tbl), "table", library.name .. " is set")
  for _, name in ipairs(library.functions) do
    t.check(tbl and isEngineFunction(rawget(tbl, name)), library.name .. "." .. name .. " is set")
  end
end

-- Every class the binding runtime keeps in the registry, whoever registered it: the tables
-- list it (as a class, or as a library for a class registered by hand) and every function of
-- its own. The test module's classes (tests/lua/tables) are listed by its own manifest.
local testManifest = dofile("generated/lua-bindings/bindings_manifest.lua")
local listedClasses = {}
for _, list in ipairs({ manifest, testManifest }) do
  for _, class in ipairs(list) do
    local names = {}
    for _, entry in ipairs(class.methods) do names[entry.name] = true end
    listedClasses[class.module .. "." .. class.class] = names
  end
end
for name, functions in pairs(libraries) do listedClasses[name] = listedClasses[name] or functions end

-- The class names and functions that no table lists, sorted; a type without functions of its
-- own (a name tolua only records, like the detector a bone hands out) is no class to scripts.
local function unlistedInRegistry()
  local found = {}
  for name, classTable in pairs(registry) do
    -- tolua records each class table under its name and the name under the table.
    if type(name) == "string" and type(classTable) == "table" and rawequal(registry[classTable], name) then
      local listed = listedClasses[name:gsub("^const ", "")]
      for functionName, value in pairs(classTable) do
        if type(functionName) == "string" and not functionName:find("^[_.]") and isEngineFunction(value)
            and not (listed and listed[functionName]) then
          found[#found + 1] = name .. "." .. functionName
        end
      end
    end
  end
  table.sort(found)
  return found
end
t.eq(table.concat(unlistedInRegistry(), " "), "", "classes and functions of the registry that no table lists")
t.check(listedClasses["cc.CCBProxy"] and listedClasses["cc.CCBProxy"].readCCBFromFile, "the proxy has its table")

-- The sweep finds what is registered by hand beside the tables: a function set into a class
-- the tables describe, and a class of its own, made the way tolua makes one.
local nodeClass = registry["cc.Node"]
rawset(nodeClass, "plantedByHand", os.clock)
local planted = setmetatable({ create = os.time }, {})
registry["cc.PlantedByHand"], registry[planted] = planted, "cc.PlantedByHand"
t.eq(table.concat(unlistedInRegistry(), " "), "cc.Node.plantedByHand cc.PlantedByHand.create",
  "a planted function and a planted class are found")
rawset(nodeClass, "plantedByHand", nil)
registry["cc.PlantedByHand"], registry[planted] = nil, nil
t.eq(table.concat(unlistedInRegistry(), " "), "", "and nothing once they are gone")
