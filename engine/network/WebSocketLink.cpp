#include "network/WebSocketLink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include <libwebsockets.h>
#include <openssl/ssl.h>

#include "base/ConsoleLog.h"
#include "host/HttpTransfer.h"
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
// The library needs a handful of descriptors: the connection and its cancel pipe.
constexpr unsigned int kDescriptorsPerContext = 16;
// How long the last bytes of a connection we end (our close frame after a failure, the echo of
// the peer's close frame) may take to leave before the library drops the connection.
constexpr int kFailCloseSeconds = 5;
// How long the server may take from the connection to the end of its answer to the handshake
// (TLS included), and from the start of a TLS renegotiation of its own to its end.
constexpr int kHandshakeSeconds = 20;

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

// The link of one socket: its connection's state from connecting to the end of its close.
// Until the socket lets go it tells the socket what happens on the connection; after it, it
// finishes the close alone and touches nothing of the socket, which may be gone.
class ConnectionLink final : public WsLink, private FrameReader::Listener {
 public:
  explicit ConnectionLink(std::vector<std::string> names)
      : protocolNames(std::move(names)), handshake(protocolNames) {
    protocols = std::make_unique<lws_protocols[]>(protocolNames.size() + 1);
    for (size_t i = 0; i < protocolNames.size(); ++i) {
      protocols[i] = lws_protocols{};
      protocols[i].name = protocolNames[i].c_str();
      protocols[i].callback = onLibraryCallback;
    }
    protocols[protocolNames.size()] = lws_protocols{};
  }

  bool start(const WsAddress& where, Socket* owner) override {
    quietLibraryLog();
    socket = owner;
    target = where;
    // The standard anchors (a test puts its own CA in their place); never self-signed
    // certificates or a skipped host check. A ws socket may be redirected to wss.
    anchors = host::standardAnchorsFile();
    if (target.useTls) tlsContext = wire::clientTlsContext(anchors);
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols.get();
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    info.fd_limit_per_thread = kDescriptorsPerContext;
    lws_context* made = !target.useTls || tlsContext != nullptr ? lws_create_context(&info) : nullptr;
    {
      std::lock_guard<std::mutex> lock(contextMutex);
      context = made;
    }
    if (made == nullptr) {
      gx::log("websocket: cannot create the library context for %s", target.host.c_str());
      return false;
    }
    open();
    return true;
  }

  // Waits for the connection or for `send` and `close`, which cancel the wait.
  void service() override { lws_service(context, 0); }

  bool connected() const override { return connection != nullptr; }

  void detach(std::deque<std::unique_ptr<WsMessage>> left) override {
    unsent = std::move(left);
    socket = nullptr;
  }

  bool finished() const override { return threadDone; }

  // The library's callbacks, through the context's user pointer.
  int onCallback(lws* wsi, int reason, void* in, size_t length);

 private:
  // Where a connection goes through its life.
  enum class Phase {
    CONNECTING,     // the library connects
    TLS_HANDSHAKE,  // wss: TLS is being set up
    SEND_REQUEST,   // the opening handshake goes out at the next writable turn
    AWAIT_ANSWER,   // the server's answer to it is read
    OPEN,           // frames both ways
  };

  std::vector<std::string> protocolNames;      // the names the table points at
  std::unique_ptr<lws_protocols[]> protocols;  // one entry per name and a final zero entry

  // Network thread, but for the wake.
  Socket* socket = nullptr;  // until the thread lets go of it
  lws* connection = nullptr;
  lws_context* context = nullptr;   // written under contextMutex
  std::mutex contextMutex;          // lets the main thread wake the network thread safely
  WsAddress target;                 // where the connection goes (a redirect changes it)
  std::string anchors;              // the certificates a wss peer must chain to
  SSL_CTX* tlsContext = nullptr;    // the client TLS context of the anchors (a reference), wss only
  std::unique_ptr<TlsSession> tls;  // the connection's TLS, wss only
  // A redirected connection's TLS, kept until its last callback has returned.
  std::unique_ptr<TlsSession> retiredTls;
  Phase phase = Phase::CONNECTING;
  Handshake handshake;         // across redirects
  bool established = false;    // the handshake completed
  bool failureLogged = false;  // why the connection failed is in the log
  FrameReader reader;
  wire::MessageAssembler message;   // the message under way, while the socket takes messages
  wire::OwedPongs owedPongs;        // the pings not yet answered
  bool readingPaused = false;       // too many pongs owed: we stop reading until they are written
  int failStatus = 0;               // the close status we owe the peer after a failure
  bool peerClosed = false;          // the peer's close frame came: nothing more is read
  bool echoOwed = false;            // and our answer to it is still to go
  std::vector<unsigned char> echo;  // the status of the peer's close frame, which we echo
  bool closeSent = false;           // our close frame went: no frame follows it
  bool endAfterWrite = false;       // the connection ends once the next write has left
  bool endNow = false;              // the last write has left: the connection ends
  bool endReported = false;         // the socket heard that this connection ended
  MaskKeys masks;
  std::vector<unsigned char> writeBuffer;         // the library's pre-padding and one write
  std::deque<std::unique_ptr<WsMessage>> unsent;  // what the socket left to write
  lws_sorted_usec_list_t bound{};                 // wakes the service when the close has taken its time
  // Ends a connection whose server has not completed the opening handshake in time.
  struct Deadline {
    lws_sorted_usec_list_t timer{};  // first: the library hands the callback this member
    ConnectionLink* link = nullptr;
  } handshakeDeadline;
  // Ends a connection whose server began a TLS renegotiation and has not completed it in time:
  // meanwhile nothing of ours but TLS's own bytes can go.
  Deadline renegotiationDeadline;
  bool renegotiationWatched = false;  // the deadline runs

