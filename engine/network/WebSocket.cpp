#include "network/WebSocket.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <utility>

#include <libwebsockets.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "base/ConsoleLog.h"
#include "host/HttpTransfer.h"
#include "host/RunLoop.h"
#include "network/WebSocketCalls.h"

namespace gx {
namespace network {

namespace {

// The largest piece one write puts on the wire; a longer message goes out in fragments.
constexpr size_t kPieceBytes = 2048;
// What a waiting message costs beyond its bytes, so that empty messages count too.
constexpr size_t kMessageOverhead = 64;
// The library needs a handful of descriptors: the connection and its cancel pipe.
constexpr unsigned int kDescriptorsPerContext = 16;
constexpr const char* kDefaultProtocol = "default-protocol";
// How long a connection we fail may take to send its close frame before the library drops it.
constexpr int kFailCloseSeconds = 5;
// How often a TLS socket waiting for its turn looks whether it was closed meanwhile.
constexpr int kTlsTurnCheckMillis = 10;

std::atomic<size_t> g_maxMessageBytes{WebSocket::DEFAULT_MAX_MESSAGE_BYTES};

// The library's own log is quiet but for its errors, which go to ours.
void emitLibraryLog(int, const char* line) {
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  gx::log("websocket: %s", text.c_str());
}

void quietLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] { lws_set_log_level(LLL_ERR, emitLibraryLog); });
}

// The library's TLS set-up writes process-wide state without a lock, and every TLS context it
// makes gives it new indices into OpenSSL's per-object data, through which it later finds the
// connection whose certificate it checks and the TLS context it made, to free it: a handshake
// under way while another socket made its context failed, and with two TLS sockets alive the
// older one's TLS context leaked (anchors and all). So TLS sockets take turns from making their
// context until their handshake ended, and bring a client TLS context of ours, which the
// library neither looks up through those indices nor frees.
// The turn is taken on the thread that makes the context and may be given back on another
// (a socket closed from outside ends there), so it is a flag under a lock rather than a held
// mutex, which only its locking thread may unlock.
class TlsTurn {
 public:
  // Waits for the turn; false, without it, once `stillWanted` says no (checked at intervals).
  template <class StillWanted>
  bool take(StillWanted stillWanted) {
    std::unique_lock<std::mutex> lock(_mutex);
    while (_taken) {
      if (!stillWanted()) return false;
      _given.wait_for(lock, std::chrono::milliseconds(kTlsTurnCheckMillis));
    }
    _taken = true;
    return true;
  }
  void give() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _taken = false;
    }
    _given.notify_one();
  }

 private:
  std::mutex _mutex;
  std::condition_variable _given;
  bool _taken = false;
};

TlsTurn& tlsTurn() {
  static auto* turn = new TlsTurn();  // never destroyed: socket threads may end after exit
  return *turn;
}

// The client TLS context for one set of anchors and one host, shared by the sockets that use
// both (reading the anchor store costs tens of milliseconds): the peer's certificate must chain
// to the anchors and name the host. Each call gives a reference of its own (SSL_CTX_free).
SSL_CTX* clientTlsContext(const std::string& anchors, const std::string& host) {
  static std::mutex mutex;
  static auto* made = new std::map<std::pair<std::string, std::string>, SSL_CTX*>();
  std::lock_guard<std::mutex> lock(mutex);
  SSL_CTX*& shared = (*made)[{anchors, host}];
  if (shared == nullptr) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) return nullptr;
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM* check = SSL_CTX_get0_param(context);
    const bool hostSet = X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) == 1 ||
                         X509_VERIFY_PARAM_set1_host(check, host.c_str(), host.size()) == 1;
    const bool anchorsRead = anchors.empty() ? SSL_CTX_set_default_verify_paths(context) == 1
                                             : SSL_CTX_load_verify_locations(context, anchors.c_str(), nullptr) == 1;
    if (!hostSet || !anchorsRead) {
      SSL_CTX_free(context);
      return nullptr;
    }
    shared = context;
  }
  SSL_CTX_up_ref(shared);
  return shared;
}

