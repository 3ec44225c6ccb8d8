// Fetches files over http and https into storage paths, one at a time or as a batch, with
// progress, success and errors reported to three callbacks on the main thread. Every file is
// written as "<storage path>.temp" first and renamed when complete, so a half-written file
// never stands under its final name and a later batch can continue a partial one. Only a
// plain file of one name is continued: anything else at the temporary name (a link, a second
// name of another file) is replaced by a new file, never written through. Below the storage
// root, when one is set, no link at any folder on the way to a file is followed: where one
// stands, the transfer fails as a file that cannot be created.
//
// A batch probes the server once (a ranged HEAD of its first unit); when ranges are
// supported, resumable units continue their temporary files. Units run in groups of 20 on one
// multi handle, one group after the other; each unit is settled as soon as libcurl finished
// it, so its success or failure is posted when that file ends, not when its group ends. A
// unit succeeds only when libcurl finished it, its file closed cleanly, the answer fits
// (below 400; 206 for a continued file) and the rename worked: its success is posted after
// the rename. A continued unit whose partial file already holds the whole file (answered 416
// with that very size) succeeds without a byte more; one answered with the whole file, or 416
// for another size, starts again from 0, once.
//
// The downloader is always owned through a shared pointer: each worker keeps it alive for its
// run; deliveries hold weak references and are skipped once it is gone. Its owner clears the
// callbacks before letting go.
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/HttpTransfer.h"

namespace gx {
namespace extension {

class Downloader : public std::enable_shared_from_this<Downloader> {
 public:
  enum class ErrorCode : int32_t {
    CANNOT_CREATE_FILE = 0,
    TRANSFER_INCOMPLETE = 1,
    MULTI_INTERFACE_FAILED = 5,
    EASY_INTERFACE_FAILED = 6,
    NO_FILE_NAME = 7,
  };

  struct Error {
    ErrorCode code;
    int32_t multiCode;  // CURLMcode, 0 when none
    int32_t easyCode;   // CURLcode, 0 when none
    std::string message;
    std::string requestId;  // "" for an error of a whole group
  };

  struct DownloadUnit {
    std::string sourceUrl;
    std::string storagePath;  // the full path of the file to produce
    std::string requestId;
    bool resumable = false;
  };
  using DownloadUnits = std::unordered_map<std::string, DownloadUnit>;

  // One running transfer, as its progress function sees it.
  struct ProgressData {
    std::weak_ptr<Downloader> owner;
    std::string requestId;
    std::string url;
    std::string root;       // the folder no link is followed below: the storage root, else
                            // the storage path up to and including its last separator
    std::string relative;   // the storage path below root
    double downloaded = 0;  // the last byte count reported
    double total = 0;       // the first non-zero total libcurl announced
    const std::atomic<bool>* cancel = nullptr;  // set at shutdown: the transfer stops
    host::TransferSpeedWatch speed;              // the low-speed limit of the transfer
  };

  struct FileDescriptor {
    FILE* file = nullptr;       // the open temporary file; null when opening failed
    CURL* transfer = nullptr;   // the easy handle of a batch unit
    long resumeFrom = 0;        // the size the unit continues from; 0 when it starts afresh
  };

  using ErrorCallback = std::function<void(const Error& error)>;
  using ProgressCallback =
      std::function<void(double total, double downloaded, const std::string& url, const std::string& requestId)>;
  using SuccessCallback =
      std::function<void(const std::string& url, const std::string& storagePath, const std::string& requestId)>;

  Downloader();
  ~Downloader();

  // The file a transfer writes before it is renamed to `storagePath`: "<storagePath>.temp".
  static std::string temporaryPathOf(const std::string& storagePath);

  // The folder (ending in "/") that the storage paths lie in, below which no link is
  // followed; empty (the default): only each file's own name is guarded. Main thread; the
  // transfers started afterwards use it.
  void setStorageRoot(const std::string& root) { _storageRoot = root; }

  // Seconds; negative values are ignored, 0 sets no connect time-out.
  void setConnectionTimeout(int seconds);
  int getConnectionTimeout() const { return _connectionTimeout; }

  // Main thread only: the owner assigns and clears them; deliveries read them when they run.
  ErrorCallback errorCallback;
  ProgressCallback progressCallback;
  SuccessCallback successCallback;

  // Main thread. Prepares the transfer here (errors are reported before this returns) and
  // runs it on a worker.
  void downloadAsync(const std::string& url, const std::string& storagePath, const std::string& requestId);
  // Runs the batch on a worker; its end is announced by the success callback with an empty
  // URL, an empty storage path and the batch id, whatever failed.
  void batchDownloadAsync(const DownloadUnits& units, const std::string& batchId);
  // The whole batch on the calling thread.
  void batchDownloadSync(const DownloadUnits& units, const std::string& batchId);

 private:
  struct BatchUnit;

  bool prepareDownload(const std::string& url, const std::string& storagePath, const std::string& storageRoot,
                       const std::string& requestId, bool resumable, bool resumeSupported, bool reportNow,
                       FileDescriptor* fd, ProgressData* data);
  bool prepareHeader(CURL* handle, const std::string& url) const;
  void download(const std::string& url, const std::string& requestId, FileDescriptor fd, ProgressData data,
                const std::atomic<bool>& cancel);
  void batchDownload(const DownloadUnits& units, const std::string& batchId, const std::string& storageRoot,
                     const std::atomic<bool>& cancel);
  // Runs one group; returns the units that must start again from 0.
  std::vector<DownloadUnit> groupBatchDownload(const std::vector<DownloadUnit>& group, bool resumeSupported,
                                              const std::string& storageRoot, const std::atomic<bool>& cancel);
  void notifyError(ErrorCode code, const std::string& message, const std::string& requestId, int easyCode,
                   int multiCode);
  void reportError(const Error& error);
  void postSuccess(const std::string& url, const std::string& storagePath, const std::string& requestId);
  void applyOptions(CURL* handle, const std::string& url, FILE* file, ProgressData* data) const;

  std::atomic<int> _connectionTimeout{5};  // read by workers
  std::string _storageRoot;                // main thread; each transfer takes a copy
};

}  // namespace extension
}  // namespace gx
