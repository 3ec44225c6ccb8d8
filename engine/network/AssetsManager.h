// The older, simpler hot updater: the server publishes a version text and one zip package.
// The updater fetches the text, compares it with the version it installed last, and when
// they differ downloads the package on a worker, unpacks it and puts its storage folder in
// front of the search paths. What it installed, and a package downloaded but not yet
// installed, are remembered in the user defaults under keys made from the package URL.
// Results reach a delegate on the main thread.
//
// An answer with an HTTP error status is a network failure, never a version or a package; a
// package that cannot be written (a full disk) is FILE_CREATION_FAILED. The version text is
// bounded; the package unpacks into a staging folder and moves into place only when whole,
// each move setting aside what it replaces, so a failure (a file in the way, a folder that
// cannot be written) puts back what moved and leaves the previous install as it was. Nothing
// is removed, moved or written through a link at a folder below the storage folder. A kill
// while the files move can leave the package partly in place: there is no journal, and the
// next update applies the package again. The updater is retained from `update` until its
// last delivery has run.
//
// A storage path holding a zero character is refused, whichever road it comes by (the
// constructors, `create`, `setStoragePath`): C calls would end it at the zero and name the
// folder before it, which may be the game's own. The refusal is logged once; the updater then
// has no storage path (`getStoragePath` gives ""), and until a usable one is set `checkUpdate`
// and `update` make no request, write, unpack or remove nothing, leave the search paths and
// the user defaults alone, and report FILE_CREATION_FAILED (`checkUpdate` returns false). An
// empty storage path names no folder either: the same two calls report FILE_CREATION_FAILED.
// Only the std::string forms can carry such a path; URLs are read up to a zero, as libcurl
// reads them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "2d/Node.h"

namespace gx {
namespace extension {

class AssetsManagerDelegateProtocol;

class AssetsManager : public Node {
 public:
  enum class ErrorCode : int32_t {
    CREATE_FILE = 0,
    FILE_CREATION_FAILED = 0,
    NETWORK = 1,
    NETWORK_FAILURE = 1,
    NO_NEW_VERSION = 2,
    VERSION_UNCHANGED = 2,
    UNCOMPRESS = 3,
    PACKAGE_UNZIP_FAILED = 3,
  };

  // The largest version text read.
  static constexpr size_t kMaxVersionBytes = 64 * 1024;
  // The connect time-out when none is set, in seconds.
  static constexpr unsigned kDefaultConnectionTimeout = 8;

  using ErrorCallback = std::function<void(int)>;
  using ProgressCallback = std::function<void(int)>;
  using SuccessCallback = std::function<void()>;

  // A null string is an empty one.
  AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                const char* storagePath = nullptr);
  AssetsManager(const std::string& packageUrl, const std::string& versionFileUrl,
                const std::string& storagePath);
  ~AssetsManager() override;

  static AssetsManager* create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                               ErrorCallback errorCallback, ProgressCallback progressCallback,
                               SuccessCallback successCallback);
  static AssetsManager* create(const std::string& packageUrl, const std::string& versionFileUrl,
                               const std::string& storagePath, ErrorCallback errorCallback,
                               ProgressCallback progressCallback, SuccessCallback successCallback);

  virtual bool checkUpdate();
  virtual void update();

  const char* getPackageUrl() const { return _packageUrl.c_str(); }
  void setPackageUrl(const char* packageUrl);
  const char* getStoragePath() const { return _storagePath.c_str(); }
  void setStoragePath(const char* storagePath);
  void setStoragePath(const std::string& storagePath);
  const char* getVersionFileUrl() const { return _versionFileUrl.c_str(); }
  void setVersionFileUrl(const char* versionFileUrl);

  std::string getVersion();
  void deleteVersion();

  void setDelegate(AssetsManagerDelegateProtocol* delegate);
  AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }

  // Seconds; 0 restores the default.
  void setConnectionTimeout(unsigned int timeout);
  unsigned int getConnectionTimeout() const { return _connectionTimeout; }

  // The user-default key: `prefix` followed by the URL's 32-bit MurmurHash2 (seed 0) as a
  // signed decimal number.
  static std::string keyWithHash(const char* prefix, const std::string& url);
  static uint32_t murmurHash2(const void* key, size_t length, uint32_t seed);

  // Tests: whether an update runs (from `update` until the worker ends).
  bool isDownloading() const { return _isDownloading.load(); }

 private:
  void checkStoragePath();
  // False, with FILE_CREATION_FAILED posted, while a refused or empty storage path stands.
  bool storageUsable();
  void setSearchPath(const std::string& folder);
  // The worker's steps, on the folder the update started with.
  void downloadAndUncompress(const std::string& storage, const std::atomic<bool>& cancel);
  bool downLoad(const std::string& storage, const std::atomic<bool>& cancel);
  bool uncompress(const std::string& storage);
  // Runs `delivery` on the main thread, then drops the reference it holds.
  void post(std::function<void(AssetsManager*)> delivery);
  void postError(ErrorCode code);

  std::string _storagePath;      // ends in "/" when not empty; empty while refused
  bool _storageRefused = false;  // the last path given held a zero character
  std::string _version;          // the version text of the last check
  std::string _packageUrl;
  std::string _versionFileUrl;
  std::string _downloadedVersion;  // read when an update starts
  unsigned int _connectionTimeout = kDefaultConnectionTimeout;
  AssetsManagerDelegateProtocol* _delegate = nullptr;
  std::unique_ptr<AssetsManagerDelegateProtocol> _ownedDelegate;  // the one create made, while set
  std::atomic<bool> _isDownloading{false};
};

class AssetsManagerDelegateProtocol {
 public:
  virtual ~AssetsManagerDelegateProtocol() = default;
  virtual void onError(AssetsManager::ErrorCode errorCode) { (void)errorCode; }
  virtual void onProgress(int percent) { (void)percent; }
  virtual void onSuccess() {}
};

}  // namespace extension
}  // namespace gx
