#include "host/HttpTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "host/CryptoCalls.h"
#include "host/CurlCalls.h"
#include "host/Log.h"

namespace host {
namespace {

// ---------------------------------------------------------------------------------------------
// Trust
// ---------------------------------------------------------------------------------------------

struct StandardAnchors {
  std::mutex mutex;
  std::string file;  // guarded by mutex; empty: the system's
};

StandardAnchors& standardAnchors() {
  static StandardAnchors* anchors = new StandardAnchors();
  return *anchors;
}

// The certificate of a DER file as PEM text, which is what libcurl takes as an in-memory
// anchor; empty when the file is unreadable or not a certificate.
std::string derFileToPem(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (der.size() > (1u << 20)) return {};
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<X509, void (*)(X509*)> certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())),
                                                      [](X509* x509) { X509_free(x509); });
  if (!certificate) return {};
  std::unique_ptr<BIO, void (*)(BIO*)> bio(BIO_new(BIO_s_mem()), [](BIO* memory) { BIO_free(memory); });
  if (!bio || PEM_write_bio_X509(bio.get(), certificate.get()) != 1) return {};
  char* text = nullptr;
  long length = BIO_get_mem_data(bio.get(), &text);
  return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// ---------------------------------------------------------------------------------------------
// One transfer
// ---------------------------------------------------------------------------------------------

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

void setField(std::vector<std::pair<std::string, std::string>>& fields, const std::string& name,
              const std::string& value) {
  for (auto& field : fields) {
    if (equalsIgnoringCase(field.first, name)) {
      field.second = value;
      return;
    }
  }
  fields.emplace_back(name, value);
}

struct Collector {
  const HttpTransferRequest* request = nullptr;
  HttpTransferResult* result = nullptr;
  CURL* handle = nullptr;
  size_t headerBytes = 0;          // header text of the response being read
  bool stoppedAtHeaders = false;   // an answer outside 2xx: cut short on purpose
  std::string limitError;          // set when a limit cut the transfer
  TransferIdleWatch idle;
};

// A status line starts a new response (a redirect or an interim answer came before it): what
// the earlier one said is forgotten.
void beginResponse(Collector& collector, const std::string& line) {
  HttpTransferResult& result = *collector.result;
  result.headerFields.clear();
  result.setCookies.clear();
  result.statusText.clear();
  collector.headerBytes = line.size();
  // "HTTP/1.1 404 Not Found": the reason is what follows the code.
  size_t codeStart = line.find(' ');
  if (codeStart == std::string::npos) return;
  size_t reasonStart = line.find(' ', codeStart + 1);
  if (reasonStart != std::string::npos) result.statusText = trimmed(line.substr(reasonStart + 1));
}

size_t onHeader(char* data, size_t size, size_t count, void* userData) {
  Collector& collector = *static_cast<Collector*>(userData);
  const size_t length = size * count;
  std::string line(data, length);
  if (line.compare(0, 5, "HTTP/") == 0) {
    beginResponse(collector, line);
    return length;
  }
  collector.headerBytes += length;
  if (collector.headerBytes > collector.request->maxHeaderBytes) {
    collector.limitError = "response header exceeds the limit of " +
                           std::to_string(collector.request->maxHeaderBytes) + " bytes";
    return 0;
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos) return length;  // the blank line that ends the block
  std::string name = trimmed(line.substr(0, colon));
  std::string value = trimmed(line.substr(colon + 1));
  if (equalsIgnoringCase(name, "Set-Cookie")) collector.result->setCookies.push_back(value);
  setField(collector.result->headerFields, name, value);
  return length;
}

size_t onBody(char* data, size_t size, size_t count, void* userData) {
  Collector& collector = *static_cast<Collector*>(userData);
  const size_t length = size * count;
  long code = 0;
  curl_easy_getinfo(collector.handle, CURLINFO_RESPONSE_CODE, &code);
  if (code < 200 || code > 299) {
    collector.stoppedAtHeaders = true;  // the body of an error answer is not read
    return 0;
  }
  std::string& body = collector.result->body;
  if (body.size() + length > collector.request->maxBodyBytes) {
    collector.limitError = "response body exceeds the limit of " +
                           std::to_string(collector.request->maxBodyBytes) + " bytes";
    return 0;
  }
  body.append(data, length);
  return length;
}

bool raised(const std::atomic<bool>* flag) {
  return flag != nullptr && flag->load();
}

bool stopRequested(const HttpTransferRequest& request) {
  return raised(request.cancel) || raised(request.abort);
}

int onProgress(void* userData, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  Collector& collector = *static_cast<Collector*>(userData);
  if (stopRequested(*collector.request)) return 1;
  return collector.idle.expired(received, sent) ? 1 : 0;
}

int onSpeedWatchProgress(void* userData, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  return static_cast<TransferSpeedWatch*>(userData)->expired(received) ? 1 : 0;
}

