-- What the hot updaters may touch in and around their storage folder, against the HTTP test
-- peer this script starts on 127.0.0.1: a storage path that resolves to the writable folder is
-- never cleared, however it is spelled; clearing stale content takes the updater's files and
-- keeps the game's; a file or folder in the way of an update fails it without committing its
-- manifest; a link at a temporary file is replaced, never written through; and a refused
-- storage path reads back as "".
local t = require "gxtest"
local socket = require "socket"

local here = debug.getinfo(1, "S").source:sub(2):match("(.*/)")
local python = "'" .. (os.getenv("GX_PYTHON3") or "python3") .. "'"
local scratch = io.popen("mktemp -d"):read("*l")
local peer = io.popen(python .. " '" .. here .. "../net/peers/http_peer.py' --no-stdin --max-seconds 120 --root '"
  .. scratch .. "/srv'", "r")
local port = tonumber((peer:read("*l") or ""):match("^PORT (%d+)$"))
t.check(port ~= nil, "the peer started")
local base = "http://127.0.0.1:" .. tostring(port) .. "/files/"

local fileUtils = cc.FileUtils:getInstance()
local dispatcher = cc.Director:getInstance():getEventDispatcher()
local searchPaths = fileUtils:getSearchPaths()
local writableBefore = fileUtils:getWritablePath()
local writable = scratch .. "/Documents/"

local function sh(command)
  local status = os.execute(command)
  return status == 0 or status == true
end

local function readFile(path)
  local file = io.open(path, "rb")
  if not file then return nil end
  local bytes = file:read("*a")
  file:close()
  return bytes
end

local function writeFile(path, bytes)
  sh("mkdir -p \"$(dirname '" .. path .. "')\"")
  local file = assert(io.open(path, "wb"))
  file:write(bytes)
  file:close()
end

local function output(command)
  local pipe = io.popen(command)
  local text = pipe:read("*a")
  pipe:close()
  return text
end

