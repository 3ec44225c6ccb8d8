// The connection of one web socket as its network thread runs it: the library's context and
// the protocol table it points at, the connection over the library's bytes with its wire (TLS,
// the opening handshake and its redirects, the frames both ways: network/WebSocketWire.h), and
// the time-outs that bound the handshake and the close.
//
// A socket (`WebSocket`) holds the link from its network thread's start until it lets go of the
// thread; meanwhile the link tells it what happens on the connection through `WsLink::Socket`
// and asks it for what to write. Once the socket let go (`detach`), the link finishes the close
// alone with the messages the socket left (`finishAlone`) and touches nothing of the socket,
// which may be gone. The socket and the thread share the link: the last of them frees it.
//
// Every call is the network thread's but `wake` and the hand-over (`release`, `waitForRelease`,
// `finished`), which any thread may make.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "network/WebSocket.h"

namespace gx {
namespace network {

namespace wire {
class MaskKeys;
}

// The frames of the messages at the front of `messages`, appended to `out`: one piece of a long
// message (2048 bytes), or whole short messages while they fit in one write; the messages
// written leave the list. True when nothing is left.
bool appendMessagePieces(std::vector<unsigned char>& out, std::deque<std::unique_ptr<WsMessage>>& messages,
                         wire::MaskKeys& keys);

class WsLink {
 public:
  // What the link tells the socket that holds it, on the network thread.
  class Socket {
   public:
    virtual ~Socket() = default;
    // The handshake completed: the connection is open.
    virtual void onLinkOpen() = 0;
    // A whole message from the peer; 0, or the close status to fail the connection with.
    virtual int onLinkMessage(const char* bytes, size_t length, bool binary) = 0;
    // The peer broke a rule: the link tells the peer why and ends the connection.
    virtual void onLinkFailed() = 0;
    // The connection is over; `established` when its handshake had completed.
    virtual void onLinkEnded(bool established) = 0;
    // Whether the socket takes messages and sends its own (it is open).
    virtual bool isOpen() const = 0;
    // Whether the main thread could not deliver a message since the last call: the link then
    // fails the connection (1009).
    virtual bool takeUndeliverable() = 0;
    // Appends the frames of what the socket queued to send (`appendMessagePieces`); true when
    // more waits.
    virtual bool appendOutgoing(std::vector<unsigned char>& out, wire::MaskKeys& keys) = 0;
  };

  // A link that will offer `protocolNames` (at least one) in its handshake.
  static std::shared_ptr<WsLink> create(std::vector<std::string> protocolNames);
  virtual ~WsLink() = default;

  // Makes the library's context and connects to `target` (wss verified against the standard
  // anchors), telling `socket` from then on. False, logged, when no context could be made:
  // nothing is connected then. A connection the library refuses at once is told as ended.
  virtual bool start(const WsAddress& target, Socket* socket) = 0;
  // One service pass: waits until something happens on the connection, or `wake`.
  virtual void service() = 0;
  // Whether a connection exists (connecting, open or closing).
  virtual bool connected() const = 0;
  // The socket lets go: the link tells it nothing more, and writes `unsent` before its close.
  virtual void detach(std::deque<std::unique_ptr<WsMessage>> unsent) = 0;
  // After the hand-over: an open connection writes what is left, then its close frame, and ends
  // when the peer answers or after `WebSocket::CLOSE_SECONDS`; then the context goes.
  virtual void finishAlone() = 0;

  // Any thread: cuts the network thread's wait short.
  virtual void wake() = 0;
  // The hand-over that `close` waits for: the thread released the socket.
  virtual void release() = 0;
  virtual void waitForRelease() = 0;
  // The thread is about to end: nothing of the link is used any more.
  virtual bool finished() const = 0;
};

}  // namespace network
}  // namespace gx