// What the watches read of a transfer beside the body counts: libcurl's header byte count
// (each header line counts as it is parsed) and whether the connection is made.
struct WatchedTransfer {
  long headerBytes = 0;
  bool connecting = false;
};

WatchedTransfer watchedTransferOf(CURL* handle) {
  WatchedTransfer watched;
  if (handle == nullptr) return watched;
  curl_off_t connectedAfter = 0;
  curl_easy_getinfo(handle, CURLINFO_HEADER_SIZE, &watched.headerBytes);
  curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME_T, &connectedAfter);
  watched.connecting = connectedAfter == 0;
  return watched;
}

// The bytes a count grew by; a count that went back (libcurl starts the counts of a
// redirected request afresh) grew by all it holds now.
long long grownBy(long long now, long long before) {
  return now >= before ? now - before : now;
}

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How long a transfer waits for its socket before it looks at its stop flags again.
constexpr int kStopCheckMillis = 20;

// Runs the transfer to its end, or until a stop flag rises. The easy interface would look at
// the flags only when libcurl calls back, which a silent peer delays by up to a second.
CURLcode performUntilStopped(CURL* handle, const HttpTransferRequest& request) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), handle) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode code = CURLE_ABORTED_BY_CALLBACK;
  for (int running = 1; running > 0;) {
    if (stopRequested(request)) break;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      code = CURLE_RECV_ERROR;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) code = message->data.result;
    }
    if (running > 0) curl_multi_poll(multi.get(), nullptr, 0, kStopCheckMillis, nullptr);
  }
  curl_multi_remove_handle(multi.get(), handle);
  return code;
}

bool startsWithHttps(const std::string& url) {
  return url.size() >= 8 && equalsIgnoringCase(url.substr(0, 8), "https://");
}

struct HandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void setMethodAndBody(CURL* handle, const HttpTransferRequest& request) {
  if (request.sendBody) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
  }
  // POSTFIELDS makes a POST; the method's own name is sent whatever it is, and a GET with
  // a body stays a GET.
  const std::string method = request.method.empty() ? "GET" : request.method;
  if (request.sendBody || method != "GET") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
}

curl_slist* headerList(const HttpTransferRequest& request) {
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    // "Name:" alone would make libcurl drop the field; "Name;" sends it with no value.
    std::string line = value.empty() ? name + ";" : name + ":" + value;
    list = curl_slist_append(list, line.c_str());
  }
  // libcurl would otherwise wait for "100 Continue" before a larger body.
  return curl_slist_append(list, "Expect:");
}

// The caller's fields with a later one of the same name replacing the earlier.
HttpTransferRequest withMergedHeaders(const HttpTransferRequest& request) {
  HttpTransferRequest merged = request;
  merged.headers.clear();
  for (const auto& [name, value] : request.headers) setField(merged.headers, name, value);
  return merged;
}

}  // namespace

bool initialiseTransfers() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curlLibrary().open()) curl_global_init(CURL_GLOBAL_DEFAULT);
  });
  return curlLibrary().open();
}

const char kTransferIdleReason[] = "no data for 5 seconds";
static_assert(kTransferIdleSeconds == 5, "kTransferIdleReason names the limit");

void TransferIdleWatch::start(CURL* handle) {
  _handle = handle;
  _lastActivity = std::chrono::steady_clock::now();
  _received = _sent = 0;
  _headerBytes = 0;
  _fired = false;
}

bool TransferIdleWatch::expired(long long received, long long sent) {
  const auto now = std::chrono::steady_clock::now();
  const WatchedTransfer watched = watchedTransferOf(_handle);
  if (watched.connecting || received != _received || sent != _sent || watched.headerBytes != _headerBytes) {
    _received = received;
    _sent = sent;
    _headerBytes = watched.headerBytes;
    _lastActivity = now;
    return false;
  }
  if (now - _lastActivity < std::chrono::seconds(kTransferIdleSeconds)) return false;
  _fired = true;
  return true;
}

const char kTransferLowSpeedReason[] = "fewer than 5 bytes in 5 seconds";
static_assert(kTransferLowSpeedBytes == 5 && kTransferLowSpeedSeconds == 5, "kTransferLowSpeedReason names the limit");

void TransferSpeedWatch::start(CURL* handle, Clock::time_point now) {
  _handle = handle;
  _bodyBytes = 0;
  _headerBytes = 0;
  _fired = false;
  restart(now);
}

void TransferSpeedWatch::restart(Clock::time_point now) {
  _arrivals.fill(now);
  _oldest = 0;
}

