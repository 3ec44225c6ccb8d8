#include "network/AssetsManagerEx.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/AsyncTaskPool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/StringUtils.h"
#include "host/Log.h"
#include "host/RunLoop.h"
#include "host/SafeFiles.h"
#include "network/UpdateFiles.h"
#include "platform/FileUtils.h"

namespace gx {
namespace extension {

namespace files = update_files;

const std::string AssetsManagerEx::VERSION_ID = "@version";
const std::string AssetsManagerEx::MANIFEST_ID = "@manifest";
const std::string AssetsManagerEx::BATCH_UPDATE_ID = "@batch_update";

namespace {

constexpr const char* kVersionFilename = "version.manifest";
constexpr const char* kManifestFilename = "project.manifest";
constexpr const char* kTempManifestFilename = "project.manifest.temp";
constexpr const char* kRemoteManifestFilename = "project.manifest.remote";
constexpr const char* kStagingFolder = "gx-update-staging/";
constexpr const char* kUnpackFolder = "gx-update-unpack/";
// Where a commit keeps what it replaces or removes until the commit is whole, and marks the
// files it adds, so a commit that cannot complete puts everything back.
constexpr const char* kBackupFolder = "gx-update-backup/";
constexpr const char* kJournalFilename = "gx-update.journal";
// The record of the storage folders updaters worked in, in the writable folder: one per line.
// The shell completes their commits and removes their leftovers before the game's first script
// can read a half-moved storage folder.
constexpr const char* kStoragesFilename = "gx-update.storages";
constexpr int kConnectTimeoutSeconds = 8;
// The temporary manifest is saved at most this often for files that begin (and at each
// file's end besides).
constexpr auto kSaveInterval = std::chrono::milliseconds(250);
// The largest record of storage folders and journal read.
constexpr size_t kMaxRecordBytes = 1024 * 1024;
constexpr size_t kMaxJournalBytes = 64 * 1024 * 1024;

// Each updater's events go under a name of its own for the life of the process.
int nextSerial() {
  static int serial = 0;
  return ++serial;
}

std::string folderOf(const std::string& relative) {
  const size_t slash = relative.find_last_of('/');
  return slash == std::string::npos ? "" : relative.substr(0, slash + 1);
}

// The files of the storage folder that atomic writes replace: a write cut short leaves its
// temporary file beside them.
const std::vector<std::string>& atomicallyWrittenNames() {
  static const std::vector<std::string> names = {kJournalFilename, kVersionFilename, kManifestFilename,
                                                 kTempManifestFilename, kRemoteManifestFilename};
  return names;
}

std::string writableFolder() { return FileUtils::getInstance()->getWritablePath(); }

// Only absolute folders are recorded: a relative one would name another folder at the next
// start, and one holding a zero character the folder before the zero.
bool isRecordableStorage(const std::string& storage) {
  return !storage.empty() && storage[0] == '/' && !files::holdsZero(storage);
}

// The recorded folders; `refused` is set when a line names none that may be used.
std::vector<std::string> recordedStorages(bool* refused = nullptr) {
  std::vector<std::string> storages;
  std::string text;
  host::readFileBelow(writableFolder(), kStoragesFilename, kMaxRecordBytes, &text);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (isRecordableStorage(line)) {
      storages.push_back(line);
    } else if (refused != nullptr && !line.empty()) {
      *refused = true;
    }
  }
  return storages;
}

void writeRecordedStorages(const std::vector<std::string>& storages) {
  if (storages.empty()) {
    host::removeFileBelow(writableFolder(), kStoragesFilename);
    return;
  }
  std::string text;
  for (const std::string& storage : storages) text += storage + '\n';
  files::writeFileAtomically(writableFolder(), kStoragesFilename, text);
}

void recordStorage(const std::string& storage) {
  if (!isRecordableStorage(storage)) return;
  std::vector<std::string> storages = recordedStorages();
  if (std::find(storages.begin(), storages.end(), storage) != storages.end()) return;
  storages.push_back(storage);
  writeRecordedStorages(storages);
}

// The storage folder itself is taken as the file system resolves it: its owner chose it.
bool folderExists(const std::string& folder) { return host::openFolderBelow(folder, "").valid(); }

// The storage folders of this run's updaters, each with the downloader that works in it. A
// folder is in use while that downloader lives: its workers, and the unpacking, hold it until
// they end, also after their updater is gone.
class StoragesInUse {
 public:
  static StoragesInUse& instance() {
    static StoragesInUse* storages = new StoragesInUse();
    return *storages;
  }
  void add(const std::string& storage, const std::shared_ptr<Downloader>& downloader) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [](const Entry& entry) { return entry.second.expired(); }),
                   _entries.end());
    _entries.emplace_back(storage, downloader);
  }
  bool contains(const std::string& storage) {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const Entry& entry) { return entry.first == storage && !entry.second.expired(); });
  }

 private:
  using Entry = std::pair<std::string, std::weak_ptr<Downloader>>;
  std::mutex _mutex;
  std::vector<Entry> _entries;  // guarded by _mutex
};

// Removes what an update cut short by a kill left in its storage folder (ending in "/"), at
// any stage: what atomic writes leave beside the files they replace, the partial files of the
// version file and of the remote manifest, the remote manifest itself (read only when it
// arrives), the unpacking folder, the backups of a commit that ended, and in staging every
// partial file that the saved temporary manifest will not continue (it continues those of the
// assets it records in progress). Staging goes whole when no temporary manifest can resume it.
// Nothing else is touched: the folder may hold the game's own files, and no link below it is
// followed.
void removeUpdateLeftovers(const std::string& storage) {
  files::removeAtomicWriteLeftovers(storage, atomicallyWrittenNames());
  for (const char* downloaded : {kVersionFilename, kRemoteManifestFilename}) {
    host::removeFileBelow(storage, Downloader::temporaryPathOf(downloaded));
  }
  host::removeFileBelow(storage, kRemoteManifestFilename);
  files::removeWorkingFolder(storage, kUnpackFolder);
  // A commit whose journal or backups stay (one that could not put everything back) keeps its
  // staged files and backups for the next try.
  struct stat info;
  if (host::statBelow(storage, kJournalFilename, &info) ||
      files::Installation(storage, kStagingFolder, kBackupFolder).holdsMarks()) {
    return;
  }
  files::removeWorkingFolder(storage, kBackupFolder);
  if (!host::statBelow(storage, kStagingFolder, &info) || !S_ISDIR(info.st_mode)) return;
  RefPtr<Manifest> saved = RefPtr<Manifest>::adopt(new (std::nothrow) Manifest());
  if (saved == nullptr) return;
  saved->parseBelow(storage, kTempManifestFilename);
  if (!saved->isLoaded()) {
    files::removeWorkingFolder(storage, kStagingFolder);
    return;
  }
  for (const auto& [key, asset] : saved->getAssets()) {
    if (asset.downloadState == Manifest::DownloadState::ASSET_IN_PROGRESS || !files::isContainedPath(asset.path)) {
      continue;
    }
    host::removeFileBelow(storage, Downloader::temporaryPathOf(kStagingFolder + asset.path));
  }
}

}  // namespace

