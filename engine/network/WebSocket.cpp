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

int onLibraryCallback(lws* connection, lws_callback_reasons reason, void*, void* in, size_t length);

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
// network thread still running (a socket a script still holds when the shell ends, a close
// still under way), so that none outlives the library state it used.
struct EndSocketsAtExit {
  ~EndSocketsAtExit() { WebSocket::endNetworkThreads(); }
};

void addLiveSocket(WebSocket* socket) {
  host::initialiseTransfers();
  static EndSocketsAtExit endAtExit;
  LiveSockets::shared().add(socket);
}

size_t costOf(const WsMessage& message) {
  return kMessageOverhead + (message.payload ? static_cast<size_t>(message.payload->length) : 0);
}

// One piece of a long message per call; short messages go on together while the socket takes
// them. A refused write leaves the message at the front for the next call. True when nothing
// is left to write.
bool writePieces(lws* connection, std::deque<std::unique_ptr<WsMessage>>& messages, std::vector<unsigned char>& buffer) {
  bool wrote = false;
  while (!messages.empty()) {
    if (wrote && lws_send_pipe_choked(connection)) break;
    WsMessage& message = *messages.front();
    WebSocket::Data& data = *message.payload;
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
    buffer.resize(LWS_PRE + kPieceBytes);
    if (piece > 0) std::memcpy(buffer.data() + LWS_PRE, data.bytes + data.sent, piece);
    if (lws_write(connection, buffer.data() + LWS_PRE, piece, static_cast<lws_write_protocol>(kind)) < 0) break;
    wrote = true;
    if (piece < remaining) {
      data.sent += static_cast<ssize_t>(piece);
      break;
    }
    messages.pop_front();
  }
  return messages.empty();
}

}  // namespace

// What the network thread needs for as long as it runs: the library's context and the protocol
// table it points at, the connection, and, once the socket let go of the thread, the messages
// not yet written. Until then the library's callbacks go to the socket; after it, to the link
// alone, which finishes the close and touches nothing of the socket, which may be gone.
struct WsLink {
  std::vector<std::string> protocolNames;      // the names the table points at
  std::unique_ptr<lws_protocols[]> protocols;  // one entry per name and a final zero entry

  // Network thread, but for the wake.
  WebSocket* socket = nullptr;     // until the thread lets go of it
  lws* connection = nullptr;
  lws_context* context = nullptr;  // written under contextMutex
  std::mutex contextMutex;         // lets the main thread wake the network thread safely
  SSL_CTX* tlsContext = nullptr;   // the client TLS context (a reference), wss only
  std::atomic<bool> holdsTlsTurn{false};  // from context to handshake
  bool established = false;        // the handshake completed
  bool peerClosed = false;         // the peer's sound close frame came (the library answers it)
  int failStatus = 0;              // the close status we owe the peer after a failure
  std::vector<unsigned char> writeBuffer;  // the library's pre-padding and one piece
  std::deque<std::unique_ptr<WsMessage>> unsent;  // what the socket left to write
  bool closeAsked = false;  // the library sends our close frame and waits for the answer
  lws_sorted_usec_list_t bound{};  // wakes the service when the close has taken its time

  // The hand-over, which `close` waits for.
  std::mutex releaseMutex;
  std::condition_variable releasedSignal;
  bool released = false;
  std::atomic<bool> finished{false};  // the thread is about to end

  // The one library call another thread may make: it cuts the network thread's wait short.
  void wake() {
    std::lock_guard<std::mutex> lock(contextMutex);
    if (context != nullptr) lws_cancel_service(context);
  }

  void endTlsTurn() {
    if (holdsTlsTurn.exchange(false)) tlsTurn().give();
  }

  void release() {
    {
      std::lock_guard<std::mutex> lock(releaseMutex);
      released = true;
    }
    releasedSignal.notify_all();
  }

  void waitForRelease() {
    std::unique_lock<std::mutex> lock(releaseMutex);
    releasedSignal.wait(lock, [this] { return released; });
  }

