// The web socket peer of the network tests (tests/net/peers/ws_peer.py) as a C++ test sees it:
// started on 127.0.0.1 with a port of its own choosing and a log of the handshakes and frames
// it got, stopped when the object goes.
#pragma once

#include <string>
#include <vector>

#include "support/HttpPeer.h"

namespace gxtest {

class WsPeer {
 public:
  // With `tls`, wss with the HTTP peer's server certificate for 127.0.0.1 (signed by CA-A).
  explicit WsPeer(bool tls = false);

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // "ws://127.0.0.1:<port>" (or wss) followed by `path`.
  std::string url(const std::string& path) const;
  // "HANDSHAKE <path> protocols=<offered>" and "FRAME opcode=<n> fin=<f> mask=<m> length=<n>"
  // lines, in the order the peer saw them, and "END <path>" when a connection ended.
  std::vector<std::string> log() const;
  // The lines of one kind only: "FRAME", "HANDSHAKE" or "END".
  std::vector<std::string> lines(const std::string& kind) const;
  std::vector<std::string> frames() const { return lines("FRAME"); }
  // Lets the handshakes held on "/hold?key=<key>" be answered (a plain peer: it says so over
  // TCP); false when the peer could not be reached.
  bool release(const std::string& key) const;

 private:
  PeerProcess process_;
  int port_ = 0;
  bool tls_ = false;
  std::string log_;
};

}  // namespace gxtest