std::function<bool()>& AssetsManagerEx::commitStepHookForTesting() {
  static std::function<bool()> hook;
  return hook;
}

std::function<void(const std::string&)>& AssetsManagerEx::unpackStepHookForTesting() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath) {
  return gx::createFrom(new (std::nothrow) AssetsManagerEx(manifestUrl, storagePath),
                        [](auto*) { return true; });
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _eventName(EventListenerAssetsManagerEx::LISTENER_ID + std::to_string(nextSerial())),
      _eventDispatcher(Director::getInstance()->getEventDispatcher()),
      _fileUtils(FileUtils::getInstance()),
      _alive(std::make_shared<bool>(true)) {
  _downloader = std::make_shared<Downloader>();
  _downloader->setConnectionTimeout(kConnectTimeoutSeconds);
  _downloader->errorCallback = [this](const Downloader::Error& error) { onError(error); };
  _downloader->progressCallback = [this](double total, double downloaded, const std::string& url,
                                         const std::string& id) { onProgress(total, downloaded, url, id); };
  _downloader->successCallback = [this](const std::string& url, const std::string& path, const std::string& id) {
    onSuccess(url, path, id);
  };

  _storagePath = storagePath;
  adjustPath(_storagePath);
  _manifestUrl = manifestUrl;
  // A refused path reads, writes and removes nothing, and the manifest step reports the
  // failure. The derived paths stay empty.
  const auto refuse = [&](const std::string& why) {
    host::log("AssetsManagerEx: the storage path %s; it is not used", why.c_str());
    _storageUsable = false;
    _storagePath.clear();
    initManifests(manifestUrl);
  };
  // A zero character would end the path for the C calls, at a folder that may be the game's.
  if (files::holdsZero(_storagePath)) {
    refuse("holds a zero character");
    return;
  }
  if (!_storagePath.empty() && _storagePath.front() != '/') {
    // Taken from the working folder, where the C calls would write its files; held absolute,
    // the manifests are read from there too, not looked up on the search paths.
    const std::string relative = _storagePath;
    _storagePath = host::resolvedPath(relative);
    if (_storagePath.empty()) {
      refuse(relative + " is relative and the working folder is unknown");
      return;
    }
    adjustPath(_storagePath);
  }
  _fileUtils->createDirectory(_storagePath);
  _downloader->setStorageRoot(_storagePath);
  _cacheVersionPath = _storagePath + kVersionFilename;
  _cacheManifestPath = _storagePath + kManifestFilename;
  _tempManifestPath = _storagePath + kTempManifestFilename;
  _remoteManifestPath = _storagePath + kRemoteManifestFilename;
  _stagingPath = _storagePath + kStagingFolder;

  // A commit cut short by a kill is finished before any manifest is read, and what an update
  // cut short left goes, unless another updater of this run works in the same folder.
  const bool shared = StoragesInUse::instance().contains(_storagePath);
  StoragesInUse::instance().add(_storagePath, _downloader);
  recordStorage(_storagePath);
  if (replayJournal(_storagePath) != Replay::STOPPED && !shared) removeUpdateLeftovers(_storagePath);
  initManifests(manifestUrl);
}

AssetsManagerEx::~AssetsManagerEx() {
  // The game's end: the states recorded since the last save are kept.
  if (_saveWaiting) saveTemporaryManifest(false);
  _downloader->errorCallback = nullptr;
  _downloader->progressCallback = nullptr;
  _downloader->successCallback = nullptr;
  *_alive = false;
}

// ---------------------------------------------------------------------------
// Manifests
// ---------------------------------------------------------------------------

void AssetsManagerEx::initManifests(const std::string& manifestUrl) {
  _inited = true;
  _localManifest = RefPtr<Manifest>::adopt(new (std::nothrow) Manifest());
  if (_localManifest != nullptr) loadLocalManifest(manifestUrl);

  _tempManifest = RefPtr<Manifest>::adopt(new (std::nothrow) Manifest());
  if (_tempManifest != nullptr && _storageUsable) {
    _tempManifest->parseBelow(_storagePath, kTempManifestFilename);
    if (!_tempManifest->isLoaded()) host::removeFileBelow(_storagePath, kTempManifestFilename);
  }
  _remoteManifest = RefPtr<Manifest>::adopt(new (std::nothrow) Manifest());
  if (_localManifest == nullptr || _tempManifest == nullptr || _remoteManifest == nullptr) {
    _inited = false;
    _localManifest = _tempManifest = _remoteManifest = nullptr;
  }
}

void AssetsManagerEx::loadLocalManifest(const std::string& manifestUrl) {
  RefPtr<Manifest> cached;
  struct stat standing;
  if (_storageUsable && host::statBelow(_storagePath, kManifestFilename, &standing)) {
    cached = RefPtr<Manifest>::adopt(new (std::nothrow) Manifest());
    if (cached != nullptr) cached->parseBelow(_storagePath, kManifestFilename);
    if (cached != nullptr && !cached->isLoaded()) {
      host::removeFileBelow(_storagePath, kManifestFilename);
      cached = nullptr;
    }
  }
  _localManifest->parse(manifestUrl);
  if (_localManifest->isLoaded() && cached != nullptr) {
    // Versions compare part by part, numbers as numbers.
    if (Manifest::compareVersions(_localManifest->getVersion(), cached->getVersion()) <= 0) {
      _localManifest = std::move(cached);
    } else {
      // The application brought newer content: what was downloaded before is stale.
      clearStaleContent(*cached);
      _fileUtils->createDirectory(_storagePath);
    }
  }
  if (_localManifest->isLoaded()) {
    _localManifest->prependSearchPaths();
  } else {
    dispatchUpdateEvent(EventCode::LOCAL_MANIFEST_MISSING);
  }
}

void AssetsManagerEx::clearStaleContent(const Manifest& cached) {
  std::vector<std::string> ours = atomicallyWrittenNames();
  ours.push_back(kJournalFilename);
  for (const char* downloaded : {kVersionFilename, kRemoteManifestFilename}) {
    ours.push_back(Downloader::temporaryPathOf(downloaded));
  }
  for (const auto& entry : cached.getAssets()) ours.push_back(entry.second.path);
  if (!files::removeStorageTree(_storagePath, ours, {kStagingFolder, kUnpackFolder, kBackupFolder})) {
    host::log("AssetsManagerEx: %s is \"/\", the writable folder, the bundle, the home folder or a folder above one "
              "of them; the stale update in it is not cleared",
              _storagePath.c_str());
    return;
  }
  files::removeAtomicWriteLeftovers(_storagePath, atomicallyWrittenNames());
}

std::string AssetsManagerEx::basename(const std::string& path) {
  const size_t found = path.find_last_of("/\\");
  return found == std::string::npos ? path : path.substr(0, found);
}

void AssetsManagerEx::adjustPath(std::string& path) {
  if (!path.empty() && path.back() != '/') path += '/';
}

void AssetsManagerEx::setTemporaryManifest(Manifest* manifest) { _tempManifest = manifest; }

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

void AssetsManagerEx::dispatchUpdateEvent(EventCode code, const std::string& assetId, const std::string& message,
                                          int easyCode, int multiCode) {
  EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, message, easyCode, multiCode);
  _eventDispatcher->dispatchEvent(&event);
}

