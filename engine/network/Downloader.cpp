#include "network/Downloader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include <curl/curl.h>
#include <curl/header.h>

#include "host/CurlCalls.h"
#include "host/HttpTransfer.h"
#include "host/Log.h"
#include "host/SafeFiles.h"
#include "network/NetworkWorkers.h"

namespace gx {
namespace extension {
namespace {

constexpr size_t kGroupSize = 20;
// A wait for the group's sockets lasts at most a second: libcurl calls the progress functions,
// which keep the low-speed limit and notice a shutdown, only when the loop comes round, and a
// silent peer would otherwise hold it until the wait ends.
constexpr int kWaitMillis = 1000;
constexpr long kBatchMaxRedirects = 2;

// The flag of transfers that run on a caller's own thread: never raised.
const std::atomic<bool> kNeverCancelled{false};

size_t fileWriteFunc(void* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

size_t discardFunc(void*, size_t size, size_t count, void*) {
  return size * count;
}

// Posts a progress delivery when the byte count moved; calls without new bytes cost the main
// thread nothing. Returns non-zero (stopping the transfer) only at shutdown or when the
// transfer has fallen below the low-speed limit.
int progressFunc(void* userData, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* data = static_cast<Downloader::ProgressData*>(userData);
  if (data->cancel != nullptr && data->cancel->load()) return 1;
  if (data->speed.expired(now)) return 1;
  if (data->total == 0) data->total = static_cast<double>(total);
  const double current = static_cast<double>(now);
  if (current == data->downloaded) return 0;
  data->downloaded = current;
  const double announced = static_cast<double>(total);
  network::performInMainThread([owner = data->owner, url = data->url, requestId = data->requestId, announced, current] {
    std::shared_ptr<Downloader> downloader = owner.lock();
    if (downloader && downloader->progressCallback) downloader->progressCallback(announced, current, url, requestId);
  });
  return 0;
}

bool renameTemporary(const Downloader::ProgressData& data) {
  return host::renameBelow(data.root, Downloader::temporaryPathOf(data.relative), data.relative, false);
}

void removeTemporary(const Downloader::ProgressData& data) {
  host::removeFileBelow(data.root, Downloader::temporaryPathOf(data.relative));
}

// A transfer the low-speed limit stopped reports what libcurl's own time-outs report; the log
// says which limit it was.
int transferResult(int result, const Downloader::ProgressData& data) {
  if (result != CURLE_ABORTED_BY_CALLBACK || !data.speed.fired()) return result;
  host::log("Downloader: %s failed: %s", data.url.c_str(), host::kTransferLowSpeedReason);
  return CURLE_OPERATION_TIMEDOUT;
}

// The whole size a 416 answer names in its Content-Range ("bytes */<size>"); -1 when none.
long announcedWholeSize(CURL* handle) {
  curl_header* header = nullptr;
  if (curl_easy_header(handle, "Content-Range", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || header == nullptr) {
    return -1;
  }
  const char* text = std::strchr(header->value, '/');
  if (text == nullptr || *(text + 1) < '0' || *(text + 1) > '9') return -1;
  char* end = nullptr;
  errno = 0;
  const long long size = std::strtoll(text + 1, &end, 10);
  return errno == 0 && *end == '\0' && size <= LONG_MAX ? static_cast<long>(size) : -1;
}

std::string curlError(int code) {
  return std::string("[curl error]") + curl_easy_strerror(static_cast<CURLcode>(code));
}

}  // namespace

// One unit of a running group: its records and what libcurl said of it.
struct Downloader::BatchUnit {
  DownloadUnit unit;
  FileDescriptor fd;
  ProgressData data;
  int result = -1;  // CURLcode from curl_multi_info_read; -1 until libcurl finished it
};

std::string Downloader::temporaryPathOf(const std::string& storagePath) { return storagePath + ".temp"; }

Downloader::Downloader() = default;
Downloader::~Downloader() = default;

void Downloader::setConnectionTimeout(int seconds) {
  if (seconds >= 0) _connectionTimeout = seconds;
}

// ---------------------------------------------------------------------------------------------
// Reporting
// ---------------------------------------------------------------------------------------------

void Downloader::reportError(const Error& error) {
  if (errorCallback) errorCallback(error);
}

void Downloader::notifyError(ErrorCode code, const std::string& message, const std::string& requestId, int easyCode,
                             int multiCode) {
  Error error{code, multiCode, easyCode, message, requestId};
  network::performInMainThread([owner = weak_from_this(), error] {
    if (std::shared_ptr<Downloader> downloader = owner.lock()) downloader->reportError(error);
  });
}

void Downloader::postSuccess(const std::string& url, const std::string& storagePath, const std::string& requestId) {
  network::performInMainThread([owner = weak_from_this(), url, storagePath, requestId] {
    std::shared_ptr<Downloader> downloader = owner.lock();
    if (downloader && downloader->successCallback) downloader->successCallback(url, storagePath, requestId);
  });
}

// ---------------------------------------------------------------------------------------------
// Preparing
// ---------------------------------------------------------------------------------------------

bool Downloader::prepareDownload(const std::string& url, const std::string& storagePath,
                                 const std::string& storageRoot, const std::string& requestId, bool resumable,
                                 bool resumeSupported, bool reportNow, FileDescriptor* fd, ProgressData* data) {
  data->requestId = requestId;
  data->url = url;
  data->owner = weak_from_this();
  data->downloaded = 0;
  data->total = 0;
  fd->file = nullptr;
  fd->transfer = nullptr;
  fd->resumeFrom = 0;
  auto fail = [&](ErrorCode code, const std::string& message) {
    if (reportNow) {
      reportError(Error{code, 0, 0, message, requestId});
    } else {
      notifyError(code, message, requestId, 0, 0);
    }
    return false;
  };
  const size_t separator = storagePath.find_last_of("/\\");
  if (separator == std::string::npos) return fail(ErrorCode::NO_FILE_NAME, "Invalid url or filename not exist error: " + url);
  const bool below = !storageRoot.empty() && storageRoot.back() == '/' &&
                     storagePath.size() > storageRoot.size() &&
                     storagePath.compare(0, storageRoot.size(), storageRoot) == 0;
  data->root = below ? storageRoot : storagePath.substr(0, separator + 1);
  data->relative = storagePath.substr(data->root.size());
  const std::string temporary = Downloader::temporaryPathOf(storagePath);
  const std::string temporaryBelow = Downloader::temporaryPathOf(data->relative);
  // Only a plain file of our own is continued; a link standing at the temporary name is
  // replaced by a new file, never written through, and no link on the way is followed.
  const bool resume = resumeSupported && resumable && host::isPlainFileBelow(data->root, temporaryBelow);
  fd->file = host::openFileAnewBelow(data->root, temporaryBelow, resume);
  struct stat opened;
  if (fd->file != nullptr && resume && ::fstat(::fileno(fd->file), &opened) == 0) {
    fd->resumeFrom = static_cast<long>(opened.st_size);  // 0 when a new file took the name
  }
  // Unbuffered: what arrived is in the partial file, for a run after a kill to continue from
  // (libcurl hands over blocks of up to 16 KiB, one write each).
  if (fd->file != nullptr) std::setvbuf(fd->file, nullptr, _IONBF, 0);
  if (fd->file == nullptr) {
    const int error = errno;
    char message[4096];
    std::snprintf(message, sizeof(message), "Can not create file %s: errno %d", temporary.c_str(), error);
    return fail(ErrorCode::CANNOT_CREATE_FILE, message);
  }
  return true;
}

void Downloader::applyOptions(CURL* handle, const std::string& url, FILE* file, ProgressData* data) const {
  std::string ignored;
  host::applyTransferPolicy(handle, host::TransferTrust{}, _connectionTimeout, &ignored);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, fileWriteFunc);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progressFunc);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, data);
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  data->speed.start(handle);
}

// ---------------------------------------------------------------------------------------------
// One file
// ---------------------------------------------------------------------------------------------

void Downloader::downloadAsync(const std::string& url, const std::string& storagePath, const std::string& requestId) {
  FileDescriptor fd;
  ProgressData data;
  if (!prepareDownload(url, storagePath, _storageRoot, requestId, false, false, true, &fd, &data)) return;
  network::downloadWorkers().submit(
      [self = shared_from_this(), url, requestId, fd, data](const std::atomic<bool>& cancel) {
        self->download(url, requestId, fd, data, cancel);
      });
}

void Downloader::download(const std::string& url, const std::string& requestId, FileDescriptor fd, ProgressData data,
                          const std::atomic<bool>& cancel) {
  data.cancel = &cancel;
  const std::string storagePath = data.root + data.relative;
  CURL* handle = curl_easy_init();
  if (handle == nullptr) {
    std::fclose(fd.file);
    removeTemporary(data);
    notifyError(ErrorCode::EASY_INTERFACE_FAILED, "Can not init curl with curl_easy_init", requestId, 0, 0);
    return;
  }
  applyOptions(handle, url, fd.file, &data);
  int result = transferResult(curl_easy_perform(handle), data);
  curl_easy_cleanup(handle);
  // A file that does not close cleanly, or cannot take its name, did not arrive.
  if (std::fclose(fd.file) != 0 && result == CURLE_OK) result = CURLE_WRITE_ERROR;
  if (result == CURLE_OK && !renameTemporary(data)) result = CURLE_WRITE_ERROR;
  if (result != CURLE_OK) {
    removeTemporary(data);
    notifyError(ErrorCode::EASY_INTERFACE_FAILED, "Unable to download file: " + curlError(result), requestId, result, 0);
    return;
  }
  postSuccess(url, storagePath, requestId);
}

// ---------------------------------------------------------------------------------------------
// Batches
// ---------------------------------------------------------------------------------------------

void Downloader::batchDownloadAsync(const DownloadUnits& units, const std::string& batchId) {
  network::downloadWorkers().submit(
      [self = shared_from_this(), units, batchId, root = _storageRoot](const std::atomic<bool>& cancel) {
        self->batchDownload(units, batchId, root, cancel);
      });
}

void Downloader::batchDownloadSync(const DownloadUnits& units, const std::string& batchId) {
  host::initialiseTransfers();
  batchDownload(units, batchId, _storageRoot, kNeverCancelled);
}

bool Downloader::prepareHeader(CURL* handle, const std::string& url) const {
  std::string ignored;
  host::applyTransferPolicy(handle, host::TransferTrust{}, _connectionTimeout, &ignored);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_HEADER, 1L);
  curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discardFunc);
  host::TransferSpeedWatch speed;
  host::watchSpeed(handle, &speed);
  const CURLcode result = curl_easy_perform(handle);
  if (speed.fired()) host::log("Downloader: the probe of %s failed: %s", url.c_str(), host::kTransferLowSpeedReason);
  return result == CURLE_OK;
}

