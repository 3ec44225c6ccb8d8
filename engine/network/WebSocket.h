// A client web socket ("ws://" and "wss://"). A network thread of the socket's own creates a
// libwebsockets context, connects and services the connection; it trades messages with the
// main thread through two lists, each under its own mutex, held by a `WsThreadHelper`. The
// helper's per-frame update hands the main thread one message per frame, and the
// `WebSocket::Delegate` hears of it there: open, message, error, close.
//
// The library carries the bytes (the TCP connection, its service loop and time-outs); the web
// socket protocol on them is the socket's own: TLS for wss (OpenSSL, over the library's bytes),
// the opening handshake and its redirects, and the frames both ways, in
// network/WebSocketWire.h. So every header the peer sends is checked, every Ping is answered
// with a Pong that carries its payload, at once and in order, even between the fragments of a
// message, and every failure says what the peer sent.
//
// The network thread never waits where the main thread cannot reach it: it services the
// connection with a wait that `send` and `close` cut short through the library's cancel call,
// so `close` returns within one service pass.
//
// `close` (and the destructor) let go of the network thread there, and the thread finishes the
// close alone: what was sent before is written whole, then a close frame with 1000, and the
// connection ends when the peer answers it or after `CLOSE_SECONDS`, whichever comes first; what
// cannot be written within that bound is cut off with the connection, with no close frame.
// From the moment it lets go the thread touches nothing of the socket: what it still needs (the
// library's context and protocol table, the connection's state, the unsent messages) belongs to
// a `WsLink` (network/WebSocketLink.h) that it shares with the socket. The process's end waits
// for the closes under way, each within its bound.
//
// A message reaches the delegate whole, however many frames the peer split it into. Whatever
// ends a connection, the delegate hears `onClose` exactly once and the state ends at CLOSED. A
// failure comes first as an `onError`, and the state is CLOSING from the failure until the
// connection is over: a connection refused, or one that ends before its handshake completed
// (the server has 20 seconds from the connection to complete it, TLS included), or one we end
// because the peer broke a rule. A connection that the server ends after the
// handshake, with a close frame or without one, is heard as `onClose` alone. The peer breaking
// a rule is answered with a close frame that says which, and the log says what it sent: 1002
// for a frame that breaks the framing (reserved bits, an unknown opcode, a fragmented control
// frame or one longer than 125 bytes, a continuation with no message begun, a new message
// inside a fragmented one, a masked frame, a length above 2^63) or for a close frame no endpoint
// may send, 1007 for text that is not UTF-8, 1009 for a message above `getMaxMessageBytes()` or
// one the delegate could not take (`failUndeliverable`), 1008 for one more message when that
// much waits for the main thread already. A server's TLS renegotiation holds our writes back
// until it is done (TLS's own handshake messages go meanwhile) and has 20 seconds from its
// request to complete, as the opening handshake has.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "base/Ref.h"
#include "base/RefPtr.h"

namespace gx {
namespace network {

class WsThreadHelper;
class WsLink;
struct WsMessage;
namespace wire {
class MaskKeys;
}

// What a "ws://" or "wss://" URL names. The host ends at the first ':' or '/', or is an IPv6
// literal in brackets (given without them); the port follows a ':' before the path (80 for ws
// and 443 for wss when there is none, 0 when it is not a decimal number up to 65535); the path
// is everything from the first '/' on, query included, "/" when there is none.
struct WsAddress {
  std::string host;
  unsigned int port = 80;
  std::string path = "/";
  bool useTls = false;
};
WsAddress parseWebSocketUrl(const std::string& url);

class WebSocket {
 public:
  enum class ReadyState : int32_t { CONNECTING = 0, OPEN = 1, CLOSING = 2, CLOSED = 3 };
  enum class ErrorCode : int32_t { CONNECTION_FAILED = 1 };

  // One message. A received text message has one zero byte after its `length` bytes; a
  // binary one has none.
  struct Data {
    Data() = default;
    ~Data() { delete[] bytes; }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    char* bytes = nullptr;  // owned by the data
    ssize_t length = 0;
    ssize_t sent = 0;  // bytes of an outgoing message already written
    bool binary = false;
  };