// ---------------------------------------------------------------------------
// The driving calls
// ---------------------------------------------------------------------------

void AssetsManagerEx::checkUpdate() {
  if (!_inited || !_localManifest->isLoaded()) {
    dispatchUpdateEvent(EventCode::LOCAL_MANIFEST_MISSING);
    return;
  }
  switch (_updateState) {
    case UpdateState::NOT_CHECKED:
    case UpdateState::VERSION_PENDING:
      downloadVersion();
      break;
    case UpdateState::UPDATE_AVAILABLE:
    case UpdateState::LAST_UPDATE_FAILED:
      dispatchUpdateEvent(EventCode::NEWER_VERSION_AVAILABLE);
      break;
    case UpdateState::VERSION_IS_CURRENT:
      dispatchUpdateEvent(EventCode::VERSION_CURRENT);
      break;
    default:
      break;
  }
}

void AssetsManagerEx::update() {
  if (!_inited || !_localManifest->isLoaded()) {
    dispatchUpdateEvent(EventCode::LOCAL_MANIFEST_MISSING);
    return;
  }
  _waitToUpdate = true;
  switch (_updateState) {
    case UpdateState::NOT_CHECKED:
      _updateState = UpdateState::VERSION_PENDING;
      downloadVersion();
      break;
    case UpdateState::VERSION_PENDING:
      downloadVersion();
      break;
    case UpdateState::VERSION_READY:
      parseVersion();
      break;
    case UpdateState::MANIFEST_PENDING:
      downloadManifest();
      break;
    case UpdateState::MANIFEST_READY:
      parseManifest();
      break;
    case UpdateState::UPDATE_AVAILABLE:
    case UpdateState::LAST_UPDATE_FAILED:
      if (_remoteManifest != nullptr && _remoteManifest->isLoaded()) {
        // After a failed batch, update retries what failed, as downloadFailedAssets does.
        if (_updateState == UpdateState::LAST_UPDATE_FAILED) {
          _waitToUpdate = false;
          downloadFailedAssets();
        } else {
          startUpdate();
        }
      } else {
        _updateState = UpdateState::MANIFEST_PENDING;
        downloadManifest();
      }
      break;
    case UpdateState::UPDATE_RUNNING:
    case UpdateState::VERSION_IS_CURRENT:
      _waitToUpdate = false;
      break;
    default:
      break;
  }
}

void AssetsManagerEx::downloadFailedAssets() {
  if (!_inited) {
    dispatchUpdateEvent(EventCode::LOCAL_MANIFEST_MISSING);
    return;
  }
  updateAssets(_failedUnits);
}

// ---------------------------------------------------------------------------
// Version and manifest
// ---------------------------------------------------------------------------

void AssetsManagerEx::downloadVersion() {
  if (_updateState != UpdateState::NOT_CHECKED && _updateState != UpdateState::VERSION_PENDING) return;
  const std::string& url = _localManifest->getVersionFileUrl();
  if (!url.empty() && _storageUsable) {
    _updateState = UpdateState::VERSION_DOWNLOADING;
    _downloader->downloadAsync(url, _cacheVersionPath, VERSION_ID);
  } else {
    _updateState = UpdateState::MANIFEST_PENDING;
    downloadManifest();
  }
}

void AssetsManagerEx::parseVersion() {
  if (_updateState != UpdateState::VERSION_READY) return;
  _remoteManifest->parseVersionBelow(_storagePath, kVersionFilename);
  if (!_remoteManifest->isVersionLoaded()) {
    _updateState = UpdateState::MANIFEST_PENDING;
    downloadManifest();
  } else if (_localManifest->versionEquals(_remoteManifest)) {
    _updateState = UpdateState::VERSION_IS_CURRENT;
    dispatchUpdateEvent(EventCode::VERSION_CURRENT);
  } else {
    _updateState = UpdateState::UPDATE_AVAILABLE;
    dispatchUpdateEvent(EventCode::NEWER_VERSION_AVAILABLE);
    if (_waitToUpdate) {
      _updateState = UpdateState::MANIFEST_PENDING;
      downloadManifest();
    }
  }
}

void AssetsManagerEx::downloadManifest() {
  if (_updateState != UpdateState::MANIFEST_PENDING) return;
  const std::string& url = _localManifest->getManifestFileUrl();
  if (!_storageUsable) {
    dispatchUpdateEvent(EventCode::MANIFEST_DOWNLOAD_FAILED, MANIFEST_ID,
                        "The storage path holds a zero character: no file can be stored");
    _updateState = UpdateState::NOT_CHECKED;
  } else if (!url.empty()) {
    _updateState = UpdateState::MANIFEST_DOWNLOADING;
    _downloader->downloadAsync(url, _remoteManifestPath, MANIFEST_ID);
  } else {
    dispatchUpdateEvent(EventCode::MANIFEST_DOWNLOAD_FAILED);
    _updateState = UpdateState::NOT_CHECKED;
  }
}