  // After the hand-over: an open connection writes what is left, then its close frame (ours
  // after a failure, 1000 otherwise), and ends when the peer answers or the bound is reached;
  // one still connecting has nothing to say and ends at once.
  void finishAlone() {
    if (connection != nullptr && established) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(WebSocket::CLOSE_SECONDS);
      // The service sleeps until something happens: this is what happens at the bound.
      lws_sul_schedule(context, 0, &bound, [](lws_sorted_usec_list_t*) {}, WebSocket::CLOSE_SECONDS * LWS_US_PER_SEC);
      lws_callback_on_writable(connection);
      while (connection != nullptr && std::chrono::steady_clock::now() < deadline) lws_service(context, 0);
      lws_sul_cancel(&bound);
      if (connection != nullptr) lws_set_timeout(connection, PENDING_TIMEOUT_CLOSE_ACK, LWS_TO_KILL_SYNC);
    }
    destroyContext();
    finished = true;
  }

  void destroyContext() {
    lws_context* going = nullptr;
    {
      std::lock_guard<std::mutex> lock(contextMutex);
      std::swap(going, context);
    }
    if (going != nullptr) lws_context_destroy(going);
    endTlsTurn();
    if (tlsContext != nullptr) SSL_CTX_free(tlsContext);  // after the context that used it
    tlsContext = nullptr;
    connection = nullptr;
  }

  int onCallback(lws* wsi, int reason, void* in, size_t length) {
    if (socket != nullptr) return socket->onSocketCallback(wsi, reason, in, length);
    switch (reason) {
      case LWS_CALLBACK_CLIENT_WRITEABLE:
        if (wsi != connection) break;
        // A failure's close frame, and the end, as before the hand-over.
        if (failStatus != 0) {
          lws_close_reason(wsi, static_cast<lws_close_status>(failStatus), nullptr, 0);
          return -1;
        }
        if (closeAsked) break;
        if (!writePieces(wsi, unsent, writeBuffer)) {
          lws_callback_on_writable(wsi);
          break;
        }
        // The library sends the close frame on the next writable turn and then waits for the
        // peer's answer; the callbacks it still makes meanwhile must not end the connection.
        lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
        closeAsked = true;
        return -1;
      case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
      case LWS_CALLBACK_CLIENT_CLOSED:
      case LWS_CALLBACK_WSI_DESTROY:
        if (wsi == connection) connection = nullptr;
        break;
      default:
        // What the peer sends now reaches no one; the library answers its close frame.
        break;
    }
    return 0;
  }
};

namespace {

// Every protocol entry's callback: the link is the context's user pointer.
int onLibraryCallback(lws* connection, lws_callback_reasons reason, void*, void* in, size_t length) {
  lws_context* context = connection != nullptr ? lws_get_context(connection) : nullptr;
  auto* link = context != nullptr ? static_cast<WsLink*>(lws_context_user(context)) : nullptr;
  return link != nullptr ? link->onCallback(connection, reason, in, length) : 0;
}

// The network threads that sockets let go of while they finish their closes (any thread; the
// list is never freed). Each is joined once it finished, at the latest when the process ends.
class ClosingThreads {
 public:
  static ClosingThreads& shared() {
    static auto* threads = new ClosingThreads();
    return *threads;
  }

  void adopt(std::thread thread, std::shared_ptr<WsLink> link) {
    std::vector<Closing> done;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      const auto finished = std::stable_partition(_closing.begin(), _closing.end(),
                                                  [](const Closing& each) { return !each.link->finished; });
      std::move(finished, _closing.end(), std::back_inserter(done));
      _closing.erase(finished, _closing.end());
      _closing.push_back({std::move(thread), std::move(link)});
    }
    for (Closing& each : done) each.thread.join();
  }

