// A small TCP server for line-oriented text protocols, run on a thread of its own: it owns
// the listening socket and the connections, polls them, and hands every byte it reads to
// its owner; the owner parses lines and answers through `send`. Sockets are non-blocking
// and every connection has its own output buffer, so one client that stops reading or
// stops mid-line never holds up the others or `stop`.
//
// Connections are named by a number that is never reused, so an answer produced later (on
// another thread, say) can never reach a later connection that got the same descriptor.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace host {

class TcpLineServer {
 public:
  using ConnectionId = uint64_t;  // 0 names no connection

  // What the server tells its owner; every call comes from the server thread.
  struct Handlers {
    std::function<void(ConnectionId)> connected;
    std::function<void(ConnectionId, std::string_view bytes)> received;
    // The connection is gone (nothing more is read or sent); its socket closes right after.
    std::function<void(ConnectionId)> disconnected;
    // Once per pass, after reading and accepting: at least every poll period.
    std::function<void()> idle;
    // The wait for the sockets failed (the pass goes on).
    std::function<void(const char* what)> failed;
  };

  // How long one pass waits for the sockets at most.
  static constexpr int kPollMillis = 16;
  // Output a client has not taken beyond this drops the client.
  static constexpr size_t kMaxPendingOutput = 4 * 1024 * 1024;

  TcpLineServer();
  ~TcpLineServer();
  TcpLineServer(const TcpLineServer&) = delete;
  TcpLineServer& operator=(const TcpLineServer&) = delete;

  // Whether the text is a numeric IPv4 address ("127.0.0.1").
  static bool isNumericIPv4(const std::string& address);

  // A listening IPv4 socket on `port` (0 picks a free one), bound to the numeric address
  // (empty: every interface); -1 when none could be opened, the reason printed to standard
  // error. `boundAddress` receives the bound address in dotted form ("" when it cannot be
  // written as text).
  static int openListener(const std::string& bindAddress, int port, std::string& boundAddress);
  // The port a socket is bound to; 0 when it is not an IPv4 socket.
  static int portOf(int fd);

  // Starts the server thread on a listening socket, which the server then owns. False when
  // it already runs.
  bool start(int listeningFd, Handlers handlers);
  // Ends the thread and closes every connection and the listening socket; `start` may be
  // called again afterwards. Returns within about one poll period.
  void stop();
  bool isRunning() const { return _running; }
  // The listening port; 0 when idle.
  int getPort() const { return _port; }

  // Whether the caller is the server thread (inside a handler). Any thread.
  bool onServerThread() const { return _threadId.load() == std::this_thread::get_id(); }

  // --- from the server thread only (inside a handler) ---
  // Queues the text for the connection and sends what the socket takes now.
  void send(ConnectionId connection, std::string_view text);
  void sendToAll(std::string_view text);
  // Closes the connection at the end of this pass; nothing more is read or sent.
  void close(ConnectionId connection);
  // Open and not closing.
  bool isOpen(ConnectionId connection) const;
  // The open connection on a socket descriptor; 0 when none.
  ConnectionId connectionOn(int fd) const;
  // The socket descriptor of an open connection; -1 when none.
  int descriptorOf(ConnectionId connection) const;

 private:
  struct Connection;

  void loop();
  void accept();
  bool read(Connection& connection);
  bool flush(Connection& connection);
  void closeDropped();
  void closeAll();
  Connection* find(ConnectionId id) const;

  int _listenfd = -1;                                     // owned while running
  std::atomic<int> _port{0};                              // its port; 0 when idle
  std::vector<std::unique_ptr<Connection>> _connections;  // in order of arrival (server thread)
  ConnectionId _nextConnection = 1;                       // the next connection's number
  Handlers _handlers;                                     // set by start, read by the thread
  std::thread _thread;                                    // the server thread
  std::atomic<std::thread::id> _threadId{};               // its id while it runs; none otherwise
  std::atomic<bool> _running{false};                      // true while the thread runs
  std::atomic<bool> _stopRequested{false};                // set by stop
};

}  // namespace host