void AssetsManagerEx::parseManifest() {
  if (_updateState != UpdateState::MANIFEST_READY) return;
  _remoteManifest->parseBelow(_storagePath, kRemoteManifestFilename);
  if (!_remoteManifest->isLoaded()) {
    dispatchUpdateEvent(EventCode::MANIFEST_PARSE_FAILED);
    _updateState = UpdateState::NOT_CHECKED;
  } else if (_localManifest->versionEquals(_remoteManifest)) {
    _updateState = UpdateState::VERSION_IS_CURRENT;
    dispatchUpdateEvent(EventCode::VERSION_CURRENT);
  } else {
    _updateState = UpdateState::UPDATE_AVAILABLE;
    dispatchUpdateEvent(EventCode::NEWER_VERSION_AVAILABLE);
    if (_waitToUpdate) startUpdate();
  }
}

// ---------------------------------------------------------------------------
// The batch
// ---------------------------------------------------------------------------

Downloader::DownloadUnit AssetsManagerEx::stagedUnit(const std::string& key, const Manifest::Asset& asset) const {
  Downloader::DownloadUnit unit;
  unit.sourceUrl = _remoteManifest->getPackageUrl() + asset.path;
  unit.storagePath = _stagingPath + asset.path;
  unit.requestId = key;
  unit.resumable = asset.downloadState == Manifest::DownloadState::ASSET_IN_PROGRESS;
  return unit;
}

void AssetsManagerEx::startUpdate() {
  if (_updateState != UpdateState::UPDATE_AVAILABLE) return;
  _updateState = UpdateState::UPDATE_RUNNING;
  // A commit that failed half-way is not replayed over what this batch stages: the batch's
  // own commit writes the journal again (its backups stay, and the new commit moves over them).
  host::removeFileBelow(_storagePath, kJournalFilename);
  _downloadUnits.clear();
  _failedUnits.clear();
  _totalToDownload = _totalWaitToDownload = _sizeCollected = 0;
  _totalSize = 0;
  _percent = _percentByFile = 0;
  _downloadedSize.clear();
  _totalEnabled = false;
  _batchEndWaiting = false;

  std::string message;
  std::vector<std::string> arrived;     // staged whole already
  Downloader::DownloadUnits fetched;  // what the downloader fetches
  if (_tempManifest != nullptr && _tempManifest->isLoaded() && _tempManifest->versionEquals(_remoteManifest)) {
    // The previous update of this version was not finished: continue it. A file it recorded
    // as arrived that is no longer staged comes again.
    for (const std::string& key : unstagedAssets()) {
      _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::ASSET_NOT_STARTED);
    }
    for (const auto& [key, asset] : _tempManifest->getAssets()) {
      if (asset.downloadState == Manifest::DownloadState::ASSET_DONE) continue;
      files::makeFolders(_storagePath, kStagingFolder + folderOf(asset.path));
      _downloadUnits.emplace(key, stagedUnit(key, asset));
      // The downloader names a file only once it is whole: one staged under its name arrived
      // before a kill let its arrival be saved. It is checked, not fetched again.
      if (host::isPlainFileBelow(_storagePath, kStagingFolder + asset.path)) {
        arrived.push_back(key);
      } else {
        fetched.emplace(key, _downloadUnits.at(key));
      }
    }
    _totalToDownload = _totalWaitToDownload = static_cast<int>(_downloadUnits.size());
    message = StringUtils::format("Resuming from previous unfinished update, %d files remains to be finished.",
                                  _totalToDownload);
  } else {
    setTemporaryManifest(_remoteManifest);
    files::removeWorkingFolder(_storagePath, kStagingFolder);
    files::removeWorkingFolder(_storagePath, kUnpackFolder);
    const auto diff = _localManifest->genDiff(_remoteManifest);
    for (const auto& [key, entry] : diff) {
      if (entry.type == Manifest::DiffKind::ASSET_REMOVED) continue;  // removed at the commit
      _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::ASSET_NOT_STARTED);
      files::makeFolders(_storagePath, kStagingFolder + folderOf(entry.asset.path));
      Manifest::Asset asset = entry.asset;
      asset.downloadState = Manifest::DownloadState::ASSET_NOT_STARTED;
      _downloadUnits.emplace(key, stagedUnit(key, asset));
    }
    fetched = _downloadUnits;
    for (const auto& [key, asset] : _remoteManifest->getAssets()) {
      if (diff.find(key) == diff.end()) _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::ASSET_DONE);
    }
    _totalToDownload = _totalWaitToDownload = static_cast<int>(_downloadUnits.size());
    message = StringUtils::format("Start to update %d files from remote package.", _totalToDownload);
  }
  saveTemporaryManifest(true);
  _waitToUpdate = false;
  if (_downloadUnits.empty()) {
    updateSucceed();
    return;
  }
  _downloader->batchDownloadAsync(fetched, BATCH_UPDATE_ID);
  dispatchUpdateEvent(EventCode::PROGRESS_CHANGED, "", message);
  for (const std::string& key : arrived) {
    const Downloader::DownloadUnit& unit = _downloadUnits.at(key);
    onSuccess(unit.sourceUrl, unit.storagePath, key);
  }
}

void AssetsManagerEx::updateAssets(const Downloader::DownloadUnits& units) {
  if (_updateState == UpdateState::UPDATE_RUNNING) return;
  if (!_localManifest->isLoaded() || _remoteManifest == nullptr || !_remoteManifest->isLoaded()) return;
  if (!units.empty()) {
    _updateState = UpdateState::UPDATE_RUNNING;
    host::removeFileBelow(_storagePath, kJournalFilename);  // as at the start of a batch
    _downloadUnits = units;
    _batchEndWaiting = false;
    for (const auto& entry : _downloadUnits) {
      const std::string& path = entry.second.storagePath;
      if (path.compare(0, _stagingPath.size(), _stagingPath) == 0) {
        files::makeFolders(_storagePath, kStagingFolder + folderOf(path.substr(_stagingPath.size())));
      }
    }
    _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
  } else if (_totalWaitToDownload <= 0) {
    updateSucceed();
  }
}

