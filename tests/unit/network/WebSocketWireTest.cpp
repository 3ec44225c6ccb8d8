// The web socket's wire on its own, in memory: the frame reader and the message assembler (a
// fault ends the stream, a message's limit judged before its bytes are kept, any cutting of
// the bytes reads the same), the handshake's answer (its bounds, the redirects it follows and
// the log text it gives, which quotes at most a few bytes of the server's, and the connection
// whose request it answers), and TLS against a server made here over memory buffers (the
// certificate checked against the session's host, by name or by address, and the anchors of the
// file alone; a renegotiation of the server's).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <openssl/ssl.h>

#include "network/WebSocketWire.h"
#include "support/HttpPeer.h"

namespace {

namespace wire = gx::network::wire;
using gx::network::WsAddress;
using Step = wire::Handshake::Step;

constexpr size_t kDefaultLimit = gx::network::WebSocket::DEFAULT_MAX_MESSAGE_BYTES;

std::string bytesOfHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// ===============================================================================================
// Frames
// ===============================================================================================

// What a connection does with the reader's frames, as a line of events: messages gathered by
// the assembler under a limit, pings and closes.
class FrameLog : public wire::FrameReader::Listener {
 public:
  explicit FrameLog(size_t limit) : limit_(limit) {}

  // Reads `bytes` in pieces of `piece` bytes; the events, then "fault <status>" when one came.
  std::string readAll(const std::string& bytes, size_t piece) {
    wire::Fault fault;
    for (size_t at = 0; at < bytes.size() && !fault.broken(); at += piece) {
      fault = reader.read(bytes.data() + at, std::min(piece, bytes.size() - at), *this);
    }
    return fault.broken() ? events + "fault " + std::to_string(fault.status) : events;
  }

  wire::Fault onDataFrame(uint64_t length, bool begins, bool binary) override {
    events += "frame " + std::to_string(length) + " ";
    return message.beginFrame(length, begins, binary, limit_);
  }
  wire::Fault onDataPiece(const char* bytes, size_t length, bool messageEnds) override {
    return message.addPiece(bytes, length, messageEnds, [this](const char* whole, size_t wholeLength, bool binary) {
      events += std::string(binary ? "binary " : "text ") + std::string(whole, wholeLength) + " ";
      return wire::Fault();
    });
  }
  wire::Fault onControlFrame(int opcode, const unsigned char* payload, size_t length) override {
    events += "control " + std::to_string(opcode) + ":" + std::string(payload, payload + length) + " ";
    return {};
  }

  wire::FrameReader reader;
  wire::MessageAssembler message;
  std::string events;

