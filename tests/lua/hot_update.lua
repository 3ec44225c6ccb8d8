-- The hot updaters from scripts, against the HTTP test peer this script starts on 127.0.0.1
-- (serving the fixture that tests/data/hotupdate/make_fixture.py writes): the argument rules
-- of "cc.AssetsManager" and "cc.AssetsManagerEx", a whole update followed through a
-- "cc.EventListenerAssetsManagerEx", a single-package update heard through setDelegate, the
-- single-package updater refusing a storage path that holds a zero character and an empty
-- one alike, and a package that fills the disk reported as a file that cannot be written.
local t = require "gxtest"
local socket = require "socket"
local errors = require "bindings_errors"

local here = debug.getinfo(1, "S").source:sub(2):match("(.*/)")
-- The interpreter the test run names (ctest sets it), else the first on the PATH.
local python = "'" .. (os.getenv("GX_PYTHON3") or "python3") .. "'"
local scratch = io.popen("mktemp -d"):read("*l")
local requests = scratch .. "/requests.log"
local peer = io.popen(python .. " '" .. here .. "../net/peers/http_peer.py' --no-stdin --max-seconds 120 --root '"
  .. scratch .. "' --log '" .. requests .. "'", "r")
local port = tonumber((peer:read("*l") or ""):match("^PORT (%d+)$"))
t.check(port ~= nil, "the peer started")
local base = "http://127.0.0.1:" .. tostring(port) .. "/files/"
t.check(os.execute(python .. " '" .. here .. "../data/hotupdate/make_fixture.py' '" .. scratch .. "' '" .. base .. "'"),
  "the fixture is written")
t.check(os.execute("cp -r '" .. scratch .. "/v2' '" .. scratch .. "/current'"), "v2 is published")
-- The single-package updater stores into folders that exist.
t.check(os.execute("mkdir -p '" .. scratch .. "/made' '" .. scratch .. "/single'"), "its folders are made")

local waitFor = t.waitFor

local function readFile(path)
  local file = io.open(path, "rb")
  if not file then return nil end
  local bytes = file:read("*a")
  file:close()
  return bytes
end

local function writeFile(path, bytes)
  local file = assert(io.open(path, "wb"))
  file:write(bytes)
  file:close()
end

-- Every path under `folder` with its kind and size, one a line.
local function treeOf(folder)
  local listing = io.popen("cd '" .. folder .. "' && find . -printf '%p %y %s\\n' | sort")
  local text = listing:read("*a")
  listing:close()
  return text
end

-- The three roads a storage path takes into "cc.AssetsManager".
local function storageRoads(path, packageUrl, versionUrl)
  local function ignore() end
  return {
    { "new", function() return cc.AssetsManager:new(packageUrl, versionUrl, path) end },
    { "create", function() return cc.AssetsManager:create(packageUrl, versionUrl, path, ignore, ignore, ignore) end },
    { "setStoragePath", function()
      local manager = cc.AssetsManager:new(packageUrl, versionUrl, scratch .. "/made")
      manager:setStoragePath(path)
      return manager
    end },
  }
end

