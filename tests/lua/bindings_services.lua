-- The director and scheduler, files, events, programs and caches, the platform classes and
-- the task pool as scripts see them.
local t = require "gxtest"
t.frames(1)

local errors = require "bindings_errors"
local errorOf, memberCount, staticCount, invalid = errors.of, errors.member, errors.static, errors.invalid

-- cc.Director
local director = cc.Director:getInstance()
t.eq(tolua.type(director), "cc.Director", "the director")
t.eq(cc.Director:getInstance(), director, "one userdata for one object")
t.eq(errorOf(function() cc.Director:getInstance(1) end), staticCount("cc.Director:getInstance", 1, 0),
  "getInstance takes nothing")
t.eq(errorOf(function() director:endToLua(1) end), memberCount("cc.Director:end", 1, 0),
  "endToLua reports the engine's name")
t.eq(director:getRunningScene(), t.scene(), "the running scene")
local frames = director:getTotalFrames()
t.frames(1)
t.eq(director:getTotalFrames(), frames + 1, "the frame count is a number")
local delta = director:getDeltaTime()
t.check(delta ~= 1 / 60 and math.abs(delta - 1 / 60) < 1e-6, "a float result is widened from single precision")
local interval = director:getAnimationInterval()
director:setAnimationInterval(1 / 30)
t.eq(director:getAnimationInterval(), 1 / 30, "a double crosses unrounded")
director:setAnimationInterval(interval)
for _, getter in ipairs({ "getTextureCache", "getScheduler", "getEventDispatcher", "getConsole" }) do
  t.eq(tolua.type(director[getter](director)), "cc." .. getter:sub(4), getter)
end
if cc.ActionManager == nil then
  t.eq(director:getActionManager(), nil, "a class that is not registered yet reaches scripts as nil")
end

-- Matrix stacks by number; a failed conversion leaves them alone.
local top = director:getMatrix(0)
t.eq(errorOf(function() director:loadMatrix(0, {}) end), invalid("lua_gx_Director_loadMatrix"), "not a matrix")
t.eq(director:getMatrix(0)[13], top[13], "the stack is unchanged")
local moved = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 0, 1 }
director:pushMatrix(0)
t.eq(director:loadMatrix(0, moved):getMatrix(0)[13], 7, "loaded")
director:popMatrix(0)
t.eq(director:getMatrix(0)[13], top[13], "popped")

-- cc.Scheduler
local scheduler = cc.Scheduler:new()
t.eq(scheduler:getTimeScale(), 1, "a new scheduler runs at scale 1")
t.eq(scheduler:setTimeScale(0.5):getTimeScale(), 0.5, "scaled")
t.check(director:getScheduler() ~= scheduler, "and is not the director's")
t.eq(errorOf(function() cc.Scheduler:new(1) end), memberCount("cc.Scheduler:Scheduler", 1, 0),
  "the constructor's name")

