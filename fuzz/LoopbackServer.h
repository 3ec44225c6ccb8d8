// A server of a fuzz target's own on 127.0.0.1, for the clients that read what a hostile peer
// sends: a listening socket on a port of the system's choosing, writing whole buffers, and the
// frames a client's answers arrive in.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/RunLoop.h"

namespace gxfuzz {

// A listening socket on 127.0.0.1 with a port of the system's choosing; -1 on failure.
inline int listenOnLoopback(int* port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) ::close(listener);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return listener;
}

inline void writeAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// A request's head (up to its blank line, or 64 KiB), read with the given time-out per read.
inline std::string readRequest(int fd, int timeoutSeconds) {
  timeval wait{timeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  return request;
}

// Runs frames until `done` holds; a client that never ends is a hang.
template <class Done>
void pumpUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) std::abort();
    host::RunLoop::main().runOnce();
    gx::Director::getInstance()->getScheduler()->update(1.0f / 60);
  }
}

}  // namespace gxfuzz