-- An updater whose storage path is refused: it has none, and checkUpdate and update each
-- report FILE_CREATION_FAILED (0) once, without a request, progress or success.
local function expectRefused(name, manager)
  local failed, other = {}, 0
  manager:setDelegate(function() other = other + 1 end, 0)
  manager:setDelegate(function() other = other + 1 end, 1)
  manager:setDelegate(function(code) failed[#failed + 1] = code end, 2)
  t.eq(manager:getStoragePath(), "", name .. "no storage path")
  writeFile(requests, "")
  t.eq(manager:checkUpdate(), false, name .. "checkUpdate finds nothing to install")
  t.check(waitFor(function() return #failed == 1 end), name .. "checkUpdate reports")
  manager:update()
  t.check(waitFor(function() return #failed == 2 end), name .. "update reports")
  t.frames(3)
  t.eq(table.concat(failed, " "), "0 0", name .. "FILE_CREATION_FAILED, once a call")
  t.eq(other, 0, name .. "no progress, no success")
  t.eq(readFile(requests), "", name .. "no request")
end

local function run()
-- The argument rules.
do
  local called = 0
  local function count() called = called + 1 end
  local made = cc.AssetsManager:create(base .. "package/pkg.zip", base .. "package/version.txt", scratch .. "/made",
    count, count, count)
  t.eq(tolua.type(made), "cc.AssetsManager", "create with three strings and three functions")
  made:retain()
  made:deleteVersion()
  made:update()
  t.check(waitFor(function() return made:getVersion() == "7" end, 20), "the update runs")
  t.frames(2)
  t.eq(called, 0, "none of the three functions is ever called")
  made:release()

  local empty = cc.AssetsManager:new()
  t.eq(empty:getPackageUrl(), "", "no package URL")
  t.eq(empty:getVersionFileUrl(), "", "no version-file URL")
  t.eq(empty:getStoragePath(), "", "no storage path")
  t.eq(empty:checkUpdate(), false, "nothing to check")
  t.eq(empty:getConnectionTimeout(), 8, "the default connect time-out")
  errors.expect({
    { function() cc.AssetsManager:new("a", "b", "c", "d") end, errors.member("cc.AssetsManager:AssetsManager", 4, 0) },
    { function() cc.AssetsManager:create("a", "b", "c") end, errors.static("cc.AssetsManager:create", 3, 6) },
    { function() cc.AssetsManager:create({}, "b", "c", 1, 2, 3) end,
      errors.invalid("lua_gx_extension_AssetsManager_create") },
    { function() cc.AssetsManagerEx:create("x") end, errors.static("cc.AssetsManagerEx:create", 1, 2) },
  }, "argument rules")
end

-- A whole update, followed by a listener.
do
  local storage = scratch .. "/storage/"
  local manager = cc.AssetsManagerEx:create(scratch .. "/bundle/project.manifest", storage)
  manager:retain()
  t.eq(tolua.type(manager:getLocalManifest()), "cc.Manifest", "the local manifest")
  t.eq(manager:getLocalManifest():getVersion(), "1.0", "v1")
  local seen = {}
  local listener = cc.EventListenerAssetsManagerEx:create(manager, function(event)
    seen[#seen + 1] = { code = event:getEventCode(), id = event:getAssetId(), message = event:getMessage(),
      percent = event:getPercent(), byFile = event:getPercentByFile(), manager = event:getAssetsManagerEx() }
  end)
  t.eq(tolua.type(listener), "cc.EventListenerAssetsManagerEx", "the listener")
  cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  manager:update()
  t.check(waitFor(function()
    local last = seen[#seen]
    return last ~= nil and (last.code == 8 or last.code == 9)
  end, 30), "the update ends")
  local first
  for _, event in ipairs(seen) do
    if event.code ~= 5 then first = first or event.code end
  end
  t.eq(first, 3, "a newer version first, after the version file's progress")
  t.eq(seen[#seen].code, 8, "all assets updated last")
  local downloaded, started, byFile = 0, false, 0
  for _, event in ipairs(seen) do
    if event.code == 6 then downloaded = downloaded + 1 end
    if event.code == 5 and event.message == "Start to update 3 files from remote package." then
      started = true
      t.eq(event.id, "", "the start has no asset id")
    end
    if event.code == 5 and event.id == "" then byFile = event.byFile end
    t.eq(event.manager, manager, "each event carries its updater")
  end
  t.eq(downloaded, 3, "three assets")
  t.check(started, "the start message")
  t.eq(byFile, 100, "every file")
  t.eq(manager:getState(), 9, "the version is current")
  t.eq(manager:getRemoteManifest(), nil, "no remote manifest after a success")
  local local_ = manager:getLocalManifest()
  t.eq(local_:getVersion(), "2.0", "v2 is local")
  t.eq(local_:isLoaded(), true, "loaded")
  local paths = local_:getSearchPaths()
  t.eq(paths[1], storage, "the root first")
  t.eq(paths[2], storage .. "res/hd/", "then the entries from the last")
  t.eq(errors.of(function() cc.EventListenerAssetsManagerEx:create(manager) end),
    "create has wrong number of arguments: 1, was expecting 2 \n", "the listener's count text")
  -- An object of another class is no updater: refused before the engine reads it as one.
  for _, other in ipairs({ cc.Sprite:create(), manager:getLocalManifest() }) do
    t.eq(errors.of(function() cc.EventListenerAssetsManagerEx:create(other, function() end) end),
      errors.invalid("lua_gx_extension_EventListenerAssetsManagerEx_create"), tolua.type(other) .. " as the updater")
  end
  cc.Director:getInstance():getEventDispatcher():removeEventListener(listener)
  manager:release()
end

-- A single-package update heard through the script delegate.
do
  local manager = cc.AssetsManager:new(base .. "package-v8/pkg.zip", base .. "package-v8/version.txt",
    scratch .. "/single")
  manager:retain()
  manager:deleteVersion()
  local progress, succeeded, failed = {}, 0, {}
  -- One bridge serves the three kinds: were a bridge made per call, the progress and success
  -- functions would sit on bridges the updater no longer calls.
  manager:setDelegate(function(percent) progress[#progress + 1] = percent end, 0)
  manager:setDelegate(function() succeeded = succeeded + 1 end, 1)
  manager:setDelegate(function(code) failed[#failed + 1] = code end, 2)
  manager:update()
  t.check(waitFor(function() return succeeded == 1 end, 20), "success arrives")
  t.check(#progress > 0, "progress arrives")
  t.eq(progress[#progress], 100, "up to 100")
  t.eq(manager:getVersion(), "8", "the installed version")
  manager:update()
  t.check(waitFor(function() return #failed == 1 end), "the unchanged version is reported")
  t.eq(failed[1], 2, "VERSION_UNCHANGED")
  t.eq(errors.of(function() manager:setDelegate(function() end) end),
    "cc.AssetsManager:setDelegate has wrong number of arguments: 1, was expecting 2\n", "setDelegate's count text")
  manager:release()
end

-- A storage path holding a zero character, by each road a path takes in. Cut at the zero it
-- would name the game's keep/, and the package (save.dat, added/new.txt) would overwrite the
-- game's save. It is refused: logged once, no storage path, checkUpdate and update report
-- FILE_CREATION_FAILED (0) without a request, and nothing is written under keep/ or beside it,
-- put in front of the search paths or recorded as a version.
do
  local game = scratch .. "/game/"
  t.check(os.execute("mkdir -p '" .. game .. "keep'"), "the game's folder")
  local save = "the game's own save\0\255\n"
  writeFile(game .. "keep/save.dat", save)
  local zeroPath = game .. "keep\0/update/"
  local packageUrl, versionUrl = base .. "package-save/pkg.zip", base .. "package-save/version.txt"
  local roads = storageRoads(zeroPath, packageUrl, versionUrl)
  local fileUtils = cc.FileUtils:getInstance()
  local searchPaths = fileUtils:getSearchPaths()
  local gameTree, pathsText = treeOf(game), table.concat(searchPaths, "\n")
  local refused = "AssetsManager: the storage path holds a zero character; it is not used"
  local control
  for _, road in ipairs(roads) do
    local name = road[1] .. ": "
    t.clearLog()
    local manager = road[2]()
    manager:retain()
    local versionBefore = manager:getVersion()
    expectRefused(name, manager)
    t.eq(readFile(game .. "keep/save.dat"), save, name .. "the game's save byte for byte")
    t.eq(treeOf(game), gameTree, name .. "nothing made under keep/ or beside it")
    t.eq(table.concat(fileUtils:getSearchPaths(), "\n"), pathsText, name .. "the search paths as they were")
    t.eq(manager:getVersion(), versionBefore, name .. "no version recorded")
    t.eq(#t.logged(refused), 1, name .. "the refusal logged once")
    if road[1] == "setStoragePath" then control = manager else manager:release() end
  end

  -- A usable path set afterwards updates as ever; the package does hold what would have
  -- overwritten the game's save.
  local installed = scratch .. "/installed/"
  t.check(os.execute("mkdir -p '" .. installed .. "'"), "a usable folder")
  local succeeded = false
  control:setDelegate(function() succeeded = true end, 1)
  control:setStoragePath(installed)
  t.eq(control:getStoragePath(), installed, "the usable path is taken")
  control:deleteVersion()
  control:update()
  t.check(waitFor(function() return succeeded end, 20), "the update succeeds")
  t.eq(readFile(installed .. "save.dat"), "the package's save.dat\n", "the package's save.dat")
  t.eq(readFile(installed .. "added/new.txt"), "added by the package\n", "and its other file")
  t.eq(control:getVersion(), "9", "version 9 installed")
  t.eq(fileUtils:getSearchPaths()[1], installed, "its folder in front of the search paths")
  fileUtils:setSearchPaths(searchPaths)
  t.eq(readFile(game .. "keep/save.dat"), save, "the game's save is still its own")
  control:release()
end

-- An empty storage path names no folder the package could be created in: by each road a path
-- takes in, checkUpdate and update report FILE_CREATION_FAILED (0) without a request, as for a
-- path holding a zero character.
do
  local packageUrl, versionUrl = base .. "package-save/pkg.zip", base .. "package-save/version.txt"
  for _, road in ipairs(storageRoads("", packageUrl, versionUrl)) do
    local manager = road[2]()
    manager:retain()
    expectRefused("empty path, " .. road[1] .. ": ", manager)
    manager:release()
  end
end

-- A package that fills the disk: the update runs in a child process of this runner whose
-- files cannot grow past 256 KiB (so every write of the 1 MiB package past that fails, as on a
-- full disk; the signal such a write raises is ignored, as the failed write is what counts).
-- It reports FILE_CREATION_FAILED (0), not a network failure, and the partial package goes.
do
  local folder, storage = scratch .. "/package-big/", scratch .. "/full/"
  os.execute("mkdir -p '" .. folder .. "' '" .. storage .. "'")
  writeFile(folder .. "version.txt", "1")
  t.check(os.execute(python .. " -c 'import os, sys, zipfile; z = zipfile.ZipFile(sys.argv[1], \"w\"); "
    .. "z.writestr(\"big.bin\", os.urandom(1 << 20)); z.close()' '" .. folder .. "pkg.zip'"), "the package is written")
  -- The runner itself: the parent of the shell that popen starts.
  local runner = io.popen("readlink /proc/$PPID/exe"):read("*l")
  local child = io.popen("env GX_PACKAGE_URL='" .. base .. "package-big/pkg.zip' GX_VERSION_URL='" .. base
    .. "package-big/version.txt' GX_STORAGE='" .. storage .. "' XDG_DATA_HOME='" .. scratch .. "/child-data' "
    .. "MESA_SHADER_CACHE_DISABLE=true sh -c \"trap '' XFSZ; ulimit -f 512; exec '" .. runner .. "' '" .. here
    .. "fixtures/package_update.lua'\" 2>&1"):read("*a")
  t.check(child:find("PACKAGE CODES 0\n", 1, true) ~= nil, "FILE_CREATION_FAILED, once:\n" .. child)
  t.eq(readFile(storage .. "gx-update-temp-package.zip"), nil, "the partial package is gone")
end
end

-- The checks run in a protected call, so the peer is stopped whatever fails.
local ok, failure = pcall(run)

require("http_peer").stop(peer, port)
os.execute("rm -rf '" .. scratch .. "'")
if not ok then error(failure, 0) end