// Every protocol entry's callback: the socket is the context's user pointer.
int onLibraryCallback(lws* connection, lws_callback_reasons reason, void*, void* in, size_t length) {
  lws_context* context = connection != nullptr ? lws_get_context(connection) : nullptr;
  auto* socket = context != nullptr ? static_cast<WebSocket*>(lws_context_user(context)) : nullptr;
  return socket != nullptr ? socket->onSocketCallback(connection, reason, in, length) : 0;
}

// The ranges of RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF. False at
// the first byte that no valid text can hold where it stands.
template <class Check>
bool feedUtf8(Check& check, const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (check.continuations > 0) {
      if (byte < check.low || byte > check.high) return false;
      --check.continuations;
      check.low = 0x80;
      check.high = 0xBF;
      continue;
    }
    if (byte < 0x80) continue;
    static const struct {
      unsigned char first, last;  // the lead bytes of the row
      int continuations;
      unsigned char low, high;    // the range of the byte after the lead
    } kLeads[] = {
        {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
        {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
        {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
    };
    const auto* lead = std::find_if(std::begin(kLeads), std::end(kLeads),
                                    [byte](const auto& row) { return byte >= row.first && byte <= row.last; });
    if (lead == std::end(kLeads)) return false;
    check.continuations = lead->continuations;
    check.low = lead->low;
    check.high = lead->high;
  }
  return true;
}

// What a close frame may carry: nothing, or a status that one endpoint may send another (1004
// is reserved; 1005, 1006 and 1015 only name what happened locally; 3000 to 4999 belong to
// libraries and applications) followed by a reason in UTF-8. 0 when it is fine, otherwise the
// status to answer with.
int closePayloadFault(const unsigned char* payload, size_t length) {
  if (length == 0) return 0;
  if (length == 1) return LWS_CLOSE_STATUS_PROTOCOL_ERR;
  const unsigned int status = payload[0] << 8 | payload[1];
  const bool sendable = (status >= 1000 && status <= 1003) || (status >= 1007 && status <= 1014) ||
                        (status >= 3000 && status <= 4999);
  if (!sendable) return LWS_CLOSE_STATUS_PROTOCOL_ERR;
  struct {
    int continuations = 0;
    unsigned char low = 0x80, high = 0xBF;
  } reason;
  const bool text = feedUtf8(reason, reinterpret_cast<const char*>(payload) + 2, length - 2) && reason.continuations == 0;
  return text ? 0 : LWS_CLOSE_STATUS_INVALID_PAYLOAD;
}

std::unique_ptr<WebSocket::Data> copyOf(const char* bytes, size_t length, bool binary) {
  auto data = std::make_unique<WebSocket::Data>();
  // A text message keeps one zero byte after its bytes.
  data->bytes = new char[length + (binary ? 0 : 1)];
  if (length > 0) std::memcpy(data->bytes, bytes, length);
  if (!binary) data->bytes[length] = '\0';
  data->length = static_cast<ssize_t>(length);
  data->binary = binary;
  return data;
}

// The sockets of the process whose network thread was started (main thread only). The list
// is never freed: sockets that the script host lets go late at exit still remove themselves.
class LiveSockets {
 public:
  static LiveSockets& shared() {
    static LiveSockets* sockets = new LiveSockets();
    return *sockets;
  }
  void add(WebSocket* socket) { _sockets.push_back(socket); }
  void remove(WebSocket* socket) { _sockets.erase(std::remove(_sockets.begin(), _sockets.end(), socket), _sockets.end()); }
  void endAll() {
    for (WebSocket* socket : _sockets) socket->endNetworkThread();
  }

 private:
  std::vector<WebSocket*> _sockets;
};

// Made after OpenSSL's set-up, so that at exit it goes before OpenSSL's clean-up: it ends every
// network thread still running (a socket a script still holds when the shell ends), so that
// none outlives the library state it used.
struct EndSocketsAtExit {
  ~EndSocketsAtExit() { LiveSockets::shared().endAll(); }
};

void addLiveSocket(WebSocket* socket) {
  host::initialiseTransfers();
  static EndSocketsAtExit endAtExit;
  LiveSockets::shared().add(socket);
}

size_t costOf(const WsMessage& message) {
  return kMessageOverhead + (message.payload ? static_cast<size_t>(message.payload->length) : 0);
}

}  // namespace

WsAddress parseWebSocketUrl(const std::string& url) {
  WsAddress address;
  std::string rest = url;
  if (rest.compare(0, 5, "ws://") == 0) {
    rest.erase(0, 5);
  } else if (rest.compare(0, 6, "wss://") == 0) {
    rest.erase(0, 6);
    address.useTls = true;
  }
  const size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  if (slash != std::string::npos) address.path = rest.substr(slash);
  address.port = address.useTls ? 443 : 80;
  // Port 0 stands for a port that cannot be read: the connection then fails as to any bad
  // address, instead of going to whatever port a lenient reading would make of it.
  constexpr unsigned int kUnreadable = 0;
  // An IPv6 literal comes in brackets, since its own colons would read as a port's.
  size_t portColon = std::string::npos;
  if (authority.compare(0, 1, "[") == 0) {
    const size_t close = authority.find(']');
    if (close == std::string::npos || (close + 1 < authority.size() && authority[close + 1] != ':')) {
      address.port = kUnreadable;
      return address;
    }
    address.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) portColon = close + 1;
  } else {
    portColon = authority.find(':');
    address.host = authority.substr(0, portColon);
  }
  // Nothing after the colon keeps the scheme's port.
  if (portColon == std::string::npos || portColon + 1 == authority.size()) return address;
  const char* first = authority.data() + portColon + 1;
  const char* last = authority.data() + authority.size();
  unsigned int port = 0;
  const std::from_chars_result read = std::from_chars(first, last, port);
  address.port = read.ec == std::errc() && read.ptr == last && port <= 65535 ? port : kUnreadable;
  return address;
}

