// The web socket client against the test peer on 127.0.0.1 (tests/net/peers/ws_peer.py): the
// URL table, the offered protocols, sending in pieces (the peer's frame log), receiving one
// message per message however it was fragmented and one per main-thread frame, the failure and
// close paths (one close each, the state ending CLOSED), the close frames and the frames we
// refuse, pings answered, the handshake's answers, redirects and time-out, TLS with the test CA,
// and the limits on what a peer may make us hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/HttpTransfer.h"
#include "host/RunLoop.h"
#include "network/WebSocket.h"
#include "support/HttpPeer.h"
#include "support/LogCapture.h"
#include "support/WsPeer.h"

namespace {

using gx::network::WebSocket;
using ReadyState = WebSocket::ReadyState;
using Clock = std::chrono::steady_clock;

// A socket that tells when its network thread ended.
class ObservedSocket : public WebSocket {
 public:
  void onSubThreadEnded() override { threadEnded = true; }
  std::atomic<bool> threadEnded{false};
};

struct Event {
  std::string what;  // "open", "message", "error", "close"
  int frame = 0;     // the main-thread frame it came in
  std::string bytes;
  bool binary = false;
  bool zeroAfterText = false;
  int errorCode = 0;
  bool threadEndedBefore = false;
  ReadyState state = ReadyState::CONNECTING;
};

class SocketEventRecorder : public WebSocket::Delegate {
 public:
  void onOpen(WebSocket* socket) override { add("open", socket); }
  void onMessage(WebSocket* socket, const WebSocket::Data& data) override {
    Event& event = add("message", socket);
    event.bytes.assign(data.bytes, static_cast<size_t>(data.length));
    event.binary = data.binary;
    event.zeroAfterText = !data.binary && data.bytes[data.length] == '\0';
  }
  void onClose(WebSocket* socket) override { add("close", socket); }
  void onError(WebSocket* socket, const WebSocket::ErrorCode& error) override {
    add("error", socket).errorCode = static_cast<int>(error);
  }

  int count(const std::string& what) const {
    int found = 0;
    for (const Event& event : events) found += event.what == what;
    return found;
  }
  std::vector<Event> messages() const {
    std::vector<Event> found;
    for (const Event& event : events) {
      if (event.what == "message") found.push_back(event);
    }
    return found;
  }
  std::string sequence() const {
    std::string text;
    for (const Event& event : events) text += (text.empty() ? "" : " ") + event.what;
    return text;
  }

  std::vector<Event> events;
  int frame = 0;

 private:
  Event& add(const std::string& what, WebSocket* socket) {
    Event event;
    event.what = what;
    event.frame = frame;
    event.state = socket->getReadyState();
    if (auto* observed = dynamic_cast<ObservedSocket*>(socket)) event.threadEndedBefore = observed->threadEnded;
    events.push_back(event);
    return events.back();
  }
};

class WebSocketTest : public ::testing::Test {
 protected:
  void TearDown() override {
    host::setStandardAnchorsFile("");
    WebSocket::setMaxMessageBytes(WebSocket::DEFAULT_MAX_MESSAGE_BYTES);
  }

  // One main-thread frame: the run loop's turn and the scheduler's update, which runs the pump.
  void frame() {
    ++recorder.frame;
    host::RunLoop::main().runOnce();
    gx::Director::getInstance()->getScheduler()->update(1.0f / 60);
  }

  template <typename Done>
  bool framesUntil(Done done, int seconds = 20) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!done() && Clock::now() < deadline) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  // Waits, running no frame, until the network thread has handed `count` notices and
  // messages to the main thread.
  static bool waitingUntil(const WebSocket& socket, size_t count) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (socket.getMessagesWaitingForMainThread() < count && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return socket.getMessagesWaitingForMainThread() == count;
  }

  void framesFor(int milliseconds) {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  bool open(WebSocket& socket, const std::string& url, const std::vector<std::string>* protocols = nullptr) {
    socket.init(recorder, url, protocols);
    return framesUntil([&] { return recorder.count("open") > 0 || recorder.count("close") > 0; }) &&
           recorder.count("open") == 1;
  }

  bool messagesUntil(size_t count) {
    return framesUntil([&] { return recorder.messages().size() >= count; });
  }

  // Whether `text`, sent on an open socket, comes back from the echo as the next message.
  bool echoes(WebSocket& socket, const std::string& text) {
    const size_t before = recorder.messages().size();
    socket.send(text);
    return messagesUntil(before + 1) && recorder.messages()[before].bytes == text;
  }

  bool closedWithin(int seconds) {
    return framesUntil([&] { return recorder.count("close") > 0; }, seconds);
  }

  // The status of the close frame the peer got from us last, once it got one after `before`
  // of them: "CLOSE code=<n>", or "" when none came within a few seconds.
  static std::string closeThePeerGot(const gxtest::WsPeer& peer, size_t before) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (peer.lines("CLOSE").size() == before && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::vector<std::string> closes = peer.lines("CLOSE");
    return closes.size() > before ? closes.back() : "";
  }

  SocketEventRecorder recorder;
};

TEST(WebSocketUrl, HostPortPathAndTls) {
  struct Case {
    const char* url;
    const char* host;
    unsigned int port;
    const char* path;
    bool tls;
  } cases[] = {
      {"ws://example:8080/chat?room=1", "example", 8080, "/chat?room=1", false},
      {"ws://example", "example", 80, "/", false},
      {"wss://example/x", "example", 443, "/x", true},
      {"wss://example:8443", "example", 8443, "/", true},
      // A colon in the path is no port.
      {"ws://example/a:b", "example", 80, "/a:b", false},
      {"ws://127.0.0.1:9/", "127.0.0.1", 9, "/", false},
      // IPv6 literals in brackets: their colons are no port.
      {"ws://[::1]:9000/", "::1", 9000, "/", false},
      {"wss://[2001:db8::7]/chat", "2001:db8::7", 443, "/chat", true},
      {"ws://[::1]", "::1", 80, "/", false},
      {"ws://[::1/x", "", 0, "/x", false},
      {"ws://[::1]9000/", "", 0, "/", false},
      // The port is a whole decimal number of the port range, or unreadable (0).
      {"ws://example:65535/", "example", 65535, "/", false},
      {"ws://example:65536/", "example", 0, "/", false},
      {"ws://example:99999999999999999999/", "example", 0, "/", false},
      {"ws://example:80x/", "example", 0, "/", false},
      {"ws://example:-1/", "example", 0, "/", false},
      {"ws://example:+80/", "example", 0, "/", false},
      {"ws://example:/", "example", 80, "/", false},
  };
  for (const Case& c : cases) {
    const gx::network::WsAddress address = gx::network::parseWebSocketUrl(c.url);
    EXPECT_EQ(address.host, c.host) << c.url;
    EXPECT_EQ(address.port, c.port) << c.url;
    EXPECT_EQ(address.path, c.path) << c.url;
    EXPECT_EQ(address.useTls, c.tls) << c.url;
  }
}

TEST_F(WebSocketTest, HandshakeOffersDefaultProtocolOrTheGivenList) {
  gxtest::WsPeer peer;
  ASSERT_TRUE(peer.running());
  const std::vector<std::string> none;
  const std::vector<std::string> two = {"p1", "p2"};
  struct Case {
    const std::vector<std::string>* protocols;
    const char* offered;
  } cases[] = {{nullptr, "default-protocol"}, {&none, "default-protocol"}, {&two, "p1, p2"}};
  for (const Case& c : cases) {
    recorder = SocketEventRecorder();
    WebSocket socket;
    ASSERT_TRUE(open(socket, peer.url("/echo"), c.protocols)) << recorder.sequence();
    EXPECT_EQ(peer.lines("HANDSHAKE").back(), std::string("HANDSHAKE /echo protocols=") + c.offered);
    socket.close();
  }
}

TEST_F(WebSocketTest, LongTextLeavesInPiecesOf2048AndComesBackWhole) {
  gxtest::WsPeer peer;
  WebSocket socket;
  ASSERT_TRUE(open(socket, peer.url("/echo")));
  std::string text(5000, 'a');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  socket.send(text);
  ASSERT_TRUE(messagesUntil(1));
  socket.send(std::string(2048, 'b'));
  ASSERT_TRUE(messagesUntil(2));
  const std::vector<std::string> expected = {
      "FRAME opcode=1 fin=0 mask=1 length=2048",
      "FRAME opcode=0 fin=0 mask=1 length=2048",
      "FRAME opcode=0 fin=1 mask=1 length=904",
      // Exactly one piece is one final frame.
      "FRAME opcode=1 fin=1 mask=1 length=2048",
  };
  EXPECT_EQ(peer.frames(), expected);
  const std::vector<Event> messages = recorder.messages();
  EXPECT_EQ(messages[0].bytes, text);
  EXPECT_FALSE(messages[0].binary);
  EXPECT_EQ(messages[1].bytes, std::string(2048, 'b'));
  socket.close();
}

TEST_F(WebSocketTest, EchoesKeepTheBinaryFlagAndTextGetsItsZeroByte) {
  gxtest::WsPeer peer;
  WebSocket socket;
  ASSERT_TRUE(open(socket, peer.url("/echo")));
  const unsigned char bytes[] = {0, 128, 255};
  socket.send("hello");
  socket.send(bytes, sizeof(bytes));
  socket.send(std::string());
  ASSERT_TRUE(messagesUntil(3));
  const std::vector<Event> messages = recorder.messages();
  EXPECT_EQ(messages[0].bytes, "hello");
  EXPECT_FALSE(messages[0].binary);
  EXPECT_TRUE(messages[0].zeroAfterText);
  EXPECT_EQ(messages[1].bytes, std::string("\0\x80\xff", 3));
  EXPECT_TRUE(messages[1].binary);
  EXPECT_EQ(messages[2].bytes, "");
  EXPECT_FALSE(messages[2].binary);
  EXPECT_TRUE(messages[2].zeroAfterText);
  const std::vector<std::string> sent = peer.frames();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1], "FRAME opcode=2 fin=1 mask=1 length=3");
  EXPECT_EQ(sent[2], "FRAME opcode=1 fin=1 mask=1 length=0");
  socket.close();
}