  // Called on the main thread.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void onOpen(WebSocket* socket) = 0;
    virtual void onMessage(WebSocket* socket, const Data& data) = 0;
    virtual void onClose(WebSocket* socket) = 0;
    virtual void onError(WebSocket* socket, const ErrorCode& error) = 0;
  };

  WebSocket();
  // Closes as `close` does, then lets the helper go and frees the protocol table.
  virtual ~WebSocket();

  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // Parses the URL, builds the protocol table ("default-protocol" when `protocols` is null or
  // empty), starts the main-thread pump and the network thread, which connects.
  // Returns before any connecting is done; always true.
  bool init(const Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr);

  // Queued for the network thread only while OPEN; dropped otherwise.
  void send(const std::string& text);
  void send(const unsigned char* bytes, unsigned int length);

  // Stops the pump; CLOSED, the network thread let go of the socket and, unless the delegate
  // heard it already, `onClose` called before returning. Messages still waiting for the main
  // thread are dropped. The thread finishes the close on the wire alone (see the top).
  void close();

  ReadyState getReadyState() const { return _readyState.load(); }

  // Main thread, from the delegate's `onMessage`: it could not take the message (the script's
  // memory could not hold it). A message is never lost unseen: the connection ends as after a
  // failure of ours, with 1009 in our close frame, the delegate hears `onError` and `onClose`,
  // and no message that came after the lost one is delivered. The delegate logs why.
  void failUndeliverable();

  // Lets go of the network thread without a word to the delegate (CLOSED): the thread closes
  // the connection as after `close`.
  void endNetworkThread();

  // What the process's end does, before the TLS library is cleaned up: every socket still
  // alive lets go of its network thread, then the closes under way are waited for, each at
  // most `CLOSE_SECONDS` from its start.
  static void endNetworkThreads();
  // How long a close may take on the wire: writing what was sent before it, the close frame
  // and the peer's answer.
  static constexpr int CLOSE_SECONDS = 3;
  // The closes that sockets let go of and that are still under way on the wire.
  static size_t closesUnderWay();

  // What the URL gave (for the tests of its parsing).
  const std::string& getHost() const { return _host; }
  unsigned int getPort() const { return _port; }
  const std::string& getPath() const { return _path; }
  bool usesTls() const { return _useTls != 0; }
  const std::vector<std::string>& getProtocolNames() const { return _protocolNames; }

  // A message above this many bytes, or one more message while this many already wait for
  // the main thread, end the connection with `onError` and `onClose`. Process-wide.
  static constexpr size_t DEFAULT_MAX_MESSAGE_BYTES = 16 * 1024 * 1024;
  static void setMaxMessageBytes(size_t bytes);
  static size_t getMaxMessageBytes();

  // The notices and messages the network thread has handed over that the main thread has not
  // yet taken: shows that a burst has arrived without running a frame.
  size_t getMessagesWaitingForMainThread() const;

  // The network thread's side, called by the helper's thread.
  virtual void onSubThreadStarted();
  // One service pass; true when the thread is done with the socket.
  virtual bool onSubThreadLoop();
  // The thread's last call on the socket, as it lets go of it (a close may go on alone).
  virtual void onSubThreadEnded() {}
  // The main thread's side, called by the pump with each message.
  virtual void onUIThreadReceiveMessage(WsMessage* message);

 private:
  friend class WsThreadHelper;
  class LinkEvents;  // what the link tells the socket (network thread)

  void buildProtocolTable(const std::vector<std::string>* protocols);
  void queueForNetwork(WsMessage* message);
  void wakeNetworkThread();
  void releaseNetworkThread();

  // Network thread: what the link tells the socket of its connection while it is attached.
  void onEstablished();
  // A whole message from the peer; 0, or the close status to fail the connection with.
  int deliverMessage(const char* bytes, size_t length, bool binary);
  void onFailed();
  void onConnectionEnded(bool established);
  void postError();
  void finishClose();
  bool becomeClosing();
  void letGo();
  // Main thread.
  void notifyClosed();