// =============================================================================================
// Main thread
// =============================================================================================

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
  close();
  if (_helper != nullptr) LiveSockets::shared().remove(this);
  _helper.reset();
}

void WebSocket::setMaxMessageBytes(size_t bytes) { g_maxMessageBytes = bytes; }

size_t WebSocket::getMaxMessageBytes() { return g_maxMessageBytes; }

size_t WebSocket::getMessagesWaitingForMainThread() const { return _helper ? _helper->uiMessagesWaiting() : 0; }

bool WebSocket::init(const Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols) {
  _delegate = const_cast<Delegate*>(&delegate);
  WsAddress address = parseWebSocketUrl(url);
  _host = std::move(address.host);
  _port = address.port;
  _path = std::move(address.path);
  _useTls = address.useTls ? 1 : 0;
  buildProtocolTable(protocols);
  _helper = RefPtr<WsThreadHelper>::adopt(new (std::nothrow) WsThreadHelper());
  if (_helper != nullptr) {
    addLiveSocket(this);
    _helper->createThread(*this);
  }
  return true;
}

void WebSocket::buildProtocolTable(const std::vector<std::string>* protocols) {
  if (protocols != nullptr && !protocols->empty()) {
    _protocolNames = *protocols;
  } else {
    _protocolNames = {kDefaultProtocol};
  }
  _protocols = std::make_unique<lws_protocols[]>(_protocolNames.size() + 1);
  for (size_t i = 0; i < _protocolNames.size(); ++i) {
    _protocols[i] = lws_protocols{};
    _protocols[i].name = _protocolNames[i].c_str();
    _protocols[i].callback = onLibraryCallback;
  }
  _protocols[_protocolNames.size()] = lws_protocols{};
}

void WebSocket::send(const std::string& text) {
  if (getReadyState() != ReadyState::OPEN) return;
  auto* message = new WsMessage(WsMessage::TO_NETWORK_TEXT);
  message->payload = copyOf(text.data(), text.size(), false);
  queueForNetwork(message);
}

void WebSocket::send(const unsigned char* bytes, unsigned int length) {
  if (getReadyState() != ReadyState::OPEN) return;
  auto* message = new WsMessage(WsMessage::TO_NETWORK_BINARY);
  message->payload = copyOf(reinterpret_cast<const char*>(bytes), length, true);
  queueForNetwork(message);
}

void WebSocket::queueForNetwork(WsMessage* message) {
  if (_helper == nullptr) {
    delete message;
    return;
  }
  _helper->sendMessageToSubThread(message);
  wakeNetworkThread();
}

// The one library call another thread may make: it cuts the network thread's wait short.
void WebSocket::wakeNetworkThread() {
  std::lock_guard<std::mutex> lock(_contextMutex);
  if (_context != nullptr) lws_cancel_service(_context);
}

