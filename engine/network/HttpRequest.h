// One HTTP exchange as the engine's HTTP client sees it: the request a caller fills (method,
// URL, header lines, body, and how it wants the answer) and the response the client fills on
// its worker and hands back on the main thread. Both are reference counted: the client keeps
// the request from `sendImmediate` until its delivery, and the response keeps its request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"

namespace gx {
namespace network {

class HttpClient;
class HttpResponse;

using SEL_HttpResponse = void (Ref::*)(HttpClient* client, HttpResponse* response);
using ccHttpRequestCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

class HttpRequest : public Ref {
 public:
  // 4 names no method: the client sends it as GET.
  enum class RequestMethod : int32_t { GET = 0, POST = 1, PUT = 2, DELETE = 3, UNKNOWN = 4 };

  HttpRequest() = default;

  void setRequestType(RequestMethod method) { _method = method; }
  RequestMethod getRequestType() const { return _method; }
  void setUrl(const std::string& url) { _url = url; }
  const std::string& getUrl() const { return _url; }
  // The body is sent only when it is not empty and its first byte is not 0: a body that
  // starts with a zero byte is taken for no body, whatever follows it.
  void setRequestData(const char* data, size_t length) { _body.assign(data, data + length); }
  const std::vector<char>& getRequestData() const { return _body; }
  void setTag(const std::string& tag) { _tag = tag; }
  const std::string& getTag() const { return _tag; }
  // The older way of receiving the answer; the request retains the target.
  void setResponseCallback(Ref* target, SEL_HttpResponse selector);
  Ref* getTarget() const { return _target; }
  SEL_HttpResponse getSelector() const { return _selector; }
  // Preferred over target and selector.
  void setResponseCallback(const ccHttpRequestCallback& callback) { _callback = callback; }
  const ccHttpRequestCallback& getCallback() const { return _callback; }
  void setUserData(void* userData) { _userData = userData; }
  void* getUserData() const { return _userData; }
  // Header lines, "Name: value" each; split at the first ':' with the value's leading blank
  // kept. A line without ':' is sent with the whole line as name and as value.
  void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
  const std::vector<std::string>& getHeaders() const { return _headers; }
  // The whole exchange's limit in milliseconds, however steadily the answer trickles in; 0
  // leaves only the client's idle limit.
  void setTimeoutMilliseconds(uint32_t milliseconds) { _timeoutMilliseconds = milliseconds; }
  uint32_t getTimeoutMilliseconds() const { return _timeoutMilliseconds; }
  // Ends the exchange: one not started never connects, a running one stops at once and drops
  // what it received. The response still comes, failed. Any thread.
  void cancel() { _cancelled = true; }
  bool isCancelled() const { return _cancelled.load(); }
  const std::atomic<bool>& cancelFlag() const { return _cancelled; }

 private:
  RequestMethod _method = RequestMethod::UNKNOWN;
  std::string _url;
  std::vector<char> _body;
  std::string _tag;                    // the caller's; not read by the client
  RefPtr<Ref> _target;                 // held while set
  SEL_HttpResponse _selector = nullptr;
  ccHttpRequestCallback _callback;
  void* _userData = nullptr;           // the caller's; not read by the client
  std::vector<std::string> _headers;
  uint32_t _timeoutMilliseconds = 0;
  std::atomic<bool> _cancelled{false};  // raised by the caller, read by the client's worker
};

class HttpResponse : public Ref {
 public:
  // Retains the request for its own life.
  explicit HttpResponse(HttpRequest* request);

  HttpRequest* getHttpRequest() const { return _request; }
  // False only when the connection itself failed; an HTTP error status still succeeds.
  bool isSucceed() const { return _succeeded; }
  std::vector<char>* getResponseData() { return &_content; }
  // "HTTP/1.1 <code> <reason>" then "Name: Value" per field, joined by "\n", none after the
  // last line.
  std::vector<char>* getResponseHeader() { return &_headerText; }
  // The HTTP status, or -1 when the connection failed.
  long getResponseCode() const { return _statusCode; }
  const char* getErrorBuffer() const { return _errorText.c_str(); }

  void setSucceed(bool succeeded) { _succeeded = succeeded; }
  void setResponseCode(long code) { _statusCode = code; }
  void setErrorBuffer(const char* text) { _errorText = text; }

 private:
  RefPtr<HttpRequest> _request;
  bool _succeeded = false;
  std::vector<char> _content;
  std::vector<char> _headerText;
  long _statusCode = 0;
  std::string _errorText;
};

}  // namespace network
}  // namespace gx