void AssetsManagerEx::saveTemporaryManifest(bool durable) {
  _saveWaiting = false;
  if (_savePoll != 0) {
    host::RunLoop::main().removeFramePoll(_savePoll);
    _savePoll = 0;
  }
  if (_tempManifest == nullptr || !_tempManifest->isLoaded() || !_storageUsable) return;
  _lastSave = std::chrono::steady_clock::now();
  _tempManifest->saveBelow(_storagePath, kTempManifestFilename, durable);
}

void AssetsManagerEx::recordDownloadStates(bool fileEnded) {
  const auto now = std::chrono::steady_clock::now();
  const auto due = fileEnded ? now : std::max(now, _lastSave + kSaveInterval);
  if (!_saveWaiting || due < _saveDue) _saveDue = due;
  _saveWaiting = true;
  // Saved where the frame polls run, after the deliveries of the frame: the files that end in
  // one frame share one save.
  if (_savePoll == 0) {
    _savePoll = host::RunLoop::main().addFramePoll([this](float) {
      if (std::chrono::steady_clock::now() >= _saveDue) saveTemporaryManifest(false);
    });
  }
}

// ---------------------------------------------------------------------------
// The downloader's callbacks
// ---------------------------------------------------------------------------

bool AssetsManagerEx::isDownloadOf(const std::string& requestId, const std::string& ownId) const {
  if (requestId != ownId) return false;
  return _updateState ==
         (ownId == VERSION_ID ? UpdateState::VERSION_DOWNLOADING : UpdateState::MANIFEST_DOWNLOADING);
}

void AssetsManagerEx::onError(const Downloader::Error& error) {
  if (isDownloadOf(error.requestId, VERSION_ID)) {
    // A missing version file only costs the shortcut.
    _updateState = UpdateState::MANIFEST_PENDING;
    downloadManifest();
  } else if (isDownloadOf(error.requestId, MANIFEST_ID)) {
    dispatchUpdateEvent(EventCode::MANIFEST_DOWNLOAD_FAILED, error.requestId, error.message, error.easyCode,
                        error.multiCode);
    _updateState = UpdateState::NOT_CHECKED;
  } else {
    assetFailed(error.requestId, error.message, error.easyCode, error.multiCode);
  }
}

void AssetsManagerEx::assetFailed(const std::string& key, const std::string& message, int easyCode, int multiCode) {
  auto unit = _downloadUnits.find(key);
  if (unit != _downloadUnits.end()) _failedUnits[key] = unit->second;
  dispatchUpdateEvent(EventCode::ASSET_DOWNLOAD_FAILED, key, message, easyCode, multiCode);
}

void AssetsManagerEx::onProgress(double total, double downloaded, const std::string&, const std::string& requestId) {
  if (isDownloadOf(requestId, VERSION_ID) || isDownloadOf(requestId, MANIFEST_ID)) {
    _percent = total > 0 ? static_cast<float>(100 * downloaded / total) : 0;
    dispatchUpdateEvent(EventCode::PROGRESS_CHANGED, requestId);
    return;
  }
  auto found = _downloadedSize.find(requestId);
  if (found != _downloadedSize.end()) {
    found->second = downloaded;
  } else {
    if (_tempManifest != nullptr) {
      // Begun: its partial file stays for the next run to continue.
      _tempManifest->setAssetDownloadState(requestId, Manifest::DownloadState::ASSET_IN_PROGRESS);
      recordDownloadStates(false);
    }
    _downloadedSize.emplace(requestId, downloaded);
    _totalSize += total;
    ++_sizeCollected;
    if (_sizeCollected >= _totalToDownload) _totalEnabled = true;
    return;
  }
  // Until every unit has reported its size once, or while no size is known, nothing is sent.
  if (!_totalEnabled || _updateState != UpdateState::UPDATE_RUNNING || _totalSize <= 0) return;
  double sum = 0;
  for (const auto& [id, bytes] : _downloadedSize) sum += bytes;
  const float percent = static_cast<float>(sum * 100 / _totalSize);
  if (static_cast<int>(percent) != static_cast<int>(_percent)) {
    _percent = percent;
    dispatchUpdateEvent(EventCode::PROGRESS_CHANGED, requestId);
  }
}

void AssetsManagerEx::onSuccess(const std::string&, const std::string& storagePath, const std::string& requestId) {
  if (isDownloadOf(requestId, VERSION_ID)) {
    _updateState = UpdateState::VERSION_READY;
    parseVersion();
  } else if (isDownloadOf(requestId, MANIFEST_ID)) {
    _updateState = UpdateState::MANIFEST_READY;
    parseManifest();
  } else if (requestId == BATCH_UPDATE_ID && storagePath.empty()) {  // an asset always has a file
    if (_pendingChecks > 0) {
      _batchEndWaiting = true;
    } else {
      batchFinished();
    }
  } else {
    const Manifest::Asset* asset = nullptr;
    if (_tempManifest != nullptr) {
      auto found = _tempManifest->getAssets().find(requestId);
      if (found != _tempManifest->getAssets().end()) asset = &found->second;
    }
    if (asset == nullptr || !files::isMd5Text(asset->md5)) {
      assetArrived(requestId, true, storagePath);
      return;
    }
    checkArrival(requestId, asset->md5, storagePath);
  }
}

void AssetsManagerEx::checkArrival(const std::string& requestId, const std::string& md5, const std::string& storagePath) {
  // The file is checked off the main thread; its arrival is reported after the check.
  ++_pendingChecks;
  auto matches = std::make_shared<bool>(false);
  std::string expected = md5;
  for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::weak_ptr<bool> alive = _alive;
  AsyncTaskPool::getInstance()->enqueue(
      AsyncTaskPool::TaskType::TASK_OTHER,
      [this, alive, matches, requestId, storagePath](void*) {
        auto living = alive.lock();
        if (!living || !*living) return;
        --_pendingChecks;
        assetArrived(requestId, *matches, storagePath);
        if (_pendingChecks == 0 && _batchEndWaiting) {
          _batchEndWaiting = false;
          batchFinished();
        }
      },
      nullptr, [matches, expected, storage = _storagePath, storagePath]() {
        // Read below the storage folder: a link on the way to the file is not followed.
        const bool below = storagePath.compare(0, storage.size(), storage) == 0;
        *matches = below && files::md5OfFile(storage, storagePath.substr(storage.size())) == expected;
      });
}