  // The hand-over, which `close` waits for.
  std::mutex releaseMutex;
  std::condition_variable releasedSignal;
  bool released = false;
  std::atomic<bool> threadDone{false};  // the thread is about to end

 public:
  // The one library call another thread may make: it cuts the network thread's wait short.
  void wake() override {
    std::lock_guard<std::mutex> lock(contextMutex);
    if (context != nullptr) lws_cancel_service(context);
  }

  void release() override {
    {
      std::lock_guard<std::mutex> lock(releaseMutex);
      released = true;
    }
    releasedSignal.notify_all();
  }

  void waitForRelease() override {
    std::unique_lock<std::mutex> lock(releaseMutex);
    releasedSignal.wait(lock, [this] { return released; });
  }

  // After the hand-over: an open connection writes what is left, then its close frame (ours
  // after a failure, 1000 otherwise), and ends when the peer answers or the bound is reached;
  // one still connecting has nothing to say and ends at once.
  void finishAlone() override {
    if (connection != nullptr && established) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(WebSocket::CLOSE_SECONDS);
      // The service sleeps until something happens: this is what happens at the bound.
      lws_sul_schedule(
          context, 0, &bound, [](lws_sorted_usec_list_t*) {}, WebSocket::CLOSE_SECONDS * LWS_US_PER_SEC);
      lws_callback_on_writable(connection);
      while (connection != nullptr && std::chrono::steady_clock::now() < deadline) lws_service(context, 0);
      lws_sul_cancel(&bound);
      if (connection != nullptr) lws_set_timeout(connection, PENDING_TIMEOUT_CLOSE_ACK, LWS_TO_KILL_SYNC);
    }
    destroyContext();
    threadDone = true;
  }

 private:
  void destroyContext() {
    lws_context* going = nullptr;
    {
      std::lock_guard<std::mutex> lock(contextMutex);
      std::swap(going, context);
    }
    if (going != nullptr) {
      lws_sul_cancel(&handshakeDeadline.timer);
      lws_sul_cancel(&renegotiationDeadline.timer);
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
    lws_sul_cancel(&renegotiationDeadline.timer);
    renegotiationWatched = false;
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
    lws_sul_schedule(context, 0, &handshakeDeadline.timer, onHandshakeDeadline,
                     kHandshakeSeconds * LWS_US_PER_SEC);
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
    failHandshake("the server did not complete the opening handshake within " +
                  std::to_string(kHandshakeSeconds) + " seconds");
    // Ends it here, on the service thread: its end reaches the socket as any other failure's.
    lws_set_timeout(connection, PENDING_TIMEOUT_AWAITING_SERVER_RESPONSE, LWS_TO_KILL_SYNC);
  }

  // A renegotiation of the server's runs from the moment TLS sees its request to the end of
  // its new handshake, within the same bound as the first.
  void watchRenegotiation() {
    const bool under = tls && tls->renegotiating();
    if (under == renegotiationWatched) return;
    renegotiationWatched = under;
    if (!under) {
      lws_sul_cancel(&renegotiationDeadline.timer);
      return;
    }
    renegotiationDeadline.link = this;
    lws_sul_schedule(context, 0, &renegotiationDeadline.timer, onRenegotiationDeadline,
                     kHandshakeSeconds * LWS_US_PER_SEC);
  }

  static void onRenegotiationDeadline(lws_sorted_usec_list_t* timer) {
    reinterpret_cast<Deadline*>(timer)->link->renegotiationTimedOut();
  }

  // No close frame can tell the server why (TLS holds our writes): the connection ends here, on
  // the service thread, and the socket hears of a failure.
  void renegotiationTimedOut() {
    renegotiationWatched = false;
    if (connection == nullptr || !tls || !tls->renegotiating()) return;
    gx::log("websocket: connection to %s broke: the server did not complete its TLS renegotiation within %d seconds",
            target.host.c_str(), kHandshakeSeconds);
    if (socket != nullptr) socket->onLinkFailed();
    lws_set_timeout(connection, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_SYNC);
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
    if (socket != nullptr) socket->onLinkOpen();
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
    watchRenegotiation();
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
    return message.beginFrame(length, begins, binary, WebSocket::getMaxMessageBytes());
  }

  Fault onDataPiece(const char* bytes, size_t length, bool messageEnds) override {
    // A socket the main thread closed, or one we failed, takes nothing more.
    if (socket == nullptr || !socket->isOpen()) return {};
    return message.addPiece(bytes, length, messageEnds,
                            [this](const char* whole, size_t wholeLength, bool binary) {
                              return Fault{socket->onLinkMessage(whole, wholeLength, binary), std::string()};
                            });
  }

  Fault onControlFrame(int opcode, const unsigned char* payload, size_t length) override {
    switch (opcode) {
      case wire::kPing:
        // Answered in order, before anything else we write; not once our close frame went.
        if (closeSent) break;
        if (owedPongs.owe(payload, length) && !readingPaused) {
          // While a renegotiation holds our writes back, only reading on can finish it: a peer
          // that pings that much meanwhile would hold us for ever.
          if (tls && tls->writePending()) {
            return {wire::kPolicyViolation, std::to_string(wire::kMaxOwedPongs) +
                                                " pings while its TLS renegotiation held our writes back"};
          }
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
      gx::log("websocket: %s sent %s: connection closed (%d)", target.host.c_str(), fault.what.c_str(),
              fault.status);
    }
    failStatus = fault.status;
    if (socket != nullptr) socket->onLinkFailed();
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
    // until it went (reading it on brings the next writable turn). TLS's own handshake bytes go
    // meanwhile, at once: the peer's renegotiation waits for them.
    if (tls && tls->writePending()) return sendTlsOwn() ? 0 : -1;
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
      const unsigned char status[2] = {static_cast<unsigned char>(failStatus >> 8),
                                       static_cast<unsigned char>(failStatus)};
      return appendClose(status, sizeof(status), true);
    }
    if (echoOwed) return appendClose(echo.data(), echo.size(), true);
    if (socket != nullptr) {
      if (!socket->isOpen()) return false;
      return socket->appendOutgoing(writeBuffer, masks);
    }
    if (!appendMessagePieces(writeBuffer, unsent, masks)) return true;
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

  // What TLS wrote of its own (its handshake's messages), with nothing of ours behind it.
  bool sendTlsOwn() {
    writeBuffer.resize(LWS_PRE);
    tls->takeOutgoing(writeBuffer);
    return writeOut();
  }

  // The write buffer's bytes to the library, which keeps what the socket does not take yet.
  bool writeOut() {
    const size_t length = writeBuffer.size() - LWS_PRE;
    return length == 0 || lws_write(connection, writeBuffer.data() + LWS_PRE, length, LWS_WRITE_RAW) >= 0;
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
      watchRenegotiation();
    }
    return writeOut();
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
    socket->onLinkEnded(established);
    // The service call under way would otherwise wait on with nothing left to serve (for
    // seconds), before the thread can see that the socket is done.
    if (context != nullptr) lws_cancel_service(context);
  }
};

