/*
 * Lets a script make HTTP requests through an object that holds the settings of a request and
 * later its answer. The Lua functions at the end work on the native object at stack place 1,
 * reading or changing its fields. An exchange runs through open, send and handleResponse, and
 * needs an open of its own because send gives the prepared request away. The object keeps itself
 * alive with one retain for a request sent, which handleResponse gives back on each of its paths.
 * _inFlight and isAborted decide whether an answer still belongs to the object; only then is the
 * script's ready-state function called.
 */
#include "scripting/lua-bindings/manual/lua_xml_http_request.h"

#include <cstring>
#include <new>
#include <sstream>
#include <vector>

#include "base/ConsoleLog.h"
#include "base/ScriptSupport.h"
#include "network/HttpClient.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"
#include "math/NumberCasts.h"

namespace gx {

namespace {

using network::HttpRequest;
using Method = HttpRequest::RequestMethod;
constexpr const char* kRequestType = "cc.XMLHttpRequest";
// Registering, unregistering and calling must use the same type, or the function stored for an
// object is not found again.
constexpr auto kReadyStateHandler = ScriptHandlerMgr::HandlerType::XML_HTTP_READY_STATE;

// The size test comes first because the subtraction would wrap for a text shorter than the tail,
// and compare throws when its start lies past the end. For "a.json" and ".json" it compares from
// position 1.
bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The method names "open" knows, in the two spellings it accepts.
Method methodOf(const std::string& name) {
  static const struct {
    const char* lower;
    const char* upper;
    Method method;
  } kMethods[] = {
      {"post", "POST", Method::POST},
      {"get", "GET", Method::GET},
      {"put", "PUT", Method::PUT},
      {"delete", "DELETE", Method::DELETE},
  };
  // Mixed case such as "Post" matches neither spelling and ends as UNKNOWN.
  for (const auto& row : kMethods) {
    if (name == row.lower || name == row.upper) return row.method;
  }
  return Method::UNKNOWN;
}

// Accepts the same two spellings as methodOf, so a body given with "get" or "delete" is left out
// by send.
bool sendsBody(const std::string& method) {
  return method == "post" || method == "POST" || method == "put" || method == "PUT";
}

// Only handleResponse calls this, once for an answer it accepts, failed or not. Neither open, send
// nor abort notifies the script, although they change the object's state.
void callReadyStateFunction(LuaMinXmlHttpRequest* object) {
  lua_manual::sendCommonEvent(ScriptHandlerMgr::getInstance()->getObjectHandler(object, kReadyStateHandler),
                              "XMLHttpRequest ready state");
}

}  // namespace

// =============================================================================================
// The native object
// =============================================================================================

LuaMinXmlHttpRequest::LuaMinXmlHttpRequest()
    : _httpRequest(RefPtr<HttpRequest>::adopt(new (std::nothrow) HttpRequest())) {}

LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest() = default;

// The request is missing after _sendRequest has given it away or when an allocation failed, so it
// is made on demand. The result can still be null and callers test it. A request made here has no
// address or method until open sets them.
network::HttpRequest* LuaMinXmlHttpRequest::request() {
  if (_httpRequest == nullptr) _httpRequest = RefPtr<HttpRequest>::adopt(new (std::nothrow) HttpRequest());
  return _httpRequest;
}

void LuaMinXmlHttpRequest::setRequestHeader(const std::string& name, const std::string& value) {
  auto found = _requestHeaders.find(name);
  if (found == _requestHeaders.end()) {
    _requestHeaders[name] = value;
  } else {
    // Setting "a" and then "b" under one name sends "a,b". Names are compared exactly, so two
    // spellings that differ in letter case stay separate headers.
    found->second += "," + value;
  }
}

void LuaMinXmlHttpRequest::_gotHeader(const std::string& line) {
  // Only the first colon splits the line, so a value may hold colons itself: "Host: a:80" gives
  // the name "Host" and a value ending in "a:80".
  const size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value.back() == '\n') value.pop_back();
    // A name that comes again replaces the earlier value, unlike the request headers, which are
    // joined.
    _responseHeaders[line.substr(0, colon)] = value;
    return;
  }
  // A status line: the token holding "HTTP", then the code and the rest of the line.
  std::istringstream tokens(line);
  for (std::string token; tokens >> token;) {
    // For "HTTP/1.1 404 Not Found" the first token matches, "404" becomes the code and " Not
    // Found" loses its leading space, giving "404 Not Found". A line with neither a colon nor such
    // a token changes nothing.
    if (token.find("HTTP") == std::string::npos) continue;
    std::string code;
    tokens >> code;
    std::string reason;
    std::getline(tokens, reason, '\n');
    if (!reason.empty() && reason[0] == ' ') reason.erase(0, 1);
    statusText = code + " " + reason;
  }
}