-- Every path under `folder` with its kind (and a link's target).
local function listOf(folder)
  return output("cd '" .. folder .. "' && find . -printf '%p %y %l\\n' | sort")
end

-- The same, and each file's bytes by md5.
local function treeOf(folder)
  return listOf(folder) .. output("cd '" .. folder .. "' && find . -type f -exec md5sum {} + | sort")
end

-- The server's version 2.0: data/a0.txt and sub/b.txt. The bundles: 1.0 without assets, and
-- 3.0, which an application brings when it ships newer content.
local a0, b = "a0, version 2\n" .. string.rep("a", 4000), "b, version 2\n"
local function manifestText(version, assets)
  return string.format('{"packageUrl": "%sv2/", "remoteManifestUrl": "%sv2/project.manifest", '
    .. '"remoteVersionUrl": "%sv2/version.manifest", "version": "%s", "assets": {%s}}',
    base, base, base, version, assets)
end
local v2Assets = '"a0": {"md5": "", "path": "data/a0.txt"}, "b": {"md5": "", "path": "sub/b.txt"}'
writeFile(scratch .. "/srv/v2/project.manifest", manifestText("2.0", v2Assets))
writeFile(scratch .. "/srv/v2/version.manifest", manifestText("2.0", ""))
writeFile(scratch .. "/srv/v2/data/a0.txt", a0)
writeFile(scratch .. "/srv/v2/sub/b.txt", b)
local bundle1, bundle3 = scratch .. "/bundle1/project.manifest", scratch .. "/bundle3/project.manifest"
writeFile(bundle1, manifestText("1.0", ""))
writeFile(bundle3, manifestText("3.0", ""))

-- An updater on `storage` with `bundle` as the application's manifest, and the codes of its events.
local function watched(bundle, storage)
  local manager = cc.AssetsManagerEx:create(bundle, storage)
  manager:retain()
  local seen = { manager = manager, codes = {}, events = {} }
  seen.listener = cc.EventListenerAssetsManagerEx:create(manager, function(event)
    seen.codes[#seen.codes + 1] = event:getEventCode()
    seen.events[#seen.events + 1] = { code = event:getEventCode(), id = event:getAssetId(), message = event:getMessage() }
  end)
  dispatcher:addEventListenerWithFixedPriority(seen.listener, 1)
  function seen.has(code)
    for _, seen_ in ipairs(seen.codes) do if seen_ == code then return true end end
    return false
  end
  -- Updates until the update ends: 8 all assets updated, 9 incomplete, 4 current, 1 or 2 failed.
  function seen.update()
    manager:update()
    return t.waitFor(function()
      return seen.has(8) or seen.has(9) or seen.has(4) or seen.has(1) or seen.has(2)
    end, 30)
  end
  function seen.done()
    dispatcher:removeEventListener(seen.listener)
    manager:release()
    fileUtils:setSearchPaths(searchPaths)
  end
  return seen
end

local function freshWritable()
  sh("rm -rf '" .. writable .. "'")
  writeFile(writable .. "save.dat", "the game's save\0\255\n")
  writeFile(writable .. "keep/save.dat", "the game's other save\n")
end

local function run()
fileUtils:setWritablePath(writable)
t.eq(fileUtils:getWritablePath(), writable, "the writable folder is the scratch one")

-- 1. Whatever the spelling of the writable folder as storage path, a newer bundled manifest
-- clears nothing in it: the game's saves, the record of storage folders and the update's
-- files stay byte for byte.
do
  sh("ln -s '" .. writable .. "' '" .. scratch .. "/docs-link'")
  local spellings = {
    { "plain", writable },
    { "dot-dot", writable .. "keep/../" },
    { "dot", writable .. "./" },
    { "double slash", (writable:gsub("/Documents/$", "//Documents/")) },
    { "link", scratch .. "/docs-link/" },
  }
  for _, row in ipairs(spellings) do
    local name, storage = row[1] .. ": ", row[2]
    freshWritable()
    local first = watched(bundle1, storage)
    t.check(first.update(), name .. "the update to 2.0 ends")
    t.check(first.has(8), name .. "and succeeds")
    first.done()
    t.eq(readFile(writable .. "data/a0.txt"), a0, name .. "its file is in the writable folder")
    local before = treeOf(writable)
    t.clearLog()
    local newer = watched(bundle3, storage)
    t.eq(newer.manager:getLocalManifest():getVersion(), "3.0", name .. "the bundle's 3.0 is local")
    newer.done()
    t.eq(treeOf(writable), before, name .. "the writable folder byte for byte")
    t.eq(#t.logged("the stale update in it is not cleared"), 1, name .. "the refusal is logged")
  end
end

-- 2. The stale-content clear in a storage folder that also holds the game's own files takes
-- the update's files (and the folders only they filled) and keeps the game's.
do
  freshWritable()
  local storage = writable .. "keep/"
  writeFile(storage .. "notes.tmp", "the game's notes\n")
  writeFile(storage .. "data/mine.txt", "the game's data\n")
  local gameFiles = { "save.dat", "notes.tmp", "data/mine.txt" }
  local kept = {}
  for _, path in ipairs(gameFiles) do kept[path] = readFile(storage .. path) end
  local first = watched(bundle1, storage)
  t.check(first.update() and first.has(8), "the update to 2.0 succeeds")
  first.done()
  t.eq(readFile(storage .. "sub/b.txt"), b, "its files are in place")
  local newer = watched(bundle3, storage)
  newer.done()
  for _, path in ipairs(gameFiles) do t.eq(readFile(storage .. path), kept[path], "the game's " .. path) end
  t.eq(listOf(storage), ". d \n./data d \n./data/mine.txt f \n./notes.tmp f \n./save.dat f \n",
    "nothing but the game's files: the update's files, manifests and emptied folders are gone")
  t.eq(readFile(writable .. "save.dat"), "the game's save\0\255\n", "the save beside it")
end

-- 3. A file or folder of the game's where the update must put a file: the update fails
-- without committing its manifest, the game's file stays, the next check finds the update
-- again, and once the obstacle is gone the next run installs it.
do
  local obstacles = {
    { "a file where a folder goes", "data", "data" },
    { "a folder where a file goes", "data/a0.txt/inner", "data/a0.txt" },
  }
  for index, row in ipairs(obstacles) do
    local name, storage, game = row[1] .. ": ", scratch .. "/obstacle" .. index .. "/", "the game's own\n"
    writeFile(storage .. row[2], game)
    t.clearLog()
    local first = watched(bundle1, storage)
    t.check(first.update(), name .. "the update ends")
    t.eq(first.has(8), false, name .. "it is not reported finished")
    t.check(first.has(9), name .. "it is reported incomplete")
    local failed
    for _, event in ipairs(first.events) do if event.code == 7 then failed = event end end
    t.check(failed ~= nil, name .. "the file is reported")
    t.eq(failed and failed.id, "a0", name .. "under its asset key")
    t.eq(first.manager:getState(), 10, name .. "the last update failed")
    t.check(#t.logged("cannot take its place") > 0, name .. "the reason is logged")
    first.done()
    t.eq(readFile(storage .. "project.manifest"), nil, name .. "no manifest committed")
    t.eq(readFile(storage .. "sub/b.txt"), nil, name .. "no file moved")
    t.eq(readFile(storage .. row[2]), game, name .. "the game's own stays")

    local again = watched(bundle1, storage)
    t.eq(again.manager:getLocalManifest():getVersion(), "1.0", name .. "the next run is still at 1.0")
    again.manager:checkUpdate()
    t.check(t.waitFor(function() return #again.codes > 0 and again.codes[#again.codes] ~= 5 end, 30),
      name .. "its check ends")
    t.check(again.has(3), name .. "and finds the update again")
    again.done()

    sh("rm -rf '" .. storage .. row[3] .. "'")
    local last = watched(bundle1, storage)
    t.check(last.update(), name .. "once the obstacle is gone the update ends")
    t.check(last.has(8) or last.has(4), name .. "with the update in place")
    last.done()
    t.eq(readFile(storage .. "data/a0.txt"), a0, name .. "the file arrived")
    t.eq(readFile(storage .. "sub/b.txt"), b, name .. "and the other")
    local check = watched(bundle1, storage)
    t.eq(check.manager:getLocalManifest():getVersion(), "2.0", name .. "2.0 is committed")
    check.done()
  end
end

-- 4. A link at each temporary file the updaters write (the version file's, the manifest's,
-- a resumed asset's, the package's): the update succeeds and the link's target is unchanged.
do
  local outside = scratch .. "/outside/"
  local targets = { "version.txt", "manifest.txt", "asset.txt", "package.txt" }
  for _, name in ipairs(targets) do writeFile(outside .. name, "the game's " .. name .. "\n") end
  local before = treeOf(outside)
  local function link(target, at)
    sh("mkdir -p \"$(dirname '" .. at .. "')\" && ln -s '" .. outside .. target .. "' '" .. at .. "'")
  end

  -- The manifest-based updater, resuming an unfinished update of 2.0: with links at the
  -- version file's and the manifest's partial files, a0 recorded as arrived and its staging
  -- lost (it must come again, not be committed missing); then with a link as a0's partial file.
  local resumes = {
    { "links at the version file and the manifest", "2", function(storage)
      link("version.txt", storage .. "version.manifest.temp")
      link("manifest.txt", storage .. "project.manifest.remote.temp")
    end },
    { "a link as the resumed asset's partial file", "1", function(storage)
      link("asset.txt", storage .. "gx-update-staging/data/a0.txt.temp")
    end },
  }
  for index, row in ipairs(resumes) do
    local name, storage = row[1] .. ": ", scratch .. "/linked" .. index .. "/"
    writeFile(storage .. "project.manifest.temp", manifestText("2.0",
      '"a0": {"md5": "", "path": "data/a0.txt", "downloadState": ' .. row[2] .. '}, '
      .. '"b": {"md5": "", "path": "sub/b.txt", "downloadState": 1}'))
    if index == 2 then row[3](storage) end
    local manager = watched(bundle1, storage)
    if index == 1 then row[3](storage) end  -- after the leftovers of a killed run are gone
    t.check(manager.update(), name .. "the update ends")
    t.check(manager.has(8), name .. "and succeeds")
    manager.done()
    t.eq(readFile(storage .. "data/a0.txt"), a0, name .. "a0 is whole")
    t.eq(readFile(storage .. "sub/b.txt"), b, name .. "b too")
  end

  -- The single-package updater.
  local single = scratch .. "/single/"
  sh("mkdir -p '" .. single .. "'")
  writeFile(scratch .. "/srv/package/version.txt", "5")
  sh(python .. " -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], \"w\"); "
    .. "z.writestr(\"pkg/p.txt\", \"from the package\\n\"); z.close()' '" .. scratch .. "/srv/package/pkg.zip'")
  link("package.txt", single .. "gx-update-temp-package.zip")
  local package = cc.AssetsManager:new(base .. "package/pkg.zip", base .. "package/version.txt", single)
  package:retain()
  package:deleteVersion()
  local succeeded, failed = false, {}
  package:setDelegate(function() succeeded = true end, 1)
  package:setDelegate(function(code) failed[#failed + 1] = code end, 2)
  package:update()
  t.check(t.waitFor(function() return succeeded or #failed > 0 end, 30), "the package update ends")
  t.check(succeeded, "the package update succeeds through a link")
  t.eq(readFile(single .. "pkg/p.txt"), "from the package\n", "the package's file")
  package:deleteVersion()
  package:release()
  fileUtils:setSearchPaths(searchPaths)

  t.eq(treeOf(outside), before, "every link's target byte for byte")
end

-- 5. A storage path holding a zero character reads back as "", for both updaters.
do
  local zeroPath = writable .. "keep\0/update/"
  local refused = {
    { "cc.AssetsManagerEx", function() return cc.AssetsManagerEx:create(bundle1, zeroPath) end },
    { "cc.AssetsManager", function() return cc.AssetsManager:new(base .. "package/pkg.zip", "", zeroPath) end },
  }
  for _, row in ipairs(refused) do
    local manager = row[2]()
    t.eq(manager:getStoragePath(), "", row[1] .. ": no storage path")
  end
  fileUtils:setSearchPaths(searchPaths)
end
end

-- The checks run in a protected call, so the peer is stopped whatever fails.
local ok, failure = pcall(run)

fileUtils:setWritablePath(writableBefore)
fileUtils:setSearchPaths(searchPaths)
require("http_peer").stop(peer, port)
os.execute("rm -rf '" .. scratch .. "'")
if not ok then error(failure, 0) end
