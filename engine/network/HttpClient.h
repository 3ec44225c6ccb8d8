// The engine's HTTP client: `sendImmediate` performs a request on a worker (at most 16 run
// at once, the others wait in order) and hands the response to the request's callback on the
// main thread, in the order the exchanges finished. An HTTP error status is not a failure:
// the response then succeeds with the status, the header text and no body. A connection that
// fails gives status -1, no success and at most 255 bytes of error text.
//
// Two settings are set from C++ only (no operation of the system sets them): the cookie file,
// which makes the client send and store cookies, and the certificate file, a DER certificate
// that becomes the only trust anchor of https requests.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "network/HttpRequest.h"

namespace gx {
namespace network {

class HttpCookie;

class HttpClient {
 public:
  static HttpClient* getInstance();
  // Cuts running requests short, joins the workers (their responses are still delivered at
  // the main thread's next turn) and deletes the singleton.
  static void destroyInstance();
  virtual ~HttpClient();

  // Does nothing for null; otherwise retains the request until its response is delivered.
  void sendImmediate(HttpRequest* request);

  // The idle limit of every request, seconds.
  int getTimeoutForConnect() const { return _connectTimeout; }

  // An empty path turns cookies off. The jar is read from the file when one is set.
  void setCookieFilename(const std::string& path);
  std::string getCookieFilename();
  // The path of a DER certificate; empty for the standard anchors.
  void setSSLVerification(const std::string& certificateFile);
  std::string getSSLVerification();
  // A response body above this many bytes fails the request (64 MiB by default).
  void setMaxResponseBytes(size_t bytes);

 private:
  HttpClient();

  struct Settings {
    std::string cookieFile;
    std::string certificateFile;
    size_t maxResponseBytes = 64u << 20;
  };
  Settings settings();
  void perform(HttpRequest* request, HttpResponse* response, const Settings& settings,
               const std::atomic<bool>& cancel);

  const int _connectTimeout = 5;
  std::mutex _mutex;                   // guards the settings and the jar (workers read both)
  Settings _settings;
  std::unique_ptr<HttpCookie> _cookie;  // present while a cookie file is set
};

}  // namespace network
}  // namespace gx
