-- What the hot updaters may touch in and around their storage folder, against the HTTP test
-- peer this script starts on 127.0.0.1: a storage path that resolves to the writable folder is
-- never cleared, however it is spelled; clearing stale content takes the updater's files and
-- keeps the game's; a file or folder in the way of an update fails it without committing its
-- manifest; a link at a temporary file is replaced, never written through; a refused storage
-- path reads back as ""; a link at a folder below the storage folder keeps the game's files
-- behind it on every road that removes, moves or writes; a folder that cannot be written
-- leaves the storage wholly old, for both updaters, until it can; an archive that holds a
-- listed asset commits nothing; and a relative storage path is taken from the working folder.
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

-- A folder that no file can be written into. Mode 555 stops an ordinary user; root passes
-- mode bits, so for root the folder is made immutable too (root holds that right unless a
-- container took it away; then the check below fails and says so).
local isRoot = output("id -u") == "0\n"
local function lock(folder)
  sh("chmod 555 '" .. folder .. "'")
  if isRoot then sh("chattr +i '" .. folder .. "' 2>/dev/null") end
  local probe = io.open(folder .. "/probe", "w")
  if probe then
    probe:close()
    os.remove(folder .. "/probe")
  end
  t.check(probe == nil, "nothing can be written into " .. folder
    .. (isRoot and " (as root only the immutable attribute stops a write, and it could not be set)" or ""))
end
local function unlock(folder)
  if isRoot then sh("chattr -i '" .. folder .. "' 2>/dev/null") end
  sh("chmod 755 '" .. folder .. "'")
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
local function manifestText(version, assets, folder)
  folder = folder or "v2"
  return string.format('{"packageUrl": "%s%s/", "remoteManifestUrl": "%s%s/project.manifest", '
    .. '"remoteVersionUrl": "%s%s/version.manifest", "version": "%s", "assets": {%s}}',
    base, folder, base, folder, base, folder, version, assets)
end
-- Publishes `version` with `assets` in the server's `folder` (v2 by default).
local function publish(version, assets, folder)
  folder = folder or "v2"
  writeFile(scratch .. "/srv/" .. folder .. "/project.manifest", manifestText(version, assets, folder))
  writeFile(scratch .. "/srv/" .. folder .. "/version.manifest", manifestText(version, "", folder))