// Must run before _sendRequest, which gives up the request these lines are set on.
void LuaMinXmlHttpRequest::_setHttpRequestHeader() {
  std::vector<std::string> lines;
  for (const auto& [name, value] : _requestHeaders) lines.push_back(name + ": " + value);
  if (!lines.empty() && request() != nullptr) request()->setHeaders(lines);
}

void LuaMinXmlHttpRequest::_sendRequest() {
  HttpRequest* httpRequest = request();
  if (httpRequest == nullptr) return;
  // The callback holds a bare pointer to this object; the retain at the end of this method is what
  // keeps that pointer valid until the answer comes.
  httpRequest->setResponseCallback(
      [this](network::HttpClient*, network::HttpResponse* response) { handleResponse(response); });
  // The timeout is read at this moment, so a script that changes it after send affects only a
  // later exchange.
  httpRequest->setTimeoutMilliseconds(timeout);
  // Holding a reference, not just the address, means no other request can take the same address
  // while handleResponse still compares against it.
  _inFlight = httpRequest;
  network::HttpClient::getInstance()->sendImmediate(httpRequest);
  // The client holds the request from here and frees it with its response; the next
  // exchange gets a request of its own.
  _httpRequest.reset();
  retain();  // until the response has been handled
}

void LuaMinXmlHttpRequest::open(const std::string& newMethod, const std::string& newUrl) {
  url = newUrl;
  method = newMethod;
  readyState = OPENED;
  // The length test excludes a bare ".json". The address must end in exactly these letters, so
  // "a.json?x=1" does not count; in that case the response type keeps its earlier value.
  if (url.size() >= 6 && endsWith(url, ".json")) responseType = static_cast<int32_t>(ResponseType::JSON);
  if (HttpRequest* httpRequest = request()) {
    httpRequest->setRequestType(methodOf(method));
    httpRequest->setUrl(url);
  }
  readyState = OPENED;
  status = 0;
  // Nothing else clears this flag, and handleResponse drops answers while it is set, so after an
  // abort a new open must come before the next send.
  isAborted = false;
}

void LuaMinXmlHttpRequest::send(const std::string* newBody) {
  // _gotHeader only adds or replaces entries, so headers of the previous answer would otherwise
  // mix with the new ones.
  _responseHeaders.clear();
  errorFlag = false;
  if (newBody != nullptr && !newBody->empty() && sendsBody(method) && request() != nullptr) {
    request()->setRequestData(newBody->data(), newBody->size());
  }
  _setHttpRequestHeader();
  _sendRequest();
}

void LuaMinXmlHttpRequest::abort() {
  // The flag makes handleResponse drop an answer that still arrives. Should the script open and
  // send again before that, the flag is false once more, and the comparison with _inFlight drops
  // the old answer instead.
  isAborted = true;
  readyState = UNSENT;
  if (_inFlight != nullptr) _inFlight->cancel();
  _inFlight.reset();
}