TEST_F(WebSocketTest, ABurstReachesTheDelegateOnThreeConsecutiveFrames) {
  gxtest::WsPeer peer;
  WebSocket socket;
  socket.init(recorder, peer.url("/burst"));
  // The open notice and all three messages are waiting before the main thread takes the first.
  ASSERT_TRUE(waitingUntil(socket, 4));
  ASSERT_TRUE(messagesUntil(3));
  const std::vector<Event> messages = recorder.messages();
  EXPECT_EQ(messages[0].bytes, "one");
  EXPECT_EQ(messages[1].bytes, "two");
  EXPECT_EQ(messages[2].bytes, "three");
  EXPECT_EQ(messages[1].frame, messages[0].frame + 1);
  EXPECT_EQ(messages[2].frame, messages[1].frame + 1);
  socket.close();
}

// A message split into fragments reaches the delegate once, whole: text whose character is
// split between two fragments is one valid string, and control frames between the fragments
// do not cut the message.
TEST_F(WebSocketTest, AFragmentedMessageArrivesWhole) {
  gxtest::WsPeer peer;
  struct Case {
    const char* path;
    std::string bytes;
    bool binary;
  } cases[] = {
      {"/fragments", "abcdefghi", false},
      {"/raw?hex=010268c38004a96c6c6f", "h\xc3\xa9llo", false},   // "é" split between the fragments
      {"/raw?hex=0101f0" "00019f" "000198" "80018d", "\xf0\x9f\x98\x8d", false},  // one character in four
      {"/raw?hex=0103616263" "8000", "abc", false},                // an empty last fragment
      {"/raw?hex=01026162" "8900" "800163", "abc", false},         // a ping between the fragments
      {"/raw?hex=020200ff" "000180" "800101", std::string("\0\xff\x80\x01", 4), true},
      {"/stream?fragments=40&size=100000", std::string(4000000, 'a'), false},
  };
  for (const Case& c : cases) {
    recorder = SocketEventRecorder();
    WebSocket socket;
    socket.init(recorder, peer.url(c.path));
    ASSERT_TRUE(messagesUntil(1)) << c.path << ": " << recorder.sequence();
    framesFor(200);
    ASSERT_EQ(recorder.messages().size(), 1u) << c.path;
    const Event message = recorder.messages()[0];
    EXPECT_TRUE(message.bytes == c.bytes) << c.path << ": " << message.bytes.size() << " bytes";
    EXPECT_EQ(message.binary, c.binary) << c.path;
    EXPECT_EQ(recorder.sequence(), "open message") << c.path;
    socket.close();
  }
}

// The peer holds its answer to the handshake until the test lets it go: the socket is
// CONNECTING however fast the network thread runs.
TEST_F(WebSocketTest, SendWhileConnectingIsDroppedAndNeverSentLater) {
  gxtest::WsPeer peer;
  WebSocket socket;
  socket.init(recorder, peer.url("/hold?key=connecting"));
  ASSERT_EQ(socket.getReadyState(), ReadyState::CONNECTING);
  socket.send("early");
  ASSERT_TRUE(peer.release("connecting"));
  ASSERT_TRUE(framesUntil([&] { return recorder.count("open") == 1; }));
  socket.send("late");
  ASSERT_TRUE(messagesUntil(1));
  framesFor(200);
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].bytes, "late");
  EXPECT_EQ(peer.frames(), std::vector<std::string>{"FRAME opcode=1 fin=1 mask=1 length=4"});
  socket.close();
}

TEST_F(WebSocketTest, ARefusedPortGivesOneErrorThenOneCloseAndEndsClosed) {
  WebSocket socket;
  socket.init(recorder, "ws://127.0.0.1:" + std::to_string(gxtest::refusedPort()) + "/");
  ASSERT_TRUE(closedWithin(20));
  framesFor(200);
  EXPECT_EQ(recorder.sequence(), "error close");
  EXPECT_EQ(recorder.events[0].errorCode, 1);
  EXPECT_EQ(recorder.events[1].state, ReadyState::CLOSED);
  EXPECT_EQ(socket.getReadyState(), ReadyState::CLOSED);
  // A close now has nothing more to do.
  socket.close();
  EXPECT_EQ(recorder.count("close"), 1);
}

TEST_F(WebSocketTest, AServerCloseGivesOnCloseAfterTheNetworkThreadEnded) {
  gxtest::WsPeer peer;
  ObservedSocket socket;
  socket.init(recorder, peer.url("/close"));
  ASSERT_TRUE(closedWithin(20));
  framesFor(100);
  EXPECT_EQ(recorder.sequence(), "open close");
  EXPECT_TRUE(recorder.events.back().threadEndedBefore);
  EXPECT_EQ(socket.getReadyState(), ReadyState::CLOSED);
}

TEST_F(WebSocketTest, CloseTwiceCallsOnCloseOnceBeforeReturning) {
  gxtest::WsPeer peer;
  ObservedSocket socket;
  ASSERT_TRUE(open(socket, peer.url("/echo")));
  socket.close();
  EXPECT_EQ(recorder.sequence(), "open close");
  EXPECT_TRUE(recorder.events.back().threadEndedBefore);
  EXPECT_EQ(recorder.events.back().state, ReadyState::CLOSED);
  socket.close();
  framesFor(100);
  EXPECT_EQ(recorder.count("close"), 1);
}