 private:
  size_t limit_;
};

// However the bytes are cut, the reader hands over the same frames, messages and fault; once a
// fault came, every later read answers with it and hands over nothing.
TEST(WebSocketWireFrames, AnyCuttingReadsTheSameAndAFaultEndsTheStream) {
  using namespace std::string_literals;
  struct Case {
    const char* hex;
    size_t limit;
    std::string events;
  } cases[] = {
      // "hel", a ping "p" between the fragments, "lo", then binary 00 ff.
      {"010368656c" "890170" "80026c6f" "820200ff", 1000,
       "frame 3 control 9:p frame 2 text hello frame 2 binary \0\xff "s},
      // A close frame is the last thing read.
      {"880203e8" "810161", 1000, "control 8:\x03\xe8 "s},
      // "ab", then a continuation with no message begun: the text after it is never read.
      {"81026162" "800163" "810164", 1000, "frame 2 text ab fault 1002"},
      // Text that is not UTF-8, then more.
      {"8102c328" "810161", 1000, "frame 2 fault 1007"},
      // A message of 6 bytes under a limit of 5, in two frames: judged at the second header,
      // before a byte of it is kept.
      {"0103616263" "8003646566", 5, "frame 3 frame 3 fault 1009"},
      // A frame that announces 2^62 bytes: refused at its header.
      {"827f4000000000000000", kDefaultLimit, "frame 4611686018427387904 fault 1009"},
  };
  for (const Case& c : cases) {
    const std::string bytes = bytesOfHex(c.hex);
    for (size_t piece : {bytes.size(), size_t(1), size_t(3)}) {
      FrameLog log(c.limit);
      EXPECT_EQ(log.readAll(bytes, piece), c.events) << c.hex << " in pieces of " << piece;
      if (c.events.find("fault") == std::string::npos) continue;
      const std::string before = log.events;
      EXPECT_TRUE(log.reader.read("\x81\x01z", 3, log).broken()) << c.hex;
      EXPECT_EQ(log.events, before) << c.hex;
    }
  }
}

// ===============================================================================================
// The handshake's answer
// ===============================================================================================

// The key of the handshake example and the accept that answers it.
const char* const kKey = "dGhlIHNhbXBsZSBub25jZQ==";
const char* const kAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

std::string soundAnswer(const std::string& extra = "") {
  return std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n") +
         "Sec-WebSocket-Accept: " + kAccept + "\r\n" + extra + "\r\n";
}

struct Judged {
  Step step;
  std::string failure;
  WsAddress next;
  std::string rest;
};

// The answer read on a connection to `from`, in pieces of `piece` bytes.
Judged judge(const std::string& answer, const std::string& from = "ws://example/", size_t piece = 0) {
  wire::Handshake handshake({"chat"});
  handshake.begin(gx::network::parseWebSocketUrl(from));
  handshake.request(kKey);
  Step step = Step::MORE;
  if (piece == 0) piece = answer.size() + 1;
  size_t at = 0;
  for (; at < answer.size() && step == Step::MORE; at += piece) {
    step = handshake.read(answer.data() + at, std::min(piece, answer.size() - at));
  }
  // What follows the answer: the rest of the piece it ended in, and the pieces not read.
  return {step, handshake.failure(), handshake.next(), handshake.rest() + answer.substr(std::min(at, answer.size()))};
}

TEST(WebSocketWireHandshake, AnswersOpenFailOrRedirectWithinTheirBounds) {
  // The answer's own three fields and `count` more.
  const auto fields = [](size_t count) {
    std::string lines;
    for (size_t i = 3; i < count; ++i) lines += "X-Field: " + std::to_string(i) + "\r\n";
    return soundAnswer(lines);
  };
  const std::string longHost(wire::kMaxHostBytes + 1, 'h');
  struct Case {
    std::string answer;
    std::string from;
    Step step;
    std::string failure;  // or, for a redirect, the URL it goes to as host:port/path
  } cases[] = {
      {soundAnswer("Sec-WebSocket-Protocol: chat\r\n") + "\x81\x01" "a", "ws://example/", Step::OPEN, ""},
      // Fields up to the bound are read; one more fails.
      {fields(wire::kMaxAnswerFields), "ws://example/", Step::OPEN, ""},
      {fields(wire::kMaxAnswerFields + 1), "ws://example/", Step::FAILED, "the answer has more than 100 fields"},
      // The status is three digits: 1011 is not 101.
      {"HTTP/1.1 1011 Switching\r\n\r\n", "ws://example/", Step::FAILED, "the answer is not HTTP"},
      {"HTTP/1.1 10\r\n\r\n", "ws://example/", Step::FAILED, "the answer is not HTTP"},
      // What the server sent is quoted, at most 64 bytes of it, control bytes escaped.
      {"HTTP/1.1 404 " + std::string(20000, 'x') + "\r\n\r\n", "ws://example/", Step::FAILED,
       "the answer to the handshake is too long"},
      {"HTTP/1.1 404 " + std::string(1000, 'x') + "\r\n\r\n", "ws://example/", Step::FAILED,
       "the server answered \"HTTP/1.1 404 " + std::string(51, 'x') + "...\""},
      {soundAnswer("Sec-WebSocket-Protocol: a\x01\x7f" "b\r\n"), "ws://example/", Step::FAILED,
       "the server chose the protocol \"a\\x01\\x7fb\", which was not offered"},
      {soundAnswer("Sec-WebSocket-Extensions: " + std::string(100, 'e') + "\r\n"), "ws://example/", Step::FAILED,
       "the server chose extensions that were not offered (" + std::string(64, 'e') + "...)"},
      // Redirects: a path, a URL of each scheme we speak, never from wss to ws.
      {"HTTP/1.1 302 Found\r\nLocation: /elsewhere?x=1\r\n\r\n", "ws://example:81/", Step::REDIRECT, "example:81/elsewhere?x=1"},
      {"HTTP/1.1 301 Moved\r\nLocation: https://other/x\r\n\r\n", "ws://example/", Step::REDIRECT, "other:443/x tls"},
      {"HTTP/1.1 307 Moved\r\nLocation: HTTP://other:8/\r\n\r\n", "ws://example/", Step::REDIRECT, "other:8/"},
      {"HTTP/1.1 308 Moved\r\nLocation: ws://other/\r\n\r\n", "wss://example/", Step::FAILED,
       "a redirect from wss to ws (ws://other/)"},
      // A Location that would bend the next request, or name no host we could reach.
      {"HTTP/1.1 302 Found\r\nLocation: /a\nX-Injected: 1\r\n\r\n", "ws://example/", Step::FAILED,
       "a redirect to \"/a\\x0aX-Injected: 1\""},
      {"HTTP/1.1 302 Found\r\nLocation: /a b\r\n\r\n", "ws://example/", Step::FAILED, "a redirect to \"/a b\""},
      {"HTTP/1.1 302 Found\r\nLocation: ws://exam\x94le/\r\n\r\n", "ws://example/", Step::FAILED,
       "a redirect to \"ws://exam\\x94le/\""},
      {"HTTP/1.1 302 Found\r\nLocation: ws:///x\r\n\r\n", "ws://example/", Step::FAILED, "a redirect to \"ws:///x\""},
      {"HTTP/1.1 302 Found\r\nLocation: ws://" + longHost + "/\r\n\r\n", "ws://example/", Step::FAILED,
       "a redirect to \"ws://" + longHost.substr(0, 59) + "...\""},
      {"HTTP/1.1 302 Found\r\n\r\n", "ws://example/", Step::FAILED, "a redirect to \"\""},
      // "//host/path" names another server, reached with the scheme of the connection it came on.
      {"HTTP/1.1 302 Found\r\nLocation: //other.example/x?y=1\r\n\r\n", "ws://example:81/", Step::REDIRECT,
       "other.example:80/x?y=1"},
      {"HTTP/1.1 307 Moved\r\nLocation: //other:8443\r\n\r\n", "wss://example/", Step::REDIRECT, "other:8443/ tls"},
      {"HTTP/1.1 302 Found\r\nLocation: ///x\r\n\r\n", "ws://example/", Step::FAILED, "a redirect to \"///x\""},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t(0), size_t(1), size_t(7)}) {
      const Judged judged = judge(c.answer, c.from, piece);
      const std::string what = c.answer.substr(0, 60) + " in pieces of " + std::to_string(piece);
      ASSERT_EQ(judged.step, c.step) << what << ": " << judged.failure;
      if (c.step == Step::FAILED) {
        EXPECT_EQ(judged.failure, c.failure) << what;
      }
      if (c.step == Step::OPEN) {
        EXPECT_EQ(judged.rest, c.answer.substr(c.answer.find("\r\n\r\n") + 4)) << what;
      }
      if (c.step == Step::REDIRECT) {
        const std::string to = judged.next.host + ":" + std::to_string(judged.next.port) + judged.next.path +
                               (judged.next.useTls ? " tls" : "");
        EXPECT_EQ(to, c.failure) << what;
      }
    }
  }
}

