// The web socket protocol on the wire, as a client speaks it: what the socket's network link
// (engine/network/WebSocketLink.cpp) runs over the bytes the transport carries. Everything here
// reads or writes bytes in memory and knows nothing of connections, threads or the script, so
// each reader of the server's bytes can be tested and fuzzed on its own:
// - `TlsSession`: the TLS of a wss connection over memory buffers, with `clientTlsContext`;
// - `MaskKeys`, `appendFrame`, `OwedPongs`: what the client writes;
// - `Handshake`: the opening handshake's request and the reading and checking of its answer,
//   redirects included;
// - `FrameReader`, `MessageAssembler`, `Utf8Check`, `closePayloadFault`: the server's frames,
//   held to the rules, and gathered into whole messages.
// A rule the server broke is a `Fault`: the close status that answers it and a short text for
// the log that quotes at most a few bytes of what the server sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "network/WebSocket.h"

// OpenSSL's types, without its headers (its calls are made through network/WebSocketCalls.h).
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct bio_st BIO;

namespace gx {
namespace network {
namespace wire {

// Opcodes of the frames.
constexpr int kContinuation = 0x0, kText = 0x1, kBinary = 0x2, kClose = 0x8, kPing = 0x9, kPong = 0xA;
// What a control frame may carry.
constexpr size_t kMaxControlPayload = 125;
// Close statuses the client sends.
constexpr int kNormalClosure = 1000, kProtocolError = 1002, kInvalidPayload = 1007, kPolicyViolation = 1008,
              kMessageTooLarge = 1009;
// The longest answer to the handshake we read, its most fields, and the redirects we follow.
constexpr size_t kMaxAnswerBytes = 16 * 1024;
constexpr size_t kMaxAnswerFields = 100;
constexpr int kMaxRedirects = 3;
// The longest host name a redirect may name (DNS allows 253 bytes).
constexpr size_t kMaxHostBytes = 253;
// Pongs owed to the peer beyond which we stop reading until they are written: a peer that pings
// without reading our answers cannot make us hold more.
constexpr size_t kMaxOwedPongs = 256;
// The most characters of the server's text that a log line quotes.
constexpr size_t kQuotedBytes = 64;

// A rule that the peer's bytes broke: the close status that answers it (0: none broken), and
// what the peer sent, for the log ("a masked frame (frame header 81 85)").
struct Fault {
  int status = 0;
  std::string what;

  bool broken() const { return status != 0; }
};

// The server's text for a log line, in at most `kQuotedBytes` characters: printable ASCII as it
// is, other bytes as \xNN, and "..." when there was more.
std::string quoted(const std::string& text);
// Bytes as hex pairs separated by spaces ("81 85").
std::string hexOf(const unsigned char* bytes, size_t length);

// ===============================================================================================
// TLS
// ===============================================================================================

// The client TLS context that verifies every peer (SSL_VERIFY_PEER) against the certificates in
// the PEM file `anchors` and no others: the engine's standard anchors, or the application's own
// file when it installed one. Reading the anchors costs tens of milliseconds, so the context of
// the latest file is kept and shared by the sessions; another file replaces it, so the process
// keeps one at most, whatever hosts it connects to (the host is checked by each session). Each
// call gives a reference of the caller's own (SSL_CTX_free); null when the file cannot be read.
SSL_CTX* clientTlsContext(const std::string& anchors);

// The TLS of one wss connection over the bytes the transport carries: the peer's bytes go in and
// come out as plaintext; what we send goes in as plaintext and waits as bytes for the wire. The
// peer's certificate must chain to the context's anchors and name `host` (a host name, or an
// address checked as one); the host name, not an address, is sent as the server name (SNI).
class TlsSession {
 public:
  // Null, with `failure` set, when the session cannot be made (no host to check, no memory).
  static std::unique_ptr<TlsSession> start(SSL_CTX* context, const std::string& host, std::string* failure);
  ~TlsSession();
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // The peer's bytes; false when the TLS failed (`failure()` says why).
  bool feed(const char* bytes, size_t length);
  // The next plaintext, up to `size` bytes: their count, 0 when none is ready (or the handshake
  // is not done), -1 when the TLS failed.
  long readPlain(char* buffer, size_t size);
  // Plaintext to send: afterwards its bytes wait in `takeOutgoing`. While the peer renegotiates
  // (TLS 1.2), TLS takes no plaintext until the peer's handshake bytes have come: the bytes
  // then wait in the session (`writePending`), and go, in order and ahead of anything sent
  // later, once `readPlain` has read what they waited for. Meanwhile TLS's own handshake bytes
  // wait in `takeOutgoing` as ever, and must go at once: the peer waits for them.
  bool send(const unsigned char* bytes, size_t length);
  bool writePending() const { return !_unsent.empty(); }
  // Tells the peer that we are done (close_notify), after what waits to be written.
  void end();
  bool hasOutgoing() const;
  // Appends the bytes that wait for the wire to `out`.
  void takeOutgoing(std::vector<unsigned char>& out);