  std::atomic<ReadyState> _readyState{ReadyState::CONNECTING};  // written by both threads
  std::string _host;
  unsigned int _port = 80;
  std::string _path;
  RefPtr<WsThreadHelper> _helper;  // made by init
  // The connection, the library's context and protocol table: shared with the network thread,
  // which keeps them after it let go of the socket (made by init).
  std::shared_ptr<WsLink> _link;
  std::unique_ptr<LinkEvents> _linkEvents;  // the link's view of the socket (made by init)
  Delegate* _delegate = nullptr;
  int _useTls = 0;
  std::vector<std::string> _protocolNames;
  bool _errorPosted = false;                     // network thread: one error per connection
  bool _closeDelivered = false;                  // main thread: `onClose` goes once
  bool _messageLost = false;                     // main thread: the delegate could not take one
  std::atomic<bool> _failUndeliverable{false};   // set by the main thread, taken by the network thread
};

// A message between the two threads. Kinds 0, 1 and 3 carry a payload.
struct WsMessage {
  enum Kind : int32_t {
    TO_NETWORK_TEXT = 0,
    TO_NETWORK_BINARY = 1,
    TO_MAIN_OPEN = 2,
    TO_MAIN_MESSAGE = 3,
    TO_MAIN_ERROR = 4,
    TO_MAIN_CLOSE = 5,
  };
  explicit WsMessage(int32_t messageKind) : kind(messageKind) {}

  int32_t kind;
  std::unique_ptr<WebSocket::Data> payload;
};

// The two lists between the threads, the network thread itself and the main-thread pump.
class WsThreadHelper : public Ref {
 public:
  // Starts the pump: `update` is polled by every frame (the main run loop's frame polls), so
  // a script that swaps or clears the director's scheduler does not stop it.
  WsThreadHelper();
  // Stops the pump, joins the thread when it still runs and frees both lists.
  ~WsThreadHelper() override;

  bool createThread(WebSocket& socket);
  void joinThread();
  void quitSubThread() { _quitRequested = true; }

  // Append under the list's mutex; the helper owns the message from here.
  void sendMessageToUIThread(WsMessage* message);
  void sendMessageToSubThread(WsMessage* message);
  // Appends a received message unless what waits for the main thread already holds `limit`
  // bytes; false (and the message dropped) when it does. A message of the largest size allowed
  // therefore always goes behind notices and smaller messages, and what waits stays below
  // twice the limit.
  bool offerMessageToUIThread(std::unique_ptr<WsMessage> message, size_t limit);
  size_t uiMessagesWaiting();
  // Network thread: the frames of the messages queued for the network (one piece of a long one,
  // or whole short ones), appended to `out`; true when more wait.
  bool appendNetworkPieces(std::vector<unsigned char>& out, wire::MaskKeys& keys);

  // The main-thread pump: hands at most one message to the socket per frame.
  virtual void update(float dt);
  // Stops the pump (close and destruction).
  void unscheduleUpdate();

 private:
  friend class WebSocket;

  // The network thread: the socket's start and passes, then, once it let go of the socket,
  // the rest of the close with only the link.
  void wsThreadEntryFunc();
  bool takeUIMessage(std::unique_ptr<WsMessage>* message);

  std::deque<std::unique_ptr<WsMessage>> _uiMessages;       // network -> main
  std::deque<std::unique_ptr<WsMessage>> _networkMessages;  // main -> network
  std::mutex _uiMessagesMutex;
  std::mutex _networkMessagesMutex;
  size_t _uiBytes = 0;  // bytes waiting in _uiMessages (under _uiMessagesMutex)
  std::thread _thread;
  WebSocket* _socket = nullptr;
  bool _quitRequested = false;  // network thread only
  uint64_t _framePoll = 0;      // the pump's frame poll; 0 once stopped (main thread)
};

}  // namespace network
}  // namespace gx
