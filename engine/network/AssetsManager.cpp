#include "network/AssetsManager.h"

#include <cstdio>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <curl/curl.h>

#include "base/UserDefault.h"
#include "host/CurlCalls.h"
#include "host/HttpTransfer.h"
#include "host/Log.h"
#include "host/SafeFiles.h"
#include "network/NetworkWorkers.h"
#include "network/UpdateFiles.h"
#include "platform/FileUtils.h"

namespace gx {
namespace extension {

namespace files = update_files;

namespace {

constexpr const char* kCurrentVersionKey = "current-version-code";
constexpr const char* kDownloadedVersionKey = "downloaded-version-code";
constexpr const char* kTemporaryPackage = "gx-update-temp-package.zip";
constexpr const char* kStagingFolder = "gx-update-staging/";
// Where an install keeps what it replaces until the package is wholly in place.
constexpr const char* kBackupFolder = "gx-update-backup/";

// Set while a worker runs an update: its deliveries need no reference of their own.
thread_local bool onUpdateWorker = false;

// The last percentage posted, one for the whole process.
std::atomic<int> lastPostedPercent{0};

// Forwards to three callbacks; an empty one is skipped.
class DelegateProtocolImpl : public AssetsManagerDelegateProtocol {
 public:
  DelegateProtocolImpl(AssetsManager::ErrorCallback error, AssetsManager::ProgressCallback progress,
                       AssetsManager::SuccessCallback success)
      : _error(std::move(error)), _progress(std::move(progress)), _success(std::move(success)) {}
  void onError(AssetsManager::ErrorCode code) override {
    if (_error) _error(static_cast<int>(code));
  }
  void onProgress(int percent) override {
    if (_progress) _progress(percent);
  }
  void onSuccess() override {
    if (_success) _success();
  }