void LuaMinXmlHttpRequest::handleResponse(network::HttpResponse* response) {
  if (isAborted || response->getHttpRequest() != _inFlight.get()) {
    // Even a dropped answer must give back the reference taken in _sendRequest, or the object
    // would never be freed. The release may destroy the object, so nothing may follow it but the
    // return.
    release();
    return;
  }
  // Cleared before the script function runs: that function may call open and send again, and a
  // later reset would lose the new exchange and drop its answer.
  _inFlight.reset();
  if (!response->isSucceed()) {
    // Scripts see only the state the failure leaves; the reason goes to the log.
    log("XMLHttpRequest: %s %s failed: %s", method.c_str(), url.c_str(), response->getErrorBuffer());
    // Code 0 means that no HTTP answer came. With any other code errorFlag stays false and the
    // status fields are left alone. Neither case moves readyState to DONE.
    if (response->getResponseCode() == 0) {
      errorFlag = true;
      status = 0;
      statusText.clear();
    }
    callReadyStateFunction(this);
    release();
    return;
  }
  const std::vector<char>& headerBytes = *response->getResponseHeader();
  std::string text(headerBytes.begin(), headerBytes.end());
  std::istringstream lines(text);
  // The headers are parsed before the code is looked at, so the status text and response headers
  // are filled for answers other than 200 too.
  for (std::string line; std::getline(lines, line);) _gotHeader(line);
  if (response->getResponseCode() == 200) {
    readyState = DONE;
    status = 200;
    body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
  } else {
    // Any other code, 204 included, leaves readyState and body as they were.
    status = 0;
  }
  callReadyStateFunction(this);
  release();  // may destroy this object
}

// =============================================================================================
// The script functions
// =============================================================================================