TEST_F(WebSocketTest, CloseCutsAWaitingHandshakeShort) {
  gxtest::WsPeer peer;
  WebSocket socket;
  socket.init(recorder, peer.url("/silent"));
  // Wait until the peer has the handshake: the network thread then waits in its service call.
  ASSERT_TRUE(framesUntil([&] { return !peer.log().empty(); }));
  framesFor(100);
  gxtest::LogCapture log;
  socket.close();
  // Before the time the server has to answer the handshake ran out: it would have been logged.
  EXPECT_FALSE(log.contains("did not complete the opening handshake")) << "close waited for the time-out";
  EXPECT_EQ(recorder.sequence(), "close");
}

TEST_F(WebSocketTest, DestroyingAnOpenSocketClosesItAndCallsOnCloseOnce) {
  gxtest::WsPeer peer;
  {
    WebSocket socket;
    ASSERT_TRUE(open(socket, peer.url("/echo")));
    socket.send("pending");
  }
  framesFor(100);
  EXPECT_EQ(recorder.count("close"), 1);
}

TEST_F(WebSocketTest, WssOpensWithTheTestCaAndIsRefusedWithTheSystemAnchors) {
  gxtest::WsPeer peer(true);
  ASSERT_TRUE(peer.running());
  {
    host::setStandardAnchorsFile(gxtest::HttpPeer::certificateFolder() + "/ca-a.pem");
    WebSocket socket;
    ASSERT_TRUE(open(socket, peer.url("/echo"))) << recorder.sequence();
    EXPECT_TRUE(echoes(socket, "secure"));
    socket.close();
  }
  {
    // Trusted anchors, but the certificate names 127.0.0.1 only.
    recorder = SocketEventRecorder();
    gxtest::LogCapture log;
    WebSocket socket;
    socket.init(recorder, "wss://localhost:" + std::to_string(peer.port()) + "/echo");
    ASSERT_TRUE(closedWithin(20));
    EXPECT_EQ(recorder.sequence(), "error close");
    EXPECT_TRUE(log.contains("mismatch")) << "refused for the name it gives";
  }
  recorder = SocketEventRecorder();
  host::setStandardAnchorsFile("");
  WebSocket socket;
  socket.init(recorder, peer.url("/echo"));
  ASSERT_TRUE(closedWithin(20));
  EXPECT_EQ(recorder.sequence(), "error close");
}

// Twenty sockets on their own threads open, echo and close at the same moment, over TCP and
// over TLS: the library's TLS state is made and let go by all of them together, and the leak
// check at the test's end finds nothing of it left.
TEST_F(WebSocketTest, TwentySocketsAtOnceOpenEchoAndCloseCleanly) {
  constexpr int kSockets = 20;
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "wss" : "ws");
    gxtest::WsPeer peer(tls);
    ASSERT_TRUE(peer.running());
    host::setStandardAnchorsFile(tls ? gxtest::HttpPeer::certificateFolder() + "/ca-a.pem" : "");
    std::vector<SocketEventRecorder> recorders(kSockets);
    std::vector<std::unique_ptr<WebSocket>> sockets;
    for (SocketEventRecorder& each : recorders) {
      sockets.push_back(std::make_unique<WebSocket>());
      sockets.back()->init(each, peer.url("/echo"));
    }
    const auto all = [&](const char* what) {
      return framesUntil(
          [&] {
            for (const SocketEventRecorder& each : recorders) {
              if (each.count(what) == 0) return false;
            }
            return true;
          },
          60);
    };
    ASSERT_TRUE(all("open")) << recorders[0].sequence();
    for (int i = 0; i < kSockets; ++i) sockets[i]->send("echo " + std::to_string(i));
    ASSERT_TRUE(all("message"));
    for (int i = 0; i < kSockets; ++i) {
      EXPECT_EQ(recorders[i].messages()[0].bytes, "echo " + std::to_string(i));
      sockets[i]->close();
      EXPECT_EQ(recorders[i].sequence(), "open message close");
    }
    sockets.clear();
  }
}

// A message above the limit, in one frame or in fragments that are each below it, ends the
// connection with 1009: the delegate hears the error, then the close once, CLOSED.
TEST_F(WebSocketTest, AMessageAboveTheLimitClosesWith1009) {
  gxtest::WsPeer peer;
  struct Case {
    const char* path;
    size_t limit;
  } cases[] = {
      // 17 fragments of 1 MiB under the default limit of 16 MiB.
      {"/stream?fragments=17&size=1048576", WebSocket::DEFAULT_MAX_MESSAGE_BYTES},
      {"/stream?fragments=11&size=100", 1000},
      {"/stream?size=1001", 1000},
      // One frame that announces 17 MiB.
      {"/big", WebSocket::DEFAULT_MAX_MESSAGE_BYTES},
  };
  for (const Case& c : cases) {
    WebSocket::setMaxMessageBytes(c.limit);
    recorder = SocketEventRecorder();
    const size_t closesBefore = peer.lines("CLOSE").size();
    gxtest::LogCapture log;
    WebSocket socket;
    socket.init(recorder, peer.url(c.path));
    ASSERT_TRUE(closedWithin(30)) << c.path << ": " << recorder.sequence();
    framesFor(100);
    EXPECT_EQ(recorder.sequence(), "open error close") << c.path;
    EXPECT_EQ(recorder.events[2].state, ReadyState::CLOSED) << c.path;
    EXPECT_TRUE(log.contains("exceeds " + std::to_string(c.limit) + " bytes")) << c.path;
    // The peer that streams reads what we send and hears why; the one that announces 17 MiB
    // only writes.
    if (std::string(c.path) != "/big") {
      EXPECT_EQ(closeThePeerGot(peer, closesBefore), "CLOSE code=1009") << c.path;
    }
    socket.close();
    EXPECT_EQ(recorder.count("close"), 1) << c.path;
    EXPECT_EQ(socket.getReadyState(), ReadyState::CLOSED) << c.path;
  }
}

// Behind the open notice that no frame has taken yet.
TEST_F(WebSocketTest, AMessageOfExactlyTheLimitArrives) {
  WebSocket::setMaxMessageBytes(1000);
  gxtest::WsPeer peer;
  WebSocket socket;
  socket.init(recorder, peer.url("/stream?fragments=10&size=100"));
  ASSERT_TRUE(waitingUntil(socket, 2));
  ASSERT_TRUE(messagesUntil(1)) << recorder.sequence();
  EXPECT_EQ(recorder.messages()[0].bytes, std::string(1000, 'a'));
  EXPECT_EQ(recorder.sequence(), "open message");
  socket.close();
}

TEST_F(WebSocketTest, MessagesWaitingForTheMainThreadAreBounded) {
  WebSocket::setMaxMessageBytes(1000);
  gxtest::WsPeer peer;
  WebSocket socket;
  ASSERT_TRUE(open(socket, peer.url("/echo")));
  // Five echoes of 300 bytes (and 64 for each message's keeping) arrive while no frame runs:
  // three fit below 1000 bytes, then the fourth ends the connection, so the error and the
  // close follow the three.
  for (int i = 0; i < 5; ++i) socket.send(std::string(300, static_cast<char>('a' + i)));
  ASSERT_TRUE(waitingUntil(socket, 5));
  ASSERT_TRUE(closedWithin(20));
  framesFor(100);
  EXPECT_EQ(recorder.sequence(), "open message message message error close");
  EXPECT_EQ(recorder.events.back().state, ReadyState::CLOSED);
  EXPECT_EQ(socket.getReadyState(), ReadyState::CLOSED);
  EXPECT_EQ(closeThePeerGot(peer, 0), "CLOSE code=1008");
}