  bool handshakeDone() const { return _handshakeDone; }
  // The peer's renegotiation (TLS 1.2) is under way: a new handshake began after the first.
  bool renegotiating() const;
  bool peerEnded() const { return _peerEnded; }
  const std::string& failure() const { return _failure; }

 private:
  TlsSession(SSL* ssl, BIO* incoming, BIO* outgoing) : _ssl(ssl), _incoming(incoming), _outgoing(outgoing) {}
  bool advanceHandshake();
  bool writeUnsent();
  bool fail(const std::string& why);

  SSL* _ssl;       // owned
  BIO* _incoming;  // the peer's bytes, owned by _ssl
  BIO* _outgoing;  // the bytes for the wire, owned by _ssl
  bool _handshakeDone = false;
  bool _peerEnded = false;  // the peer's close_notify came
  std::vector<unsigned char> _unsent;  // plaintext that waits for the peer's renegotiation
  bool _endOwed = false;               // close_notify goes once nothing waits
  std::string _failure;
};

// ===============================================================================================
// What the client writes
// ===============================================================================================

// Masking keys and handshake nonces, which no one may predict: from the system's random source
// (getrandom), a pool at a time.
class MaskKeys {
 public:
  void next(unsigned char key[4]);
  void fill(unsigned char* bytes, size_t length);

 private:
  void refill();

  unsigned char _pool[256];
  size_t _used = sizeof(_pool);  // bytes of the pool already given out
};

// One frame of ours, appended to `out`: masked with a new key, as every frame a client sends
// must be.
void appendFrame(std::vector<unsigned char>& out, int opcode, bool fin, const void* payload, size_t length,
                 MaskKeys& keys);

// The pongs owed to the peer: each ping is answered with its payload, in the order the pings
// came.
class OwedPongs {
 public:
  // Owes the answer to a ping of `length` bytes (at most a control frame's). True when
  // `kMaxOwedPongs` or more are owed: reading should stop until they are written.
  bool owe(const unsigned char* payload, size_t length);
  // Appends every owed pong to `out`, in order; none is owed afterwards.
  void write(std::vector<unsigned char>& out, MaskKeys& keys);
  void clear() { _payloads.clear(); }
  bool empty() const { return _payloads.empty(); }

 private:
  std::deque<std::vector<unsigned char>> _payloads;  // the pings' payloads, oldest first
};

// ===============================================================================================
// The opening handshake
// ===============================================================================================

// The opening handshake of one socket, across the redirects it follows: the request of each
// connection, then the server's answer read as it comes and checked. The answer opens a web
// socket only with status 101, "Upgrade: websocket", "Connection: Upgrade", the
// Sec-WebSocket-Accept of our key, no extensions and a protocol we offered (or none). A redirect
// (301, 302, 303, 307, 308) goes to its Location: a path on the same server, "//host[:port]/path"
// (another server, with the scheme of the connection it came on), or a ws, wss, http or https
// URL (http and https standing for ws and wss), at most `kMaxRedirects` times and never from
// wss to ws. The answer is bounded: `kMaxAnswerBytes` up to its blank line (which bounds each
// line too), `kMaxAnswerFields` fields. Only the request written on a connection is answered
// there: bytes the server sends before it fail the handshake.
class Handshake {
 public:
  enum class Step {
    MORE,      // the answer is not whole yet
    OPEN,      // the web socket is open; `rest()` holds the first bytes of its frames
    REDIRECT,  // the server sends us on: connect to `next()` and send a new request
    FAILED,    // `failure()` says why, for the log
  };

  // `protocols`: the names offered, in order.
  explicit Handshake(std::vector<std::string> protocols) : _protocols(std::move(protocols)) {}

  // A new Sec-WebSocket-Key: 16 random bytes in base64.
  static std::string newKey(MaskKeys& keys);
  // A new connection to `target`: its answer is read afresh, once its request is written.
  void begin(const WsAddress& target);
  // The request that opens it, with `key` as its Sec-WebSocket-Key, which the answer must
  // confirm.
  std::string request(const std::string& key);
  // The server's bytes, until a step other than MORE, which every later call answers again:
  // nothing more is read on this connection.
  Step read(const char* bytes, size_t length);

  // After OPEN or REDIRECT: what came after the answer's blank line.
  const std::string& rest() const { return _rest; }
  // After REDIRECT: where to connect next (its host printable, at most `kMaxHostBytes`).
  const WsAddress& next() const { return _next; }
  // After FAILED: why, quoting at most a few bytes of what the server sent.
  const std::string& failure() const { return _failure; }

 private:
  struct Answer;
  Step judge(const std::string& head);
  std::string openingFault(const Answer& answer) const;
  Step redirect(const std::string& location);
  Step fail(const std::string& why);