void AssetsManagerEx::assetArrived(const std::string& key, bool verified, const std::string& storagePath) {
  if (!verified) {
    // Never staged: a file that is not what the manifest promised.
    if (storagePath.compare(0, _storagePath.size(), _storagePath) == 0) {
      const std::string relative = storagePath.substr(_storagePath.size());
      host::removeFileBelow(_storagePath, relative);
      host::removeFileBelow(_storagePath, Downloader::temporaryPathOf(relative));
    }
    if (_tempManifest != nullptr) {
      _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::ASSET_NOT_STARTED);
      recordDownloadStates(true);
    }
    assetFailed(key, "The downloaded file does not match its md5: " + key, 0, 0);
    return;
  }
  if (_tempManifest != nullptr) _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::ASSET_DONE);
  if (_downloadUnits.find(key) != _downloadUnits.end()) {
    --_totalWaitToDownload;
    if (_totalToDownload > 0) {
      _percentByFile = 100.0f * static_cast<float>(_totalToDownload - _totalWaitToDownload) /
                       static_cast<float>(_totalToDownload);
    }
    dispatchUpdateEvent(EventCode::PROGRESS_CHANGED);
  }
  dispatchUpdateEvent(EventCode::ASSET_DOWNLOADED, key);
  _failedUnits.erase(key);
  if (_tempManifest != nullptr) recordDownloadStates(true);
}

void AssetsManagerEx::batchFinished() {
  if (!_failedUnits.empty() || _totalWaitToDownload > 0) {
    saveTemporaryManifest(true);
    _updateState = UpdateState::LAST_UPDATE_FAILED;
    dispatchUpdateEvent(EventCode::UPDATE_INCOMPLETE);
  } else {
    updateSucceed();
  }
}

void AssetsManagerEx::updateSucceed() { finishUpdate(); }

// ---------------------------------------------------------------------------
// Unpacking and the commit
// ---------------------------------------------------------------------------

void AssetsManagerEx::finishUpdate() {
  struct Archive {
    std::string key;
    std::string relative;  // the zip's path under the storage folder
    bool unpacked = false;
    std::string error;
  };
  auto archives = std::make_shared<std::vector<Archive>>();
  // Every path the manifest lists: an archive may not put a file of its own there, or the
  // committed manifest would name an md5 the file no longer has.
  auto listed = std::make_shared<std::set<std::string>>();
  if (_tempManifest != nullptr) {
    for (const auto& [key, asset] : _tempManifest->getAssets()) {
      listed->insert(asset.path);
      if (asset.compressed && host::isPlainFileBelow(_storagePath, kStagingFolder + asset.path)) {
        archives->push_back(Archive{key, asset.path, false, ""});
      }
    }
  }
  if (archives->empty()) {
    commitUpdate();
    return;
  }
  _updateState = UpdateState::UPDATE_RUNNING;
  ++_pendingChecks;
  std::weak_ptr<bool> alive = _alive;
  const std::string storage = _storagePath;
  std::shared_ptr<Downloader> folderInUse = _downloader;  // while the archives unpack
  AsyncTaskPool::getInstance()->enqueue(
      AsyncTaskPool::TaskType::TASK_OTHER,
      [this, alive, archives](void*) {
        auto living = alive.lock();
        if (!living || !*living) return;
        --_pendingChecks;
        bool failed = false;
        for (const Archive& archive : *archives) {
          if (archive.unpacked) continue;
          failed = true;
          host::log("AssetsManagerEx: %s: %s", archive.relative.c_str(), archive.error.c_str());
          dispatchUpdateEvent(EventCode::UNZIP_FAILED, "", "Unable to decompress file " + _storagePath + archive.relative);
          _tempManifest->setAssetDownloadState(archive.key, Manifest::DownloadState::ASSET_NOT_STARTED);
          auto asset = _tempManifest->getAssets().find(archive.key);
          if (asset != _tempManifest->getAssets().end()) {
            _failedUnits[archive.key] = stagedUnit(archive.key, asset->second);
            ++_totalWaitToDownload;  // it arrives again before the update is whole
          }
        }
        if (failed) {
          saveTemporaryManifest(true);
          _updateState = UpdateState::LAST_UPDATE_FAILED;
          dispatchUpdateEvent(EventCode::UPDATE_INCOMPLETE);
        } else {
          commitUpdate();
        }
      },
      nullptr,
      [archives, listed, storage, folderInUse]() {
        static_cast<void>(folderInUse);
        for (Archive& archive : *archives) {
          // Each archive unpacks apart and joins staging only when whole.
          const std::string zip = kStagingFolder + archive.relative;
          const auto& tellTests = unpackStepHookForTesting();
          archive.unpacked = files::removeWorkingFolder(storage, kUnpackFolder) &&
                             files::makeFolders(storage, kUnpackFolder);
          if (!archive.unpacked) archive.error = "the unpacking folder cannot be made";
          if (tellTests) tellTests("unpacking");
          archive.unpacked = archive.unpacked && files::unpackArchive(storage, zip, kUnpackFolder, &archive.error);
          if (tellTests) tellTests("unpacked");
          const std::string folder = folderOf(archive.relative);
          const std::vector<std::string> unpacked =
              archive.unpacked ? host::listFilesBelow(storage, kUnpackFolder) : std::vector<std::string>();
          for (const std::string& file : unpacked) {
            if (listed->count(folder + file) != 0) {
              archive.unpacked = false;
              archive.error = "its file " + folder + file + " is an asset the manifest lists";
              break;
            }
          }
          if (archive.unpacked) {
            bool first = true;
            for (const std::string& file : unpacked) {
              archive.unpacked = files::moveBelow(storage, kUnpackFolder + file, kStagingFolder + folder + file) &&
                                 archive.unpacked;
              if (tellTests && first) tellTests("staged");
              first = false;
            }
          }
          host::removeFileBelow(storage, zip);
          files::removeWorkingFolder(storage, kUnpackFolder);
        }
      });
}

std::vector<std::string> AssetsManagerEx::unstagedAssets() const {
  std::vector<std::string> keys;
  if (_tempManifest == nullptr) return keys;
  for (const auto& [key, entry] : _localManifest->genDiff(_tempManifest)) {
    // An archive is gone once unpacked, its files staged in its place: it cannot be told.
    if (entry.type == Manifest::DiffKind::ASSET_REMOVED || entry.asset.compressed) continue;
    auto asset = _tempManifest->getAssets().find(key);
    if (asset != _tempManifest->getAssets().end() &&
        asset->second.downloadState == Manifest::DownloadState::ASSET_DONE &&
        !host::isPlainFileBelow(_storagePath, kStagingFolder + entry.asset.path)) {
      keys.push_back(key);
    }
  }
  return keys;
}