  void joinAll() {
    std::vector<Closing> all;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      all.swap(_closing);
    }
    for (Closing& each : all) each.thread.join();
  }

  size_t underWay() {
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<size_t>(std::count_if(_closing.begin(), _closing.end(),
                                             [](const Closing& each) { return !each.link->finished; }));
  }

 private:
  struct Closing {
    std::thread thread;
    std::shared_ptr<WsLink> link;
  };
  std::mutex _mutex;
  std::vector<Closing> _closing;
};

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
  _link = std::make_shared<WsLink>();
  _link->socket = this;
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
  // The link's own copy of the names, which its table points at, goes with the thread.
  _link->protocolNames = _protocolNames;
  const std::vector<std::string>& names = _link->protocolNames;
  _link->protocols = std::make_unique<lws_protocols[]>(names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) {
    _link->protocols[i] = lws_protocols{};
    _link->protocols[i].name = names[i].c_str();
    _link->protocols[i].callback = onLibraryCallback;
  }
  _link->protocols[names.size()] = lws_protocols{};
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

void WebSocket::wakeNetworkThread() {
  if (_link != nullptr) _link->wake();
}

// Also after a failure, or a close the network thread posted and the pump has not delivered:
// the state ends CLOSED and the delegate hears of the close once, here if not before.
void WebSocket::close() {
  if (_helper != nullptr) _helper->unscheduleUpdate();
  if (_closeDelivered) return;
  _readyState.store(ReadyState::CLOSED);
  releaseNetworkThread();
  notifyClosed();
}

// Waits until the network thread, woken, has let go of the socket (one service pass), and
// leaves it to finish the close alone: the main thread does not wait for the wire.
void WebSocket::releaseNetworkThread() {
  if (_helper == nullptr || !_helper->_thread.joinable()) return;
  wakeNetworkThread();
  _link->waitForRelease();
  ClosingThreads::shared().adopt(std::move(_helper->_thread), _link);
}

void WebSocket::notifyClosed() {
  if (_closeDelivered) return;
  _closeDelivered = true;  // before the call: the delegate may close the socket again
  if (_delegate != nullptr) _delegate->onClose(this);
}

void WebSocket::endNetworkThread() {
  _readyState.store(ReadyState::CLOSED);
  releaseNetworkThread();
}

size_t WebSocket::closesUnderWay() { return ClosingThreads::shared().underWay(); }