// The backlog cap met at the default limit (17 messages of 1 MiB while no frame runs), and
// `close` called while the close it caused still waits for the main thread: the delegate hears
// the close once, from `close`, and the state ends CLOSED.
TEST_F(WebSocketTest, CloseDuringAFailureCallsOnCloseOnceAndEndsClosed) {
  gxtest::WsPeer peer;
  ObservedSocket socket;
  socket.init(recorder, peer.url("/stream?messages=17&size=1048576"));
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!socket.threadEnded && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(socket.threadEnded) << "the cap ended the connection";
  EXPECT_EQ(recorder.sequence(), "") << "no frame ran";
  socket.close();
  EXPECT_EQ(recorder.sequence(), "close");
  EXPECT_EQ(recorder.events[0].state, ReadyState::CLOSED);
  framesFor(100);
  socket.close();
  EXPECT_EQ(recorder.count("close"), 1);
  EXPECT_EQ(socket.getReadyState(), ReadyState::CLOSED);
}

// A close frame no endpoint may send (a status outside the ones defined for the wire, or one
// lone byte where the status belongs) is answered with 1002 instead of being echoed; a reason
// that is not UTF-8 with 1007. Sound ones are echoed. Either way the delegate hears the close
// once and the state ends CLOSED.
TEST_F(WebSocketTest, CloseFramesThatBreakTheProtocolAreAnsweredWith1002) {
  gxtest::WsPeer peer;
  struct Case {
    const char* hex;
    const char* answer;
  } cases[] = {
      {"88021388", "CLOSE code=1002"},      // 5000
      {"88021388&pad=17825792", "CLOSE code=1002"},  // and 17 MiB after it, not read
      {"880103", "CLOSE code=1002"},        // one byte
      {"880203ec", "CLOSE code=1002"},      // 1004, reserved
      {"880203ed", "CLOSE code=1002"},      // 1005, never on the wire
      {"880203f7", "CLOSE code=1002"},      // 1015, never on the wire
      {"88020bb7", "CLOSE code=1002"},      // 2999
      {"880403e8c328", "CLOSE code=1007"},  // 1000 with a reason that is not UTF-8
      {"880403e86f6b", "CLOSE code=1000"},  // 1000 "ok"
      {"880203f3", "CLOSE code=1011"},
      {"88020bb8", "CLOSE code=3000"},
      {"88021387", "CLOSE code=4999"},
      {"8800", "CLOSE code=0"},             // no status at all
  };
  for (const Case& c : cases) {
    recorder = SocketEventRecorder();
    const size_t closesBefore = peer.lines("CLOSE").size();
    WebSocket socket;
    socket.init(recorder, peer.url(std::string("/raw?hex=") + c.hex));
    ASSERT_TRUE(closedWithin(20)) << c.hex << ": " << recorder.sequence();
    EXPECT_EQ(closeThePeerGot(peer, closesBefore), c.answer) << c.hex;
    framesFor(100);
    socket.close();
    EXPECT_EQ(recorder.count("close"), 1) << c.hex;
    EXPECT_EQ(recorder.events.back().state, ReadyState::CLOSED) << c.hex;
  }
}

// A text message must be UTF-8: one that is not closes the connection with status 1007 and
// never reaches the delegate; a character split between two frames of a message is whole.
TEST_F(WebSocketTest, TextThatIsNotUtf8ClosesWith1007) {
  gxtest::WsPeer peer;
  struct Case {
    const char* hex;
    bool valid;
  } cases[] = {
      {"8102fffe", false},        // bytes no UTF-8 text holds
      {"8102c328", false},        // a lead byte followed by no continuation
      {"8103eda080", false},      // a surrogate
      {"8101c3", false},          // a message that ends inside a character
      {"0101c3800128", false},    // a character cut short by the next fragment
      {"0101c38001a9", true},     // "é" split between a text frame and its continuation
      {"8203fffe00", true},       // binary data is not text
  };
  for (const Case& c : cases) {
    recorder = SocketEventRecorder();
    const size_t closesBefore = peer.lines("CLOSE").size();
    WebSocket socket;
    socket.init(recorder, peer.url(std::string("/raw?hex=") + c.hex));
    if (c.valid) {
      EXPECT_TRUE(framesUntil([&] { return recorder.count("message") > 0; }, 10)) << c.hex;
      framesFor(200);
      EXPECT_EQ(recorder.count("close"), 0) << c.hex;
      socket.close();
      continue;
    }
    ASSERT_TRUE(closedWithin(10)) << c.hex;
    EXPECT_EQ(recorder.sequence(), "open error close") << c.hex;
    EXPECT_EQ(recorder.messages().size(), 0u) << c.hex;
    EXPECT_EQ(closeThePeerGot(peer, closesBefore), "CLOSE code=1007") << c.hex;
    EXPECT_EQ(socket.getReadyState(), ReadyState::CLOSED) << c.hex;
  }
}

}  // namespace

namespace {

// The peer's log lines of one connection: those after its handshake, once it ended. Only for a
// peer that serves one connection at a time.
std::vector<std::string> connectionLog(const gxtest::WsPeer& peer, const std::string& path) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  const std::string end = "END " + path;
  std::vector<std::string> log = peer.log();
  while (std::find(log.begin(), log.end(), end) == log.end() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    log = peer.log();
  }
  const auto start = std::find_if(log.begin(), log.end(),
                                   [&](const std::string& line) { return line.rfind("HANDSHAKE " + path + " ", 0) == 0; });
  return start == log.end() ? std::vector<std::string>() : std::vector<std::string>(start + 1, log.end());
}

// Waits until no close is under way; how long that took.
Clock::duration closesFinishedAfter(Clock::time_point start) {
  const auto deadline = Clock::now() + std::chrono::seconds(40);
  while (WebSocket::closesUnderWay() > 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return Clock::now() - start;
}

// What a script sends before it closes the socket, or lets it go without closing it, reaches
// the peer whole, then a close frame with 1000; the delegate hears the close at once, and the
// connection ends as soon as the peer answers. The socket is gone while its thread still
// writes the long message: the thread must not touch it.
TEST_F(WebSocketTest, WhatWasSentBeforeACloseIsWrittenWholeThenClose1000) {
  gxtest::WsPeer peer;
  const std::vector<std::string> expected = {
      "FRAME opcode=1 fin=1 mask=1 length=3",
      "FRAME opcode=1 fin=1 mask=1 length=3",
      "FRAME opcode=1 fin=0 mask=1 length=2048",
      "FRAME opcode=0 fin=0 mask=1 length=2048",
      "FRAME opcode=0 fin=1 mask=1 length=904",
      "FRAME opcode=8 fin=1 mask=1 length=2",
      "CLOSE code=1000",
  };
  for (const bool closed : {true, false}) {
    const std::string path = closed ? "/echo?closed" : "/echo?destroyed";
    recorder = SocketEventRecorder();
    auto socket = std::make_unique<WebSocket>();
    ASSERT_TRUE(open(*socket, peer.url(path))) << path;
    socket->send("one");
    socket->send("two");
    socket->send(std::string(5000, 'x'));
    const auto start = Clock::now();
    if (closed) {
      socket->close();
      EXPECT_EQ(recorder.sequence(), "open close") << path;
      EXPECT_EQ(socket->getReadyState(), ReadyState::CLOSED) << path;
    }
    socket.reset();
    EXPECT_EQ(recorder.count("close"), 1) << path;
    std::vector<std::string> log = connectionLog(peer, path);
    log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("END", 0) == 0; }),
              log.end());
    EXPECT_EQ(log, expected) << path;
    // The peer's answer ends the close; generous: only a close that outlives its bound by far
    // (one that hangs) fails here.
    EXPECT_LT(closesFinishedAfter(start), std::chrono::seconds(WebSocket::CLOSE_SECONDS + 15)) << path;
  }
}