// The head of the answer may take up to 16 KiB before its blank line, however it is cut; a
// byte more fails it.
TEST(WebSocketWireHandshake, TheAnswerIsBoundedWhereverItsBlankLineFalls) {
  std::string head = soundAnswer("X-Pad: ");
  head.resize(head.size() - 2);  // without the blank line
  head.resize(wire::kMaxAnswerBytes, 'p');
  for (size_t piece : {size_t(0), size_t(1), size_t(4096)}) {
    EXPECT_EQ(judge(head + "\r\n\r\n", "ws://example/", piece).step, Step::OPEN) << piece;
    EXPECT_EQ(judge(head + "p\r\n\r\n", "ws://example/", piece).failure, "the answer to the handshake is too long")
        << piece;
  }
}

// A loop of redirects is followed three times; the fourth is refused.
TEST(WebSocketWireHandshake, RedirectsAreFollowedThreeTimes) {
  wire::Handshake handshake({"chat"});
  WsAddress target = gx::network::parseWebSocketUrl("ws://example/");
  const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: /again\r\n\r\n";
  for (int i = 0; i < wire::kMaxRedirects; ++i) {
    handshake.begin(target);
    handshake.request(kKey);
    ASSERT_EQ(handshake.read(redirect.data(), redirect.size()), Step::REDIRECT) << i;
    target = handshake.next();
  }
  handshake.begin(target);
  handshake.request(kKey);
  EXPECT_EQ(handshake.read(redirect.data(), redirect.size()), Step::FAILED);
  EXPECT_EQ(handshake.failure(), "too many redirects");
}

