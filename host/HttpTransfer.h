// The platform's URL connection, over libcurl: one transfer performs one HTTP or HTTPS request
// on the calling thread and hands back what the engine's HTTP client reads (status code,
// status text, header fields, body, error text). Beside it sits the transfer policy that
// every libcurl handle of the engine gets, whoever performs it: only http and https, for the
// request and its redirects; no signals; a connect limit; TLS always verified against the
// system's anchors, or against one certificate that then is the only anchor. Beside it, the
// two rules a transfer's progress function asks: the idle watch of the HTTP client and the
// low-speed watch of downloads and updates.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

typedef void CURL;

namespace host {

// What a transfer trusts. Empty: the standard anchors (the system's, or the file that
// `setStandardAnchorsFile` installed). With `certificateFile` set, the DER certificate in it
// is the only anchor: a server whose chain does not lead to it is refused even when a
// standard anchor would trust it.
struct TransferTrust {
  std::string certificateFile;  // path of a DER certificate; empty for the standard anchors
};

// Replaces the system's anchors by the PEM bundle at `path` for every later transfer that
// uses the standard anchors (tests: a private CA stands for the system's). Empty restores
// the system's. Thread-safe.
void setStandardAnchorsFile(const std::string& path);
// The PEM bundle of the standard anchors, for clients that take a file (the web socket's):
// the one `setStandardAnchorsFile` installed, else the system's (OpenSSL's default file).
std::string standardAnchorsFile();

// Opens libcurl and makes its process-wide set-up (and OpenSSL's under it), once; any thread.
// False (logged once) when libcurl cannot be opened. Whatever must shut down before OpenSSL at
// exit (threads that used it) is made after calling this.
bool initialiseTransfers();

// The idle limit of the HTTP client's transfers: a connection not made within it, or a
// connected transfer in which no byte moved either way for this long, fails.
constexpr long kTransferIdleSeconds = 5;
// What a transfer cut by the idle limit reports.
extern const char kTransferIdleReason[];  // "no data for 5 seconds"

// Watches one transfer for the idle limit. Header lines are traffic as much as the body:
// libcurl's own low-speed limit counts body bytes only, and would cut an answer whose header
// lines come slowly although it never goes quiet. The transfer's progress function (libcurl
// calls it at least once a second, whether data comes or not) passes its byte counts to
// `expired` and stops the transfer when it answers true. The time before the connection is
// made is the connect limit's, not this one's. Used by the thread that performs the transfer.
class TransferIdleWatch {
 public:
  // Watches `handle` from now.
  void start(CURL* handle);
  bool expired(long long received, long long sent);
  // True once `expired` answered true: the transfer failed by the idle limit.
  bool fired() const { return _fired; }

 private:
  CURL* _handle = nullptr;
  std::chrono::steady_clock::time_point _lastActivity;  // the last time a byte moved
  long long _received = 0;  // the counts seen at that time
  long long _sent = 0;
  long _headerBytes = 0;
  bool _fired = false;
};

// The low-speed limit of downloads and updates: a connected transfer that receives fewer than
// kTransferLowSpeedBytes in any kTransferLowSpeedSeconds fails, so a peer that trickles a byte
// now and then cannot hold a download (or the thread that waits for it) for as long as it
// likes, as the idle limit would let it.
constexpr long kTransferLowSpeedBytes = 5;
constexpr long kTransferLowSpeedSeconds = 5;
// What a transfer cut by the low-speed limit reports.
extern const char kTransferLowSpeedReason[];  // "fewer than 5 bytes in 5 seconds"

// Watches one transfer for the low-speed limit. Header bytes count as much as body bytes
// (libcurl's own low-speed limit counts the body only), each as libcurl hands its line over.
// It keeps the arrival times of the last kTransferLowSpeedBytes bytes, the start of the watch
// standing for those not yet received: a window holds fewer than that many bytes exactly when
// the oldest of them came a whole window before its end. The transfer's progress function
// (libcurl calls it at least once a second, and whenever data came) passes the body count to
// `expired` and stops the transfer when it answers true. Each call judges the window that ends
// with it, counting what came with the call, and every window that ended since the call
// before, in which nothing came. As with the idle watch, the time before the connection is
// made is the connect limit's. Used by the thread that performs the transfer; a watch without
// a handle counts body bytes only.
class TransferSpeedWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // Watches `handle` from `now`.
  void start(CURL* handle, Clock::time_point now = Clock::now());
  // `received`: the body bytes so far.
  bool expired(long long received, Clock::time_point now = Clock::now());
  // True once `expired` answered true: the transfer failed by the low-speed limit.
  bool fired() const { return _fired; }

 private:
  void restart(Clock::time_point now);

  CURL* _handle = nullptr;
  std::array<Clock::time_point, kTransferLowSpeedBytes> _arrivals{};  // of the latest bytes
  size_t _oldest = 0;          // the index of the oldest arrival
  long long _bodyBytes = 0;    // the counts seen so far
  long _headerBytes = 0;
  bool _fired = false;
};

// For a handle without a progress function of its own: installs one that only watches, and
// starts the watch.
void watchSpeed(CURL* handle, TransferSpeedWatch* watch);

// Applies the policy to a handle: protocols, no signals, the connect limit (`connectTimeout`
// seconds, 0 for libcurl's default), TLS verification and the anchors of `trust`. The idle or
// low-speed limit is the handle's progress function's. Returns false (and fills
// `error`) when the certificate file cannot be read as DER.
bool applyTransferPolicy(CURL* handle, const TransferTrust& trust, long connectTimeout, std::string* error);

// The reason phrase of a standard status code; "" for an unknown one.
const char* standardReasonPhrase(long statusCode);

struct HttpTransferRequest {
  std::string url;
  std::string method;  // "GET", "POST", "PUT", "DELETE"; empty sends GET
  // Header fields set in order (name, value); a name given twice keeps the later value.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent when `sendBody`
  bool sendBody = false;
  TransferTrust trust;
  int maxRedirects = 10;               // redirects followed; never from https to http
  size_t maxBodyBytes = 64u << 20;     // a longer body fails the transfer
  size_t maxHeaderBytes = 1u << 20;    // likewise for the header text of one response
  const std::atomic<bool>* cancel = nullptr;  // when it turns true the transfer stops (failed)
  const std::atomic<bool>* abort = nullptr;   // likewise: the caller's own stop of this transfer
  long timeoutMillis = 0;  // the whole transfer's limit, however steadily data comes; 0: none
};

struct HttpTransferResult {
  bool failed = false;   // the transfer itself failed; `error` says why
  std::string error;     // libcurl's text, or the limit that was passed
  long statusCode = 0;
  std::string statusText;  // "OK" for 200, else the server's reason phrase or the standard one
  // The final response's fields in order of first appearance; a later field of the same
  // name (letter case ignored) replaces the value of the earlier one.
  std::vector<std::pair<std::string, std::string>> headerFields;
  std::vector<std::string> setCookies;  // every Set-Cookie value of the final response
  std::string effectiveUrl;             // the URL that answered, after redirects
  std::string body;                     // empty for an answer outside 200 to 299
};

// Performs the request on the calling thread. An answer outside 200 to 299 ends the transfer
// once its header fields are in: it is not a failure, and its body is not read. `cancel` and
// `abort` are looked at every few tens of milliseconds, whether data comes or not, so a
// stopped transfer lets go of its connection and its buffers at once.
HttpTransferResult performHttpTransfer(const HttpTransferRequest& request);

}  // namespace host