void WebSocket::endNetworkThreads() {
  LiveSockets::shared().endAll();
  ClosingThreads::shared().joinAll();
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
  info.protocols = _link->protocols.get();
  info.gid = -1;
  info.uid = -1;
  info.user = _link.get();
  info.fd_limit_per_thread = kDescriptorsPerContext;
  // Only a TLS socket needs the library's TLS set-up: it builds a client TLS context and reads
  // the whole anchor store, which costs tens of milliseconds per socket, for nothing on ws://.
  info.options = _useTls ? LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT : 0;
  // The standard anchors (a test puts its own CA in their place); never self-signed
  // certificates or a skipped host check.
  if (_useTls) {
    _link->tlsContext = clientTlsContext(host::standardAnchorsFile(), _host);
    info.provided_client_ssl_ctx = _link->tlsContext;
  }
  if (_useTls && !waitForTlsTurn()) return;
  lws_context* context = !_useTls || _link->tlsContext != nullptr ? lws_create_context(&info) : nullptr;
  {
    std::lock_guard<std::mutex> lock(_link->contextMutex);
    _link->context = context;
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
  _link->holdsTlsTurn.store(taken);
  return taken;
}

bool WebSocket::connect() {
  std::string offered;
  for (const std::string& name : _protocolNames) offered += (offered.empty() ? "" : ", ") + name;
  lws_client_connect_info info{};
  info.context = _link->context;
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
  info.pwsi = &_link->connection;
  return lws_client_connect_via_info(&info) != nullptr;
}

bool WebSocket::onSubThreadLoop() {
  const ReadyState state = _readyState.load();
  // A connection that we fail goes on being serviced until the library has told the peer why
  // and ended it; one that failed without a connection, or that the main thread closed, is
  // done with the socket here (the link finishes the close).
  if (state == ReadyState::CLOSED || (state == ReadyState::CLOSING && _link->connection == nullptr)) return true;
  // Waits for the connection or for `send` and `close`, which cancel the wait.
  lws_service(_link->context, 0);
  return false;
}

// The socket's last step on the network thread: what it was given to send and did not write
// goes to the link, and a connection that ended by itself is reported closed.
void WebSocket::letGo() {
  {
    std::lock_guard<std::mutex> lock(_helper->_networkMessagesMutex);
    std::move(_helper->_networkMessages.begin(), _helper->_networkMessages.end(), std::back_inserter(_link->unsent));
    _helper->_networkMessages.clear();
  }
  finishClose();
  _link->socket = nullptr;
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
      _link->endTlsTurn();
      onEstablished(connection);
      break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
      _link->endTlsTurn();
      gx::log("websocket: connection to %s failed: %s", _host.c_str(),
              in != nullptr ? std::string(static_cast<const char*>(in), length).c_str() : "");
      _link->connection = nullptr;
      if (becomeClosing()) postError();
      break;
    case LWS_CALLBACK_CLIENT_CLOSED:
      _link->endTlsTurn();
      _link->connection = nullptr;
      // Without the peer's close frame the connection broke, or the library failed it for a
      // frame that breaks the protocol.
      if (!_link->peerClosed && getReadyState() == ReadyState::OPEN) postError();
      _helper->quitSubThread();
      finishClose();
      break;
    case LWS_CALLBACK_WSI_DESTROY:
      // The library let the connection go without its error or close callback: a failure, and
      // the loop must not wait for it any longer.
      if (connection != _link->connection) break;
      _link->connection = nullptr;
      if (becomeClosing()) postError();
      break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
      if (connection != _link->connection) break;
      return onReceiveChecked(connection, static_cast<const char*>(in), length);
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
      if (connection != _link->connection) break;
      return onPeerClose(connection, static_cast<const unsigned char*>(in), length);
    case LWS_CALLBACK_CLIENT_WRITEABLE:
      if (connection != _link->connection) break;
      return onWritable(connection);
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
      // `send` woke us: the connection asks to write (`close` is seen by the loop).
      if (_link->connection != nullptr && getReadyState() == ReadyState::OPEN) {
        lws_callback_on_writable(_link->connection);
      }
      break;
    default:
      break;
  }
  return 0;
}

void WebSocket::onEstablished(lws* connection) {
  ReadyState expected = ReadyState::CONNECTING;
  if (!_readyState.compare_exchange_strong(expected, ReadyState::OPEN)) return;
  _link->established = true;
  // The library fails a connection whose frames break the protocol (a continuation with no
  // message begun, a new message inside a fragmented one, a fragmented control frame, a length
  // above 2^63) without a word unless a close status is set before: 1002 from the start, which
  // every close of ours replaces with its own, and which an echo of the peer's close ignores.
  lws_close_reason(connection, LWS_CLOSE_STATUS_PROTOCOL_ERR, nullptr, 0);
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
  if (fault == 0) {
    _link->peerClosed = true;
    return 0;
  }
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
  _link->failStatus = closeStatus;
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

// The next callback is asked for only while something is left to send. A failed connection
// sends its close frame instead and ends (-1).
int WebSocket::onWritable(lws* connection) {
  if (_link->failStatus != 0) {
    lws_close_reason(connection, static_cast<lws_close_status>(_link->failStatus), nullptr, 0);
    return -1;
  }
  if (getReadyState() != ReadyState::OPEN) return 0;
  std::lock_guard<std::mutex> lock(_helper->_networkMessagesMutex);
  if (!writePieces(connection, _helper->_networkMessages, _link->writeBuffer)) lws_callback_on_writable(connection);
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
  const std::shared_ptr<WsLink> link = _socket->_link;
  _socket->onSubThreadStarted();
  while (!_quitRequested && !_socket->onSubThreadLoop()) {
  }
  _socket->letGo();
  _socket->onSubThreadEnded();
  // From here on the socket and this helper may be gone.
  link->release();
  link->finishAlone();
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