// A peer that never answers the close frame, or that reads nothing until the bound is past:
// the connection ends after the bound, not before. A close frame only ever follows everything
// sent before the close: when that cannot be written within the bound, none goes.
TEST_F(WebSocketTest, ACloseThePeerNeverAnswersEndsAfterTheBound) {
  gxtest::WsPeer peer;
  struct Case {
    const char* path;
    size_t bytes;
    bool closeFrame;
  } cases[] = {
      {"/deaf", 3, true},
      // Reading begins well after the bound has passed, whatever the machine's pace.
      {"/deaf?pause=8", 8 << 20, false},
  };
  for (const Case& c : cases) {
    recorder = SocketEventRecorder();
    WebSocket socket;
    ASSERT_TRUE(open(socket, peer.url(c.path))) << c.path;
    socket.send(std::string(c.bytes, 'x'));
    const auto start = Clock::now();
    socket.close();
    EXPECT_EQ(recorder.sequence(), "open close") << c.path;
    const std::vector<std::string> log = connectionLog(peer, c.path);
    ASSERT_GE(log.size(), 2u) << c.path;
    EXPECT_EQ(log.back(), std::string("END ") + c.path);
    const auto closes = std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("CLOSE", 0) == 0; });
    EXPECT_EQ(closes, c.closeFrame ? 1 : 0) << c.path;
    EXPECT_EQ(log[log.size() - 2] == "CLOSE code=1000", c.closeFrame) << c.path << ": " << log[log.size() - 2];
    const auto took = closesFinishedAfter(start);
    EXPECT_GE(took, std::chrono::seconds(WebSocket::CLOSE_SECONDS)) << c.path;
    // Generous: only a close that outlives its bound by far (one that hangs) fails here.
    EXPECT_LT(took, std::chrono::seconds(WebSocket::CLOSE_SECONDS + 15)) << c.path;
  }
}

// Frames no server may send fail the connection: the peer hears why (1002), the log says what
// it sent, the delegate hears the error and then the close, and what the frame carried is never
// delivered.
TEST_F(WebSocketTest, FramesThatBreakTheFramingAreAnsweredWith1002) {
  gxtest::WsPeer peer;
  struct Case {
    const char* hex;
    const char* logged;
  } cases[] = {
      {"f100", "a frame with reserved bits set (frame header f1)"},
      {"c10568656c6c6f", "a frame with reserved bits set (frame header c1)"},  // "hello", compressed: never agreed
      {"8380", "a frame of unknown opcode 3 (frame header 83)"},
      {"8b00", "a frame of unknown opcode 11 (frame header 8b)"},
      {"0900", "a fragmented control frame (frame header 09)"},  // a ping
      {"897e007e", "a control frame longer than 125 bytes (frame header 89 7e)"},
      {"8003616263", "a continuation frame with no message begun (frame header 80)"},
      {"01036162638103646566", "a new message inside a fragmented one (frame header 81)"},
      // "hello" masked with the key 37 fa 21 3d.
      {"818537fa213d5f9f4d5158", "a masked frame (frame header 81 85)"},
      {"827f8000000000000000", "a frame length with its top bit set (frame header 82 7f 80 00 00 00 00 00 00 00)"},
  };
  for (const Case& c : cases) {
    recorder = SocketEventRecorder();
    const size_t closesBefore = peer.lines("CLOSE").size();
    gxtest::LogCapture log;
    WebSocket socket;
    socket.init(recorder, peer.url(std::string("/raw?hex=") + c.hex));
    ASSERT_TRUE(closedWithin(20)) << c.hex << ": " << recorder.sequence();
    EXPECT_EQ(closeThePeerGot(peer, closesBefore), "CLOSE code=1002") << c.hex;
    EXPECT_EQ(recorder.sequence(), "open error close") << c.hex;
    EXPECT_EQ(socket.getReadyState(), ReadyState::CLOSED) << c.hex;
    EXPECT_TRUE(log.contains(std::string("websocket: 127.0.0.1 sent ") + c.logged + ": connection closed (1002)"))
        << c.hex << " logs " << c.logged;
  }
}

// The peer's log lines of `kind` since its last handshake for `path`.
std::vector<std::string> linesSince(const gxtest::WsPeer& peer, const std::string& path, const std::string& kind) {
  const std::vector<std::string> log = peer.log();
  const std::string handshake = "HANDSHAKE " + path + " ";
  auto start = log.end();
  for (auto line = log.begin(); line != log.end(); ++line) {
    if (line->rfind(handshake, 0) == 0) start = line;
  }
  std::vector<std::string> found;
  for (auto line = start; line != log.end(); ++line) {
    if (line->rfind(kind + " ", 0) == 0) found.push_back(line->substr(kind.size() + 1));
  }
  return found;
}

// Every ping gets its pong, with its payload, in order: alone, a hundred in a row, a hundred (and
// two thousand) in one write, with payloads of 0 and 125 bytes, between the fragments of a
// message and while a message trickles in a byte at a time. The peer goes on only once each pong has come, so a
// pong that waited for the message to end never comes.
TEST_F(WebSocketTest, EveryPingIsAnsweredAtOnceWithItsPayload) {
  gxtest::WsPeer peer;
  struct Case {
    const char* path;
    size_t pings;
    size_t payloadBytes;
    const char* message;  // what the peer sends around the pings, or null
  } cases[] = {
      {"/ping?mode=alone", 1, 4, nullptr},
      {"/ping?mode=alone&size=0", 1, 0, nullptr},
      {"/ping?mode=alone&size=125", 1, 125, nullptr},
      {"/ping?mode=alone&count=100", 100, 4, nullptr},
      {"/ping?mode=burst&count=100&size=125", 100, 125, nullptr},
      // More than the engine holds unanswered: it stops reading until it has answered them.
      {"/ping?mode=burst&count=2000&size=0", 2000, 0, nullptr},
      {"/ping?mode=between", 1, 4, "hello"},
      {"/ping?mode=trickle", 2, 4, "a slow message"},
  };
  for (const Case& c : cases) {
    recorder = SocketEventRecorder();
    WebSocket socket;
    socket.init(recorder, peer.url(c.path));
    const auto pongs = [&] { return linesSince(peer, c.path, "PONG"); };
    ASSERT_TRUE(framesUntil([&] { return pongs().size() >= c.pings; }, 60)) << c.path << ": " << pongs().size();
    const std::vector<std::string> sent = linesSince(peer, c.path, "PING");
    ASSERT_EQ(sent.size(), c.pings) << c.path;
    EXPECT_EQ(pongs(), sent) << c.path << ": every pong carries its ping's payload, in order";
    EXPECT_EQ(sent.back() == "-" ? 0 : sent.back().size(), 2 * c.payloadBytes) << c.path;
    if (c.message != nullptr) {
      ASSERT_TRUE(messagesUntil(1)) << c.path;
      EXPECT_EQ(recorder.messages()[0].bytes, c.message) << c.path;
    }
    framesFor(50);
    EXPECT_EQ(recorder.sequence(), c.message != nullptr ? "open message" : "open") << c.path;
    socket.close();
  }
}

// A server that ends the connection after the handshake, without a close frame, closes the
// socket (the delegate hears the close alone); one that ends it before answering the handshake
// fails it (the error, then the close).
TEST_F(WebSocketTest, AConnectionTheServerDropsClosesUnlessTheHandshakeWasNotDone) {
  gxtest::WsPeer peer;
  struct Case {
    const char* path;
    const char* sequence;
  } cases[] = {{"/drop", "open close"}, {"/close", "open close"}, {"/refuse", "error close"}};
  for (const Case& c : cases) {
    recorder = SocketEventRecorder();
    WebSocket socket;
    socket.init(recorder, peer.url(c.path));
    ASSERT_TRUE(closedWithin(20)) << c.path;
    framesFor(100);
    EXPECT_EQ(recorder.sequence(), c.sequence) << c.path;
    EXPECT_EQ(recorder.events.back().state, ReadyState::CLOSED) << c.path;
  }
}