  std::vector<std::string> _protocols;  // offered
  WsAddress _target;                    // the connection the answer comes on
  std::string _key;                     // its Sec-WebSocket-Key
  std::string _answer;                  // the answer so far
  Step _step = Step::MORE;              // where the answer on this connection stands
  int _redirects = 0;                   // followed so far
  std::string _rest;
  WsAddress _next;
  std::string _failure;
};

// ===============================================================================================
// The server's frames
// ===============================================================================================

// Where a text message stands in its UTF-8, which may be cut anywhere between frames: the
// ranges of RFC 3629 (no overlong forms, no surrogates, nothing above U+10FFFF).
class Utf8Check {
 public:
  // False at the first byte that no valid text can hold where it stands.
  bool feed(const char* bytes, size_t length);
  // Whether the text fed so far ends on a whole character.
  bool complete() const { return _continuations == 0; }

 private:
  int _continuations = 0;                   // bytes still owed by the character begun
  unsigned char _low = 0x80, _high = 0xBF;  // the range the next continuation byte must fall in
};

// What a close frame may carry: nothing, or a status that one endpoint may send another (1004
// is reserved; 1005, 1006 and 1015 only name what happened locally; 3000 to 4999 belong to
// libraries and applications) followed by a reason in UTF-8. No fault when it is fine.
Fault closePayloadFault(const unsigned char* payload, size_t length);

// Reads the peer's frames from its bytes as they come, in pieces of any size, holding every
// header to the rules a server's frames must keep: no reserved bits, a known opcode, control
// frames whole and at most 125 bytes, continuations only inside a message and new messages
// only outside one, no mask, a length below 2^63. It hands over a data frame's payload in
// pieces as it arrives and a control frame whole. The first fault ends the stream: the reader
// hands over nothing more and answers every later read with that fault. Nothing after a close
// frame is read: it is the peer's last.
class FrameReader {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // A data frame of `length` bytes begins; `begins` when it opens a message. The answer is a
    // fault to fail the connection with, or none.
    virtual Fault onDataFrame(uint64_t length, bool begins, bool binary) = 0;
    virtual Fault onDataPiece(const char* bytes, size_t length, bool messageEnds) = 0;
    virtual Fault onControlFrame(int opcode, const unsigned char* payload, size_t length) = 0;
  };

  // Reads all of the bytes, or up to the first fault (the reader's or the listener's), which it
  // answers.
  Fault read(const char* bytes, size_t length, Listener& listener);
  bool closed() const { return _closed; }

 private:
  Fault readHeaderByte(unsigned char byte, Listener& listener);
  Fault checkFirstByte() const;
  Fault checkSecondByte() const;
  size_t headerBytesNeeded() const;
  Fault beginFrame(Listener& listener);
  Fault readPayload(const unsigned char* bytes, size_t length, Listener& listener);
  Fault endFrame(Listener& listener);
  bool isControl() const { return (_opcode & 0x8) != 0; }
  Fault broken(const std::string& what) const;

  unsigned char _header[10];  // the header so far: 2 bytes and up to 8 of length (no mask from a server)
  size_t _headerBytes = 0;
  bool _inPayload = false;
  int _opcode = 0;
  bool _fin = false;
  uint64_t _remaining = 0;              // payload bytes of the frame still to come
  bool _messageOpen = false;            // a data message has begun and its final frame is to come
  bool _messageBinary = false;
  bool _closed = false;                 // the peer's close frame came
  Fault _fault;                         // the first fault, which ends the stream
  std::vector<unsigned char> _control;  // the control frame's payload so far
};

// Gathers the payloads of the peer's data frames into whole messages: a message may not pass
// `limit` bytes (1009, judged by its frames' announced lengths before any byte of them is
// kept), and a text message must be UTF-8 (1007, judged as the bytes come, so a character split
// between two frames is whole and a bad byte ends the message at once).
class MessageAssembler {
 public:
  Fault beginFrame(uint64_t length, bool begins, bool binary, size_t limit);
  // One piece of the frame's payload. When it ends the message, `whole` (const char* bytes,
  // size_t length, bool binary) gets the message and answers with a fault or none.
  template <class Whole>
  Fault addPiece(const char* bytes, size_t length, bool messageEnds, Whole whole) {
    if (!_binary && !_text.feed(bytes, length)) return notUtf8();
    // A message that comes in one piece (most do) is taken from the buffer it was read into.
    const bool onePiece = messageEnds && _gathered.empty();
    if (!onePiece && length > 0) _gathered.insert(_gathered.end(), bytes, bytes + length);
    if (!messageEnds) return {};
    // The message's last frame must end on a whole character.
    if (!_binary && !_text.complete()) return notUtf8();
    Fault fault = onePiece ? whole(bytes, length, _binary) : whole(_gathered.data(), _gathered.size(), _binary);
    forget();
    return fault;
  }
  // Drops the message under way.
  void forget();

 private:
  static Fault notUtf8();

  uint64_t _messageBytes = 0;  // the message under way, by its frames' announced lengths
  std::vector<char> _gathered;  // its bytes so far, when it comes in several pieces
  bool _binary = false;
  Utf8Check _text;
};

}  // namespace wire
}  // namespace network
}  // namespace gx