// Also after a failure, or a close the network thread posted and the pump has not delivered:
// the state ends CLOSED and the delegate hears of the close once, here if not before.
void WebSocket::close() {
  if (_helper != nullptr) _helper->unscheduleUpdate();
  if (_closeDelivered) return;
  _readyState.store(ReadyState::CLOSED);
  wakeNetworkThread();
  if (_helper != nullptr) _helper->joinThread();
  notifyClosed();
}

void WebSocket::notifyClosed() {
  if (_closeDelivered) return;
  _closeDelivered = true;  // before the call: the delegate may close the socket again
  if (_delegate != nullptr) _delegate->onClose(this);
}

void WebSocket::endNetworkThread() {
  _readyState.store(ReadyState::CLOSED);
  wakeNetworkThread();
  if (_helper != nullptr) _helper->joinThread();
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* message) {
  switch (message->kind) {
    case WsMessage::TO_MAIN_OPEN:
      _delegate->onOpen(this);
      break;
    case WsMessage::TO_MAIN_MESSAGE:
      _delegate->onMessage(this, *message->payload);
      break;
    case WsMessage::TO_MAIN_ERROR:
      _delegate->onError(this, ErrorCode::CONNECTION_FAILED);
      break;
    case WsMessage::TO_MAIN_CLOSE:
      _helper->joinThread();
      notifyClosed();
      break;
    default:
      break;
  }
}

// =============================================================================================
// Network thread
// =============================================================================================

void WebSocket::onSubThreadStarted() {
  quietLibraryLog();
  lws_context_creation_info info{};
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.protocols = _protocols.get();
  info.gid = -1;
  info.uid = -1;
  info.user = this;
  info.fd_limit_per_thread = kDescriptorsPerContext;
  // Only a TLS socket needs the library's TLS set-up: it builds a client TLS context and reads
  // the whole anchor store, which costs tens of milliseconds per socket, for nothing on ws://.
  info.options = _useTls ? LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT : 0;
  // The standard anchors (a test puts its own CA in their place); never self-signed
  // certificates or a skipped host check.
  if (_useTls) {
    _tlsContext = clientTlsContext(host::standardAnchorsFile(), _host);
    info.provided_client_ssl_ctx = _tlsContext;
  }
  if (_useTls && !waitForTlsTurn()) return;
  lws_context* context = !_useTls || _tlsContext != nullptr ? lws_create_context(&info) : nullptr;
  {
    std::lock_guard<std::mutex> lock(_contextMutex);
    _context = context;
  }
  if (context == nullptr) {
    gx::log("websocket: cannot create the library context for %s", _host.c_str());
    becomeClosing();
    postError();
    return;
  }
  if (!connect() && becomeClosing()) postError();
}

// False when the socket was closed while it waited (its loop then ends the thread).
bool WebSocket::waitForTlsTurn() {
  const bool taken = tlsTurn().take([this] {
    const ReadyState state = _readyState.load();
    return state != ReadyState::CLOSING && state != ReadyState::CLOSED;
  });
  _holdsTlsTurn.store(taken);
  return taken;
}

void WebSocket::endTlsTurn() {
  if (_holdsTlsTurn.exchange(false)) tlsTurn().give();
}

bool WebSocket::connect() {
  std::string offered;
  for (const std::string& name : _protocolNames) offered += (offered.empty() ? "" : ", ") + name;
  lws_client_connect_info info{};
  info.context = _context;
  info.address = _host.c_str();
  info.port = static_cast<int>(_port);
  info.ssl_connection = _useTls ? LCCSCF_USE_SSL : 0;
  info.path = _path.c_str();
  info.host = _host.c_str();
  info.origin = _host.c_str();
  info.protocol = offered.c_str();
  info.ietf_version_or_minus_one = -1;
  // The library sets this as soon as the connection exists and clears it when a failure
  // inside the call frees it again.
  info.pwsi = &_connection;
  return lws_client_connect_via_info(&info) != nullptr;
}