// Answers to the handshake that open no web socket fail the connection, with the reason in the
// log; answers that differ only where the rules allow open it.
TEST_F(WebSocketTest, TheHandshakeOpensOnlyOnASoundAnswer) {
  gxtest::WsPeer peer;
  struct Case {
    const char* path;
    const char* logged;  // null: the socket opens
  } cases[] = {
      {"/answer?status=404%20Not%20Found", "the server answered \"HTTP/1.1 404 Not Found\""},
      {"/answer?status=200%20OK", "the server answered \"HTTP/1.1 200 OK\""},
      {"/answer?accept=wrong", "the answer's Sec-WebSocket-Accept is wrong"},
      {"/answer?upgrade=h2c", "the answer has no \"Upgrade: websocket\""},
      {"/answer?connection=keep-alive", "the answer has no \"Connection: Upgrade\""},
      {"/answer?protocol=other", "the server chose the protocol \"other\", which was not offered"},
      {"/answer?extensions=permessage-deflate", "the server chose extensions that were not offered (permessage-deflate)"},
      {"/loop", "too many redirects"},
      {"/refuse", "the connection ended before the handshake completed"},
      {"/answer?upgrade=WebSocket&connection=keep-alive,%20Upgrade", nullptr},
      {"/answer?protocol=", nullptr},  // no protocol named: the server speaks the one offered
      {"/redirect?to=/echo", nullptr},
  };
  for (const Case& c : cases) {
    recorder = SocketEventRecorder();
    gxtest::LogCapture log;
    WebSocket socket;
    socket.init(recorder, peer.url(c.path));
    ASSERT_TRUE(framesUntil([&] { return recorder.count("open") + recorder.count("close") > 0; })) << c.path;
    if (c.logged == nullptr) {
      EXPECT_EQ(recorder.sequence(), "open") << c.path;
      EXPECT_TRUE(echoes(socket, "still here")) << c.path;
      socket.close();
      continue;
    }
    framesFor(50);
    EXPECT_EQ(recorder.sequence(), "error close") << c.path;
    EXPECT_TRUE(log.contains(std::string("websocket: connection to 127.0.0.1 failed: ") + c.logged)) << c.path;
  }
  // The redirect went to the echo; a loop is followed three times, then refused.
  const std::vector<std::string> handshakes = peer.lines("HANDSHAKE");
  EXPECT_EQ(std::count(handshakes.begin(), handshakes.end(), "HANDSHAKE /loop protocols=default-protocol"), 4);
  EXPECT_EQ(handshakes.back(), "HANDSHAKE /echo protocols=default-protocol");
}

// A redirect may go from ws to wss (to a certificate the anchors trust), never from wss to ws.
TEST_F(WebSocketTest, RedirectsNeverLeaveTls) {
  gxtest::WsPeer plain;
  gxtest::WsPeer secure(true);
  host::setStandardAnchorsFile(gxtest::HttpPeer::certificateFolder() + "/ca-a.pem");
  {
    WebSocket socket;
    ASSERT_TRUE(open(socket, plain.url("/redirect?to=" + secure.url("/echo")))) << recorder.sequence();
    EXPECT_TRUE(echoes(socket, "secure"));
    socket.close();
  }
  recorder = SocketEventRecorder();
  gxtest::LogCapture log;
  WebSocket socket;
  socket.init(recorder, secure.url("/redirect?to=" + plain.url("/echo")));
  ASSERT_TRUE(closedWithin(20));
  EXPECT_EQ(recorder.sequence(), "error close");
  EXPECT_TRUE(log.contains("failed: a redirect from wss to ws"));
  EXPECT_EQ(plain.lines("HANDSHAKE").size(), 1u) << "nothing went to the plain peer but the first redirect";
}

// A redirect to "//host:port/path" (a network-path reference) goes to that server, with the
// scheme of the connection it came on.
TEST_F(WebSocketTest, ARedirectToANetworkPathGoesToThatServer) {
  gxtest::WsPeer first;
  gxtest::WsPeer second;
  WebSocket socket;
  const std::string to = "//127.0.0.1:" + std::to_string(second.port()) + "/echo";
  ASSERT_TRUE(open(socket, first.url("/redirect?to=" + to))) << recorder.sequence();
  EXPECT_TRUE(echoes(socket, "elsewhere"));
  EXPECT_EQ(second.lines("HANDSHAKE"), std::vector<std::string>{"HANDSHAKE /echo protocols=default-protocol"});
  EXPECT_EQ(first.lines("HANDSHAKE").size(), 1u) << "nothing but the redirect went to the first server";
  socket.close();
}

// The TLS 1.2 context of the in-process wss servers below: the server certificate for
// 127.0.0.1, signed by CA-A.
SSL_CTX* newTls12ServerContext() {
  const std::string leaf = gxtest::HttpPeer::certificateFolder() + "/server";
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_use_certificate_file(context, (leaf + ".pem").c_str(), SSL_FILETYPE_PEM);
  SSL_CTX_use_PrivateKey_file(context, (leaf + ".key").c_str(), SSL_FILETYPE_PEM);
  return context;
}

// A socket listening on 127.0.0.1 at a port of its own, which `port` gets (0 when none could
// be had).
int listenOnLoopback(int* port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  *port = bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(listener, 1) == 0 &&
                  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0
              ? ntohs(address.sin_port)
              : 0;
  return listener;
}

// A wss server of one connection, in this process, that speaks TLS 1.2 and renegotiates right
// after the opening handshake: it asks the client for a new TLS handshake and pings it at once,
// so the client's pong is written while that handshake waits for the server. Once it has read
// the pong it sends one text message that says what it saw, then echoes text until the close.
class RenegotiatingWssServer {
 public:
  RenegotiatingWssServer() : context_(newTls12ServerContext()), listener_(listenOnLoopback(&port_)) {
    if (port_ != 0) thread_ = std::thread([this] { serve(); });
  }
  ~RenegotiatingWssServer() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
    SSL_CTX_free(context_);
  }

  std::string url() const { return "wss://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  void serve() {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    timeval wait{20, 0};  // never hangs the test
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) == 1 && answerHandshake(ssl) && SSL_renegotiate(ssl) == 1 && SSL_do_handshake(ssl) == 1) {
      const unsigned char ping[] = {0x89, 0x04, 'a', 'b', 'c', 'd'};
      SSL_write(ssl, ping, sizeof(ping));
      talk(ssl);
    }
    SSL_free(ssl);
    close(connection);
  }

 public:
  // Reads the client's opening handshake and answers it (the other servers here use it too).
  static bool answerHandshake(SSL* ssl) {
    std::string request;
    char byte = 0;
    while (request.find("\r\n\r\n") == std::string::npos && SSL_read(ssl, &byte, 1) == 1) request += byte;
    const std::string field = "Sec-WebSocket-Key: ";
    const size_t at = request.find(field);
    if (at == std::string::npos) return false;
    const std::string key = request.substr(at + field.size(), request.find("\r\n", at) - at - field.size()) +
                            "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    EVP_Digest(key.data(), key.size(), digest, &digestSize, EVP_sha1(), nullptr);
    unsigned char accept[64];
    EVP_EncodeBlock(accept, digest, static_cast<int>(digestSize));
    const std::string answer = std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n") +
                               "Connection: Upgrade\r\nSec-WebSocket-Accept: " + reinterpret_cast<char*>(accept) +
                               "\r\nSec-WebSocket-Protocol: default-protocol\r\n\r\n";
    return SSL_write(ssl, answer.data(), static_cast<int>(answer.size())) == static_cast<int>(answer.size());
  }

 private:
  // The client's frames (short, masked): the pong, then text to echo, until the close.
  static void talk(SSL* ssl) {
    for (;;) {
      unsigned char header[6];
      if (!readAll(ssl, header, sizeof(header)) || (header[1] & 0x7F) > 125) return;
      std::string payload(header[1] & 0x7F, '\0');
      if (!readAll(ssl, payload.data(), payload.size())) return;
      for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ header[2 + i % 4]);
      const int opcode = header[0] & 0x0F;
      std::string reply;
      if (opcode == 0xA) {
        reply = std::string(SSL_renegotiate_pending(ssl) ? "still renegotiating" : "renegotiated") + ", pong " + payload;
      } else if (opcode == 0x1) {
        reply = payload;
      } else {
        return;
      }
      const std::string frame = std::string(1, '\x81') + static_cast<char>(reply.size()) + reply;
      if (SSL_write(ssl, frame.data(), static_cast<int>(frame.size())) <= 0) return;
    }
  }

  static bool readAll(SSL* ssl, void* into, size_t size) {
    auto* bytes = static_cast<char*>(into);
    for (size_t got = 0; got < size;) {
      const int read = SSL_read(ssl, bytes + got, static_cast<int>(size - got));
      if (read <= 0) return false;
      got += static_cast<size_t>(read);
    }
    return true;
  }

  SSL_CTX* context_ = nullptr;
  int port_ = 0;  // before the listener, which sets it
  int listener_ = -1;
  std::thread thread_;
};

