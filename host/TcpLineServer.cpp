/*
 * Serves TCP clients from one thread: openListener makes the socket, start takes it over, and loop
 * polls, reads, writes, accepts and closes until stop. Bytes go to the handlers as they arrive,
 * not cut into lines, and answers wait in each connection's output until the socket takes them. A
 * connection that fails or is closed is only marked, and leaves the list at the end of the pass.
 * No lock guards that list, so sending, closing and lookups belong on the server thread, inside
 * the handlers.
 */
#include "host/TcpLineServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

void setNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

struct TcpLineServer::Connection {
  ConnectionId id = 0;
  int fd = -1;
  std::string output;  // what the socket has not taken yet
  bool drop = false;   // close at the end of this pass
};

TcpLineServer::TcpLineServer() = default;

// Joins the thread first, since it uses the members about to be destroyed.
TcpLineServer::~TcpLineServer() {
  stop();
}

// ---------------------------------------------------------------------------
// Listening
// ---------------------------------------------------------------------------

bool TcpLineServer::isNumericIPv4(const std::string& address) {
  in_addr parsed{};
  return inet_pton(AF_INET, address.c_str(), &parsed) == 1;
}

// Returns a listening descriptor, which the caller owns until start() takes it, or -1 with
// boundAddress empty. An empty bindAddress listens on every interface.
int TcpLineServer::openListener(const std::string& bindAddress, int port, std::string& boundAddress) {
  boundAddress.clear();
  in_addr address{};
  if (!bindAddress.empty() && inet_pton(AF_INET, bindAddress.c_str(), &address) != 1) {
    std::fprintf(stderr, "net_listen: %s is not a numeric IPv4 address\n", bindAddress.c_str());
    return -1;
  }
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* candidates = nullptr;
  if (const int error = getaddrinfo(nullptr, service.c_str(), &hints, &candidates); error != 0) {
    std::fprintf(stderr, "net_listen error for %s: %s\n", service.c_str(), gai_strerror(error));
    return -1;
  }
  int listenfd = -1;
  for (addrinfo* candidate = candidates; candidate; candidate = candidate->ai_next) {
    listenfd = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
    if (listenfd < 0) continue;
    const int on = 1;
    setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(candidate->ai_addr);
    // Only the address is replaced; the port getaddrinfo filled in stays. The cast holds because
    // the hints ask for AF_INET alone.
    if (!bindAddress.empty()) ipv4->sin_addr = address;
    if (::bind(listenfd, candidate->ai_addr, candidate->ai_addrlen) == 0) break;
    ::close(listenfd);
    listenfd = -1;
  }
  freeaddrinfo(candidates);
  if (listenfd < 0) {
    std::fprintf(stderr, "net_listen: %s\n", std::strerror(errno));
    return -1;
  }
  ::listen(listenfd, 50);
  sockaddr_in bound{};
  socklen_t boundLength = sizeof(bound);
  getsockname(listenfd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &bound.sin_addr, text, sizeof(text))) {
    boundAddress = text;
  } else {
    std::fprintf(stderr, "inet_ntop: %s\n", std::strerror(errno));
  }
  return listenfd;
}

int TcpLineServer::portOf(int fd) {
  sockaddr_in bound{};
  socklen_t boundLength = sizeof(bound);
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0 || bound.sin_family != AF_INET)
    return 0;
  // The port is stored in network byte order: bytes 0x1F 0x90 are 8080.
  return ntohs(bound.sin_port);
}

// When it returns false the descriptor is untouched and still the caller's.
bool TcpLineServer::start(int listeningFd, Handlers handlers) {
  if (_running) return false;
  // Assigning to a std::thread that is still joinable would end the process.
  if (_thread.joinable()) _thread.join();  // a thread that ended on its own
  _listenfd = listeningFd;
  setNonBlocking(_listenfd);
  _port = portOf(listeningFd);
  _handlers = std::move(handlers);
  // Both flags are set before the thread exists: a stop request left from the last run would end
  // the new loop at once.
  _stopRequested = false;
  _running = true;
  _thread = std::thread(&TcpLineServer::loop, this);
  return true;
}

// Waits for the thread, which sees the request once poll returns, so a quiet server may take
// kPollMillis. Call it from another thread, as none can join itself.
void TcpLineServer::stop() {
  if (_running) _stopRequested = true;
  if (_thread.joinable()) _thread.join();
}

// ---------------------------------------------------------------------------
// The server thread
// ---------------------------------------------------------------------------