end
-- A zip at `path` holding `entries` ({ name = text }; no quote or backslash in either),
-- written with Python's zipfile.
local function writeZip(path, entries)
  sh("mkdir -p \"$(dirname '" .. path .. "')\"")
  local list = {}
  for name, text in pairs(entries) do
    list[#list + 1] = string.format('("%s", "%s")', name, (text:gsub("\n", "\\n")))
  end
  sh(python .. " -c 'import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], \"w\")\nfor name, text in ["
    .. table.concat(list, ", "):gsub("'", "'\\''") .. "]: z.writestr(name, text)\nz.close()' '" .. path .. "'")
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

-- The folder section 9 makes in the working folder, removed at the end.
local relativeStorage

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

-- 6. A link at a folder below the storage folder, to a folder of the game's: no road that
-- removes, moves or writes there (the stale clear, staging's clean-up, a resumed download, the
-- journal's moves and removals) touches the game's files behind it.
do
  local mine = scratch .. "/mine/"
  local function gameFolder(files)
    sh("rm -rf '" .. mine .. "'")
    for name, text in pairs(files) do writeFile(mine .. name, text) end
    return treeOf(mine)
  end
  -- The game puts a link to its folder where `relative` was.
  local function linkAt(storage, relative)
    local at = storage .. relative
    sh("rm -rf '" .. at .. "' && mkdir -p \"$(dirname '" .. at .. "')\" && ln -s '" .. mine .. "' '" .. at .. "'")
  end
  local function installV2(name, storage)
    local first = watched(bundle1, storage)
    t.check(first.update() and first.has(8), name .. "2.0 is installed")
    first.done()
  end
  local function savedUpdate(storage, states)
    writeFile(storage .. "project.manifest.temp", manifestText("2.0",
      '"a0": {"md5": "", "path": "data/a0.txt", "downloadState": ' .. states[1] .. '}, '
      .. '"b": {"md5": "", "path": "sub/b.txt", "downloadState": ' .. states[2] .. '}'))
  end
  local roads = {
    { "the stale clear", { ["b.txt"] = "the game's b\n" }, function(name, storage)
      installV2(name, storage)
      linkAt(storage, "sub")
      watched(bundle3, storage).done()
    end },
    { "the journal's removal", { ["b.txt"] = "the game's b\n" }, function(name, storage)
      installV2(name, storage)
      linkAt(storage, "sub")
      publish("3.0", '"a0": {"md5": "", "path": "data/a0.txt"}')
      local newer = watched(bundle1, storage)
      t.check(newer.update() and newer.has(8), name .. "3.0, without b, is installed")
      newer.done()
      publish("2.0", v2Assets)
      t.eq(readFile(storage .. "data/a0.txt"), a0, name .. "a0 stays")
    end },
    { "staging's clean-up", { ["a0.txt.temp"] = "the game's own\n" }, function(name, storage)
      savedUpdate(storage, { 0, 0 })
      linkAt(storage, "gx-update-staging/data")
      watched(bundle1, storage).done()
    end },
    { "a resumed download", { ["a0.txt"] = "the game's a0\n", ["a0.txt.temp"] = "the game's own\n" },
      function(name, storage)
        savedUpdate(storage, { 1, 0 })
        linkAt(storage, "gx-update-staging/data")
        local manager = watched(bundle1, storage)
        t.check(manager.update(), name .. "the update ends")
        t.eq(manager.has(8), false, name .. "it does not succeed through the link")
        manager.done()
      end },
    { "the journal's moves at the next start", { ["a0.txt"] = "the game's a0\n" }, function(name, storage)
      -- What a commit a kill cut short leaves, with the game's link in staging.
      savedUpdate(storage, { 2, 2 })
      writeFile(storage .. "gx-update-staging/sub/b.txt", b)
      linkAt(storage, "gx-update-staging/data")
      writeFile(storage .. "gx-update.journal", "move data/a0.txt\nmove sub/b.txt\nmanifest\n")
      local next = watched(bundle1, storage)
      t.eq(next.manager:getLocalManifest():getVersion(), "1.0", name .. "nothing is committed")
      next.done()
      t.eq(readFile(storage .. "data/a0.txt"), nil, name .. "the game's a0 is not moved in")
      t.eq(readFile(storage .. "sub/b.txt"), nil, name .. "nor is b, whose update is not whole")
    end },
  }
  for index, row in ipairs(roads) do
    local name, storage = row[1] .. ": ", scratch .. "/linked-folder" .. index .. "/"
    local before = gameFolder(row[2])
    row[3](name, storage)
    t.eq(treeOf(mine), before, name .. "the game's folder byte for byte")
  end
end

-- The storage folder as the game sees it: its tree without the updaters' own working files
-- (staging, backups, journal, downloaded and temporary manifests, the package).
local function liveTreeOf(folder)
  local lines = {}
  for line in treeOf(folder):gmatch("[^\n]+") do
    if not (line:find("gx-update", 1, true) or line:find("project.manifest.", 1, true)
        or line:find("version.manifest", 1, true)) then
      lines[#lines + 1] = line
    end
  end
  return table.concat(lines, "\n")
end

-- 7. A folder of the game's that cannot be written where an update must put a file (zz/),
-- while the update's other files (data/, a/) could move: the update fails, and the storage is
-- wholly old after it and after the next start, for both updaters; once the folder can be
-- written the update installs.
do
  local newFiles = { ["data/a0.txt"] = "a0 2.0\n", ["data/a1.txt"] = "a1 2.0\n", ["a/x.txt"] = "x 2.0\n",
    ["zz/b.txt"] = "b 2.0\n" }
  local game = "the game's own\n"

  -- The manifest updater, from 1.5 (data/a0.txt, data/a1.txt) to 2.0, which changes both (the
  -- fingerprints differ; being no md5, they are not checked).
  local function assets(version)
    return string.format('"a0": {"md5": "%s", "path": "data/a0.txt"}, "a1": {"md5": "%s", "path": "data/a1.txt"}',
      version, version)
  end
  local oldAssets = assets("1.5")
  local newAssets = assets("2.0") .. ', "x": {"md5": "", "path": "a/x.txt"}, "zb": {"md5": "", "path": "zz/b.txt"}'
  local bundle = scratch .. "/bundle-ro/project.manifest"
  writeFile(bundle, manifestText("1.0", "", "ro"))
  publish("1.5", oldAssets, "ro")
  writeFile(scratch .. "/srv/ro/data/a0.txt", "a0 1.5\n")
  writeFile(scratch .. "/srv/ro/data/a1.txt", "a1 1.5\n")
  local storage = scratch .. "/readonly/"
  local first = watched(bundle, storage)
  t.check(first.update() and first.has(8), "manifest updater: 1.5 is installed")
  first.done()
  writeFile(storage .. "zz/mine.txt", game)
  local before = liveTreeOf(storage)
  publish("2.0", newAssets, "ro")
  for path, text in pairs(newFiles) do writeFile(scratch .. "/srv/ro/" .. path, text) end
  lock(storage .. "zz")
  local failing = watched(bundle, storage)
  t.check(failing.update(), "manifest updater: the update ends")
  t.eq(failing.has(8), false, "manifest updater: it is not reported finished")
  t.check(failing.has(7) and failing.has(9), "manifest updater: it is reported failed (7, then 9)")
  failing.done()
  t.eq(liveTreeOf(storage), before, "manifest updater: the storage is wholly old after the failed update")
  local next = watched(bundle, storage)
  t.eq(next.manager:getLocalManifest():getVersion(), "1.5", "manifest updater: the next start is at 1.5")
  next.done()
  t.eq(liveTreeOf(storage), before, "manifest updater: the storage is wholly old after the next start")
  unlock(storage .. "zz")
  local last = watched(bundle, storage)
  t.check(last.update() and last.has(8), "manifest updater: the update installs once zz/ can be written")
  t.eq(last.manager:getLocalManifest():getVersion(), "2.0", "manifest updater: 2.0 is local")
  last.done()
  for path, text in pairs(newFiles) do t.eq(readFile(storage .. path), text, "manifest updater: " .. path) end
  t.eq(readFile(storage .. "zz/mine.txt"), game, "manifest updater: the game's file stays")

  -- The package updater, from package 1 (data/a0.txt, data/a1.txt) to package 2.
  local folder = scratch .. "/readonly-package/"
  sh("mkdir -p '" .. folder .. "'")
  local function serve(version, entries)
    writeFile(scratch .. "/srv/ro-package/version.txt", version)
    writeZip(scratch .. "/srv/ro-package/pkg.zip", entries)
  end
  local packageUrl, versionUrl = base .. "ro-package/pkg.zip", base .. "ro-package/version.txt"
  serve("1", { ["data/a0.txt"] = "a0 1\n", ["data/a1.txt"] = "a1 1\n" })
  local package = cc.AssetsManager:new(packageUrl, versionUrl, folder)
  package:retain()
  package:deleteVersion()
  local result
  package:setDelegate(function() result = "success" end, 1)
  package:setDelegate(function(code) result = code end, 2)
  local function updated()
    result = nil
    package:update()
    t.check(t.waitFor(function() return result ~= nil end, 30), "package updater: the update ends")
    return result
  end
  t.eq(updated(), "success", "package updater: package 1 is installed")
  writeFile(folder .. "zz/mine.txt", game)
  local packageBefore = liveTreeOf(folder)
  serve("2", newFiles)
  lock(folder .. "zz")
  t.eq(updated(), 3, "package updater: it fails as a package that cannot be put in place (3)")
  t.eq(liveTreeOf(folder), packageBefore, "package updater: the storage is wholly old after the failed update")
  local again = cc.AssetsManager:new(packageUrl, versionUrl, folder)
  again:retain()
  t.eq(again:checkUpdate(), true, "package updater: the next start finds package 2 again")
  again:release()
  t.eq(liveTreeOf(folder), packageBefore, "package updater: the storage is wholly old after the next start")
  unlock(folder .. "zz")
  t.eq(updated(), "success", "package updater: the update installs once zz/ can be written")
  for path, text in pairs(newFiles) do t.eq(readFile(folder .. path), text, "package updater: " .. path) end
  t.eq(readFile(folder .. "zz/mine.txt"), game, "package updater: the game's file stays")
  package:deleteVersion()
  package:release()
  fileUtils:setSearchPaths(searchPaths)
end

-- 8. An archive that holds a file at a path the manifest lists: the archive fails as one that
-- cannot be unpacked (10, then 9) and nothing is committed: the listed asset keeps its bytes
-- and the manifest stays at 2.0.
do
  local storage = scratch .. "/clash/"
  local first = watched(bundle1, storage)
  t.check(first.update() and first.has(8), "2.0 is installed")
  first.done()
  writeZip(scratch .. "/srv/v2/pack.zip", { ["data/a0.txt"] = "from the archive", ["other.txt"] = "other" })
  publish("3.0", v2Assets .. ', "pack": {"md5": "", "path": "pack.zip", "compressed": true}')
  local clash = watched(bundle1, storage)
  t.check(clash.update(), "the update with the archive ends")
  t.eq(clash.has(8), false, "it is not reported finished")
  t.check(clash.has(10) and clash.has(9), "the archive fails (10), then the update (9)")
  clash.done()
  publish("2.0", v2Assets)
  t.eq(readFile(storage .. "data/a0.txt"), a0, "the listed asset keeps its bytes")
  t.eq(readFile(storage .. "other.txt"), nil, "nothing of the archive is in place")
  local next = watched(bundle1, storage)
  t.eq(next.manager:getLocalManifest():getVersion(), "2.0", "2.0 stays committed")
  next.done()
end

-- 9. A relative storage path is taken from the working folder: the update installs there.
do
  local relative = "gx-hot-update-relative-" .. tostring(os.time()) .. "/"
  local absolute = output("pwd"):gsub("\n$", "") .. "/" .. relative
  relativeStorage = absolute
  local manager = watched(bundle1, relative)
  t.eq(manager.manager:getStoragePath(), absolute, "the storage path, made absolute")
  t.check(manager.update() and manager.has(8), "the update succeeds")
  t.eq(manager.manager:getLocalManifest():getVersion(), "2.0", "2.0 is local")
  manager.done()
  t.eq(readFile(absolute .. "data/a0.txt"), a0, "its file is in the working folder's " .. relative)
end
end

-- The checks run in a protected call, so the peer is stopped whatever fails.
local ok, failure = pcall(run)

if relativeStorage then sh("rm -rf '" .. relativeStorage .. "'") end
if isRoot then sh("chattr -R -i '" .. scratch .. "' 2>/dev/null") end
sh("chmod -R u+w '" .. scratch .. "'")
fileUtils:setWritablePath(writableBefore)
fileUtils:setSearchPaths(searchPaths)
require("http_peer").stop(peer, port)
os.execute("rm -rf '" .. scratch .. "'")
if not ok then error(failure, 0) end