// An answer is judged against the key of the request written on its own connection: bytes that
// come before that request (on a first connection, or on the one a redirect made, whose server
// might repeat the accept of the first server's key) answer nothing and fail the handshake.
TEST(WebSocketWireHandshake, AnAnswerIsJudgedOnlyAfterItsConnectionsRequest) {
  const std::string answer = soundAnswer();
  const std::string early =
      "the server sent \"HTTP/1.1 101 Switching Protocols\\x0d\\x0aUpgrade: websocket\\x0d...\" before the request";
  {
    wire::Handshake handshake({"chat"});
    handshake.begin(gx::network::parseWebSocketUrl("ws://example/"));
    EXPECT_EQ(handshake.read(answer.data(), answer.size()), Step::FAILED);
    EXPECT_EQ(handshake.failure(), early);
  }
  wire::Handshake handshake({"chat"});
  handshake.begin(gx::network::parseWebSocketUrl("ws://first/"));
  handshake.request(kKey);
  const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: ws://second/\r\n\r\n";
  ASSERT_EQ(handshake.read(redirect.data(), redirect.size()), Step::REDIRECT);
  handshake.begin(handshake.next());
  // The second server answers with the accept of the key the first server was sent.
  EXPECT_EQ(handshake.read(answer.data(), answer.size()), Step::FAILED);
  EXPECT_EQ(handshake.failure(), early);
}

// ===============================================================================================
// TLS
// ===============================================================================================

