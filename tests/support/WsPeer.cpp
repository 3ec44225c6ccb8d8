/*
 * Starts the Python peer as a child process and learns about it through two channels: the port the
 * start returned, and the log file, which is read afresh on each query. Releasing a held handshake
 * goes over a separate, short TCP connection.
 */
#include "support/WsPeer.h"

#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gxtest {

WsPeer::WsPeer(bool tls) : tls_(tls) {
  log_ = scratchFolder("ws_log") + "/frames.log";
  std::vector<std::string> args = {GX_SOURCE_DIR "/tests/net/peers/ws_peer.py", "--log", log_};
  if (tls) {
    const std::string leaf = HttpPeer::certificateFolder() + "/server";
    args.insert(args.end(), {"--cert", leaf + ".pem", "--key", leaf + ".key"});
  }
  port_ = process_.start(args);
}

std::string WsPeer::url(const std::string& path) const {
  return std::string(tls_ ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_) + path;
}

bool WsPeer::release(const std::string& key) const {
  // A raw socket keeps this call independent of the engine's own network code. The key goes into
  // the request unescaped, so it must already be fit for a URL.
  const int connection = socket(AF_INET, SOCK_STREAM, 0);
  if (connection < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string request = "GET /release?key=" + key + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const bool sent = connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                    send(connection, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  // The answer is not read: true means the request was sent, not that the peer acted on it.
  close(connection);
  return sent;
}

std::vector<std::string> WsPeer::log() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> WsPeer::lines(const std::string& kind) const {
  std::vector<std::string> found;
  for (const std::string& line : log()) {
    // Matches at position 0 only; the added space keeps a kind from matching a longer word.
    if (line.rfind(kind + " ", 0) == 0) found.push_back(line);
  }
  return found;
}

}  // namespace gxtest
