// "cc.XMLHttpRequest" for scripts: an object shaped after the published XMLHttpRequest
// interface over the engine's HTTP client. "open" and "setRequestHeader" fill the object's
// request, "send" hands it to the client, and the answer comes back on the main thread, where
// the status line and header lines are parsed, the body kept and the script's ready-state
// function called (handler type 30) with the empty string.
//
// Kept as the system has always done it: a body whose first byte is 0 is not sent (the
// client takes it for no body), and an answer other than 200 gives the script status 0 while
// the status text holds the real code and reason.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "network/HttpRequest.h"

struct lua_State;

namespace gx {

class LuaMinXmlHttpRequest : public Ref {
 public:
  enum class ResponseType : int32_t { STRING = 0, ARRAY_BUFFER = 1, BLOB = 2, DOCUMENT = 3, JSON = 4 };
  enum ReadyState : int32_t { UNSENT = 0, OPENED = 1, HEADERS_RECEIVED = 2, LOADING = 3, DONE = 4 };

  LuaMinXmlHttpRequest();
  ~LuaMinXmlHttpRequest() override;

  // Joins a repeated name's values with ",".
  void setRequestHeader(const std::string& name, const std::string& value);
  // One response header line: "Name: value" or a status line.
  void _gotHeader(const std::string& line);
  void _setHttpRequestHeader();
  void _sendRequest();
  std::map<std::string, std::string> getHttpHeader() const { return _responseHeaders; }

  void open(const std::string& method, const std::string& url);
  void send(const std::string* body);
  // Ends the exchange in flight at once (its connection, its buffers and its place among the
  // client's workers go), and its answer is never handled.
  void abort();
  // Called with the client's response on the main thread.
  void handleResponse(network::HttpResponse* response);

  // The request of the next exchange: made anew once the last one went to the client.
  network::HttpRequest* request();

  std::string url;
  std::string method;
  std::string body;  // may hold zero bytes
  int32_t readyState = UNSENT;
  int32_t status = 0;
  std::string statusText;
  int32_t responseType = 0;
  uint32_t timeout = 0;  // milliseconds the whole exchange may take; 0: no limit of its own
  bool withCredentials = true;
  bool errorFlag = false;
  bool isAborted = false;
  std::map<std::string, std::string> _responseHeaders;
  std::map<std::string, std::string> _requestHeaders;

 private:
  RefPtr<network::HttpRequest> _httpRequest;  // owned until "send" hands it to the client
  // The exchange whose answer this object waits for: an answer to any other (one aborted, or
  // sent before the latest "send") is dropped.
  RefPtr<network::HttpRequest> _inFlight;
};

int register_xml_http_request(lua_State* L);

}  // namespace gx