// A TLS server over memory buffers, with one of the test peer's certificates.
class MemoryTlsServer {
 public:
  // `maxVersion`: the newest TLS it speaks (0: any).
  explicit MemoryTlsServer(const std::string& leaf, int maxVersion = 0) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (maxVersion != 0) SSL_CTX_set_max_proto_version(context_, maxVersion);
    const std::string folder = gxtest::HttpPeer::certificateFolder();
    SSL_CTX_use_certificate_file(context_, (folder + "/" + leaf + ".pem").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(context_, (folder + "/" + leaf + ".key").c_str(), SSL_FILETYPE_PEM);
    ssl_ = SSL_new(context_);
    incoming_ = BIO_new(BIO_s_mem());
    outgoing_ = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl_, incoming_, outgoing_);
    SSL_set_accept_state(ssl_);
  }
  ~MemoryTlsServer() {
    SSL_free(ssl_);
    SSL_CTX_free(context_);
  }

  // Trades bytes with the client until neither has more to say; what the client's plaintext
  // held goes to `heard`, and the server's plaintext `say` goes once its handshake is done.
  void talk(wire::TlsSession& client, const std::string& say, std::string* heard) {
    bool said = false;
    for (int round = 0; round < 20; ++round) {
      hear(client, heard);
      if (SSL_is_init_finished(ssl_) && !said) {
        SSL_write(ssl_, say.data(), static_cast<int>(say.size()));
        said = true;
      }
      if (!answer(client)) return;
    }
  }
  // Asks the client for a new handshake (TLS 1.2 and before): the request waits to go.
  bool renegotiate() { return SSL_renegotiate(ssl_) == 1 && SSL_do_handshake(ssl_) <= 1; }
  int renegotiations() const { return static_cast<int>(SSL_num_renegotiations(ssl_)); }

  // One turn each way: the client's bytes to the server, whose plaintext goes to `heard`; the
  // server's bytes to the client, whose plaintext goes to `clientHeard`. False once the client
  // failed.
  bool trade(wire::TlsSession& client, std::string* heard, std::string* clientHeard) {
    hear(client, heard);
    if (!answer(client)) return false;
    char buffer[4096];
    long got = 0;
    while ((got = client.readPlain(buffer, sizeof(buffer))) > 0) clientHeard->append(buffer, static_cast<size_t>(got));
    return got == 0;
  }
  // The server name the client asked for, or "" for none.
  std::string serverName() const {
    const char* name = SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name);
    return name != nullptr ? name : "";
  }
  SSL* ssl() const { return ssl_; }

 private:
  // The client's bytes to the server, whose plaintext goes to `heard`.
  void hear(wire::TlsSession& client, std::string* heard) {
    std::vector<unsigned char> toServer;
    client.takeOutgoing(toServer);
    if (!toServer.empty()) BIO_write(incoming_, toServer.data(), static_cast<int>(toServer.size()));
    char buffer[4096];
    int read = 0;
    while ((read = SSL_read(ssl_, buffer, sizeof(buffer))) > 0) heard->append(buffer, static_cast<size_t>(read));
  }
  // The server's bytes to the client; false once the client failed.
  bool answer(wire::TlsSession& client) {
    std::vector<char> toClient(static_cast<size_t>(BIO_ctrl_pending(outgoing_)));
    if (!toClient.empty()) BIO_read(outgoing_, toClient.data(), static_cast<int>(toClient.size()));
    return client.feed(toClient.data(), toClient.size());
  }

  SSL_CTX* context_;
  SSL* ssl_;
  BIO* incoming_;
  BIO* outgoing_;
};

// The peer's certificate must chain to the anchors of the file alone and name the session's
// host: an address is checked as an address and sent as no server name. Every session shares
// one context per anchors file, whatever its host.
TEST(WebSocketWireTls, TheCertificateIsCheckedAgainstTheAnchorsAndTheSessionsHost) {
  const std::string folder = gxtest::HttpPeer::certificateFolder();
  struct Case {
    const char* anchors;
    const char* host;
    const char* leaf;  // server: IP 127.0.0.1; other: DNS other.invalid; both signed by CA-A
    const char* failure;  // null: the session opens
    const char* serverName;
  } cases[] = {
      {"ca-a", "127.0.0.1", "server", nullptr, ""},
      {"ca-a", "other.invalid", "other", nullptr, "other.invalid"},
      {"ca-a", "other.invalid", "server", "certificate: hostname mismatch", "other.invalid"},
      {"ca-a", "127.0.0.1", "other", "certificate: IP address mismatch", ""},
      {"ca-a", "elsewhere.invalid", "other", "certificate: hostname mismatch", "elsewhere.invalid"},
      {"ca-b", "127.0.0.1", "server", "certificate: unable to get local issuer certificate", ""},
  };
  SSL_CTX* shared = wire::clientTlsContext(folder + "/ca-a.pem");
  ASSERT_NE(shared, nullptr);
  for (const Case& c : cases) {
    SSL_CTX* context = wire::clientTlsContext(folder + "/" + c.anchors + ".pem");
    ASSERT_NE(context, nullptr) << c.anchors;
    EXPECT_EQ(context == shared, std::string(c.anchors) == "ca-a") << "one context per anchors file";
    std::string failure;
    std::unique_ptr<wire::TlsSession> client = wire::TlsSession::start(context, c.host, &failure);
    ASSERT_NE(client, nullptr) << failure;
    MemoryTlsServer server(c.leaf);
    std::string heard;
    const std::string hello = "hello";
    server.talk(*client, "world", &heard);
    EXPECT_EQ(server.serverName(), c.serverName) << c.host;
    if (c.failure != nullptr) {
      EXPECT_FALSE(client->handshakeDone()) << c.host << " with " << c.leaf;
      EXPECT_EQ(client->failure(), c.failure) << c.host << " with " << c.leaf;
    } else {
      ASSERT_TRUE(client->handshakeDone()) << c.host << ": " << client->failure();
      char plain[64];
      const long read = client->readPlain(plain, sizeof(plain));
      EXPECT_EQ(std::string(plain, static_cast<size_t>(std::max(read, 0L))), "world") << c.host;
      ASSERT_TRUE(client->send(reinterpret_cast<const unsigned char*>(hello.data()), hello.size()));
      server.talk(*client, "", &heard);
      EXPECT_EQ(heard, "hello") << c.host;
    }
    client.reset();
    SSL_CTX_free(context);
  }
  SSL_CTX_free(shared);
  // A file that cannot be read makes no context; no host makes no session.
  EXPECT_EQ(wire::clientTlsContext(folder + "/missing.pem"), nullptr);
  SSL_CTX* context = wire::clientTlsContext(folder + "/ca-a.pem");
  std::string failure;
  EXPECT_EQ(wire::TlsSession::start(context, "", &failure), nullptr);
  EXPECT_EQ(failure, "no host to check the certificate against");
  SSL_CTX_free(context);
}