-- cc.FileUtils: a plain object, held untracked.
local files = cc.FileUtils:getInstance()
t.eq(tolua.type(files), "cc.FileUtils", "the file utilities")
t.eq(cc.FileUtils:getInstance(), files, "the same userdata again")
local paths = files:getSearchPaths()
files:addSearchPath("/nonexistent/back/")
local appended = files:getSearchPaths()
t.eq(appended[#appended], "/nonexistent/back/", "one path is appended")
files:addSearchPath("/nonexistent/front/", true)
t.eq(files:getSearchPaths()[1], "/nonexistent/front/", "with true it goes first")
files:setSearchPaths(paths)
t.eq(#files:getSearchPaths(), #paths, "a table of strings sets them")
t.eq(errorOf(function() files:addSearchPath("a", true, 1) end), memberCount("cc.FileUtils:addSearchPath", 3, 1),
  "defaults: the smallest count")
t.eq(errorOf(function() files:loadFilenameLookup() end),
  memberCount("cc.FileUtils:loadFilenameLookupDictionaryFromFile", 0, 1), "the engine's name in the count")
t.eq(errorOf(function() files:loadFilenameLookup({}) end),
  invalid("lua_gx_FileUtils_loadFilenameLookupDictionaryFromFile"), "and in the conversion")

local plist = [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>name</key><string>gx</string><key>size</key><integer>3</integer></dict></plist>]]
local map = files:getValueMapFromData(plist, #plist)
t.eq(map.name, "gx", "a property list read from its bytes")
t.eq(map.size, 3, "numbers too")
t.eq(next(files:getValueMapFromData(plist, 0)), nil, "no bytes, an empty table")
t.eq(files:getValueMapFromData(plist, #plist + 1000).name, "gx", "a count past the text is limited to it")
t.eq(next(files:getValueMapFromData(plist, -5)), nil, "and a negative one reads nothing")

local path = files:getWritablePath() .. "bindings_services.plist"
t.eq(files:writeToFile({ greeting = "hello", list = { 1, 2 } }, path), true, "a map written to a file")
t.eq(files:isFileExist(path), true, "the file is there")
t.eq(files:getValueMapFromFile(path).greeting, "hello", "and reads back")
t.eq(type(files:getFileSize(path)), "number", "its size")
t.eq(files:removeFile(path), true, "removed")

-- cc.UserDefault: its statics (scripts get the store itself through the hand-written layer).
t.eq(type(cc.UserDefault:getXMLFilePath()), "string", "the legacy file's path")
t.eq(type(cc.UserDefault:isXMLFileExist()), "boolean", "whether it exists")
t.eq(errorOf(function() cc.UserDefault.getIntegerForKey(nil, "key") end),
  errors.receiver("lua_gx_UserDefault_getIntegerForKey"), "members need the store")

-- cc.EventDispatcher and the event kinds
local dispatcher = director:getEventDispatcher()
local called = false
local listener = dispatcher:addCustomEventListener("bindings", function() called = true end)
t.eq(tolua.type(listener), "cc.EventListenerCustom", "a custom listener")
t.eq(listener:checkAvailable(), false, "without a callback it is not available")
dispatcher:dispatchEvent(cc.EventCustom:new("bindings"))
t.check(not called, "so no script function is called")
t.eq(tolua.type(dispatcher:addCustomEventListener("bindings", 5)), "cc.EventListenerCustom",
  "the callback argument is not read")
t.eq(errorOf(function() dispatcher:addCustomEventListener("bindings") end),
  memberCount("cc.EventDispatcher:addCustomEventListener", 1, 2), "but it is counted")
t.eq(errorOf(function() dispatcher:addCustomEventListener({}, 5) end),
  invalid("lua_gx_EventDispatcher_addCustomEventListener"), "the name is converted")
local custom = cc.EventCustom:new("a name")
t.eq(custom:getEventName(), "a name", "a custom event's name")
t.eq(custom:getType(), 6, "a custom event")
local target = cc.Node:create()
t.eq(dispatcher:pauseEventListenersForTarget(target), dispatcher, "paused")
t.eq(dispatcher:resumeEventListenersForTarget(target, true), dispatcher, "resumed with its children")
t.eq(errorOf(function() dispatcher:pauseEventListenersForTarget(target, true, 1) end),
  memberCount("cc.EventDispatcher:pauseEventListenersForTarget", 3, 1), "defaults: the smallest count")
t.eq(errorOf(function() dispatcher:pauseEventListenersForTarget(nil) end),
  invalid("lua_gx_EventDispatcher_pauseEventListenersForTarget"), "a null target is refused")
t.check(cc.EventDispatcher:new() ~= dispatcher, "a new dispatcher is not the director's")

local mouse = cc.EventMouse:new(2)
mouse:setCursorPosition(3, 4):setScrollData(5, 6):setMouseButton(1)
t.eq(mouse:getCursorX(), 3, "cursor x")
t.eq(mouse:getCursorY(), 4, "cursor y")
t.eq(mouse:getScrollX(), 5, "horizontal scroll first")
t.eq(mouse:getScrollY(), 6, "vertical scroll second")
t.eq(mouse:getMouseButton(), 1, "the button")
t.eq(tolua.type(cc.EventFocus:new(nil, nil)), "cc.EventFocus", "either widget may be nil")
t.eq(errorOf(function() cc.EventFocus:new({}, nil) end), invalid("lua_gx_EventFocus_constructor"), "not a widget")

-- cc.GLProgram and cc.GLProgramCache
local programs = cc.GLProgramCache:getInstance()
t.eq(programs:getGLProgram("no such program"), nil, "an unknown key")
local program = programs:getGLProgram("ShaderPositionTextureColor")
t.eq(tolua.type(program), "cc.GLProgram", "a built-in program")
t.eq(program:setUniformsForBuiltins(), program, "with the current matrices")
t.eq(program:setUniformsForBuiltins(moved), program, "with a model-view matrix")
t.eq(errorOf(function() program:setUniformsForBuiltins({ 1, 2 }) end),
  memberCount("cc.GLProgram:setUniformsForBuiltins", 1, 0), "a short matrix fails every form")
t.eq(type(program:getAttribLocation("a_position")), "number", "an attribute's location")
local own = cc.GLProgramCache:new()
own:addGLProgram(program, "mine")
t.eq(own:getGLProgram("mine"), program, "a cache of its own")
t.eq(programs:getGLProgram("mine"), nil, "beside the shared one")

-- cc.TextureCache
local textures = director:getTextureCache()
local here = debug.getinfo(1, "S").source:match("^@(.*/)")
local image = here .. "../data/image/rgba.png"
local texture = textures:addImage(image)
t.eq(tolua.type(texture), "cc.Texture2D", "one string: the path form")
t.check(texture:getPixelsWide() > 0, "loaded")
t.eq(textures:getTextureForKey(image), texture, "cached under its path")
t.eq(errorOf(function() textures:addImage("a", "b") end), memberCount("cc.TextureCache:addImage", 2, 1),
  "two strings fit no form")
t.eq(textures:getTextureForKey("not loaded"), nil, "an unknown key")
t.eq(errorOf(function() textures:removeTexture(nil) end), invalid("lua_gx_TextureCache_removeTexture"),
  "a null texture is refused")
t.eq(type(textures:getCachedTextureInfo()), "string", "a description")

-- cc.Device, cc.Application, cc.GLViewImpl
t.eq(type(cc.Device:getDPI()), "number", "a static on the class table")
t.eq(errorOf(cc.Device.getDPI), staticCount("cc.Device:getDPI", -1, 0), "called with a dot")
local application = cc.Application:getInstance()
if application ~= nil then
  t.eq(cc.Application:getInstance(), application, "one application, one userdata")
  t.eq(tolua.type(application), "cc.Application", "the shell's class has no Lua class")
else
  t.eq(application, nil, "no application in the harness: nil")
end
t.eq(errorOf(function() cc.GLViewImpl:createWithRect("view", 5) end), invalid("lua_gx_GLViewImpl_createWithRect"),
  "a number for the rect")
t.eq(errorOf(function() cc.GLViewImpl:createWithRect("view", {}, 1, 2) end),
  staticCount("cc.GLViewImpl:createWithRect", 4, 2), "defaults: the smallest count")

-- cc.AnimationCache and cc.SpriteFrameCache
local animations = cc.AnimationCache:getInstance()
t.eq(animations:getAnimation("none"), nil, "an unknown animation")
t.eq(errorOf(function() animations:addAnimation(nil, "a") end), invalid("lua_gx_AnimationCache_addAnimation"),
  "a null animation is refused")
cc.AnimationCache:destroyInstance()
local fresh = cc.AnimationCache:getInstance()
t.check(fresh ~= animations, "after destroyInstance a new cache")
t.collect()  -- the old one goes with the frame
t.eq(errorOf(function() animations:getAnimation("none") end),
  errors.receiver("lua_gx_AnimationCache_getAnimation"), "the old one is gone")
local frames = cc.SpriteFrameCache:getInstance()
t.eq(frames:getSpriteFrame("none"), nil, "an unknown frame")
t.eq(errorOf(function() frames:addSpriteFrames("sheet.plist", {}) end),
  memberCount("cc.SpriteFrameCache:addSpriteFramesWithFile", 2, 2), "a table is neither file nor texture")
t.eq(errorOf(function() frames:removeSpriteFramesFromTexture(nil) end),
  invalid("lua_gx_SpriteFrameCache_removeSpriteFramesFromTexture"), "a null texture is refused")

-- cc.AsyncTaskPool: plain userdata that destoryInstance empties.
local pool = cc.AsyncTaskPool:getInstance()
t.eq(tolua.type(pool), "cc.AsyncTaskPool", "the pool")
t.eq(cc.AsyncTaskPool:getInstance(), pool, "the same pool")
t.eq(pool:stopTasks(2), pool, "an empty queue stays empty")
t.eq(errorOf(function() pool:stopTasks(3) end), invalid("lua_gx_AsyncTaskPool_stopTasks"), "only three task types")
t.eq(cc.AsyncTaskPool:destoryInstance(), cc.AsyncTaskPool, "the engine's spelling")
t.eq(errorOf(function() pool:stopTasks(0) end), errors.receiver("lua_gx_AsyncTaskPool_stopTasks"),
  "a destroyed pool is not reached")
local newPool = cc.AsyncTaskPool:getInstance()
t.eq(newPool:stopTasks(0), newPool, "the next getInstance makes a new pool")

-- Last: the file utilities made again after destroyInstance.
cc.FileUtils:destroyInstance()
t.eq(errorOf(function() files:isFileExist(path) end), errors.receiver("lua_gx_FileUtils_isFileExist"),
  "the destroyed file utilities are not reached")
t.eq(type(cc.FileUtils:getInstance():isFileExist(path)), "boolean", "new ones are")