// A server's TLS 1.2 renegotiation: the pong the socket owes while the new TLS handshake waits
// for the server goes once it is done, and the connection goes on both ways.
TEST_F(WebSocketTest, AServersTlsRenegotiationHoldsAWriteAndTheConnectionGoesOn) {
  RenegotiatingWssServer server;
  host::setStandardAnchorsFile(gxtest::HttpPeer::certificateFolder() + "/ca-a.pem");
  gxtest::LogCapture log;
  WebSocket socket;
  ASSERT_TRUE(open(socket, server.url())) << recorder.sequence();
  ASSERT_TRUE(framesUntil([&] { return recorder.messages().size() == 1 || recorder.count("close") > 0; }));
  EXPECT_EQ(recorder.sequence(), "open message");
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].bytes, "renegotiated, pong abcd");
  EXPECT_TRUE(echoes(socket, "still here"));
  socket.close();
  EXPECT_FALSE(log.contains("TLS write failed"));
}

// A wss server of one connection, in this process, that speaks TLS 1.2 and renegotiates while
// the client sends to it. `stalls` = false: it reads the client's messages (of any length, in
// fragments) and answers each whole one with a text message "<index> <length> <sum of bytes>";
// it asks for a new TLS handshake (a whole one: it resumes no session) after the first whole
// message and again after the first MiB of each message of at least 2 MiB, and each
// renegotiation completes as the client answers it.
// It notes the longest it waited for the client's next bytes while a message was still owed.
// Once every message is answered it reads on until the client's close frame and answers it:
// closing with the client's bytes unread (the handshake of a renegotiation asked for during the
// last message) would reset the connection and take the last answers from the client.
// `stalls` = true: it asks for a new TLS handshake right after the opening handshake, then never
// answers it (it reads the client's bytes without looking at them) until the client ends the
// connection; it notes how long that took.
class RenegotiatingWhileReceivingServer {
 public:
  RenegotiatingWhileReceivingServer(bool stalls, size_t expectedMessages)
      : stalls_(stalls),
        expected_(expectedMessages),
        context_(newTls12ServerContext()),
        listener_(listenOnLoopback(&port_)) {
    // No session to resume: each renegotiation is a whole handshake, whose server waits for the
    // client's Finished before it sends its own.
    SSL_CTX_set_session_cache_mode(context_, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_options(context_, SSL_OP_NO_TICKET);
    if (port_ != 0) thread_ = std::thread([this] { serve(); });
  }
  ~RenegotiatingWhileReceivingServer() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
    SSL_CTX_free(context_);
  }

  std::string url() const { return "wss://127.0.0.1:" + std::to_string(port_) + "/"; }
  // After the server's thread ended (the destructor, or `finished`).
  bool finished() const { return done_; }
  int renegotiationsCompleted() const { return completed_; }
  Clock::duration longestWait() const { return longestWait_; }
  Clock::duration stalledFor() const { return stalledFor_; }

 private:
  void serve() {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) {
      done_ = true;
      return;
    }
    timeval wait{stalls_ ? 60 : 10, 0};  // never hangs the test
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, connection);
    if (SSL_accept(ssl) == 1 && RenegotiatingWssServer::answerHandshake(ssl)) {
      if (stalls_) {
        stall(ssl, connection);
      } else {
        receive(ssl);
      }
    }
    SSL_free(ssl);
    close(connection);
    done_ = true;
  }

  void stall(SSL* ssl, int connection) {
    if (SSL_renegotiate(ssl) != 1 || SSL_do_handshake(ssl) != 1) return;
    const auto asked = Clock::now();
    char bytes[4096];
    while (recv(connection, bytes, sizeof(bytes), 0) > 0) {
    }
    stalledFor_ = Clock::now() - asked;
  }

  void renegotiate(SSL* ssl) {
    if (SSL_renegotiate_pending(ssl)) return;
    if (SSL_renegotiate(ssl) == 1 && SSL_do_handshake(ssl) == 1) pending_ = true;
  }

  // Reads `size` bytes, timing each wait for the client while a message is owed.
  bool readAll(SSL* ssl, void* into, size_t size, bool owed) {
    auto* bytes = static_cast<char*>(into);
    for (size_t got = 0; got < size;) {
      const auto start = Clock::now();
      const int read = SSL_read(ssl, bytes + got, static_cast<int>(std::min<size_t>(size - got, 1 << 20)));
      if (owed) longestWait_ = std::max(longestWait_, Clock::now() - start);
      if (read <= 0) return false;
      got += static_cast<size_t>(read);
      if (pending_ && !SSL_renegotiate_pending(ssl)) {
        pending_ = false;
        ++completed_;
      }
    }
    return true;
  }

  void receive(SSL* ssl) {
    std::string message;
    size_t answered = 0;
    bool askedInThisMessage = false;
    for (;;) {
      const bool owed = answered < expected_;
      unsigned char head[2];
      if (!readAll(ssl, head, 2, owed)) return;
      uint64_t length = head[1] & 0x7F;
      if (length >= 126) {
        unsigned char extended[8];
        const size_t count = length == 126 ? 2 : 8;
        if (!readAll(ssl, extended, count, owed)) return;
        length = 0;
        for (size_t i = 0; i < count; ++i) length = length << 8 | extended[i];
      }
      unsigned char mask[4];
      if (!readAll(ssl, mask, 4, owed)) return;
      std::string payload(length, '\0');
      if (!readAll(ssl, payload.data(), payload.size(), owed)) return;
      for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
      const int opcode = head[0] & 0x0F;
      if (opcode == 0x8) {  // the client's close, answered with an empty one
        SSL_write(ssl, "\x88\x00", 2);
        return;
      }
      if (opcode > 0x8) continue;  // no other control frame is expected; a pong is not
      message += payload;
      // The client writes a long message 2048 bytes a frame: the new handshake is asked for
      // while the rest of it is still to come.
      if (!askedInThisMessage && message.size() >= (1u << 20)) {
        askedInThisMessage = true;
        renegotiate(ssl);
      }
      if ((head[0] & 0x80) == 0) continue;
      uint32_t sum = 0;
      for (unsigned char byte : message) sum += byte;
      const std::string reply = std::to_string(answered) + " " + std::to_string(message.size()) + " " + std::to_string(sum);
      const std::string frame = std::string(1, '\x81') + static_cast<char>(reply.size()) + reply;
      if (SSL_write(ssl, frame.data(), static_cast<int>(frame.size())) <= 0) return;
      if (answered == 0) renegotiate(ssl);
      ++answered;
      message.clear();
      askedInThisMessage = false;
    }
  }

  bool stalls_;
  size_t expected_;
  SSL_CTX* context_ = nullptr;
  int port_ = 0;  // before the listener, which sets it
  int listener_ = -1;
  std::thread thread_;
  std::atomic<bool> done_{false};
  bool pending_ = false;  // a renegotiation asked for and not yet completed
  int completed_ = 0;
  Clock::duration longestWait_{};
  Clock::duration stalledFor_{};
};

