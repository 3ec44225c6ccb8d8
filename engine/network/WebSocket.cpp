#include "network/WebSocket.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>

#include "base/ConsoleLog.h"
#include "host/HttpTransfer.h"
#include "host/RunLoop.h"
#include "network/WebSocketLink.h"
#include "network/WebSocketWire.h"

namespace gx {
namespace network {

namespace {

// What a waiting message costs beyond its bytes, so that empty messages count too.
constexpr size_t kMessageOverhead = 64;
constexpr const char* kDefaultProtocol = "default-protocol";

std::atomic<size_t> g_maxMessageBytes{WebSocket::DEFAULT_MAX_MESSAGE_BYTES};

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
                                                  [](const Closing& each) { return !each.link->finished(); });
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
                                             [](const Closing& each) { return !each.link->finished(); }));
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

// What the link tells the socket while the socket holds it, on the network thread.
class WebSocket::LinkEvents final : public WsLink::Socket {
 public:
  explicit LinkEvents(WebSocket& socket) : _socket(socket) {}

  void onLinkOpen() override { _socket.onEstablished(); }
  int onLinkMessage(const char* bytes, size_t length, bool binary) override {
    return _socket.deliverMessage(bytes, length, binary);
  }
  void onLinkFailed() override { _socket.onFailed(); }
  void onLinkEnded(bool established) override { _socket.onConnectionEnded(established); }
  bool isOpen() const override { return _socket.getReadyState() == ReadyState::OPEN; }
  bool takeUndeliverable() override { return _socket._failUndeliverable.exchange(false); }
  bool appendOutgoing(std::vector<unsigned char>& out, wire::MaskKeys& keys) override {
    return _socket._helper->appendNetworkPieces(out, keys);
  }

 private:
  WebSocket& _socket;
};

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
  _link = WsLink::create(_protocolNames);
  _linkEvents = std::make_unique<LinkEvents>(*this);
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

void WebSocket::failUndeliverable() {
  _messageLost = true;
  if (getReadyState() != ReadyState::OPEN) return;  // the connection is ending already
  _failUndeliverable = true;
  wakeNetworkThread();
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
      // After a message the delegate could not take, none arrives as if it had.
      if (!_messageLost) _delegate->onMessage(this, *message->payload);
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

// The link connects; without a library context there is no connection to wait for.
void WebSocket::onSubThreadStarted() {
  if (_link->start(WsAddress{_host, _port, _path, _useTls != 0}, _linkEvents.get())) return;
  becomeClosing();
  postError();
}

bool WebSocket::onSubThreadLoop() {
  const ReadyState state = _readyState.load();
  // A connection that we fail goes on being serviced until it has told the peer why and
  // ended; one that failed without a connection, or that the main thread closed, is done with
  // the socket here (the link finishes the close).
  if (state == ReadyState::CLOSED || (state == ReadyState::CLOSING && !_link->connected())) return true;
  _link->service();
  return false;
}

// The socket's last step on the network thread: what it was given to send and did not write
// goes to the link, and a connection that ended by itself is reported closed.
void WebSocket::letGo() {
  std::deque<std::unique_ptr<WsMessage>> unsent;
  {
    std::lock_guard<std::mutex> lock(_helper->_networkMessagesMutex);
    unsent.swap(_helper->_networkMessages);
  }
  finishClose();
  _link->detach(std::move(unsent));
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

void WebSocket::onEstablished() {
  ReadyState expected = ReadyState::CONNECTING;
  if (!_readyState.compare_exchange_strong(expected, ReadyState::OPEN)) return;
  _helper->sendMessageToUIThread(new WsMessage(WsMessage::TO_MAIN_OPEN));
}

// A connection that ends before its handshake completed failed; one that the server ends
// afterwards, with or without a close frame, is closed, and a failure of ours was told already.
void WebSocket::onConnectionEnded(bool established) {
  if (!established && becomeClosing()) postError();
  _helper->quitSubThread();
  finishClose();
}

// The peer broke a rule (the link tells it why): CLOSING, and the delegate has its error.
void WebSocket::onFailed() {
  if (becomeClosing()) postError();
}

// A whole message goes to the main thread, unless as much as a message may hold already waits
// there: then the connection ends (1008).
int WebSocket::deliverMessage(const char* bytes, size_t length, bool binary) {
  auto message = std::make_unique<WsMessage>(WsMessage::TO_MAIN_MESSAGE);
  message->payload = copyOf(bytes, length, binary);
  const size_t limit = g_maxMessageBytes;
  if (!_helper->offerMessageToUIThread(std::move(message), limit)) {
    gx::log("websocket: more than %zu bytes from %s wait for the main thread: connection closed (1008)", limit,
            _host.c_str());
    return wire::kPolicyViolation;
  }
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

bool WsThreadHelper::appendNetworkPieces(std::vector<unsigned char>& out, wire::MaskKeys& keys) {
  std::lock_guard<std::mutex> lock(_networkMessagesMutex);
  return !appendMessagePieces(out, _networkMessages, keys);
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