void AssetsManagerEx::commitUpdate() {
  // A file recorded as arrived that is not staged (its staging was lost) comes again before
  // the manifest that names it is committed.
  const std::vector<std::string> unstaged = unstagedAssets();
  if (!unstaged.empty()) {
    for (const std::string& key : unstaged) {
      _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::ASSET_NOT_STARTED);
      _failedUnits[key] = stagedUnit(key, _tempManifest->getAssets().at(key));
      ++_totalWaitToDownload;
      dispatchUpdateEvent(EventCode::ASSET_DOWNLOAD_FAILED, key, "The downloaded file is no longer staged: " + key);
    }
    saveTemporaryManifest(true);
    _updateState = UpdateState::LAST_UPDATE_FAILED;
    dispatchUpdateEvent(EventCode::UPDATE_INCOMPLETE);
    return;
  }
  files::removeAtomicWriteLeftovers(_storagePath, atomicallyWrittenNames());
  // The journal: every staged file, the removed assets, and the manifest last.
  std::ostringstream journal;
  std::vector<std::string> staged = host::listFilesBelow(_storagePath, kStagingFolder);
  std::unordered_map<std::string, bool> stagedSet;
  std::set<std::string> stagedFolders = {kStagingFolder};
  for (const std::string& file : staged) {
    if (file.size() > 5 && file.compare(file.size() - 5, 5, ".temp") == 0) continue;  // a partial left behind
    journal << "move " << file << '\n';
    stagedSet[file] = true;
    // On disk before the journal names it: after a power cut the moves must find whole files.
    files::syncFile(_storagePath, kStagingFolder + file);
    stagedFolders.insert(kStagingFolder + folderOf(file));
  }
  for (const std::string& folder : stagedFolders) files::syncFolder(_storagePath, folder);
  for (const auto& [key, entry] : _localManifest->genDiff(_tempManifest)) {
    if (entry.type == Manifest::DiffKind::ASSET_REMOVED && !stagedSet.count(entry.asset.path)) {
      journal << "remove " << entry.asset.path << '\n';
    }
  }
  journal << "manifest\n";
  saveTemporaryManifest(true);
  recordStorage(_storagePath);
  ReplayFault fault{"", "the journal cannot be written"};
  const Replay replay =
      files::writeFileAtomically(_storagePath, kJournalFilename, journal.str()) ? replayJournal(_storagePath, &fault)
                                                                                : Replay::FAILED;
  if (replay == Replay::STOPPED) return;  // by the test hook: the next updater finishes
  if (replay == Replay::FAILED) {
    commitFailed(fault);
    return;
  }

  // The temporary manifest (the remote one, or the resumed one of the same version) is now
  // the local one; the remote one is dropped. Each slot holds a reference of its own.
  _localManifest = _tempManifest;
  _remoteManifest = nullptr;
  _localManifest->prependSearchPaths();
  _updateState = UpdateState::VERSION_IS_CURRENT;
  dispatchUpdateEvent(EventCode::ALL_ASSETS_UPDATED);
}

void AssetsManagerEx::completePendingUpdates() {
  files::removeAtomicWriteLeftovers(FileUtils::getInstance()->getWritablePath(), {kStoragesFilename});
  bool refused = false;
  const std::vector<std::string> storages = recordedStorages(&refused);
  if (refused) host::log("AssetsManagerEx: a recorded storage path that cannot be used is forgotten");
  std::vector<std::string> kept;
  for (const std::string& storage : storages) {
    if (!folderExists(storage)) continue;  // gone: forgotten
    kept.push_back(storage);
    if (StoragesInUse::instance().contains(storage)) continue;
    // A commit the test hook stopped stays for the next updater, with what it needs.
    if (replayJournal(storage) != Replay::STOPPED) removeUpdateLeftovers(storage);
  }
  if (refused || kept.size() != storages.size()) writeRecordedStorages(kept);
}

void AssetsManagerEx::commitFailed(const ReplayFault& fault) {
  host::log("AssetsManagerEx: the update in %s is not committed: %s", _storagePath.c_str(), fault.reason.c_str());
  std::string assetId = fault.path;
  if (_tempManifest != nullptr) {
    for (const auto& [key, asset] : _tempManifest->getAssets()) {
      if (asset.path == fault.path) assetId = key;
    }
  }
  const std::string message = fault.path.empty() ? "Unable to update: " + fault.reason
                                                  : "Unable to put " + fault.path + " in place: " + fault.reason;
  dispatchUpdateEvent(EventCode::ASSET_DOWNLOAD_FAILED, assetId, message);
  _updateState = UpdateState::LAST_UPDATE_FAILED;
  dispatchUpdateEvent(EventCode::UPDATE_INCOMPLETE, "", message);
}

namespace {

using Record = files::Installation::Record;
using Step = files::Installation::Step;

// The journal of a commit: its plan ("move <path>", "remove <path>", then "manifest"),
// written whole before the first step, followed by the record of each step, added before the
// step is taken.
struct Journal {
  std::vector<std::string> plan;
  std::vector<Record> records;
};

constexpr std::pair<Step, const char*> kRecordWords[] = {
    {Step::ASIDE, "aside "}, {Step::REMOVED, "removed "}, {Step::ADDED, "added "}, {Step::FOLDER, "folder "}};

// The path after `word` in `line`; "" when the line is another or its path leaves the folder.
std::string pathAfter(const std::string& line, const char* word) {
  const size_t length = std::strlen(word);
  if (line.compare(0, length, word) != 0) return "";
  const std::string path = line.substr(length);
  return files::isContainedPath(path) ? path : "";
}

std::string recordLine(const Record& record) {
  for (const auto& [step, word] : kRecordWords) {
    if (step == record.step) return word + record.path + '\n';
  }
  return "";
}

// Reads the journal of `storage`; false, with `why` set, when it cannot be read (a link at its
// name, say) or is not one a commit wrote (no whole plan, a line of another kind).
bool readJournal(const std::string& storage, Journal* journal, std::string* why) {
  std::string text;
  if (!host::readFileBelow(storage, kJournalFilename, kMaxJournalBytes, &text)) {
    *why = std::string("its journal cannot be read: ") + std::strerror(errno);
    return false;
  }
  bool planned = false;
  size_t start = 0;
  // A last line without its end was cut short as it was added: its step was not taken.
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
    const std::string line = text.substr(start, end - start);
    if (!planned) {
      planned = line == "manifest";
      if (planned || !pathAfter(line, "move ").empty() || !pathAfter(line, "remove ").empty()) {
        journal->plan.push_back(line);
        continue;
      }
    } else {
      bool known = false;
      for (const auto& [step, word] : kRecordWords) {
        const std::string path = pathAfter(line, word);
        if (path.empty()) continue;
        journal->records.push_back({step, path});
        known = true;
        break;
      }
      if (known) continue;
    }
    *why = "its journal holds a line no commit writes";
    return false;
  }
  if (!planned) *why = "its journal holds no whole plan";
  return planned;
}

}  // namespace