bool TransferSpeedWatch::expired(long long received, Clock::time_point now) {
  const WatchedTransfer watched = watchedTransferOf(_handle);
  const long long arrived = grownBy(received, _bodyBytes) + grownBy(watched.headerBytes, _headerBytes);
  _bodyBytes = received;
  _headerBytes = watched.headerBytes;
  if (watched.connecting) {
    restart(now);
    return false;
  }
  const auto window = std::chrono::seconds(kTransferLowSpeedSeconds);
  // A window that ended before now, while nothing came, held too few bytes...
  const bool passed = now - _arrivals[_oldest] > window;
  // Only the latest kTransferLowSpeedBytes arrivals matter; a larger block replaces them all.
  const long long kept = std::min<long long>(arrived, kTransferLowSpeedBytes);
  for (long long byte = 0; byte < kept; ++byte) {
    _arrivals[_oldest] = now;
    _oldest = (_oldest + 1) % _arrivals.size();
  }
  // ...or the one that ends now does, with what came now.
  if (!passed && now - _arrivals[_oldest] < window) return false;
  _fired = true;
  return true;
}

void watchSpeed(CURL* handle, TransferSpeedWatch* watch) {
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onSpeedWatchProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, watch);
  watch->start(handle);
}

void setStandardAnchorsFile(const std::string& path) {
  StandardAnchors& anchors = standardAnchors();
  std::lock_guard<std::mutex> lock(anchors.mutex);
  anchors.file = path;
}

std::string standardAnchorsFile() {
  StandardAnchors& anchors = standardAnchors();
  {
    std::lock_guard<std::mutex> lock(anchors.mutex);
    if (!anchors.file.empty()) return anchors.file;
  }
  // Null when libcrypto cannot be opened: no file, so every verification fails as it should.
  const char* systemFile = X509_get_default_cert_file();
  return systemFile != nullptr ? systemFile : "";
}

bool applyTransferPolicy(CURL* handle, const TransferTrust& trust, long connectTimeout, std::string* error) {
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (connectTimeout > 0) curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectTimeout);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!trust.certificateFile.empty()) {
    std::string pem = derFileToPem(trust.certificateFile);
    if (pem.empty()) {
      if (error) *error = "cannot read the certificate file " + trust.certificateFile;
      return false;
    }
    curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    // Debian's libcurl also trusts the folder of system anchors unless told otherwise.
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    return true;
  }
  StandardAnchors& anchors = standardAnchors();
  std::lock_guard<std::mutex> lock(anchors.mutex);
  if (!anchors.file.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, anchors.file.c_str());
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  }
  return true;
}

const char* standardReasonPhrase(long statusCode) {
  static const std::pair<long, const char*> kPhrases[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"},
      {202, "Accepted"}, {203, "Non-Authoritative Information"}, {204, "No Content"},
      {205, "Reset Content"}, {206, "Partial Content"}, {300, "Multiple Choices"},
      {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"},
      {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"},
      {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {408, "Request Timeout"},
      {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
      {413, "Content Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"}, {417, "Expectation Failed"}, {429, "Too Many Requests"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}};
  for (const auto& [code, phrase] : kPhrases) {
    if (code == statusCode) return phrase;
  }
  return "";
}

HttpTransferResult performHttpTransfer(const HttpTransferRequest& original) {
  initialiseTransfers();
  const HttpTransferRequest request = withMergedHeaders(original);
  HttpTransferResult result;
  std::unique_ptr<CURL, HandleDeleter> handle(curl_easy_init());
  if (!handle) {
    result.failed = true;
    result.error = "cannot create a transfer";
    return result;
  }
  CURL* curl = handle.get();
  if (!applyTransferPolicy(curl, request.trust, kTransferIdleSeconds, &result.error)) {
    result.failed = true;
    return result;
  }
  // A redirect never leaves TLS once a request started on it.
  if (startsWithHttps(request.url)) curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  Collector collector;
  collector.request = &request;
  collector.result = &result;
  collector.handle = curl;
  std::unique_ptr<curl_slist, ListDeleter> headers(headerList(request));
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &collector);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collector);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &collector);
  if (request.timeoutMillis > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMillis);
  setMethodAndBody(curl, request);

  host::log("Starting to load %s", request.url.c_str());
  collector.idle.start(curl);
  CURLcode code = performUntilStopped(curl, request);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.statusCode);
  char* effectiveUrl = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl) {
    result.effectiveUrl = effectiveUrl;
  }
  if (code != CURLE_OK && !(collector.stoppedAtHeaders && code == CURLE_WRITE_ERROR)) {
    result.failed = true;
    if (!collector.limitError.empty()) {
      result.error = collector.limitError;
    } else if (collector.idle.fired()) {
      result.error = kTransferIdleReason;
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
      result.error = raised(request.abort) ? "the request was aborted" : "the transfer was cancelled";
    } else {
      result.error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
    }
    result.body.clear();
    return result;
  }
  host::log("Received response from request to url %s", request.url.c_str());
  if (result.statusCode == 200) {
    result.statusText = "OK";
  } else if (result.statusText.empty()) {
    result.statusText = standardReasonPhrase(result.statusCode);
  }
  return result;
}

}  // namespace host