int ConnectionLink::onCallback(lws* wsi, int reason, void* in, size_t length) {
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
      // `send` woke us: the connection asks to write (`close` is seen by the loop). A message
      // that the main thread could not deliver woke us: the connection fails.
      if (socket != nullptr && connection != nullptr && phase == Phase::OPEN && socket->isOpen()) {
        if (socket->takeUndeliverable() && failStatus == 0 && !peerClosed) {
          fail({wire::kMessageTooLarge, std::string()});
        } else {
          lws_callback_on_writable(connection);
        }
      }
      break;
    default:
      break;
  }
  return 0;
}

// Every protocol entry's callback: the link is the context's user pointer.
int onLibraryCallback(lws* connection, lws_callback_reasons reason, void*, void* in, size_t length) {
  lws_context* context = connection != nullptr ? lws_get_context(connection) : nullptr;
  auto* link = context != nullptr ? static_cast<ConnectionLink*>(lws_context_user(context)) : nullptr;
  return link != nullptr ? link->onCallback(connection, reason, in, length) : 0;
}

}  // namespace

bool appendMessagePieces(std::vector<unsigned char>& out, std::deque<std::unique_ptr<WsMessage>>& messages,
                         MaskKeys& keys) {
  const size_t start = out.size();
  while (!messages.empty() && out.size() - start < kWriteBytes) {
    WsMessage& message = *messages.front();
    WebSocket::Data& data = *message.payload;
    const size_t remaining = static_cast<size_t>(data.length - data.sent);
    const size_t piece = std::min(remaining, kPieceBytes);
    const bool first = data.sent == 0;
    const int opcode = !first                                       ? wire::kContinuation
                       : message.kind == WsMessage::TO_NETWORK_TEXT ? wire::kText
                                                                    : wire::kBinary;
    wire::appendFrame(out, opcode, piece == remaining, data.bytes + data.sent, piece, keys);
    if (piece < remaining) {
      data.sent += static_cast<ssize_t>(piece);
      break;
    }
    messages.pop_front();
  }
  return messages.empty();
}

std::shared_ptr<WsLink> WsLink::create(std::vector<std::string> protocolNames) {
  return std::make_shared<ConnectionLink>(std::move(protocolNames));
}

}  // namespace network
}  // namespace gx