bool WebSocket::onSubThreadLoop() {
  const ReadyState state = _readyState.load();
  // A connection that we fail goes on being serviced until the library has told the peer why
  // and ended it; one that failed without a connection, or that the main thread closed, ends
  // here.
  if (state == ReadyState::CLOSED || (state == ReadyState::CLOSING && _connection == nullptr)) {
    destroyContext();
    return true;
  }
  // Waits for the connection or for `send` and `close`, which cancel the wait.
  lws_service(_context, 0);
  return false;
}

void WebSocket::destroyContext() {
  lws_context* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(_contextMutex);
    std::swap(context, _context);
  }
  if (context != nullptr) lws_context_destroy(context);
  endTlsTurn();
  if (_tlsContext != nullptr) SSL_CTX_free(_tlsContext);  // after the context that used it
  _tlsContext = nullptr;
  _connection = nullptr;
  finishClose();
}

// CONNECTING or OPEN become CLOSING; a socket the main thread closed stays CLOSED.
bool WebSocket::becomeClosing() {
  ReadyState state = _readyState.load();
  do {
    if (state == ReadyState::CLOSING || state == ReadyState::CLOSED) return false;
  } while (!_readyState.compare_exchange_weak(state, ReadyState::CLOSING));
  return true;
}

void WebSocket::postError() {
  if (_errorPosted) return;
  _errorPosted = true;
  _helper->sendMessageToUIThread(new WsMessage(WsMessage::TO_MAIN_ERROR));
}

// The connection is over: CLOSED, and the close goes to the main thread, unless the main thread
// closed the socket itself (it tells its delegate then).
void WebSocket::finishClose() {
  ReadyState state = _readyState.load();
  while (state != ReadyState::CLOSED) {
    if (_readyState.compare_exchange_weak(state, ReadyState::CLOSED)) {
      _helper->sendMessageToUIThread(new WsMessage(WsMessage::TO_MAIN_CLOSE));
      return;
    }
  }
}

int WebSocket::onSocketCallback(lws* connection, int reason, void* in, size_t length) {
  switch (reason) {
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
      endTlsTurn();
      onEstablished(connection);
      break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
      endTlsTurn();
      gx::log("websocket: connection to %s failed: %s", _host.c_str(),
              in != nullptr ? std::string(static_cast<const char*>(in), length).c_str() : "");
      _connection = nullptr;
      if (becomeClosing()) postError();
      break;
    case LWS_CALLBACK_PROTOCOL_DESTROY:
      // A connection the library let go before it was set up (the close follows the context).
      if (becomeClosing()) postError();
      break;
    case LWS_CALLBACK_CLIENT_CLOSED:
      endTlsTurn();
      _connection = nullptr;
      _helper->quitSubThread();
      finishClose();
      break;
    case LWS_CALLBACK_WSI_DESTROY:
      // However the library let the connection go, the loop must not wait for it any longer.
      if (connection == _connection) _connection = nullptr;
      break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
      if (connection != _connection) break;
      return onReceiveChecked(connection, static_cast<const char*>(in), length);
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
      if (connection != _connection) break;
      return onPeerClose(connection, static_cast<const unsigned char*>(in), length);
    case LWS_CALLBACK_CLIENT_WRITEABLE:
      if (connection != _connection) break;
      return onWritable(connection);
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
      // `send` woke us: the connection asks to write (`close` is seen by the loop).
      if (_connection != nullptr && getReadyState() == ReadyState::OPEN) lws_callback_on_writable(_connection);
      break;
    default:
      break;
  }
  return 0;
}

void WebSocket::onEstablished(lws* connection) {
  ReadyState expected = ReadyState::CONNECTING;
  if (!_readyState.compare_exchange_strong(expected, ReadyState::OPEN)) return;
  _helper->sendMessageToUIThread(new WsMessage(WsMessage::TO_MAIN_OPEN));
  lws_callback_on_writable(connection);
}