void Downloader::batchDownload(const DownloadUnits& units, const std::string& batchId, const std::string& storageRoot,
                               const std::atomic<bool>& cancel) {
  if (!units.empty()) {
    // Whether this server continues partial files: a ranged probe of the first unit. Kept
    // local to this batch, so a single download on the main thread never sees it.
    bool resumeSupported = false;
    if (CURL* probe = curl_easy_init()) {
      curl_easy_setopt(probe, CURLOPT_RANGE, "0-");
      if (prepareHeader(probe, units.begin()->second.sourceUrl)) {
        long code = 0;
        curl_easy_getinfo(probe, CURLINFO_RESPONSE_CODE, &code);
        resumeSupported = code == 206;
      }
      curl_easy_cleanup(probe);
    }
    std::vector<DownloadUnit> group;
    auto runGroup = [&] {
      std::vector<DownloadUnit> restarts = groupBatchDownload(group, resumeSupported, storageRoot, cancel);
      // A continued unit answered with the whole file starts again from 0, once.
      if (!restarts.empty()) groupBatchDownload(restarts, false, storageRoot, cancel);
      group.clear();
    };
    for (const auto& entry : units) {
      if (group.size() == kGroupSize) runGroup();
      group.push_back(entry.second);
    }
    if (!group.empty()) runGroup();
  }
  postSuccess("", "", batchId);
}