AssetsManagerEx::Replay AssetsManagerEx::undoWithoutJournal(const std::string& storage, const std::string& why,
                                                          ReplayFault* fault) {
  host::log("AssetsManagerEx: the commit in %s cannot be replayed: %s; it is put back by its backups", storage.c_str(),
            why.c_str());
  if (fault != nullptr) *fault = ReplayFault{"", why};
  files::Installation installation(storage, kStagingFolder, kBackupFolder);
  installation.addRecordsFromBackup();
  struct stat standing;
  if (!host::statBelow(storage, kTempManifestFilename, &standing)) {
    // The manifest was committed (the temporary one took its name last): the update is whole,
    // and the backups are no longer needed.
    installation.finish();
  } else {
    std::string reason;
    if (!installation.rollBack(&reason)) {
      host::log("AssetsManagerEx: the update in %s is not wholly undone: %s; the next start tries again",
                storage.c_str(), reason.c_str());
      return Replay::FAILED;
    }
  }
  host::removeFileBelow(storage, kJournalFilename);  // a file or link the game put there; a folder stays
  return Replay::FAILED;
}

AssetsManagerEx::Replay AssetsManagerEx::replayJournal(const std::string& storage, ReplayFault* fault) {
  files::removeAtomicWriteLeftovers(storage, atomicallyWrittenNames());
  struct stat standing;
  Journal journal;
  std::string unreadable;
  if (!host::statBelow(storage, kJournalFilename, &standing)) {
    // No journal, but the backups of a commit: the journal was taken away.
    if (!files::Installation(storage, kStagingFolder, kBackupFolder).holdsMarks()) return Replay::COMPLETED;
    return undoWithoutJournal(storage, "its journal is gone", fault);
  }
  if (!readJournal(storage, &journal, &unreadable)) return undoWithoutJournal(storage, unreadable, fault);

  // Each step is on record in the journal before it is taken, so that a roll back, in this
  // process or the next, knows what was moved even when the game took a backup away.
  auto appended = std::make_shared<host::UniqueFd>();
  const auto keep = [storage, appended](const Record& record) {
    if (!appended->valid()) *appended = host::openFileBelow(storage, kJournalFilename, O_WRONLY | O_APPEND);
    const std::string line = recordLine(record);
    return appended->valid() && host::writeAll(appended->get(), line.data(), line.size());
  };
  files::Installation installation(storage, kStagingFolder, kBackupFolder, keep);
  installation.addRecords(journal.records);
  installation.addRecordsFromBackup();  // a journal of an older build has no records
  std::vector<std::string> moved;
  for (const std::string& step : journal.plan) {
    if (!pathAfter(step, "move ").empty()) moved.push_back(pathAfter(step, "move "));
  }
  // Whatever fails, every step done (by this run or by one a kill cut short) is put back, so
  // the folder is wholly old; the journal goes with it, and the update stays staged with its
  // temporary manifest for the next update to commit with a journal of its own. When
  // something cannot be put back, the journal stays and the next start tries again.
  bool stagingLost = false;
  auto failed = [&](const std::string& path, const std::string& reason) {
    host::log("AssetsManagerEx: %s%s cannot take its place: %s", storage.c_str(), path.c_str(), reason.c_str());
    if (fault != nullptr) *fault = ReplayFault{path, reason};
    std::string why;
    if (!installation.rollBack(&why)) {
      host::log("AssetsManagerEx: the update in %s is not wholly undone: %s; the next start tries again",
                storage.c_str(), why.c_str());
      return Replay::FAILED;
    }
    host::removeFileBelow(storage, kJournalFilename);
    // Staged files are gone: the saved update no longer says what is staged, and the next
    // update starts afresh.
    if (stagingLost) host::removeFileBelow(storage, kTempManifestFilename);
    return Replay::FAILED;
  };
  // The commit goes on only when every file is still staged or already in place.
  for (const std::string& relative : moved) {
    if (!installation.isStaged(relative) && !installation.isMovedIn(relative)) {
      stagingLost = true;
      return failed(relative, "its staged file is gone");
    }
  }
  // Nothing moves unless every file still staged can take its place.
  for (const std::string& relative : moved) {
    std::string reason;
    if (installation.isStaged(relative) && !files::canMoveInto(storage, relative, &reason)) {
      return failed(relative, reason);
    }
  }
  bool first = true;
  auto& hook = commitStepHookForTesting();
  for (const std::string& step : journal.plan) {
    if (!first && hook && !hook()) return Replay::STOPPED;
    first = false;
    std::string relative;
    std::string reason;
    if (!(relative = pathAfter(step, "move ")).empty()) {
      if (!installation.moveIn(relative, &reason)) return failed(relative, reason);
    } else if (!(relative = pathAfter(step, "remove ")).empty()) {
      if (!installation.removeOld(relative, &reason)) return failed(relative, reason);
    } else if (step == "manifest" && host::statBelow(storage, kTempManifestFilename, &standing) &&
               !files::renameDurably(storage, kTempManifestFilename, kManifestFilename)) {
      return failed(kManifestFilename, std::strerror(errno));
    }
  }
  installation.finish();
  host::removeFileBelow(storage, kJournalFilename);
  files::removeWorkingFolder(storage, kStagingFolder);
  host::removeFileBelow(storage, kRemoteManifestFilename);
  return Replay::COMPLETED;
}

}  // namespace extension
}  // namespace gx
