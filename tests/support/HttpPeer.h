// The HTTP peer of the network tests (tests/net/peers/http_peer.py) as a C++ test sees it:
// started on 127.0.0.1 with a port of its own choosing, a folder of files it serves and a log
// of the requests it got, stopped when the object goes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace gxtest {

// A peer script of tests/net/peers/ run with python3: started with its arguments, it prints
// "PORT <n>" first; it stops when its input closes (killed after 5 s if it does not).
class PeerProcess {
 public:
  PeerProcess() = default;
  ~PeerProcess() { stop(); }
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Returns the port the peer printed; 0 when it did not start within 20 s.
  int start(std::vector<std::string> arguments);
  void stop();

 private:
  pid_t pid_ = -1;
  int input_ = -1;  // the peer's standard input: closing it stops the peer
};

// A fresh folder under the test build's scratch folder, named after `kind`.
std::string scratchFolder(const std::string& kind);

class HttpPeer {
 public:
  struct Options {
    std::string root;      // the folder /files/ serves; a fresh scratch folder when empty
    bool tls = false;      // https with the server certificate for 127.0.0.1 (signed by CA-A)
    bool otherName = false;  // with tls: the certificate for another name (also signed by CA-A)
  };

  HttpPeer() : HttpPeer(Options{}) {}
  explicit HttpPeer(const Options& options);
  ~HttpPeer();
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(const std::string& path) const;
  const std::string& root() const { return root_; }
  // The requests received so far: "METHOD path range-or-dash" per line.
  std::vector<std::string> requestLog() const;
  void clearLog() const;
  // Query options that /files/<path> takes as if its URL carried them ("abort=N",
  // "throttle=B:MS", ...); an empty text removes them. Read at every request.
  void setFileOptions(const std::string& path, const std::string& options);

  // The certificates of the TLS tests, made once per process with the openssl command:
  // ca-a.pem, ca-b.pem, ca-a.der, server.pem/.key, other.pem/.key.
  static const std::string& certificateFolder();

 private:
  PeerProcess process_;
  int port_ = 0;
  bool tls_ = false;
  std::string root_;
  std::string log_;
  std::string fileOptions_;  // the JSON file of setFileOptions
};

// A port on 127.0.0.1 that nothing listens on: bound, then closed.
int refusedPort();

// Writes `size` random bytes to `path` and returns their md5 as hex.
std::string writeRandomFile(const std::string& path, size_t size, unsigned seed);
// The md5 of a file as hex; "" when it cannot be read.
std::string md5OfFile(const std::string& path);

}  // namespace gxtest