// Gathers the frames of one message, each as the library hands it over in pieces, until its
// final frame is complete; then the message goes to the main thread whole. Text is checked as
// UTF-8 as it comes, so a character split between two frames is whole and a bad byte ends the
// connection at once.
int WebSocket::onReceiveChecked(lws* connection, const char* bytes, size_t length) {
  // A connection we fail may still hand over what the peer sent before it heard our close.
  if (getReadyState() != ReadyState::OPEN) return 0;
  if (!_inMessage) {
    _inMessage = true;
    _messageBinary = lws_frame_is_binary(connection) != 0;
    _textCheck = TextCheck();
  }
  const size_t limit = g_maxMessageBytes;
  const size_t remaining = lws_remaining_packet_payload(connection);
  const size_t gathered = _receivedBytes.size();
  if (length > limit || remaining > limit - length || gathered > limit - length - remaining) {
    gx::log("websocket: a message from %s exceeds %zu bytes: connection closed (1009)", _host.c_str(), limit);
    return failConnection(connection, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE);
  }
  if (!_messageBinary && !feedUtf8(_textCheck, bytes, length)) return failUtf8(connection);
  const bool last = remaining == 0 && lws_is_final_fragment(connection) != 0;
  // A message that comes in one piece (most do) is copied once, from the library's buffer.
  const bool onePiece = last && _receivedBytes.empty();
  if (!onePiece && length > 0) _receivedBytes.insert(_receivedBytes.end(), bytes, bytes + length);
  if (!last) return 0;
  // The message's last frame must end on a whole character.
  if (!_messageBinary && _textCheck.continuations != 0) return failUtf8(connection);
  auto message = std::make_unique<WsMessage>(WsMessage::TO_MAIN_MESSAGE);
  message->payload = onePiece ? copyOf(bytes, length, _messageBinary)
                              : copyOf(_receivedBytes.data(), _receivedBytes.size(), _messageBinary);
  forgetMessage();
  if (!_helper->offerMessageToUIThread(std::move(message), limit)) {
    gx::log("websocket: more than %zu bytes from %s wait for the main thread: connection closed (1008)", limit,
            _host.c_str());
    return failConnection(connection, LWS_CLOSE_STATUS_POLICY_VIOLATION);
  }
  return 0;
}

int WebSocket::failUtf8(lws* connection) {
  gx::log("websocket: a text message from %s is not valid UTF-8: connection closed (1007)", _host.c_str());
  return failConnection(connection, LWS_CLOSE_STATUS_INVALID_PAYLOAD);
}

// The peer's close frame is echoed by the library when it is sound; one that breaks the
// protocol is answered with our own status instead (1002, or 1007 for a reason that is not
// UTF-8): the library sends the reason we set when we refuse its echo, and what the peer
// sends after its close frame does not reach us.
int WebSocket::onPeerClose(lws* connection, const unsigned char* payload, size_t length) {
  const int fault = closePayloadFault(payload, length);
  if (fault == 0) return 0;
  gx::log("websocket: %s sent a close frame that breaks the protocol: connection closed (%d)", _host.c_str(), fault);
  lws_close_reason(connection, static_cast<lws_close_status>(fault), nullptr, 0);
  if (becomeClosing()) postError();
  return -1;
}

// Fails the connection so that the peer is told why: nothing more is read from it (the library
// broke on a peer that went on sending a large message after our close), and the next
// writable callback has the library send our close frame and end the connection, within
// its close time-outs. Meanwhile the socket is CLOSING and the delegate has its error.
int WebSocket::failConnection(lws* connection, int closeStatus) {
  if (becomeClosing()) postError();
  forgetMessage();
  _failStatus = closeStatus;
  lws_rx_flow_control(connection, 0);
  lws_set_timeout(connection, PENDING_TIMEOUT_CLOSE_SEND, kFailCloseSeconds);
  lws_callback_on_writable(connection);
  return 0;
}

void WebSocket::forgetMessage() {
  _inMessage = false;
  // A large message's buffer is not kept for the small ones that follow.
  if (_receivedBytes.capacity() > 64 * 1024) {
    std::vector<char>().swap(_receivedBytes);
  } else {
    _receivedBytes.clear();
  }
}