 private:
  AssetsManager::ErrorCallback _error;
  AssetsManager::ProgressCallback _progress;
  AssetsManager::SuccessCallback _success;
};

struct VersionText {
  std::string* text;
  bool tooLong = false;
};

size_t getVersionCode(void* bytes, size_t size, size_t count, void* data) {
  auto* version = static_cast<VersionText*>(data);
  const size_t length = size * count;
  if (version->text->size() + length > AssetsManager::kMaxVersionBytes) {
    version->tooLong = true;
    return 0;  // aborts the transfer
  }
  version->text->append(static_cast<const char*>(bytes), length);
  return length;
}

size_t downLoadPackage(void* bytes, size_t size, size_t count, void* file) {
  return fwrite(bytes, size, count, static_cast<FILE*>(file));
}

struct ProgressContext {
  AssetsManager* manager;
  const std::atomic<bool>* cancel;
  std::function<void(int)> post;
  host::TransferSpeedWatch speed;
};

int assetsManagerProgressFunc(void* data, curl_off_t total, curl_off_t downloaded, curl_off_t, curl_off_t) {
  auto* context = static_cast<ProgressContext*>(data);
  if (context->cancel->load() || context->speed.expired(downloaded)) return 1;
  const int percent = total > 0 ? static_cast<int>(static_cast<double>(downloaded) / static_cast<double>(total) * 100)
                                : 0;
  if (lastPostedPercent.exchange(percent) != percent) context->post(percent);
  return 0;
}

long statusOf(CURL* handle) {
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

bool isSuccessStatus(long status) { return status >= 200 && status < 300; }

// A transfer the low-speed limit cut is a network failure like any other; the log says why.
void logLowSpeed(const host::TransferSpeedWatch& speed, const std::string& url) {
  if (speed.fired()) host::log("AssetsManager: %s failed: %s", url.c_str(), host::kTransferLowSpeedReason);
}

std::string orEmpty(const char* text) {
  return text != nullptr ? text : "";
}

// A URL as libcurl reads it, up to a zero character: the key made from it then names what is
// fetched.
std::string upToZero(const std::string& url) {
  return url.c_str();
}

}  // namespace

uint32_t AssetsManager::murmurHash2(const void* key, size_t length, uint32_t seed) {
  constexpr uint32_t m = 0x5bd1e995;
  constexpr int r = 24;
  uint32_t h = seed ^ static_cast<uint32_t>(length);
  const auto* data = static_cast<const unsigned char*>(key);
  while (length >= 4) {
    uint32_t k = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                 static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    data += 4;
    length -= 4;
  }
  switch (length) {
    case 3:
      h ^= static_cast<uint32_t>(data[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= static_cast<uint32_t>(data[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= data[0];
      h *= m;
      break;
    default:
      break;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

std::string AssetsManager::keyWithHash(const char* prefix, const std::string& url) {
  const auto hash = static_cast<int32_t>(murmurHash2(url.data(), url.size(), 0));
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s%zd", prefix, static_cast<ssize_t>(hash));
  return buffer;
}

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : AssetsManager(orEmpty(packageUrl), orEmpty(versionFileUrl), orEmpty(storagePath)) {}

AssetsManager::AssetsManager(const std::string& packageUrl, const std::string& versionFileUrl,
                             const std::string& storagePath)
    : _packageUrl(upToZero(packageUrl)), _versionFileUrl(upToZero(versionFileUrl)) {
  setStoragePath(storagePath);
}

AssetsManager::~AssetsManager() = default;

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                     ErrorCallback errorCallback, ProgressCallback progressCallback,
                                     SuccessCallback successCallback) {
  return create(orEmpty(packageUrl), orEmpty(versionFileUrl), orEmpty(storagePath), std::move(errorCallback),
                std::move(progressCallback), std::move(successCallback));
}

AssetsManager* AssetsManager::create(const std::string& packageUrl, const std::string& versionFileUrl,
                                     const std::string& storagePath, ErrorCallback errorCallback,
                                     ProgressCallback progressCallback, SuccessCallback successCallback) {
  auto* manager = gx::createFrom(new (std::nothrow) AssetsManager(packageUrl, versionFileUrl, storagePath),
                                 [](auto*) { return true; });
  if (manager == nullptr) return nullptr;
  manager->_ownedDelegate = std::make_unique<DelegateProtocolImpl>(
      std::move(errorCallback), std::move(progressCallback), std::move(successCallback));
  manager->_delegate = manager->_ownedDelegate.get();
  return manager;
}

void AssetsManager::checkStoragePath() {
  if (!_storagePath.empty() && _storagePath.back() != '/') _storagePath += '/';
}

void AssetsManager::setPackageUrl(const char* packageUrl) { _packageUrl = packageUrl != nullptr ? packageUrl : ""; }

void AssetsManager::setVersionFileUrl(const char* versionFileUrl) {
  _versionFileUrl = versionFileUrl != nullptr ? versionFileUrl : "";
}

void AssetsManager::setStoragePath(const char* storagePath) {
  setStoragePath(orEmpty(storagePath));
}

void AssetsManager::setStoragePath(const std::string& storagePath) {
  _storageRefused = files::holdsZero(storagePath);
  if (_storageRefused) {
    host::log("AssetsManager: the storage path holds a zero character; it is not used");
    _storagePath.clear();
    return;
  }
  _storagePath = storagePath;
  checkStoragePath();
}

bool AssetsManager::storageUsable() {
  // No storage path names no folder the package could be created in: refused as a path
  // holding a zero character is.
  if (!_storageRefused && _storagePath.empty()) host::log("AssetsManager: no storage path is set; nothing is stored");
  const bool usable = !_storageRefused && !_storagePath.empty();
  if (!usable) postError(ErrorCode::FILE_CREATION_FAILED);
  return usable;
}

void AssetsManager::setConnectionTimeout(unsigned int timeout) {
  _connectionTimeout = timeout == 0 ? kDefaultConnectionTimeout : timeout;
}

void AssetsManager::setDelegate(AssetsManagerDelegateProtocol* delegate) {
  // The delegate create made goes when another takes its place.
  if (delegate != _ownedDelegate.get()) _ownedDelegate.reset();
  _delegate = delegate;
}

std::string AssetsManager::getVersion() {
  return UserDefault::getInstance()->getStringForKey(keyWithHash(kCurrentVersionKey, _packageUrl).c_str());
}

void AssetsManager::deleteVersion() {
  UserDefault::getInstance()->setStringForKey(keyWithHash(kCurrentVersionKey, _packageUrl).c_str(), "");
}

void AssetsManager::setSearchPath(const std::string& folder) {
  std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
  paths.insert(paths.begin(), folder);
  FileUtils::getInstance()->setSearchPaths(paths);
}

void AssetsManager::post(std::function<void(AssetsManager*)> delivery) {
  // From the main thread the delivery holds a reference of its own; the worker's deliveries
  // are covered by the reference `update` took, released by the last of them.
  const bool hold = !onUpdateWorker;
  if (hold) retain();
  network::performInMainThread([this, hold, delivery = std::move(delivery)]() {
    delivery(this);
    if (hold) release();
  });
}

void AssetsManager::postError(ErrorCode code) {
  post([code](AssetsManager* manager) {
    if (manager->_delegate != nullptr) manager->_delegate->onError(code);
  });
}

bool AssetsManager::checkUpdate() {
  if (_versionFileUrl.empty() || !storageUsable()) return false;
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return false;
  _version.clear();
  VersionText text{&_version};
  std::string ignored;
  host::applyTransferPolicy(handle, host::TransferTrust{}, static_cast<long>(_connectionTimeout), &ignored);
  curl_easy_setopt(handle, CURLOPT_URL, _versionFileUrl.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, getVersionCode);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &text);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  host::TransferSpeedWatch speed;
  host::watchSpeed(handle, &speed);
  const CURLcode result = curl_easy_perform(handle);
  logLowSpeed(speed, _versionFileUrl);
  const long status = statusOf(handle);
  curl_easy_cleanup(handle);
  // An error page is no version.
  if (result != CURLE_OK || text.tooLong || !isSuccessStatus(status)) {
    _version.clear();
    postError(ErrorCode::NETWORK_FAILURE);
    return false;
  }
  if (_version == getVersion()) {
    postError(ErrorCode::VERSION_UNCHANGED);
    setSearchPath(_storagePath);
    return false;
  }
  return true;
}

void AssetsManager::update() {
  if (_isDownloading.exchange(true)) return;
  const bool addressed = !_versionFileUrl.empty() && _packageUrl.find(".zip") != std::string::npos;
  // A refused path is refused here too, whatever an override of checkUpdate answers.
  if (!addressed || !storageUsable() || !checkUpdate()) {
    _isDownloading = false;
    return;
  }
  _downloadedVersion =
      UserDefault::getInstance()->getStringForKey(keyWithHash(kDownloadedVersionKey, _packageUrl).c_str());
  // Held by the worker until its last delivery has run. The update keeps the folder it starts
  // with: a path set meanwhile (a refused one too) is the next update's.
  retain();
  network::downloadWorkers().submit([this, storage = _storagePath](const std::atomic<bool>& cancel) {
    onUpdateWorker = true;
    downloadAndUncompress(storage, cancel);
    onUpdateWorker = false;
    network::performInMainThread([this]() { release(); });
  });
}

void AssetsManager::downloadAndUncompress(const std::string& storage, const std::atomic<bool>& cancel) {
  const std::string version = _version;
  if (_downloadedVersion != version) {
    if (!downLoad(storage, cancel)) {
      _isDownloading = false;
      return;
    }
    post([version](AssetsManager* manager) {
      UserDefault::getInstance()->setStringForKey(keyWithHash(kDownloadedVersionKey, manager->_packageUrl).c_str(),
                                                  version);
      UserDefault::getInstance()->flush();
    });
  }
  if (uncompress(storage)) {
    post([version, storage](AssetsManager* manager) {
      auto* defaults = UserDefault::getInstance();
      defaults->setStringForKey(keyWithHash(kCurrentVersionKey, manager->_packageUrl).c_str(), version);
      defaults->setStringForKey(keyWithHash(kDownloadedVersionKey, manager->_packageUrl).c_str(), "");
      defaults->flush();
      manager->setSearchPath(storage);
      host::removeFileBelow(storage, kTemporaryPackage);
      if (manager->_delegate != nullptr) manager->_delegate->onSuccess();
    });
  } else {
    post([](AssetsManager* manager) {
      UserDefault::getInstance()->setStringForKey(keyWithHash(kDownloadedVersionKey, manager->_packageUrl).c_str(),
                                                  "");
      UserDefault::getInstance()->flush();
      if (manager->_delegate != nullptr) manager->_delegate->onError(ErrorCode::PACKAGE_UNZIP_FAILED);
    });
  }
  _isDownloading = false;
}

bool AssetsManager::downLoad(const std::string& storage, const std::atomic<bool>& cancel) {
  const std::string package = storage + kTemporaryPackage;
  // Made anew: a link standing at its name is replaced, never written through.
  FILE* file = host::openFileAnewBelow(storage, kTemporaryPackage, false);
  if (file == nullptr) {
    postError(ErrorCode::FILE_CREATION_FAILED);
    return false;
  }
  CURL* handle = curl_easy_init();
  if (handle == nullptr) {
    std::fclose(file);
    postError(ErrorCode::NETWORK_FAILURE);
    return false;
  }
  ProgressContext progress{this, &cancel, [this](int percent) {
                             post([percent](AssetsManager* manager) {
                               if (manager->_delegate != nullptr) manager->_delegate->onProgress(percent);
                             });
                           },
                           {}};
  std::string ignored;
  host::applyTransferPolicy(handle, host::TransferTrust{}, static_cast<long>(_connectionTimeout), &ignored);
  curl_easy_setopt(handle, CURLOPT_URL, _packageUrl.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, downLoadPackage);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, assetsManagerProgressFunc);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &progress);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  progress.speed.start(handle);
  const CURLcode result = curl_easy_perform(handle);
  logLowSpeed(progress.speed, _packageUrl);
  const long status = statusOf(handle);
  curl_easy_cleanup(handle);
  const bool closed = std::fclose(file) == 0;
  // A package that cannot be written (a full disk, say) is a file that cannot be created, not
  // a network failure; what was written goes, and the space with it.
  if (result == CURLE_WRITE_ERROR || !closed) {
    host::log("AssetsManager: %s cannot be written", package.c_str());
    host::removeFileBelow(storage, kTemporaryPackage);
    postError(ErrorCode::FILE_CREATION_FAILED);
    return false;
  }
  if (result != CURLE_OK || !isSuccessStatus(status)) {
    // An error page is no package.
    if (!isSuccessStatus(status)) host::removeFileBelow(storage, kTemporaryPackage);
    postError(ErrorCode::NETWORK_FAILURE);
    return false;
  }
  return true;
}

bool AssetsManager::uncompress(const std::string& storage) {
  files::removeWorkingFolder(storage, kStagingFolder);
  // What an install a kill cut short set aside: its package is applied again, whole.
  files::removeWorkingFolder(storage, kBackupFolder);
  if (!files::makeFolders(storage, kStagingFolder)) return false;
  std::string error;
  bool whole = files::unpackArchive(storage, kTemporaryPackage, kStagingFolder, &error);
  const std::vector<std::string> unpacked =
      whole ? host::listFilesBelow(storage, kStagingFolder) : std::vector<std::string>();
  for (const std::string& file : unpacked) {
    // Nothing moves unless every file can take its place (no file where its folder goes).
    if (!files::canMoveInto(storage, file, &error)) {
      host::log("AssetsManager: %s%s cannot take its place: %s", storage.c_str(), file.c_str(), error.c_str());
      whole = false;
      break;
    }
  }
  if (whole) {
    // Only a whole package stays in place: when a move fails (a folder that cannot be
    // written, say), every file moved returns and every file it replaced is put back.
    files::Installation installation(storage, kStagingFolder, kBackupFolder);
    for (const std::string& file : unpacked) {
      if (!installation.moveIn(file, &error)) {
        host::log("AssetsManager: %s%s cannot take its place: %s", storage.c_str(), file.c_str(), error.c_str());
        whole = false;
        break;
      }
    }
    if (!whole && !installation.rollBack(&error)) {
      host::log("AssetsManager: the package in %s is not wholly undone: %s", storage.c_str(), error.c_str());
    }
    if (whole) installation.finish();
  }
  files::removeWorkingFolder(storage, kStagingFolder);
  return whole;
}

}  // namespace extension
}  // namespace gx