class WebSocketRenegotiationTest : public WebSocketTest {};

// A server that renegotiates while the game sends small messages and messages of 4 MiB: TLS's
// own handshake messages go at once, while ours wait for the new handshake, so every
// renegotiation completes, every message arrives whole and in order, and the server never waits
// a second for the client's next bytes.
TEST_F(WebSocketRenegotiationTest, WritesGoOnThroughTheServersRenegotiations) {
  std::vector<std::string> messages;
  for (int i = 0; i < 5; ++i) messages.push_back("small " + std::to_string(i));
  for (int large = 0; large < 2; ++large) {
    std::string bytes(4u << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + large) & 0xFF);
    messages.push_back(bytes);
    for (int i = 0; i < 3; ++i) messages.push_back("after " + std::to_string(large) + "." + std::to_string(i));
  }
  RenegotiatingWhileReceivingServer server(false, messages.size());
  host::setStandardAnchorsFile(gxtest::HttpPeer::certificateFolder() + "/ca-a.pem");
  gxtest::LogCapture log;
  WebSocket socket;
  ASSERT_TRUE(open(socket, server.url())) << recorder.sequence();
  std::vector<std::string> expected;
  for (size_t index = 0; index < messages.size(); ++index) {
    const std::string& message = messages[index];
    if (message.size() > 1000) {
      socket.send(reinterpret_cast<const unsigned char*>(message.data()), static_cast<unsigned int>(message.size()));
    } else {
      socket.send(message);
    }
    uint32_t sum = 0;
    for (unsigned char byte : message) sum += byte;
    expected.push_back(std::to_string(index) + " " + std::to_string(message.size()) + " " + std::to_string(sum));
  }
  ASSERT_TRUE(framesUntil([&] { return recorder.messages().size() == messages.size() || recorder.count("close") > 0; }, 90))
      << recorder.sequence();
  std::vector<std::string> answers;
  for (const Event& event : recorder.messages()) answers.push_back(event.bytes);
  EXPECT_EQ(answers, expected);
  socket.close();
  ASSERT_TRUE(framesUntil([&] { return server.finished(); }));
  EXPECT_EQ(server.renegotiationsCompleted(), 3) << "one after the first message, one inside each large one";
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(server.longestWait()).count(), 1000)
      << "the longest the server waited for the client's next bytes, in milliseconds";
  EXPECT_FALSE(log.contains("websocket: connection to 127.0.0.1 broke"));
}

// A server that asks for a new TLS handshake and never completes it: the connection ends within
// the renegotiation's bound (20 s), with the error and the close, and the log says why.
TEST_F(WebSocketRenegotiationTest, ARenegotiationThatNeverCompletesEndsTheConnection) {
  RenegotiatingWhileReceivingServer server(true, 0);
  host::setStandardAnchorsFile(gxtest::HttpPeer::certificateFolder() + "/ca-a.pem");
  gxtest::LogCapture log;
  WebSocket socket;
  ASSERT_TRUE(open(socket, server.url())) << recorder.sequence();
  socket.send("held by the renegotiation");
  ASSERT_TRUE(closedWithin(60)) << recorder.sequence();
  EXPECT_EQ(recorder.sequence(), "open error close");
  EXPECT_TRUE(log.contains("websocket: connection to 127.0.0.1 broke: the server did not complete its TLS "
                           "renegotiation within 20 seconds"));
  ASSERT_TRUE(framesUntil([&] { return server.finished(); }));
  // From the server's request to the end of the connection, in seconds: the bound, with room
  // for a loaded machine.
  const auto stalled = std::chrono::duration_cast<std::chrono::seconds>(server.stalledFor()).count();
  EXPECT_GE(stalled, 19);
  EXPECT_LT(stalled, 30);
}

// Handshakes that stall, over TCP and over TLS, wherever they stall (no TLS answer, no answer,
// part of the status line, a whole head without its blank line): each ends when the server's
// time to complete the handshake (20 s from the connection) runs out, with the error and the
// close, and the log says that it ran out.
TEST_F(WebSocketTest, AStalledHandshakeEndsWhenItsTimeRunsOut) {
  gxtest::WsPeer plain;
  gxtest::WsPeer secure(true);
  host::setStandardAnchorsFile(gxtest::HttpPeer::certificateFolder() + "/ca-a.pem");
  const std::string head = "/stall?bytes=" + std::to_string(std::string("HTTP/1.1 101 Switching Protocols\r\n").size());
  const std::vector<std::string> urls = {
      plain.url("/silent"),
      plain.url("/stall?bytes=12"),
      plain.url(head),
      "wss://127.0.0.1:" + std::to_string(plain.port()) + "/tls-unanswered",  // a peer that speaks no TLS
      secure.url("/silent"),
      secure.url("/stall?bytes=12"),
  };
  gxtest::LogCapture log;
  std::vector<SocketEventRecorder> recorders(urls.size());
  std::vector<std::unique_ptr<WebSocket>> sockets;
  const auto start = Clock::now();
  for (size_t i = 0; i < urls.size(); ++i) {
    sockets.push_back(std::make_unique<WebSocket>());
    sockets.back()->init(recorders[i], urls[i]);
  }
  ASSERT_TRUE(framesUntil(
      [&] {
        return std::all_of(recorders.begin(), recorders.end(), [](const SocketEventRecorder& each) { return each.count("close") > 0; });
      },
      90));
  // The bound runs from each connection, made after the start.
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(20));
  for (size_t i = 0; i < urls.size(); ++i) {
    EXPECT_EQ(recorders[i].sequence(), "error close") << urls[i];
    EXPECT_EQ(sockets[i]->getReadyState(), ReadyState::CLOSED) << urls[i];
  }
  const auto ranOut = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
    return line.find("websocket: connection to 127.0.0.1 failed: the server did not complete the opening handshake "
                     "within 20 seconds") != std::string::npos;
  });
  EXPECT_EQ(ranOut, static_cast<long>(urls.size()));
}

// The process's end with one close under way towards a peer that never answers and one socket
// still open: both peers hear the close, and the end waits no longer than the bound.
TEST_F(WebSocketTest, TheProcessEndFinishesClosesWithinTheBound) {
  gxtest::WsPeer peer;
  auto closing = std::make_unique<WebSocket>();
  ASSERT_TRUE(open(*closing, peer.url("/deaf?closing")));
  closing.reset();
  recorder = SocketEventRecorder();
  WebSocket stillOpen;
  ASSERT_TRUE(open(stillOpen, peer.url("/deaf?open")));
  const auto start = Clock::now();
  WebSocket::endNetworkThreads();
  // Generous: only an end that outlives the bound by far (one that hangs) fails here.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(WebSocket::CLOSE_SECONDS + 15));
  EXPECT_EQ(WebSocket::closesUnderWay(), 0u);
  const std::vector<std::string> closes = peer.lines("CLOSE");
  EXPECT_EQ(closes, std::vector<std::string>(2, "CLOSE code=1000"));
  for (const char* path : {"/deaf?closing", "/deaf?open"}) {
    const std::vector<std::string> log = connectionLog(peer, path);
    EXPECT_NE(std::find(log.begin(), log.end(), std::string("END ") + path), log.end()) << path;
  }
  EXPECT_EQ(recorder.sequence(), "open") << "no word to the delegate";
}

}  // namespace
