/*
 * Runs each request on a worker and brings its response back to the main thread. sendImmediate
 * takes a reference to the request and a copy of the settings, perform turns them into a transfer
 * and fills the response, and deliver calls the receiver and drops both references. One mutex
 * guards the settings and the cookie jar, since setters and workers use them at the same time.
 */
#include "network/HttpClient.h"

#include <cstring>
#include <ctime>
#include <new>

#include "host/HttpTransfer.h"
#include "network/HttpCookie.h"
#include "network/NetworkWorkers.h"

namespace gx {
namespace network {
namespace {

HttpClient* s_instance = nullptr;

constexpr size_t kMaxErrorBytes = 255;

const char* methodName(HttpRequest::RequestMethod method) {
  static const char* const kNames[] = {"GET", "POST", "PUT", "DELETE"};
  // UNKNOWN has index 4, outside the table, and gives an empty method name.
  const int index = static_cast<int>(method);
  return index >= 0 && index < 4 ? kNames[index] : "";
}

// "Name: value" → ("Name", " value"): the value keeps its leading blank; a line without ':'
// is both name and value.
std::pair<std::string, std::string> splitHeaderLine(const std::string& line) {
  size_t colon = line.find(':');
  if (colon == std::string::npos) return {line, line};
  return {line.substr(0, colon), line.substr(colon + 1)};
}

std::string headerText(const host::HttpTransferResult& result) {
  std::string text = "HTTP/1.1 " + std::to_string(result.statusCode) + " " + result.statusText + "\n";
  for (const auto& [name, value] : result.headerFields) text += name + ": " + value + "\n";
  // Drops the newline after the last line; the status line always adds one, so the text is never
  // empty here.
  text.pop_back();
  return text;
}

// The error text cut to 255 bytes, never inside a UTF-8 sequence.
std::string boundedError(const std::string& text) {
  if (text.size() <= kMaxErrorBytes) return text;
  // text[end] is the first byte left out. If a two-byte character fills bytes 254 and 255, byte
  // 255 is a continuation byte, so end moves back to 254 and the whole character is dropped.
  size_t end = kMaxErrorBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void deliver(HttpRequest* request, HttpResponse* response) {
  // Fetched at delivery, not captured by the worker: after destroyInstance the old client is gone,
  // and a new one is made here for the callback.
  HttpClient* client = HttpClient::getInstance();
  if (request->getCallback()) {
    request->getCallback()(client, response);
  } else if (request->getTarget() != nullptr && request->getSelector() != nullptr) {
    (request->getTarget()->*request->getSelector())(client, response);
  }
  // These match the creation of the response and the retain in sendImmediate. A receiver that
  // wants either object after its callback must retain it.
  response->release();
  request->release();
}

}  // namespace

HttpClient* HttpClient::getInstance() {
  if (s_instance == nullptr) s_instance = new (std::nothrow) HttpClient();
  return s_instance;
}

void HttpClient::destroyInstance() {
  // Workers use the client inside perform, so they have to end before it is deleted.
  httpWorkers().shutdown();
  delete s_instance;
  s_instance = nullptr;
}

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

HttpClient::Settings HttpClient::settings() {
  // The mutex is not recursive: calling this with the lock already held would deadlock.
  std::lock_guard<std::mutex> lock(_mutex);
  return _settings;
}

void HttpClient::setCookieFilename(const std::string& path) {
  std::lock_guard<std::mutex> lock(_mutex);
  _settings.cookieFile = path;
  // The old jar is dropped even when the new path is empty, so no cookie of the earlier file
  // carries over.
  _cookie.reset();
  if (path.empty()) return;
  _cookie = std::make_unique<HttpCookie>();
  _cookie->setCookieFileName(path);
  _cookie->readFile();
}

std::string HttpClient::getCookieFilename() {
  return settings().cookieFile;
}

void HttpClient::setSSLVerification(const std::string& certificateFile) {
  std::lock_guard<std::mutex> lock(_mutex);
  _settings.certificateFile = certificateFile;
}

std::string HttpClient::getSSLVerification() {
  return settings().certificateFile;
}

void HttpClient::setMaxResponseBytes(size_t bytes) {
  std::lock_guard<std::mutex> lock(_mutex);
  _settings.maxResponseBytes = bytes;
}

void HttpClient::sendImmediate(HttpRequest* request) {
  if (request == nullptr) return;
  request->retain();
  // Made here, on the main thread; the worker only fills it, and the main thread reads it
  // again after the hand-back.
  auto* response = new HttpResponse(request);
  // A request waiting in the queue keeps the settings of this moment; later setter calls affect
  // only requests sent after them.
  const Settings current = settings();
  httpWorkers().submit([this, request, response, current](const std::atomic<bool>& cancel) {
    perform(request, response, current, cancel);
    performInMainThread([request, response] { deliver(request, response); });
  });
}

void HttpClient::perform(HttpRequest* request, HttpResponse* response, const Settings& current,
                         const std::atomic<bool>& cancel) {
  host::HttpTransferRequest transfer;
  transfer.url = request->getUrl();
  transfer.method = methodName(request->getRequestType());
  if (transfer.method == "PUT") transfer.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  for (const std::string& line : request->getHeaders()) transfer.headers.push_back(splitHeaderLine(line));
  const std::vector<char>& body = request->getRequestData();
  // A body of the bytes 0, 1, 2 is not sent, while 1, 0, 2 is sent whole.
  if (!body.empty() && body[0] != 0) {
    transfer.body.assign(body.begin(), body.end());
    transfer.sendBody = true;
  }
  transfer.trust.certificateFile = current.certificateFile;
  transfer.maxBodyBytes = current.maxResponseBytes;
  // Two separate stops: cancel is raised for the workers as a whole, abort by this one request.
  transfer.cancel = &cancel;
  transfer.abort = &request->cancelFlag();
  transfer.timeoutMillis = static_cast<long>(request->getTimeoutMilliseconds());
  if (!current.cookieFile.empty()) {
    // The match points into the jar, so the lock stays until name and value are copied. The jar
    // may be gone although the copied settings name a file, hence the test for null.
    std::lock_guard<std::mutex> lock(_mutex);
    const CookiesInfo* cookie = _cookie ? _cookie->getMatchCookie(transfer.url) : nullptr;
    if (cookie != nullptr) transfer.headers.emplace_back("Cookie", " " + cookie->name + "=" + cookie->value);
  }

  host::HttpTransferResult result = host::performHttpTransfer(transfer);
  if (result.failed) {
    response->setResponseCode(-1);
    response->setSucceed(false);
    // Header text and body stay empty on this path.
    response->setErrorBuffer(boundedError(result.error).c_str());
    return;
  }
  response->setResponseCode(result.statusCode);
  if (!current.cookieFile.empty() && !result.setCookies.empty()) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_cookie) {
      for (const std::string& field : result.setCookies) {
        CookiesInfo cookie;
        // The URL that finally answered decides which domain a cookie may claim. Fields that do
        // not parse are skipped and the rest are still stored.
        if (HttpCookie::parseSetCookie(field, result.effectiveUrl, std::time(nullptr), &cookie)) {
          _cookie->updateOrAddCookie(&cookie);
        }
      }
      // Written under the lock, so two workers finishing together cannot write the file at once.
      _cookie->writeFile();
    }
  }
  const std::string text = headerText(result);
  response->getResponseHeader()->assign(text.begin(), text.end());
  response->getResponseData()->assign(result.body.begin(), result.body.end());
  response->setSucceed(true);
}

}  // namespace network
}  // namespace gx