void TcpLineServer::loop() {
  _threadId = std::this_thread::get_id();
  std::vector<pollfd> fds;
  while (!_stopRequested) {
    fds.clear();
    fds.push_back({_listenfd, POLLIN, 0});
    for (const auto& connection : _connections) {
      // POLLOUT is asked for only while output waits; an idle socket is nearly always writable,
      // and poll would return without pause.
      const short events = static_cast<short>(POLLIN | (connection->output.empty() ? 0 : POLLOUT));
      fds.push_back({connection->fd, events, 0});
    }
    const int ready = ::poll(fds.data(), fds.size(), kPollMillis);
    if (ready < 0 && errno != EINTR && _handlers.failed) _handlers.failed("Abnormal error in poll()\n");
    if (ready > 0) {
      // Connections first, by their place in `fds`, before accepting changes the list.
      for (size_t i = 0; i < _connections.size() && i + 1 < fds.size(); ++i) {
        Connection& connection = *_connections[i];
        // Slot 0 is the listener, so connection i = 2 has slot 3. This holds because handlers only
        // mark connections and never shrink the list here.
        const short events = fds[i + 1].revents;
        // A hang-up also goes through read, so bytes that came before it are still delivered.
        if ((events & (POLLIN | POLLHUP | POLLERR)) && !read(connection)) connection.drop = true;
        if ((events & POLLOUT) && !connection.drop && !flush(connection)) connection.drop = true;
      }
      if (fds[0].revents & POLLIN) accept();
    }
    // Runs every pass, busy or not, and before the closing, so what it closes goes in the same
    // pass.
    if (_handlers.idle) _handlers.idle();
    closeDropped();
  }
  // Must precede clearing _running: a start() let in earlier would have its new listener closed
  // here.
  closeAll();
  _threadId = std::thread::id();
  _running = false;
}

void TcpLineServer::accept() {
  // Takes one client a pass; poll reports those still waiting again next time.
  const int fd = ::accept4(_listenfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  auto connection = std::make_unique<Connection>();
  connection->fd = fd;
  connection->id = _nextConnection++;
  const ConnectionId id = connection->id;
  // Listed before the handler runs, so the handler can already send to the new id.
  _connections.push_back(std::move(connection));
  if (_handlers.connected) _handlers.connected(id);
}

// Reads what the socket has; false when the peer closed or the read failed.
bool TcpLineServer::read(Connection& connection) {
  char buffer[4096];
  while (true) {
    const ssize_t n = ::recv(connection.fd, buffer, sizeof(buffer), 0);
    // Reads until the socket is empty: 10000 waiting bytes may come as 4096, 4096 and 1808, so the
    // receiver must join lines split between calls.
    if (n > 0) {
      if (_handlers.received)
        _handlers.received(connection.id, std::string_view(buffer, static_cast<size_t>(n)));
      // The handler may have closed this connection; the rest of its input is then not delivered.
      if (connection.drop) return false;
      continue;
    }
    if (n == 0) return false;  // the peer closed: drop it at once
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

// Sends what the socket takes now; false when the socket failed.
bool TcpLineServer::flush(Connection& connection) {
  while (!connection.output.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that could
    // end the process.
    const ssize_t n = ::send(connection.fd, connection.output.data(), connection.output.size(),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // If 600 of 1000 bytes are taken, 400 stay and the loop asks for POLLOUT.
      connection.output.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// The owner hears of each dropped connection before its socket closes, so that whatever it
// keeps by descriptor is gone before the number can name another file.
void TcpLineServer::closeDropped() {
  // Moved out of the list first, so a disconnected handler that looks up or sends to the id finds
  // nothing.
  std::vector<std::unique_ptr<Connection>> dropped;
  for (auto& connection : _connections) {
    if (connection->drop) dropped.push_back(std::move(connection));
  }
  if (dropped.empty()) return;
  _connections.erase(std::remove(_connections.begin(), _connections.end(), nullptr), _connections.end());
  for (const auto& connection : dropped) {
    if (_handlers.disconnected) _handlers.disconnected(connection->id);
    ::close(connection->fd);
  }
}

void TcpLineServer::closeAll() {
  // Each remaining client gets its disconnected call, as with any other drop.
  for (auto& connection : _connections) connection->drop = true;
  closeDropped();
  if (_listenfd >= 0) ::close(_listenfd);
  _listenfd = -1;
  _port = 0;
}

// ---------------------------------------------------------------------------
// Answers (server thread)
// ---------------------------------------------------------------------------

TcpLineServer::Connection* TcpLineServer::find(ConnectionId id) const {
  for (const auto& connection : _connections) {
    // A marked connection counts as gone though its socket is still open.
    if (connection->id == id && !connection->drop) return connection.get();
  }
  return nullptr;
}

void TcpLineServer::send(ConnectionId id, std::string_view text) {
  Connection* connection = find(id);
  if (connection == nullptr) return;
  // Counts waiting and new bytes together, so one text over the limit drops the client even with
  // nothing waiting.
  if (connection->output.size() + text.size() > kMaxPendingOutput) {
    connection->drop = true;  // a client that takes nothing would otherwise grow without end
    return;
  }
  connection->output.append(text);
  // Tries at once; what the socket refuses waits for POLLOUT.
  if (!flush(*connection)) connection->drop = true;
}

void TcpLineServer::sendToAll(std::string_view text) {
  // send only marks failures, so the list keeps its shape during this walk.
  for (const auto& connection : _connections) send(connection->id, text);
}

// Output still waiting is discarded, not sent first.
void TcpLineServer::close(ConnectionId id) {
  if (Connection* connection = find(id)) connection->drop = true;
}

bool TcpLineServer::isOpen(ConnectionId id) const {
  return find(id) != nullptr;
}

TcpLineServer::ConnectionId TcpLineServer::connectionOn(int fd) const {
  for (const auto& connection : _connections) {
    if (connection->fd == fd && !connection->drop) return connection->id;
  }
  return 0;
}

// The server keeps ownership; the number is good until the disconnected handler returns.
int TcpLineServer::descriptorOf(ConnectionId id) const {
  const Connection* connection = find(id);
  return connection != nullptr ? connection->fd : -1;
}

}  // namespace host