namespace {

// This class words its wrong-count errors its own way.
constexpr const char* kCountFormat =
    "'%s' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n";

void requireCount(lua_State* L, const char* function, int expected) {
  lua::requireWordedCount(L, kCountFormat, function, expected, expected);
}

LuaMinXmlHttpRequest* selfOf(lua_State* L, const char* function) {
  return luaval_to_self<LuaMinXmlHttpRequest>(L, 1, kRequestType, function);
}

// Passes the length explicitly, so a zero byte does not cut the string.
int pushBytes(lua_State* L, const std::string& bytes) {
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

// The response's body for the script, and in which form.
struct BodyForScript {
  const LuaMinXmlHttpRequest* request;
  bool asTable;  // a table of its bytes (response type 1), else one string
};

// Runs as a C function of its own so that pushBody can catch a memory error raised while pushing.
// It holds no object with a destructor, since such an error may leave it by a jump.
int pushBodyNow(lua_State* L) {
  const auto* wanted = static_cast<const BodyForScript*>(lua_touserdata(L, 1));
  const std::string& body = wanted->request->body;
  if (wanted->asTable) {
    LuaStack::pushByteTable(L, body.data(), body.size());
  } else {
    LuaStack::pushBytes(L, body.data(), body.size());
  }
  return 1;
}

// A body may hold 64 MiB, and its table eight times that: when Lua's memory cannot hold it, the
// log says which response, and the script's read raises Lua's memory error, which the call that
// runs the script catches as any other error of its own.
int pushBody(lua_State* L, const LuaMinXmlHttpRequest& request, bool asTable) {
  BodyForScript wanted{&request, asTable};
  // The function goes on the stack before its argument. The struct can stay on the C++ stack
  // because the call ends before pushBody returns.
  lua_pushcfunction(L, pushBodyNow);
  lua_pushlightuserdata(L, &wanted);
  if (LuaStack::protectedCall(L, 1, 1)) return 1;
  // The error value is on top of the stack here. lua_tostring gives null for a value that is
  // neither string nor number, hence the replacement text.
  log("XMLHttpRequest: the response of %zu bytes from %s could not reach the script as a %s (%s)", request.body.size(),
      request.url.c_str(), asTable ? "table" : "string", lua_isstring(L, -1) ? lua_tostring(L, -1) : "no reason given");
  return lua_error(L);
}

int lua_gx_XMLHttpRequest_constructor(lua_State* L) {
  lua_manual::requireArgumentCount(L, lua_manual::kWrongCountBlank, "XMLHttpRequest", {0}, 0);
  auto* object = new (std::nothrow) LuaMinXmlHttpRequest();
  if (object == nullptr) return 0;
  // Gives up the creating reference, so from here the object lives on through other references,
  // such as the one held during an exchange.
  object->autorelease();
  int id = static_cast<int>(object->_ID);
  int* luaId = &object->_luaID;
  toluafix_pushusertype_ccobject(L, id, luaId, object, kRequestType);
  return 1;
}

int lua_get_XMLHttpRequest_responseType(lua_State* L) {
  lua_pushinteger(L, selfOf(L, "lua_get_XMLHttpRequest_responseType")->responseType);
  return 1;
}

// A setter: exactly one value after the object, which `apply` stores.
template <class Apply>
int setProperty(lua_State* L, const char* bindingName, const char* countName, Apply apply) {
  // The object is checked under the binding's name and the count under the shorter one, and the
  // value is stored only after both.
  LuaMinXmlHttpRequest* self = selfOf(L, bindingName);
  requireCount(L, countName, 1);
  apply(self);
  return 0;
}

int lua_set_XMLHttpRequest_responseType(lua_State* L) {
  return setProperty(
      L, "lua_set_XMLHttpRequest_responseType", "setResponseType",
      [L](LuaMinXmlHttpRequest* self) { self->responseType = gx::saturatingCast<int32_t>(lua_tonumber(L, 2)); });
}

int lua_get_XMLHttpRequest_withCredentials(lua_State* L) {
  lua_pushboolean(L, selfOf(L, "lua_get_XMLHttpRequest_withCredentials")->withCredentials);
  return 1;
}

int lua_set_XMLHttpRequest_withCredentials(lua_State* L) {
  // Lua's own truth applies: 0 counts as true, and only false and nil turn it off.
  return setProperty(L, "lua_set_XMLHttpRequest_withCredentials", "setWithCredentials",
                     [L](LuaMinXmlHttpRequest* self) { self->withCredentials = lua_toboolean(L, 2) != 0; });
}

int lua_get_XMLHttpRequest_timeout(lua_State* L) {
  // Pushed as a number because the unsigned range goes beyond a signed 32-bit integer.
  lua_pushnumber(L, selfOf(L, "lua_get_XMLHttpRequest_timeout")->timeout);
  return 1;
}

int lua_set_XMLHttpRequest_timeout(lua_State* L) {
  return setProperty(L, "lua_set_XMLHttpRequest_timeout", "setTimeout", [L](LuaMinXmlHttpRequest* self) {
    const double value = lua_tonumber(L, 2);
    // The range test keeps the cast defined: negative, too large and NaN values become 0, no
    // limit. 1500.7 becomes 1500, while 0.5 is cut to 0 and so also means no limit.
    self->timeout = value > 0 && value < 4294967296.0 ? static_cast<uint32_t>(value) : 0;
  });
}

int lua_get_XMLHttpRequest_readyState(lua_State* L) {
  lua_pushinteger(L, selfOf(L, "lua_get_XMLHttpRequest_readyState")->readyState);
  return 1;
}

int lua_get_XMLHttpRequest_status(lua_State* L) {
  lua_pushinteger(L, selfOf(L, "lua_get_XMLHttpRequest_status")->status);
  return 1;
}

int lua_get_XMLHttpRequest_statusText(lua_State* L) {
  lua_pushstring(L, selfOf(L, "lua_get_XMLHttpRequest_statusText")->statusText.c_str());
  return 1;
}

int lua_get_XMLHttpRequest_responseText(lua_State* L) {
  // Neither readyState nor the response type is looked at; before a first 200 answer the script
  // gets an empty string.
  return pushBody(L, *selfOf(L, "lua_get_XMLHttpRequest_responseText"), false);
}

int lua_get_XMLHttpRequest_response(lua_State* L) {
  LuaMinXmlHttpRequest* self = selfOf(L, "lua_get_XMLHttpRequest_response");
  // errorFlag is needed beside DONE because a failure does not reset readyState, which may still
  // be DONE from an earlier exchange.
  const bool done = self->readyState == LuaMinXmlHttpRequest::DONE && !self->errorFlag;
  switch (static_cast<LuaMinXmlHttpRequest::ResponseType>(self->responseType)) {
    case LuaMinXmlHttpRequest::ResponseType::ARRAY_BUFFER:
      return done && lua_manual::engineStack() != nullptr ? pushBody(L, *self, true) : 0;
    case LuaMinXmlHttpRequest::ResponseType::JSON:
      // JSON is handed over as undecoded text. Until the exchange is done there is no result,
      // which an assignment in Lua sees as nil.
      return done ? pushBody(L, *self, false) : 0;
    default:
      return pushBody(L, *self, false);
  }
}

int lua_gx_XMLHttpRequest_open(lua_State* L) {
  LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_open");
  // Any argument after the method and the address (the asynchronous flag) is accepted: every
  // exchange is asynchronous.
  return lua::bind<void>(
      L, lua::manualEntry("open", 2, kCountFormat), [&](lua::Arg method, lua::Arg url, lua::Rest) {
        self->open(lua_manual::stringArgument(L, method.index), lua_manual::stringArgument(L, url.index));
        return lua::Pushed{0};
      });
}

int lua_gx_XMLHttpRequest_send(lua_State* L) {
  LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_send");
  // A body is one string argument; any other call sends none.
  return lua::bind<void>(
      L, lua::manualEntry("send", 0, kCountFormat),
      [&](lua::Arg data) {
        // lua_isstring accepts numbers as well, so send(42) sends "42"; a table or nil sends no
        // body.
        if (!lua_isstring(L, data.index)) {
          self->send(nullptr);
          return lua::Pushed{0};
        }
        size_t length = 0;
        const char* bytes = lua_tolstring(L, data.index, &length);
        // Copied with its length, so zero bytes inside the string are kept.
        std::string body(bytes, length);
        self->send(&body);
        return lua::Pushed{0};
      },
      [&](lua::AnyCount) {
        self->send(nullptr);
        return lua::Pushed{0};
      });
}

int lua_gx_XMLHttpRequest_abort(lua_State* L) {
  // Scripts abort whatever is outstanding when a scene ends; an object whose exchange ended
  // (and which was freed with it) has nothing left to abort.
  if (lua_type(L, 1) == LUA_TUSERDATA && tolua_tousertype(L, 1, nullptr) == nullptr) return 0;
  LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_abort");
  // Only a call without arguments aborts; any other does nothing.
  return lua::bind<void>(
      L, lua::manualEntry("abort", 0, kCountFormat),
      [&]() {
        self->abort();
        return lua::Pushed{0};
      },
      [](lua::AnyCount) { return lua::Pushed{0}; });
}

int lua_gx_XMLHttpRequest_setRequestHeader(lua_State* L) {
  LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_setRequestHeader");
  requireCount(L, "setRequestHeader", 2);
  // The pair is only stored here; the next send passes it to the request.
  self->setRequestHeader(lua_manual::stringArgument(L, 2), lua_manual::stringArgument(L, 3));
  return 0;
}

int lua_gx_XMLHttpRequest_getAllResponseHeaders(lua_State* L) {
  LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_getAllResponseHeaders");
  requireCount(L, "getAllResponseHeaders", 0);
  std::string text;
  // The map sorts by name, so the lines do not follow the order in which they arrived.
  for (const auto& [name, value] : self->_responseHeaders) text += name + ": " + value + "\n";
  return pushBytes(L, text);
}

// A name the response did not carry gives nil.
int lua_gx_XMLHttpRequest_getResponseHeader(lua_State* L) {
  LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_getResponseHeader");
  requireCount(L, "getResponseHeader", 1);
  // The name must match exactly, letter case included.
  auto found = self->_responseHeaders.find(lua_manual::stringArgument(L, 2));
  if (found == self->_responseHeaders.end()) {
    lua_pushnil(L);
    return 1;
  }
  return pushBytes(L, found->second);
}

int lua_gx_XMLHttpRequest_registerScriptHandler(lua_State* L) {
  LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_registerScriptHandler");
  requireCount(L, "registerScriptHandler", 1);
  // Turns the Lua function at place 2 into an id that C++ can keep, which callReadyStateFunction
  // later looks up by object and type.
  const int handler = toluafix_ref_function(L, 2, 0);
  ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, kReadyStateHandler);
  return 0;
}

int lua_gx_XMLHttpRequest_unregisterScriptHandler(lua_State* L) {
  LuaMinXmlHttpRequest* self = selfOf(L, "lua_gx_XMLHttpRequest_unregisterScriptHandler");
  requireCount(L, "unregisterScriptHandler", 0);
  // A running exchange goes on, and its answer still updates the object's fields.
  ScriptHandlerMgr::getInstance()->removeObjectHandler(self, kReadyStateHandler);
  return 0;
}

// tolua calls this only for objects marked for collection, which "new" never does: the
// object's life follows its reference count.
int collect(lua_State* L) {
  delete static_cast<LuaMinXmlHttpRequest*>(tolua_tousertype(L, 1, nullptr));
  return 0;
}

}  // namespace

}  // namespace gx

#include "lua-libraries/lua_xml_http_request.inc"