// A TLS 1.2 server that renegotiates: what the client sends while the new handshake waits for
// the server's bytes is held, then goes whole and in order once they came; the connection goes
// on both ways, and a close_notify asked for meanwhile follows what was held.
TEST(WebSocketWireTls, AWriteDuringTheServersRenegotiationGoesOnceItsHandshakeIsRead) {
  const std::string folder = gxtest::HttpPeer::certificateFolder();
  SSL_CTX* context = wire::clientTlsContext(folder + "/ca-a.pem");
  ASSERT_NE(context, nullptr);
  for (const bool endsAfter : {false, true}) {
    std::string failure;
    std::unique_ptr<wire::TlsSession> client = wire::TlsSession::start(context, "127.0.0.1", &failure);
    ASSERT_NE(client, nullptr) << failure;
    MemoryTlsServer server("server", TLS1_2_VERSION);
    std::string heard, clientHeard;
    server.talk(*client, "", &heard);
    ASSERT_TRUE(client->handshakeDone()) << client->failure();
    EXPECT_FALSE(client->renegotiating()) << "the first handshake is no renegotiation";
    ASSERT_TRUE(server.renegotiate());
    // The client reads the server's request and answers it; the new handshake now waits for the
    // server.
    ASSERT_TRUE(server.trade(*client, &heard, &clientHeard)) << client->failure();
    const auto say = [&](const std::string& text) {
      return client->send(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    };
    EXPECT_TRUE(client->renegotiating());
    ASSERT_TRUE(say("first ")) << client->failure();
    ASSERT_TRUE(say("second")) << client->failure();
    EXPECT_TRUE(client->writePending());
    if (endsAfter) client->end();
    for (int round = 0; round < 10 && (client->writePending() || client->hasOutgoing()); ++round) {
      ASSERT_TRUE(server.trade(*client, &heard, &clientHeard)) << client->failure();
    }
    EXPECT_FALSE(client->writePending());
    EXPECT_FALSE(client->renegotiating());
    EXPECT_EQ(heard, "first second");
    EXPECT_EQ(server.renegotiations(), 1);
    if (!endsAfter) {
      ASSERT_TRUE(say(" third")) << client->failure();
      ASSERT_TRUE(server.trade(*client, &heard, &clientHeard)) << client->failure();
      EXPECT_EQ(heard, "first second third");
    } else {
      EXPECT_EQ(SSL_get_shutdown(server.ssl()) & SSL_RECEIVED_SHUTDOWN, SSL_RECEIVED_SHUTDOWN) << "close_notify came";
    }
  }
  SSL_CTX_free(context);
}

// Masking keys are neither one key over and over nor the same for two connections.
TEST(WebSocketWireMasks, KeysComeFromTheRandomSource) {
  wire::MaskKeys first, second;
  std::vector<unsigned char> a(1024), b(1024);
  first.fill(a.data(), a.size());
  second.fill(b.data(), b.size());
  EXPECT_NE(a, b);
  EXPECT_FALSE(std::equal(a.begin() + 4, a.end(), a.begin())) << "a key that repeats";
}

}  // namespace