// One piece of a long message per callback; short messages go on together while the socket
// takes them. The next callback is asked for only while something is left to send. A failed
// connection sends its close frame instead and ends (-1).
int WebSocket::onWritable(lws* connection) {
  if (_failStatus != 0) {
    lws_close_reason(connection, static_cast<lws_close_status>(_failStatus), nullptr, 0);
    return -1;
  }
  if (getReadyState() != ReadyState::OPEN) return 0;
  std::lock_guard<std::mutex> lock(_helper->_networkMessagesMutex);
  auto& messages = _helper->_networkMessages;
  bool wrote = false;
  while (!messages.empty()) {
    if (wrote && lws_send_pipe_choked(connection)) break;
    WsMessage& message = *messages.front();
    Data& data = *message.payload;
    const size_t remaining = static_cast<size_t>(data.length - data.sent);
    const size_t piece = std::min(remaining, kPieceBytes);
    int kind = 0;
    if (data.sent == 0) {
      kind = message.kind == WsMessage::TO_NETWORK_TEXT ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
      if (static_cast<size_t>(data.length) > kPieceBytes) kind |= LWS_WRITE_NO_FIN;
    } else {
      kind = LWS_WRITE_CONTINUATION;
      if (piece < remaining) kind |= LWS_WRITE_NO_FIN;
    }
    _writeBuffer.resize(LWS_PRE + kPieceBytes);
    if (piece > 0) std::memcpy(_writeBuffer.data() + LWS_PRE, data.bytes + data.sent, piece);
    // A refused write leaves the message at the front for the next callback.
    if (lws_write(connection, _writeBuffer.data() + LWS_PRE, piece, static_cast<lws_write_protocol>(kind)) < 0) {
      break;
    }
    wrote = true;
    if (piece < remaining) {
      data.sent += static_cast<ssize_t>(piece);
      break;
    }
    messages.pop_front();
  }
  if (!messages.empty()) lws_callback_on_writable(connection);
  return 0;
}

// =============================================================================================
// The thread helper
// =============================================================================================

WsThreadHelper::WsThreadHelper() {
  _framePoll = host::RunLoop::main().addFramePoll([this](float dt) { update(dt); });
}

WsThreadHelper::~WsThreadHelper() {
  unscheduleUpdate();
  joinThread();
}

bool WsThreadHelper::createThread(WebSocket& socket) {
  _socket = &socket;
  _thread = std::thread(&WsThreadHelper::wsThreadEntryFunc, this);
  return true;
}

void WsThreadHelper::joinThread() {
  if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

void WsThreadHelper::wsThreadEntryFunc() {
  _socket->onSubThreadStarted();
  while (!_quitRequested && !_socket->onSubThreadLoop()) {
  }
  // A connection the server closed leaves its context behind: it goes with the thread.
  _socket->destroyContext();
  _socket->onSubThreadEnded();
}

void WsThreadHelper::sendMessageToUIThread(WsMessage* message) {
  std::lock_guard<std::mutex> lock(_uiMessagesMutex);
  _uiBytes += costOf(*message);
  _uiMessages.emplace_back(message);
}

bool WsThreadHelper::offerMessageToUIThread(std::unique_ptr<WsMessage> message, size_t limit) {
  std::lock_guard<std::mutex> lock(_uiMessagesMutex);
  const size_t cost = costOf(*message);
  if (_uiBytes >= limit) return false;
  _uiBytes += cost;
  _uiMessages.push_back(std::move(message));
  return true;
}

size_t WsThreadHelper::uiMessagesWaiting() {
  std::lock_guard<std::mutex> lock(_uiMessagesMutex);
  return _uiMessages.size();
}

void WsThreadHelper::sendMessageToSubThread(WsMessage* message) {
  std::lock_guard<std::mutex> lock(_networkMessagesMutex);
  _networkMessages.emplace_back(message);
}

bool WsThreadHelper::takeUIMessage(std::unique_ptr<WsMessage>* message) {
  std::lock_guard<std::mutex> lock(_uiMessagesMutex);
  if (_uiMessages.empty()) return false;
  *message = std::move(_uiMessages.front());
  _uiMessages.pop_front();
  _uiBytes -= costOf(**message);
  return true;
}

void WsThreadHelper::update(float) {
  std::unique_ptr<WsMessage> message;
  if (_socket == nullptr || !takeUIMessage(&message)) return;
  // The delegate may let the socket go (and with it this helper) while it handles the message.
  retain();
  _socket->onUIThreadReceiveMessage(message.get());
  release();
}

void WsThreadHelper::unscheduleUpdate() {
  if (_framePoll == 0) return;
  host::RunLoop::main().removeFramePoll(_framePoll);
  _framePoll = 0;
}

}  // namespace network
}  // namespace gx
