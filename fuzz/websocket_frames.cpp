// The whole web socket client fed what a hostile server sends once the handshake is done: the
// input as raw frame bytes. A server of the target's own on 127.0.0.1 answers the handshake,
// writes the input and hangs up; whatever the bytes were, the client must end with its close
// (through its own frame reader, the gathering of frames into messages, the pongs and close
// frames it writes back, its network thread and the main thread's delivery), within the time
// limit. The frame reader alone is fuzzed in memory, far faster, by websocket_frame_reader.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "FuzzSupport.h"
#include "LoopbackServer.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/RunLoop.h"
#include "network/WebSocket.h"

namespace {

using gx::network::WebSocket;
using gxfuzz::listenOnLoopback;
using gxfuzz::writeAll;

std::string acceptKey(const std::string& key) {
  const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char encoded[64];
  const int length = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(length));
}

// One connection: the handshake answered, the frames written, the connection closed.
// The waits are generous: on a loaded machine the client may take seconds to connect, and a
// server that gave up on accepting would leave the client waiting for a handshake that never
// comes, which the caller would then report as the client's hang.
void serve(int listener, std::string frames) {
  timeval wait{30, 0};
  ::setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  const int fd = ::accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  const std::string request = gxfuzz::readRequest(fd, 30);
  char buffer[4096];
  const std::string field = "Sec-WebSocket-Key: ";
  const size_t at = request.find(field);
  if (at != std::string::npos) {
    const size_t start = at + field.size();
    const std::string key = request.substr(start, request.find("\r\n", start) - start);
    writeAll(fd,
             "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Accept: " + acceptKey(key) + "\r\nSec-WebSocket-Protocol: default-protocol\r\n\r\n");
    writeAll(fd, frames);
  }
  ::shutdown(fd, SHUT_WR);
  // Whatever the client still says (its close frame) is read and dropped until it hangs up.
  while (::recv(fd, buffer, sizeof(buffer), 0) > 0) {
  }
  ::close(fd);
}

class Watcher : public WebSocket::Delegate {
 public:
  void onOpen(WebSocket*) override {}
  void onMessage(WebSocket*, const WebSocket::Data& data) override {
    // Every byte of a delivered message is readable, and a text message has its zero byte.
    volatile char sink = 0;
    for (ssize_t i = 0; i < data.length; ++i) sink = static_cast<char>(sink ^ data.bytes[i]);
    if (!data.binary && data.bytes[data.length] != '\0') std::abort();
  }
  void onClose(WebSocket*) override { closed = true; }
  void onError(WebSocket*, const WebSocket::ErrorCode&) override {}
  bool closed = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  int port = 0;
  const int listener = listenOnLoopback(&port);
  if (listener < 0) return 0;
  std::thread server(serve, listener, std::string(reinterpret_cast<const char*>(data), size));
  Watcher watcher;
  {
    WebSocket socket;
    socket.init(watcher, "ws://127.0.0.1:" + std::to_string(port) + "/");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!watcher.closed && std::chrono::steady_clock::now() < deadline) {
      host::RunLoop::main().runOnce();
      gx::Director::getInstance()->getScheduler()->update(1.0f / 60);
    }
    // A close that never came is a hang of the client's.
    if (!watcher.closed) std::abort();
  }
  server.join();
  ::close(listener);
  return 0;
}
