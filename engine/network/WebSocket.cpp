#include "network/WebSocket.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>

#include <libwebsockets.h>
#include <openssl/ssl.h>

#include "base/ConsoleLog.h"
#include "host/HttpTransfer.h"
#include "host/RunLoop.h"
#include "network/WebSocketCalls.h"
#include "network/WebSocketWire.h"

namespace gx {
namespace network {

namespace {

using wire::Fault;
using wire::FrameReader;
using wire::Handshake;
using wire::MaskKeys;
using wire::TlsSession;

// The largest piece one write puts on the wire; a longer message goes out in fragments.
constexpr size_t kPieceBytes = 2048;
// Whole short messages that one write may carry together.
constexpr size_t kWriteBytes = 16 * kPieceBytes;
// What a waiting message costs beyond its bytes, so that empty messages count too.
constexpr size_t kMessageOverhead = 64;
// The library needs a handful of descriptors: the connection and its cancel pipe.
constexpr unsigned int kDescriptorsPerContext = 16;
constexpr const char* kDefaultProtocol = "default-protocol";
// How long the last bytes of a connection we end (our close frame after a failure, the echo of
// the peer's close frame) may take to leave before the library drops the connection.
constexpr int kFailCloseSeconds = 5;
// How long the server may take from the connection to the end of its answer to the handshake
// (TLS included).
constexpr int kHandshakeSeconds = 20;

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

int onLibraryCallback(lws* connection, lws_callback_reasons reason, void*, void* in, size_t length);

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

// Frames of the messages at the front of `messages`, appended to `out`: one piece of a long
// message, or whole short messages while they fit in one write. True when nothing is left.
bool appendPieces(std::vector<unsigned char>& out, std::deque<std::unique_ptr<WsMessage>>& messages, MaskKeys& keys) {
  const size_t start = out.size();
  while (!messages.empty() && out.size() - start < kWriteBytes) {
    WsMessage& message = *messages.front();
    WebSocket::Data& data = *message.payload;
    const size_t remaining = static_cast<size_t>(data.length - data.sent);
    const size_t piece = std::min(remaining, kPieceBytes);
    const bool first = data.sent == 0;
    const int opcode = !first ? wire::kContinuation : message.kind == WsMessage::TO_NETWORK_TEXT ? wire::kText : wire::kBinary;
    wire::appendFrame(out, opcode, piece == remaining, data.bytes + data.sent, piece, keys);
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
// table it points at, the connection with its wire (TLS, handshake and frames:
// network/WebSocketWire.h), and, once the socket let go of the thread, the messages not yet
// written. Until then it tells the socket what happens on the connection; after it, it finishes
// the close alone and touches nothing of the socket, which may be gone.
struct WsLink : FrameReader::Listener {
  // Where a connection goes through its life.
  enum class Phase {
    CONNECTING,      // the library connects
    TLS_HANDSHAKE,   // wss: TLS is being set up
    SEND_REQUEST,    // the opening handshake goes out at the next writable turn
    AWAIT_ANSWER,    // the server's answer to it is read
    OPEN,            // frames both ways
  };

  std::vector<std::string> protocolNames;      // the names the table points at
  std::unique_ptr<lws_protocols[]> protocols;  // one entry per name and a final zero entry

  // Network thread, but for the wake.
  WebSocket* socket = nullptr;     // until the thread lets go of it
  lws* connection = nullptr;
  lws_context* context = nullptr;  // written under contextMutex
  std::mutex contextMutex;         // lets the main thread wake the network thread safely
  WsAddress target;                // where the connection goes (a redirect changes it)
  std::string anchors;             // the certificates a wss peer must chain to
  SSL_CTX* tlsContext = nullptr;   // the client TLS context of the anchors (a reference), wss only
  std::unique_ptr<TlsSession> tls;  // the connection's TLS, wss only
  // A redirected connection's TLS, kept until its last callback has returned.
  std::unique_ptr<TlsSession> retiredTls;
  Phase phase = Phase::CONNECTING;
  Handshake handshake{{}};         // across redirects; given the protocols with the table
  bool established = false;        // the handshake completed
  bool failureLogged = false;      // why the connection failed is in the log
  FrameReader reader;
  wire::MessageAssembler message;  // the message under way, while the socket takes messages
  wire::OwedPongs owedPongs;       // the pings not yet answered
  bool readingPaused = false;      // too many pongs owed: we stop reading until they are written
  int failStatus = 0;              // the close status we owe the peer after a failure
  bool peerClosed = false;         // the peer's close frame came: nothing more is read
  bool echoOwed = false;           // and our answer to it is still to go
  std::vector<unsigned char> echo;  // the status of the peer's close frame, which we echo
  bool closeSent = false;          // our close frame went: no frame follows it
  bool endAfterWrite = false;      // the connection ends once the next write has left
  bool endNow = false;             // the last write has left: the connection ends
  bool endReported = false;        // the socket heard that this connection ended
  MaskKeys masks;
  std::vector<unsigned char> writeBuffer;  // the library's pre-padding and one write
  std::deque<std::unique_ptr<WsMessage>> unsent;  // what the socket left to write
  lws_sorted_usec_list_t bound{};  // wakes the service when the close has taken its time
  // Ends a connection whose server has not completed the opening handshake in time.
  struct Deadline {
    lws_sorted_usec_list_t timer{};  // first: the library hands the callback this member
    WsLink* link = nullptr;
  } handshakeDeadline;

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
    if (going != nullptr) {
      lws_sul_cancel(&handshakeDeadline.timer);
      lws_context_destroy(going);
    }
    tls.reset();
    retiredTls.reset();
    if (tlsContext != nullptr) SSL_CTX_free(tlsContext);  // after the sessions that used it
    tlsContext = nullptr;
    connection = nullptr;
  }

  // ===========================================================================================
  // Connecting
  // ===========================================================================================

  // A new connection to `target`: false when the library refused it at once.
  bool connect() {
    phase = Phase::CONNECTING;
    lws_sul_cancel(&handshakeDeadline.timer);
    retiredTls = std::move(tls);
    handshake.begin(target);
    endReported = false;
    lws_client_connect_info info{};
    info.context = context;
    info.address = target.host.c_str();
    info.host = target.host.c_str();
    info.port = static_cast<int>(target.port);
    // The library carries the bytes; the web socket protocol (and TLS) on them is ours. Its
    // own client drops every ping while a close status is set (the only way to have a framing
    // fault answered with 1002), takes masked frames from a server, fails framing faults without
    // saying which, and its raw connections start TLS before the socket is connected.
    info.method = "RAW";
    info.local_protocol_name = protocolNames.front().c_str();
    // The library sets this as soon as the connection exists and clears it when a failure
    // inside the call frees it again.
    info.pwsi = &connection;
    return lws_client_connect_via_info(&info) != nullptr;
  }

  // The connection is up: TLS first for wss, then the handshake.
  int onConnected() {
    retiredTls.reset();
    // The library's own time-outs of a raw connection do not hold it to this bound: ours does.
    handshakeDeadline.link = this;
    lws_sul_schedule(context, 0, &handshakeDeadline.timer, onHandshakeDeadline, kHandshakeSeconds * LWS_US_PER_SEC);
    if (target.useTls) {
      std::string why;
      tls = TlsSession::start(tlsContext, target.host, &why);
      if (tls == nullptr) return failHandshake(why);
      phase = Phase::TLS_HANDSHAKE;
      if (!tls->failure().empty()) return failHandshake(tls->failure());
    } else {
      phase = Phase::SEND_REQUEST;
    }
    lws_callback_on_writable(connection);
    return 0;
  }

  static void onHandshakeDeadline(lws_sorted_usec_list_t* timer) {
    reinterpret_cast<Deadline*>(timer)->link->handshakeTimedOut();
  }

  void handshakeTimedOut() {
    if (established || connection == nullptr) return;
    failHandshake("the server did not complete the opening handshake within " + std::to_string(kHandshakeSeconds) +
                  " seconds");
    // Ends it here, on the service thread: its end reaches the socket as any other failure's.
    lws_set_timeout(connection, PENDING_TIMEOUT_AWAITING_SERVER_RESPONSE, LWS_TO_KILL_SYNC);
  }

  // The connection cannot become a web socket: it ends, and the socket hears of a failure.
  int failHandshake(const std::string& why) {
    gx::log("websocket: connection to %s failed: %s", target.host.c_str(), why.c_str());
    failureLogged = true;
    return -1;
  }

  // Reads the answer to the handshake; once it is whole, the connection opens, follows a
  // redirect or fails. What follows the answer is the first frames.
  int onAnswerBytes(const char* bytes, size_t length) {
    switch (handshake.read(bytes, length)) {
      case Handshake::Step::MORE:
        return 0;
      case Handshake::Step::FAILED:
        return failHandshake(handshake.failure());
      case Handshake::Step::REDIRECT:
        return redirect();
      case Handshake::Step::OPEN:
        break;
    }
    phase = Phase::OPEN;
    established = true;
    lws_sul_cancel(&handshakeDeadline.timer);
    lws_set_timeout(connection, NO_PENDING_TIMEOUT, 0);
    if (socket != nullptr) socket->onEstablished();
    lws_callback_on_writable(connection);
    const std::string& rest = handshake.rest();
    return rest.empty() ? 0 : onFrameBytes(rest.data(), rest.size());
  }

  // A new connection to where the server sends us, from the next handshake on; this one ends.
  int redirect() {
    target = handshake.next();
    if (target.useTls && tlsContext == nullptr) tlsContext = wire::clientTlsContext(anchors);
    // The library calls the new connection's callbacks from here on; this one's end is ignored.
    open();
    return -1;
  }

  // Connects to `target`; when the library refuses at once, the socket hears that the
  // connection ended (once, whether or not the library called back meanwhile).
  bool open() {
    if (connect()) return true;
    connection = nullptr;
    if (!endReported) connectionGone("the library refused the connection");
    return false;
  }

  // ===========================================================================================
  // Reading
  // ===========================================================================================

  int onReceive(const char* bytes, size_t length) {
    if (!tls) return onPlain(bytes, length);
    if (!tls->feed(bytes, length)) return failHandshakeOrEnd(tls->failure());
    const int result = onTlsPlain();
    if (result != 0) return result;
    if (phase == Phase::TLS_HANDSHAKE && tls->handshakeDone()) {
      phase = Phase::SEND_REQUEST;
      lws_callback_on_writable(connection);
    }
    if (tls->peerEnded()) return -1;
    if (tls->hasOutgoing()) lws_callback_on_writable(connection);
    return 0;
  }

  // The plaintext that the peer's TLS bytes held, piece by piece, while the connection goes on.
  int onTlsPlain() {
    char buffer[16 * 1024];
    for (;;) {
      const long read = tls->readPlain(buffer, sizeof(buffer));
      if (read < 0) return failHandshakeOrEnd(tls->failure());
      if (read == 0) return 0;
      // A redirect lets go of this session here: nothing more of it is read.
      const int result = onPlain(buffer, static_cast<size_t>(read));
      if (result != 0) return result;
    }
  }

  int failHandshakeOrEnd(const std::string& why) {
    if (!established) return failHandshake(why);
    gx::log("websocket: connection to %s broke: %s", target.host.c_str(), why.c_str());
    return -1;
  }

  int onPlain(const char* bytes, size_t length) {
    if (phase != Phase::OPEN) return onAnswerBytes(bytes, length);
    return onFrameBytes(bytes, length);
  }

  // After a failure or the peer's close frame nothing more is read.
  int onFrameBytes(const char* bytes, size_t length) {
    if (failStatus != 0 || peerClosed) return 0;
    const Fault fault = reader.read(bytes, length, *this);
    if (fault.broken()) fail(fault);
    return 0;
  }

  Fault onDataFrame(uint64_t length, bool begins, bool binary) override {
    if (socket == nullptr) return {};  // after the hand-over the messages reach no one
    return message.beginFrame(length, begins, binary, g_maxMessageBytes);
  }

  Fault onDataPiece(const char* bytes, size_t length, bool messageEnds) override {
    // A socket the main thread closed, or one we failed, takes nothing more.
    if (socket == nullptr || socket->getReadyState() != WebSocket::ReadyState::OPEN) return {};
    return message.addPiece(bytes, length, messageEnds, [this](const char* whole, size_t wholeLength, bool binary) {
      return Fault{socket->deliverMessage(whole, wholeLength, binary), std::string()};
    });
  }

  Fault onControlFrame(int opcode, const unsigned char* payload, size_t length) override {
    switch (opcode) {
      case wire::kPing:
        // Answered in order, before anything else we write; not once our close frame went.
        if (closeSent) break;
        if (owedPongs.owe(payload, length) && !readingPaused) {
          readingPaused = true;
          lws_rx_flow_control(connection, 0);
        }
        lws_callback_on_writable(connection);
        break;
      case wire::kClose:
        return onPeerClose(payload, length);
      default:
        break;  // a pong: we send no pings
    }
    return {};
  }

  // The peer's close frame: the answer to ours ends the connection; one of its own is echoed
  // (its status alone), then the connection ends. One that breaks the protocol is answered
  // with our own status instead. Nothing more is read either way.
  Fault onPeerClose(const unsigned char* payload, size_t length) {
    peerClosed = true;
    if (closeSent) {
      endAfterWrite = true;
    } else {
      Fault fault = wire::closePayloadFault(payload, length);
      if (fault.broken()) return fault;
      echo.assign(payload, payload + std::min<size_t>(length, 2));
      echoOwed = true;
    }
    stopReading();
    return {};
  }

  // Fails the connection so that the peer is told why and the log says what it sent: nothing
  // more is read from it (a peer may go on sending a large message), and the next writable turn
  // sends our close frame and ends the connection. Meanwhile the socket is CLOSING and the
  // delegate has its error.
  void fail(const Fault& fault) {
    if (!fault.what.empty()) {
      gx::log("websocket: %s sent %s: connection closed (%d)", target.host.c_str(), fault.what.c_str(), fault.status);
    }
    failStatus = fault.status;
    if (socket != nullptr) socket->onFailed();
    message.forget();
    owedPongs.clear();
    stopReading();
  }

  // What is left to say goes within a time-out, then the connection ends.
  void stopReading() {
    lws_rx_flow_control(connection, 0);
    lws_set_timeout(connection, PENDING_TIMEOUT_CLOSE_SEND, kFailCloseSeconds);
    lws_callback_on_writable(connection);
  }

  // ===========================================================================================
  // Writing
  // ===========================================================================================

  // One write of what is due, in this order: the handshake, pongs owed, the close frame that
  // ends a failed connection or answers the peer's, then messages (the socket's while it is
  // open, what it left after the hand-over, then our close frame, which the peer answers).
  // The connection ends at the writable turn after its last write: that write has left.
  int onWritable() {
    writeBuffer.resize(LWS_PRE);
    if (endNow) return finishLastWrite();
    // A renegotiation of the peer's holds back what TLS was given: nothing more goes behind it
    // until it went (reading it on brings the next writable turn).
    if (tls && tls->writePending()) return 0;
    bool more = false;
    if (phase == Phase::SEND_REQUEST) {
      const std::string request = handshake.request(Handshake::newKey(masks));
      writeBuffer.insert(writeBuffer.end(), request.begin(), request.end());
      phase = Phase::AWAIT_ANSWER;
    } else if (phase == Phase::OPEN && !closeSent) {
      more = appendFrames();
    }
    endNow = endAfterWrite;
    if (!send()) return -1;
    if (more || endNow) lws_callback_on_writable(connection);
    return 0;
  }

  // The frames of this turn; true when more are waiting.
  bool appendFrames() {
    owedPongs.write(writeBuffer, masks);
    if (readingPaused && failStatus == 0 && !peerClosed) {
      readingPaused = false;
      lws_rx_flow_control(connection, 1);
    }
    if (failStatus != 0) {
      const unsigned char status[2] = {static_cast<unsigned char>(failStatus >> 8), static_cast<unsigned char>(failStatus)};
      return appendClose(status, sizeof(status), true);
    }
    if (echoOwed) return appendClose(echo.data(), echo.size(), true);
    if (socket != nullptr) {
      if (socket->getReadyState() != WebSocket::ReadyState::OPEN) return false;
      std::lock_guard<std::mutex> lock(socket->_helper->_networkMessagesMutex);
      return !appendPieces(writeBuffer, socket->_helper->_networkMessages, masks);
    }
    if (!appendPieces(writeBuffer, unsent, masks)) return true;
    // All that was sent before the close is written: our close frame follows, and the peer's
    // answer ends the connection.
    const unsigned char normal[2] = {wire::kNormalClosure >> 8, wire::kNormalClosure & 0xFF};
    return appendClose(normal, sizeof(normal), false);
  }

  // The last write has left, unless a renegotiation of the peer's held part of it in TLS: that
  // part goes once the peer's handshake bytes came, then the connection ends (within the
  // time-out of a close).
  int finishLastWrite() {
    if (!tls || (!tls->writePending() && !tls->hasOutgoing())) return -1;
    if (!send()) return -1;
    if (!tls->writePending()) lws_callback_on_writable(connection);
    return 0;
  }

  bool appendClose(const unsigned char* payload, size_t length, bool last) {
    wire::appendFrame(writeBuffer, wire::kClose, true, payload, length, masks);
    closeSent = true;
    echoOwed = false;
    endAfterWrite = last;
    return false;
  }

  // Puts the write on the wire (through TLS for wss), with TLS's own bytes; the last write of a
  // TLS connection says so to the peer. False when the connection broke.
  bool send() {
    if (tls) {
      if (!tls->send(writeBuffer.data() + LWS_PRE, writeBuffer.size() - LWS_PRE)) return false;
      if (endNow) tls->end();
      writeBuffer.resize(LWS_PRE);
      tls->takeOutgoing(writeBuffer);
    }
    const size_t length = writeBuffer.size() - LWS_PRE;
    return length == 0 || lws_write(connection, writeBuffer.data() + LWS_PRE, length, LWS_WRITE_RAW) >= 0;
  }

  // ===========================================================================================
  // The library's callbacks
  // ===========================================================================================

  // The connection is gone, for whatever reason: the socket hears of it.
  void onEnded(lws* wsi, const char* why) {
    if (wsi == connection && wsi != nullptr) connectionGone(why);
  }

  void connectionGone(const char* why) {
    connection = nullptr;
    tls.reset();
    endReported = true;
    // A connection the socket let go of ends by our own doing.
    if (socket == nullptr) return;
    if (!established && !failureLogged) {
      failHandshake(why != nullptr ? why : "the connection ended before the handshake completed");
    }
    socket->onConnectionEnded();
    // The service call under way would otherwise wait on with nothing left to serve (for
    // seconds), before the thread can see that the socket is done.
    if (context != nullptr) lws_cancel_service(context);
  }

  int onCallback(lws* wsi, int reason, void* in, size_t length) {
    switch (reason) {
      case LWS_CALLBACK_RAW_CONNECTED:
        if (wsi != connection) break;
        return onConnected();
      case LWS_CALLBACK_RAW_RX:
        if (wsi != connection) break;
        return onReceive(static_cast<const char*>(in), length);
      case LWS_CALLBACK_RAW_WRITEABLE:
        if (wsi != connection) break;
        return onWritable();
      case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
        const std::string why = in != nullptr ? std::string(static_cast<const char*>(in), length) : "";
        onEnded(wsi, why.empty() ? "the connection failed" : why.c_str());
        break;
      }
      case LWS_CALLBACK_RAW_CLOSE:
      case LWS_CALLBACK_WSI_DESTROY:
        // The library may let a connection go without its error or close callback.
        onEnded(wsi, nullptr);
        break;
      case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        // `send` woke us: the connection asks to write (`close` is seen by the loop).
        if (socket != nullptr && connection != nullptr && phase == Phase::OPEN &&
            socket->getReadyState() == WebSocket::ReadyState::OPEN) {
          lws_callback_on_writable(connection);
        }
        break;
      default:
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
  _link->handshake = Handshake(names);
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
  _link->target = WsAddress{_host, _port, _path, _useTls != 0};
  // The standard anchors (a test puts its own CA in their place); never self-signed
  // certificates or a skipped host check. A ws socket may be redirected to wss.
  _link->anchors = host::standardAnchorsFile();
  if (_useTls) _link->tlsContext = wire::clientTlsContext(_link->anchors);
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
  connect();
}

bool WebSocket::connect() { return _link->open(); }

bool WebSocket::onSubThreadLoop() {
  const ReadyState state = _readyState.load();
  // A connection that we fail goes on being serviced until it has told the peer why and
  // ended; one that failed without a connection, or that the main thread closed, is done with
  // the socket here (the link finishes the close).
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

void WebSocket::onEstablished() {
  ReadyState expected = ReadyState::CONNECTING;
  if (!_readyState.compare_exchange_strong(expected, ReadyState::OPEN)) return;
  _helper->sendMessageToUIThread(new WsMessage(WsMessage::TO_MAIN_OPEN));
}

// A connection that ends before its handshake completed failed; one that the server ends
// afterwards, with or without a close frame, is closed, and a failure of ours was told already.
void WebSocket::onConnectionEnded() {
  if (!_link->established && becomeClosing()) postError();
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