std::vector<Downloader::DownloadUnit> Downloader::groupBatchDownload(const std::vector<DownloadUnit>& group,
                                                                     bool resumeSupported,
                                                                     const std::string& storageRoot,
                                                                     const std::atomic<bool>& cancel) {
  std::vector<DownloadUnit> restarts;
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) {
    notifyError(ErrorCode::MULTI_INTERFACE_FAILED, "Unable to continue the download process: [curl error]" +
                                                       std::string(curl_multi_strerror(CURLM_OUT_OF_MEMORY)),
                "", 0, CURLM_OUT_OF_MEMORY);
    return restarts;
  }
  // The records live in the vector, whose size is fixed before any handle points into it.
  std::vector<BatchUnit> running;
  running.reserve(group.size());
  for (const DownloadUnit& unit : group) {
    BatchUnit batchUnit;
    batchUnit.unit = unit;
    if (!prepareDownload(unit.sourceUrl, unit.storagePath, storageRoot, unit.requestId, unit.resumable,
                         resumeSupported, false, &batchUnit.fd, &batchUnit.data)) {
      continue;
    }
    running.push_back(std::move(batchUnit));
    BatchUnit& added = running.back();
    added.data.cancel = &cancel;
    CURL* handle = curl_easy_init();
    if (handle == nullptr) {
      std::fclose(added.fd.file);
      notifyError(ErrorCode::EASY_INTERFACE_FAILED, "Can not init curl with curl_easy_init", unit.requestId, 0, 0);
      running.pop_back();
      continue;
    }
    applyOptions(handle, unit.sourceUrl, added.fd.file, &added.data);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kBatchMaxRedirects);
    if (added.fd.resumeFrom > 0) {
      curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(added.fd.resumeFrom));
    }
    added.fd.transfer = handle;
    CURLMcode code = curl_multi_add_handle(multi, handle);
    if (code != CURLM_OK) {
      std::fclose(added.fd.file);
      curl_easy_cleanup(handle);
      notifyError(ErrorCode::MULTI_INTERFACE_FAILED,
                  "Unable to add curl handler for " + unit.requestId + ": [curl error]" + curl_multi_strerror(code),
                  unit.requestId, 0, code);
      running.pop_back();
    }
  }

  // A unit libcurl has finished is settled at once (its file closed and given its name, its
  // success or failure posted), so the owner hears of each file when it ends, not when the
  // slowest file of its group ends.
  auto settle = [&](BatchUnit& unit) {
    if (unit.fd.transfer == nullptr) return;
    long code = 0;
    curl_easy_getinfo(unit.fd.transfer, CURLINFO_RESPONSE_CODE, &code);
    const bool resumed = unit.fd.resumeFrom > 0;
    const bool alreadyWhole = resumed && code == 416 && announcedWholeSize(unit.fd.transfer) == unit.fd.resumeFrom;
    curl_multi_remove_handle(multi, unit.fd.transfer);
    curl_easy_cleanup(unit.fd.transfer);
    unit.fd.transfer = nullptr;
    const bool closed = std::fclose(unit.fd.file) == 0;
    unit.fd.file = nullptr;
    if (resumed && !alreadyWhole && (code == 200 || code == 416 || unit.result == CURLE_RANGE_ERROR)) {
      // The server sent (or would send) the whole file, or has none that the partial one
      // begins: the partial one is worthless.
      removeTemporary(unit.data);
      DownloadUnit again = unit.unit;
      again.resumable = false;
      restarts.push_back(again);
      return;
    }
    // A partial file that already held every byte (a kill came after the last one arrived,
    // before it took its name) is answered 416 naming its very size: it is whole.
    int result = alreadyWhole && unit.result == CURLE_HTTP_RETURNED_ERROR ? CURLE_OK : unit.result;
    if (result == CURLE_OK && !closed) result = CURLE_WRITE_ERROR;
    const bool answered = result == CURLE_OK && (alreadyWhole || (code < 400 && (!resumed || code == 206)));
    const bool complete = alreadyWhole || (unit.data.total > 0 && unit.data.downloaded >= unit.data.total);
    if (!answered || !complete || !renameTemporary(unit.data)) {
      // The temporary file stays for a later batch to continue.
      notifyError(ErrorCode::TRANSFER_INCOMPLETE, "Unable to download file", unit.unit.requestId,
                  result > 0 ? result : 0, 0);
      return;
    }
    postSuccess(unit.unit.sourceUrl, unit.data.root + unit.data.relative, unit.unit.requestId);
  };
  auto perform = [&](int* stillRunning) {
    CURLMcode code;
    do {
      code = curl_multi_perform(multi, stillRunning);
    } while (code == CURLM_CALL_MULTI_PERFORM);
    if (code != CURLM_OK) {
      notifyError(ErrorCode::MULTI_INTERFACE_FAILED,
                  std::string("Unable to continue the download process: [curl error]") + curl_multi_strerror(code), "", 0,
                  code);
      return false;
    }
    // What libcurl decided for each finished transfer.
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      for (BatchUnit& unit : running) {
        if (unit.fd.transfer != message->easy_handle) continue;
        unit.result = transferResult(message->data.result, unit.data);
        settle(unit);
        break;
      }
    }
    return true;
  };
  int stillRunning = 0;
  if (perform(&stillRunning)) {
    while (stillRunning > 0) {
      long ignoredTimeout = 0;
      curl_multi_timeout(multi, &ignoredTimeout);
      if (curl_multi_wait(multi, nullptr, 0, kWaitMillis, nullptr) != CURLM_OK) break;
      if (!perform(&stillRunning)) break;
    }
  }
  // What the loop left unfinished (the multi interface failed) fails now.
  for (BatchUnit& unit : running) settle(unit);
  curl_multi_cleanup(multi);
  return restarts;
}

}  // namespace extension
}  // namespace gx
