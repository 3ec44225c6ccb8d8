#include "network/WebSocket.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <utility>

#include <arpa/inet.h>
#include <sys/random.h>

#include <libwebsockets.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "base/ConsoleLog.h"
#include "host/HttpTransfer.h"
#include "host/RunLoop.h"
#include "network/WebSocketCalls.h"

namespace gx {
namespace network {

namespace {

// The largest piece one write puts on the wire; a longer message goes out in fragments.
constexpr size_t kPieceBytes = 2048;
// Whole short messages that one write may carry together.
constexpr size_t kWriteBytes = 16 * kPieceBytes;
// What a waiting message costs beyond its bytes, so that empty messages count too.
constexpr size_t kMessageOverhead = 64;
// The library needs a handful of descriptors: the connection and its cancel pipe.
constexpr unsigned int kDescriptorsPerContext = 16;
constexpr const char* kDefaultProtocol = "default-protocol";
// How long the last bytes of a connection we end (our close frame after a failure, the echo of
// the peer's close frame) may take to leave before the library drops the connection.
constexpr int kFailCloseSeconds = 5;
// How long the server may take from the connection to the end of its answer to the handshake
// (TLS included).
constexpr int kHandshakeSeconds = 20;
// The longest answer to the handshake we read, and the redirects we follow.
constexpr size_t kMaxAnswerBytes = 16 * 1024;
constexpr int kMaxRedirects = 3;
// Pongs owed to the peer beyond which we stop reading until they are written: a peer that pings
// without reading our answers cannot make us hold more.
constexpr size_t kMaxOwedPongs = 256;

// Opcodes of the frames and what a control frame may carry.
constexpr int kContinuation = 0x0, kText = 0x1, kBinary = 0x2, kClose = 0x8, kPing = 0x9, kPong = 0xA;
constexpr size_t kMaxControlPayload = 125;

std::atomic<size_t> g_maxMessageBytes{WebSocket::DEFAULT_MAX_MESSAGE_BYTES};

// The library's own log is quiet but for its errors, which go to ours.
void emitLibraryLog(int, const char* line) {
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  gx::log("websocket: %s", text.c_str());
}

void quietLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] { lws_set_log_level(LLL_ERR, emitLibraryLog); });
}

// The client TLS context for one set of anchors and one host, shared by the sockets that use
// both (reading the anchor store costs tens of milliseconds): the peer's certificate must chain
// to the anchors and name the host. Each call gives a reference of its own (SSL_CTX_free).
SSL_CTX* clientTlsContext(const std::string& anchors, const std::string& host) {
  static std::mutex mutex;
  static auto* made = new std::map<std::pair<std::string, std::string>, SSL_CTX*>();
  std::lock_guard<std::mutex> lock(mutex);
  SSL_CTX*& shared = (*made)[{anchors, host}];
  if (shared == nullptr) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) return nullptr;
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM* check = SSL_CTX_get0_param(context);
    const bool hostSet = X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) == 1 ||
                         X509_VERIFY_PARAM_set1_host(check, host.c_str(), host.size()) == 1;
    const bool anchorsRead = anchors.empty() ? SSL_CTX_set_default_verify_paths(context) == 1
                                             : SSL_CTX_load_verify_locations(context, anchors.c_str(), nullptr) == 1;
    if (!hostSet || !anchorsRead) {
      SSL_CTX_free(context);
      return nullptr;
    }
    shared = context;
  }
  SSL_CTX_up_ref(shared);
  return shared;
}

}  // namespace

// The wire of one connection, which the link below keeps: its TLS, masking keys and frame
// reader.
namespace wire {

namespace {

bool isAddressLiteral(const std::string& host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace

// The TLS of one wss connection, over the bytes the library carries: the peer's bytes go in and
// come out as plaintext; what we send goes in as plaintext and waits as bytes for the wire.
class TlsSession {
 public:
  // Null when OpenSSL cannot make the session.
  static std::unique_ptr<TlsSession> start(SSL_CTX* context, const std::string& host) {
    SSL* ssl = context != nullptr ? SSL_new(context) : nullptr;
    if (ssl == nullptr) return nullptr;
    BIO* incoming = BIO_new(BIO_s_mem());
    BIO* outgoing = BIO_new(BIO_s_mem());
    if (incoming == nullptr || outgoing == nullptr) {
      if (incoming != nullptr) BIO_free(incoming);
      if (outgoing != nullptr) BIO_free(outgoing);
      SSL_free(ssl);
      return nullptr;
    }
    SSL_set_bio(ssl, incoming, outgoing);  // the session owns both from here
    SSL_set_connect_state(ssl);
    // The name a server with several certificates picks by; an address is not a name.
    if (!isAddressLiteral(host)) SSL_set_tlsext_host_name(ssl, host.c_str());
    std::unique_ptr<TlsSession> session(new TlsSession(ssl, incoming, outgoing));
    session->advanceHandshake();
    return session;
  }
  ~TlsSession() { SSL_free(_ssl); }
  TlsSession(const TlsSession&) = delete;
  TlsSession& operator=(const TlsSession&) = delete;

  // The peer's bytes. Each piece of plaintext they hold goes to `plain` (const char*, size_t),
  // which answers false to stop. False when the TLS failed (`failure()` says why).
  template <class Plain>
  bool receive(const char* bytes, size_t length, Plain plain) {
    if (length > 0 && BIO_write(_incoming, bytes, static_cast<int>(length)) != static_cast<int>(length)) {
      return fail("cannot keep the TLS bytes");
    }
    if (!_handshakeDone && !advanceHandshake()) return false;
    if (!_handshakeDone) return true;
    char buffer[16 * 1024];
    for (;;) {
      ERR_clear_error();
      const int read = SSL_read(_ssl, buffer, sizeof(buffer));
      if (read > 0) {
        if (!plain(buffer, static_cast<size_t>(read))) return true;
        continue;
      }
      const int error = SSL_get_error(_ssl, read);
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return true;
      if (error == SSL_ERROR_ZERO_RETURN) {
        _peerEnded = true;
        return true;
      }
      return fail(lastError("TLS read failed"));
    }
  }

  // Plaintext to send: afterwards its bytes wait in `takeOutgoing`.
  bool send(const unsigned char* bytes, size_t length) {
    if (length == 0) return true;
    ERR_clear_error();
    if (SSL_write(_ssl, bytes, static_cast<int>(length)) != static_cast<int>(length)) {
      return fail(lastError("TLS write failed"));
    }
    return true;
  }
  // Tells the peer that we are done (close_notify).
  void end() {
    ERR_clear_error();
    if (_handshakeDone) SSL_shutdown(_ssl);
  }
  bool hasOutgoing() const { return BIO_ctrl_pending(_outgoing) > 0; }
  // Appends the bytes that wait for the wire to `out`.
  void takeOutgoing(std::vector<unsigned char>& out) {
    const size_t waiting = BIO_ctrl_pending(_outgoing);
    if (waiting == 0) return;
    const size_t at = out.size();
    out.resize(at + waiting);
    const int read = BIO_read(_outgoing, out.data() + at, static_cast<int>(waiting));
    out.resize(at + static_cast<size_t>(std::max(read, 0)));
  }

  bool handshakeDone() const { return _handshakeDone; }
  bool peerEnded() const { return _peerEnded; }
  const std::string& failure() const { return _failure; }

 private:
  TlsSession(SSL* ssl, BIO* incoming, BIO* outgoing) : _ssl(ssl), _incoming(incoming), _outgoing(outgoing) {}

  bool advanceHandshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(_ssl);
    if (result == 1) {
      _handshakeDone = true;
      return true;
    }
    const int error = SSL_get_error(_ssl, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return true;
    const long verified = SSL_get_verify_result(_ssl);
    return fail(verified != X509_V_OK ? std::string("certificate: ") + X509_verify_cert_error_string(verified)
                                      : lastError("TLS handshake failed"));
  }

  static std::string lastError(const char* what) {
    const unsigned long code = ERR_peek_last_error();
    if (code == 0) return what;
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    return std::string(what) + ": " + text;
  }

  bool fail(const std::string& why) {
    if (_failure.empty()) _failure = why;
    return false;
  }

  SSL* _ssl;
  BIO* _incoming;  // the peer's bytes, owned by _ssl
  BIO* _outgoing;  // the bytes for the wire, owned by _ssl
  bool _handshakeDone = false;
  bool _peerEnded = false;  // the peer's close_notify came
  std::string _failure;
};

// Masking keys, which no one may predict: from the system's random source, a pool at a time.
class MaskKeys {
 public:
  void next(unsigned char key[4]) {
    if (_used + 4 > sizeof(_pool)) refill();
    std::memcpy(key, _pool + _used, 4);
    _used += 4;
  }
  void fill(unsigned char* bytes, size_t length) {
    for (size_t i = 0; i < length; i += 4) {
      unsigned char key[4];
      next(key);
      std::memcpy(bytes + i, key, std::min<size_t>(4, length - i));
    }
  }

 private:
  void refill() {
    size_t filled = 0;
    while (filled < sizeof(_pool)) {
      const ssize_t got = getrandom(_pool + filled, sizeof(_pool) - filled, 0);
      if (got <= 0) break;
      filled += static_cast<size_t>(got);
    }
    // Not expected on a kernel that has getrandom; the keys then come from the C++ source.
    if (filled < sizeof(_pool)) {
      std::random_device device;
      for (size_t i = filled; i < sizeof(_pool); ++i) _pool[i] = static_cast<unsigned char>(device());
    }
    _used = 0;
  }

  unsigned char _pool[256];
  size_t _used = sizeof(_pool);
};

}  // namespace wire

namespace {

using wire::MaskKeys;
using wire::TlsSession;

// One frame of ours, appended to `out`: masked, as every frame a client sends must be.
void appendFrame(std::vector<unsigned char>& out, int opcode, bool fin, const void* payload, size_t length,
                 MaskKeys& keys) {
  out.push_back(static_cast<unsigned char>((fin ? 0x80 : 0) | opcode));
  if (length < 126) {
    out.push_back(static_cast<unsigned char>(0x80 | length));
  } else if (length <= 0xFFFF) {
    out.push_back(0x80 | 126);
    for (int shift = 8; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(length >> shift));
  } else {
    out.push_back(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(uint64_t(length) >> shift));
  }
  unsigned char key[8];
  keys.next(key);
  std::memcpy(key + 4, key, 4);
  out.insert(out.end(), key, key + 4);
  const size_t at = out.size();
  out.resize(at + length);
  const auto* bytes = static_cast<const unsigned char*>(payload);
  unsigned char* masked = out.data() + at;
  // Eight bytes at a time: the key repeats every four.
  uint64_t wideKey;
  std::memcpy(&wideKey, key, 8);
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, bytes + i, 8);
    chunk ^= wideKey;
    std::memcpy(masked + i, &chunk, 8);
  }
  for (; i < length; ++i) masked[i] = bytes[i] ^ key[i & 3];
}

int onLibraryCallback(lws* connection, lws_callback_reasons reason, void*, void* in, size_t length);

// The ranges of RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF. False at
// the first byte that no valid text can hold where it stands.
template <class Check>
bool feedUtf8(Check& check, const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (check.continuations > 0) {
      if (byte < check.low || byte > check.high) return false;
      --check.continuations;
      check.low = 0x80;
      check.high = 0xBF;
      continue;
    }
    if (byte < 0x80) continue;
    static const struct {
      unsigned char first, last;  // the lead bytes of the row
      int continuations;
      unsigned char low, high;    // the range of the byte after the lead
    } kLeads[] = {
        {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
        {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
        {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
    };
    const auto* lead = std::find_if(std::begin(kLeads), std::end(kLeads),
                                    [byte](const auto& row) { return byte >= row.first && byte <= row.last; });
    if (lead == std::end(kLeads)) return false;
    check.continuations = lead->continuations;
    check.low = lead->low;
    check.high = lead->high;
  }
  return true;
}

}  // namespace

namespace wire {

// A rule that the peer's bytes broke: the close status that answers it, and what the peer sent,
// for the log.
struct Fault {
  int status = 0;
  std::string what;
};

// What a close frame may carry: nothing, or a status that one endpoint may send another (1004
// is reserved; 1005, 1006 and 1015 only name what happened locally; 3000 to 4999 belong to
// libraries and applications) followed by a reason in UTF-8. No status when it is fine.
inline Fault closePayloadFault(const unsigned char* payload, size_t length) {
  if (length == 0) return {};
  if (length == 1) return {LWS_CLOSE_STATUS_PROTOCOL_ERR, "a close frame of one byte"};
  const unsigned int status = payload[0] << 8 | payload[1];
  const bool sendable = (status >= 1000 && status <= 1003) || (status >= 1007 && status <= 1014) ||
                        (status >= 3000 && status <= 4999);
  if (!sendable) return {LWS_CLOSE_STATUS_PROTOCOL_ERR, "a close frame with status " + std::to_string(status)};
  struct {
    int continuations = 0;
    unsigned char low = 0x80, high = 0xBF;
  } reason;
  const bool text = feedUtf8(reason, reinterpret_cast<const char*>(payload) + 2, length - 2) && reason.continuations == 0;
  if (!text) return {LWS_CLOSE_STATUS_INVALID_PAYLOAD, "a close frame whose reason is not UTF-8"};
  return {};
}

inline std::string hexOf(const unsigned char* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    if (i > 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// Reads the peer's frames from its bytes as they come, holding every header to the rules a
// server's frames must keep: it hands over a data frame's payload in pieces as it arrives and a
// control frame whole.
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

  // Reads all of the bytes, or up to the first fault, which it answers. Nothing after a close
  // frame is read: it is the peer's last.
  Fault read(const char* bytes, size_t length, Listener& listener) {
    size_t at = 0;
    while (at < length && !_closed) {
      if (!_inPayload) {
        _header[_headerBytes++] = static_cast<unsigned char>(bytes[at++]);
        Fault fault = readHeader(listener);
        if (fault.status != 0) return fault;
        continue;
      }
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(_remaining, length - at));
      _remaining -= piece;
      Fault fault;
      if (isControl()) {
        _control.insert(_control.end(), bytes + at, bytes + at + piece);
      } else {
        fault = listener.onDataPiece(bytes + at, piece, _fin && _remaining == 0);
      }
      at += piece;
      if (fault.status != 0) return fault;
      if (_remaining == 0) {
        fault = endFrame(listener);
        if (fault.status != 0) return fault;
      }
    }
    return {};
  }

 private:
  bool isControl() const { return (_opcode & 0x8) != 0; }

  Fault broken(const char* what) const {
    return {LWS_CLOSE_STATUS_PROTOCOL_ERR, std::string(what) + " (frame header " + hexOf(_header, _headerBytes) + ")"};
  }

  // Checks each byte of the header as it comes; once the header is whole, the frame begins.
  Fault readHeader(Listener& listener) {
    if (_headerBytes == 1) {
      const unsigned char first = _header[0];
      _fin = (first & 0x80) != 0;
      _opcode = first & 0x0F;
      if ((first & 0x70) != 0) return broken("a frame with reserved bits set");
      static const int kKnown[] = {kContinuation, kText, kBinary, kClose, kPing, kPong};
      if (std::find(std::begin(kKnown), std::end(kKnown), _opcode) == std::end(kKnown)) {
        return broken(("a frame of unknown opcode " + std::to_string(_opcode)).c_str());
      }
      if (isControl() && !_fin) return broken("a fragmented control frame");
      if (_opcode == kContinuation && !_messageOpen) return broken("a continuation frame with no message begun");
      if (_opcode != kContinuation && !isControl() && _messageOpen) return broken("a new message inside a fragmented one");
      return {};
    }
    const unsigned char second = _header[1];
    if (_headerBytes == 2) {
      if ((second & 0x80) != 0) return broken("a masked frame");
      if (isControl() && (second & 0x7F) > kMaxControlPayload) return broken("a control frame longer than 125 bytes");
    }
    const size_t lengthBytes = (second & 0x7F) == 126 ? 2 : (second & 0x7F) == 127 ? 8 : 0;
    if (_headerBytes < 2 + lengthBytes) return {};
    uint64_t length = second & 0x7F;
    if (lengthBytes > 0) {
      length = 0;
      for (size_t i = 0; i < lengthBytes; ++i) length = length << 8 | _header[2 + i];
    }
    if ((length >> 63) != 0) return broken("a frame length with its top bit set");
    return beginFrame(length, listener);
  }

  Fault beginFrame(uint64_t length, Listener& listener) {
    _headerBytes = 0;
    _remaining = length;
    _inPayload = length > 0;
    Fault fault;
    if (isControl()) {
      _control.clear();
    } else {
      const bool begins = _opcode != kContinuation;
      if (begins) _messageBinary = _opcode == kBinary;
      _messageOpen = true;
      fault = listener.onDataFrame(length, begins, _messageBinary);
      if (fault.status == 0 && length == 0) fault = listener.onDataPiece("", 0, _fin);
    }
    if (fault.status == 0 && length == 0) fault = endFrame(listener);
    return fault;
  }

  Fault endFrame(Listener& listener) {
    _inPayload = false;
    if (isControl()) {
      _closed = _opcode == kClose;
      return listener.onControlFrame(_opcode, _control.data(), _control.size());
    }
    if (_fin) _messageOpen = false;
    return {};
  }

  unsigned char _header[14];  // the header so far (at most 2 + 8 bytes: no mask from a server)
  size_t _headerBytes = 0;
  bool _inPayload = false;
  int _opcode = 0;
  bool _fin = false;
  uint64_t _remaining = 0;           // payload bytes of the frame still to come
  bool _messageOpen = false;         // a data message has begun and its final frame is to come
  bool _messageBinary = false;
  bool _closed = false;              // the peer's close frame came
  std::vector<unsigned char> _control;  // the control frame's payload so far
};

}  // namespace wire

namespace {

using wire::Fault;
using wire::FrameReader;
using wire::closePayloadFault;

// What the server answered to the opening handshake: its status and fields (names in lower
// case; a repeated field's values joined with ", ").
struct HandshakeAnswer {
  int status = 0;
  std::string statusLine;
  std::map<std::string, std::string> fields;

  std::string field(const char* name) const {
    const auto found = fields.find(name);
    return found != fields.end() ? found->second : std::string();
  }
};

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trimSpaces(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The items of a comma-separated field, trimmed.
std::vector<std::string> listItems(const std::string& value) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= value.size()) {
    const size_t comma = std::min(value.find(',', start), value.size());
    const std::string item = trimSpaces(value.substr(start, comma - start));
    if (!item.empty()) items.push_back(item);
    start = comma + 1;
  }
  return items;
}

// The head of the answer, up to its blank line. False when its status line is not HTTP's.
bool readAnswer(const std::string& head, HandshakeAnswer* answer) {
  size_t lineStart = 0;
  for (bool first = true; lineStart < head.size(); first = false) {
    const size_t lineEnd = std::min(head.find("\r\n", lineStart), head.size());
    const std::string line = head.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 2;
    if (first) {
      answer->statusLine = line;
      if (line.compare(0, 5, "HTTP/") != 0 || line.find(' ') == std::string::npos) return false;
      const std::string code = line.substr(line.find(' ') + 1, 3);
      const std::from_chars_result read = std::from_chars(code.data(), code.data() + code.size(), answer->status);
      if (read.ec != std::errc() || read.ptr != code.data() + code.size()) return false;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string& value = answer->fields[lowerCase(trimSpaces(line.substr(0, colon)))];
    value += (value.empty() ? "" : ", ") + trimSpaces(line.substr(colon + 1));
  }
  return true;
}

std::string base64Of(const unsigned char* bytes, size_t length) {
  char text[64];
  const int written = lws_b64_encode_string(reinterpret_cast<const char*>(bytes), static_cast<int>(length), text,
                                            static_cast<int>(sizeof(text)));
  return written > 0 ? std::string(text, static_cast<size_t>(written)) : std::string();
}

// The Sec-WebSocket-Accept that answers `key`.
std::string acceptFor(const std::string& key) {
  const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[20];
  lws_SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return base64Of(digest, sizeof(digest));
}

// Why the answer does not open a web socket that offered `offered`, or "" when it does.
std::string answerFault(const HandshakeAnswer& answer, const std::string& key, const std::vector<std::string>& offered) {
  if (answer.status != 101) return "the server answered \"" + answer.statusLine + "\"";
  if (lowerCase(answer.field("upgrade")) != "websocket") return "the answer has no \"Upgrade: websocket\"";
  const std::vector<std::string> connection = listItems(lowerCase(answer.field("connection")));
  if (std::find(connection.begin(), connection.end(), "upgrade") == connection.end()) {
    return "the answer has no \"Connection: Upgrade\"";
  }
  if (answer.field("sec-websocket-accept") != acceptFor(key)) return "the answer's Sec-WebSocket-Accept is wrong";
  const std::string extensions = answer.field("sec-websocket-extensions");
  if (!extensions.empty()) return "the server chose extensions that were not offered (" + extensions + ")";
  const std::string protocol = answer.field("sec-websocket-protocol");
  if (!protocol.empty() && std::find(offered.begin(), offered.end(), protocol) == offered.end()) {
    return "the server chose the protocol \"" + protocol + "\", which was not offered";
  }
  return std::string();
}

std::unique_ptr<WebSocket::Data> copyOf(const char* bytes, size_t length, bool binary) {
  auto data = std::make_unique<WebSocket::Data>();
  // A text message keeps one zero byte after its bytes.
  data->bytes = new char[length + (binary ? 0 : 1)];
  if (length > 0) std::memcpy(data->bytes, bytes, length);
  if (!binary) data->bytes[length] = '\0';
  data->length = static_cast<ssize_t>(length);
  data->binary = binary;
  return data;
}

// The sockets of the process whose network thread was started (main thread only). The list
// is never freed: sockets that the script host lets go late at exit still remove themselves.
class LiveSockets {
 public:
  static LiveSockets& shared() {
    static LiveSockets* sockets = new LiveSockets();
    return *sockets;
  }
  void add(WebSocket* socket) { _sockets.push_back(socket); }
  void remove(WebSocket* socket) { _sockets.erase(std::remove(_sockets.begin(), _sockets.end(), socket), _sockets.end()); }
  void endAll() {
    for (WebSocket* socket : _sockets) socket->endNetworkThread();
  }

 private:
  std::vector<WebSocket*> _sockets;
};

// Made after OpenSSL's set-up, so that at exit it goes before OpenSSL's clean-up: it ends every
// network thread still running (a socket a script still holds when the shell ends, a close
// still under way), so that none outlives the library state it used.
struct EndSocketsAtExit {
  ~EndSocketsAtExit() { WebSocket::endNetworkThreads(); }
};

void addLiveSocket(WebSocket* socket) {
  host::initialiseTransfers();
  static EndSocketsAtExit endAtExit;
  LiveSockets::shared().add(socket);
}

size_t costOf(const WsMessage& message) {
  return kMessageOverhead + (message.payload ? static_cast<size_t>(message.payload->length) : 0);
}

// Frames of the messages at the front of `messages`, appended to `out`: one piece of a long
// message, or whole short messages while they fit in one write. True when nothing is left.
bool appendPieces(std::vector<unsigned char>& out, std::deque<std::unique_ptr<WsMessage>>& messages, MaskKeys& keys) {
  const size_t start = out.size();
  while (!messages.empty() && out.size() - start < kWriteBytes) {
    WsMessage& message = *messages.front();
    WebSocket::Data& data = *message.payload;
    const size_t remaining = static_cast<size_t>(data.length - data.sent);
    const size_t piece = std::min(remaining, kPieceBytes);
    const bool first = data.sent == 0;
    const int opcode = !first ? kContinuation : message.kind == WsMessage::TO_NETWORK_TEXT ? kText : kBinary;
    appendFrame(out, opcode, piece == remaining, data.bytes + data.sent, piece, keys);
    if (piece < remaining) {
      data.sent += static_cast<ssize_t>(piece);
      break;
    }
    messages.pop_front();
  }
  return messages.empty();
}

}  // namespace

// What the network thread needs for as long as it runs: the library's context and the protocol
// table it points at, the connection with its TLS, handshake and frames, and, once the socket
// let go of the thread, the messages not yet written. Until then it tells the socket what
// happens on the connection; after it, it finishes the close alone and touches nothing of the
// socket, which may be gone.
struct WsLink : FrameReader::Listener {
  // Where a connection goes through its life.
  enum class Phase {
    CONNECTING,      // the library connects
    TLS_HANDSHAKE,   // wss: TLS is being set up
    SEND_REQUEST,    // the opening handshake goes out at the next writable turn
    AWAIT_ANSWER,    // the server's answer to it is read
    OPEN,            // frames both ways
  };

  std::vector<std::string> protocolNames;      // the names the table points at
  std::unique_ptr<lws_protocols[]> protocols;  // one entry per name and a final zero entry

  // Network thread, but for the wake.
  WebSocket* socket = nullptr;     // until the thread lets go of it
  lws* connection = nullptr;
  lws_context* context = nullptr;  // written under contextMutex
  std::mutex contextMutex;         // lets the main thread wake the network thread safely
  WsAddress target;                // where the connection goes (a redirect changes it)
  std::string anchors;             // the certificates a wss peer must chain to
  SSL_CTX* tlsContext = nullptr;   // the client TLS context for target.host (a reference), wss only
  std::unique_ptr<TlsSession> tls;  // the connection's TLS, wss only
  // A redirected connection's TLS, kept until its last callback has returned.
  std::unique_ptr<TlsSession> retiredTls;
  Phase phase = Phase::CONNECTING;
  std::string key;                 // the handshake's Sec-WebSocket-Key
  std::string answer;              // the answer to the handshake, as it comes
  int redirects = 0;
  bool established = false;        // the handshake completed
  bool failureLogged = false;      // why the connection failed is in the log
  FrameReader reader;
  uint64_t messageBytes = 0;       // the message under way, by its frames' announced lengths
  std::deque<std::vector<unsigned char>> owedPongs;  // the payloads of pings not yet answered
  bool readingPaused = false;      // too many pongs owed: we stop reading until they are written
  int failStatus = 0;              // the close status we owe the peer after a failure
  bool peerClosed = false;         // the peer's close frame came: nothing more is read
  bool echoOwed = false;           // and our answer to it is still to go
  std::vector<unsigned char> echo;  // the status of the peer's close frame, which we echo
  bool closeSent = false;          // our close frame went: no frame follows it
  bool endAfterWrite = false;      // the connection ends once the next write has left
  bool endNow = false;             // the last write has left: the connection ends
  bool endReported = false;        // the socket heard that this connection ended
  MaskKeys masks;
  std::vector<unsigned char> writeBuffer;  // the library's pre-padding and one write
  std::deque<std::unique_ptr<WsMessage>> unsent;  // what the socket left to write
  lws_sorted_usec_list_t bound{};  // wakes the service when the close has taken its time

  // The hand-over, which `close` waits for.
  std::mutex releaseMutex;
  std::condition_variable releasedSignal;
  bool released = false;
  std::atomic<bool> finished{false};  // the thread is about to end

  // The one library call another thread may make: it cuts the network thread's wait short.
  void wake() {
    std::lock_guard<std::mutex> lock(contextMutex);
    if (context != nullptr) lws_cancel_service(context);
  }

  void release() {
    {
      std::lock_guard<std::mutex> lock(releaseMutex);
      released = true;
    }
    releasedSignal.notify_all();
  }

  void waitForRelease() {
    std::unique_lock<std::mutex> lock(releaseMutex);
    releasedSignal.wait(lock, [this] { return released; });
  }

  // After the hand-over: an open connection writes what is left, then its close frame (ours
  // after a failure, 1000 otherwise), and ends when the peer answers or the bound is reached;
  // one still connecting has nothing to say and ends at once.
  void finishAlone() {
    if (connection != nullptr && established) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(WebSocket::CLOSE_SECONDS);
      // The service sleeps until something happens: this is what happens at the bound.
      lws_sul_schedule(context, 0, &bound, [](lws_sorted_usec_list_t*) {}, WebSocket::CLOSE_SECONDS * LWS_US_PER_SEC);
      lws_callback_on_writable(connection);
      while (connection != nullptr && std::chrono::steady_clock::now() < deadline) lws_service(context, 0);
      lws_sul_cancel(&bound);
      if (connection != nullptr) lws_set_timeout(connection, PENDING_TIMEOUT_CLOSE_ACK, LWS_TO_KILL_SYNC);
    }
    destroyContext();
    finished = true;
  }

  void destroyContext() {
    lws_context* going = nullptr;
    {
      std::lock_guard<std::mutex> lock(contextMutex);
      std::swap(going, context);
    }
    if (going != nullptr) lws_context_destroy(going);
    tls.reset();
    retiredTls.reset();
    if (tlsContext != nullptr) SSL_CTX_free(tlsContext);  // after the sessions that used it
    tlsContext = nullptr;
    connection = nullptr;
  }

  // ===========================================================================================
  // Connecting
  // ===========================================================================================

  // A new connection to `target`: false when the library refused it at once.
  bool connect() {
    phase = Phase::CONNECTING;
    retiredTls = std::move(tls);
    answer.clear();
    endReported = false;
    lws_client_connect_info info{};
    info.context = context;
    info.address = target.host.c_str();
    info.host = target.host.c_str();
    info.port = static_cast<int>(target.port);
    // The library carries the bytes; the web socket protocol (and TLS) on them is ours. Its
    // own client drops every ping while a close status is set (the only way to have a framing
    // fault answered with 1002), takes masked frames from a server, fails framing faults without
    // saying which, and its raw connections start TLS before the socket is connected.
    info.method = "RAW";
    info.local_protocol_name = protocolNames.front().c_str();
    // The library sets this as soon as the connection exists and clears it when a failure
    // inside the call frees it again.
    info.pwsi = &connection;
    return lws_client_connect_via_info(&info) != nullptr;
  }

  // The connection is up: TLS first for wss, then the handshake.
  int onConnected() {
    retiredTls.reset();
    lws_set_timeout(connection, PENDING_TIMEOUT_AWAITING_SERVER_RESPONSE, kHandshakeSeconds);
    if (target.useTls) {
      tls = TlsSession::start(tlsContext, target.host);
      if (tls == nullptr) return failHandshake("cannot set up TLS");
      phase = Phase::TLS_HANDSHAKE;
      if (!tls->failure().empty()) return failHandshake(tls->failure());
    } else {
      phase = Phase::SEND_REQUEST;
    }
    lws_callback_on_writable(connection);
    return 0;
  }

  std::string handshakeRequest() {
    unsigned char nonce[16];
    masks.fill(nonce, sizeof(nonce));
    key = base64Of(nonce, sizeof(nonce));
    const bool defaultPort = target.port == (target.useTls ? 443u : 80u);
    const std::string host = target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
    std::string offered;
    for (const std::string& name : protocolNames) offered += (offered.empty() ? "" : ", ") + name;
    return "GET " + target.path + " HTTP/1.1\r\n" +
           "Pragma: no-cache\r\n"
           "Cache-Control: no-cache\r\n"
           "Host: " + host + (defaultPort ? "" : ":" + std::to_string(target.port)) + "\r\n" +
           "Origin: http://" + host + "\r\n" +
           "Upgrade: websocket\r\n"
           "Connection: Upgrade\r\n"
           "Sec-WebSocket-Key: " + key + "\r\n" +
           "Sec-WebSocket-Protocol: " + offered + "\r\n" +
           "Sec-WebSocket-Version: 13\r\n\r\n";
  }

  // The connection cannot become a web socket: it ends, and the socket hears of a failure.
  int failHandshake(const std::string& why) {
    gx::log("websocket: connection to %s failed: %s", target.host.c_str(), why.c_str());
    failureLogged = true;
    return -1;
  }

  // Gathers the answer to the handshake; once it is whole, the connection opens, follows a
  // redirect or fails. What follows the answer is the first frames.
  int onAnswerBytes(const char* bytes, size_t length) {
    const size_t before = answer.size();
    answer.append(bytes, length);
    const size_t end = answer.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
    if (end == std::string::npos) {
      if (answer.size() > kMaxAnswerBytes) return failHandshake("the answer to the handshake is too long");
      return 0;
    }
    HandshakeAnswer parsed;
    if (!readAnswer(answer.substr(0, end), &parsed)) return failHandshake("the answer is not HTTP");
    const std::string rest = answer.substr(end + 4);
    answer.clear();
    static const int kRedirects[] = {301, 302, 303, 307, 308};
    if (std::find(std::begin(kRedirects), std::end(kRedirects), parsed.status) != std::end(kRedirects)) {
      return redirect(parsed.field("location"));
    }
    const std::string fault = answerFault(parsed, key, protocolNames);
    if (!fault.empty()) return failHandshake(fault);
    phase = Phase::OPEN;
    established = true;
    lws_set_timeout(connection, NO_PENDING_TIMEOUT, 0);
    if (socket != nullptr) socket->onEstablished();
    lws_callback_on_writable(connection);
    return rest.empty() ? 0 : onFrameBytes(rest.data(), rest.size());
  }

  // A new connection to where the server sends us, from the next handshake on; this one ends.
  // Never from wss to ws.
  int redirect(const std::string& location) {
    if (++redirects > kMaxRedirects) return failHandshake("too many redirects");
    WsAddress next = target;
    if (location.compare(0, 1, "/") == 0) {
      next.path = location;
    } else {
      static const struct {
        const char* scheme;
        const char* as;
      } kSchemes[] = {{"ws://", "ws://"}, {"wss://", "wss://"}, {"http://", "ws://"}, {"https://", "wss://"}};
      const auto* scheme = std::find_if(std::begin(kSchemes), std::end(kSchemes), [&](const auto& row) {
        return lowerCase(location.substr(0, std::strlen(row.scheme))) == row.scheme;
      });
      if (scheme == std::end(kSchemes)) return failHandshake("a redirect to \"" + location + "\"");
      next = parseWebSocketUrl(scheme->as + location.substr(std::strlen(scheme->scheme)));
    }
    if (target.useTls && !next.useTls) return failHandshake("a redirect from wss to ws (" + location + ")");
    if (next.useTls && (next.host != target.host || tlsContext == nullptr)) {
      if (tlsContext != nullptr) SSL_CTX_free(tlsContext);
      tlsContext = clientTlsContext(anchors, next.host);
    }
    target = next;
    // The library calls the new connection's callbacks from here on; this one's end is ignored.
    open();
    return -1;
  }

  // Connects to `target`; when the library refuses at once, the socket hears that the
  // connection ended (once, whether or not the library called back meanwhile).
  bool open() {
    if (connect()) return true;
    connection = nullptr;
    if (!endReported) connectionGone("the library refused the connection");
    return false;
  }

  // ===========================================================================================
  // Reading
  // ===========================================================================================

  int onReceive(const char* bytes, size_t length) {
    if (!tls) return onPlain(bytes, length);
    int result = 0;
    const bool read = tls->receive(bytes, length, [&](const char* plain, size_t plainLength) {
      result = onPlain(plain, plainLength);
      return result == 0;
    });
    if (!read) return failHandshakeOrEnd(tls->failure());
    if (result != 0) return result;
    if (phase == Phase::TLS_HANDSHAKE && tls->handshakeDone()) {
      phase = Phase::SEND_REQUEST;
      lws_callback_on_writable(connection);
    }
    if (tls->peerEnded()) return -1;
    if (tls->hasOutgoing()) lws_callback_on_writable(connection);
    return 0;
  }

  int failHandshakeOrEnd(const std::string& why) {
    if (!established) return failHandshake(why);
    gx::log("websocket: connection to %s broke: %s", target.host.c_str(), why.c_str());
    return -1;
  }

  int onPlain(const char* bytes, size_t length) {
    if (phase != Phase::OPEN) return onAnswerBytes(bytes, length);
    return onFrameBytes(bytes, length);
  }

  // After a failure or the peer's close frame nothing more is read.
  int onFrameBytes(const char* bytes, size_t length) {
    if (failStatus != 0 || peerClosed) return 0;
    const Fault fault = reader.read(bytes, length, *this);
    if (fault.status != 0) fail(fault);
    return 0;
  }

  Fault onDataFrame(uint64_t length, bool begins, bool binary) override {
    if (socket == nullptr) return {};  // after the hand-over the messages reach no one
    const size_t limit = g_maxMessageBytes;
    const uint64_t before = begins ? 0 : messageBytes;
    if (length > limit || before > limit - length) {
      return {LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, "a message that exceeds " + std::to_string(limit) + " bytes"};
    }
    messageBytes = before + length;
    if (begins) socket->beginMessage(binary);
    return {};
  }

  Fault onDataPiece(const char* bytes, size_t length, bool messageEnds) override {
    if (socket == nullptr) return {};
    return {socket->onMessagePiece(bytes, length, messageEnds), std::string()};
  }

  Fault onControlFrame(int opcode, const unsigned char* payload, size_t length) override {
    switch (opcode) {
      case kPing:
        // Answered in order, before anything else we write; not once our close frame went.
        if (closeSent) break;
        owedPongs.emplace_back(payload, payload + length);
        if (owedPongs.size() >= kMaxOwedPongs && !readingPaused) {
          readingPaused = true;
          lws_rx_flow_control(connection, 0);
        }
        lws_callback_on_writable(connection);
        break;
      case kClose:
        return onPeerClose(payload, length);
      default:
        break;  // a pong: we send no pings
    }
    return {};
  }

  // The peer's close frame: the answer to ours ends the connection; one of its own is echoed
  // (its status alone), then the connection ends. One that breaks the protocol is answered
  // with our own status instead. Nothing more is read either way.
  Fault onPeerClose(const unsigned char* payload, size_t length) {
    peerClosed = true;
    if (closeSent) {
      endAfterWrite = true;
    } else {
      Fault fault = closePayloadFault(payload, length);
      if (fault.status != 0) return fault;
      echo.assign(payload, payload + std::min<size_t>(length, 2));
      echoOwed = true;
    }
    stopReading();
    return {};
  }

  // Fails the connection so that the peer is told why and the log says what it sent: nothing
  // more is read from it (a peer may go on sending a large message), and the next writable turn
  // sends our close frame and ends the connection. Meanwhile the socket is CLOSING and the
  // delegate has its error.
  void fail(const Fault& fault) {
    if (!fault.what.empty()) {
      gx::log("websocket: %s sent %s: connection closed (%d)", target.host.c_str(), fault.what.c_str(), fault.status);
    }
    failStatus = fault.status;
    if (socket != nullptr) socket->onFailed();
    owedPongs.clear();
    stopReading();
  }

  // What is left to say goes within a time-out, then the connection ends.
  void stopReading() {
    lws_rx_flow_control(connection, 0);
    lws_set_timeout(connection, PENDING_TIMEOUT_CLOSE_SEND, kFailCloseSeconds);
    lws_callback_on_writable(connection);
  }

  // ===========================================================================================
  // Writing
  // ===========================================================================================

  // One write of what is due, in this order: the handshake, pongs owed, the close frame that
  // ends a failed connection or answers the peer's, then messages (the socket's while it is
  // open, what it left after the hand-over, then our close frame, which the peer answers).
  // The connection ends at the writable turn after its last write: that write has left.
  int onWritable() {
    if (endNow) return -1;
    writeBuffer.resize(LWS_PRE);
    bool more = false;
    if (phase == Phase::SEND_REQUEST) {
      const std::string request = handshakeRequest();
      writeBuffer.insert(writeBuffer.end(), request.begin(), request.end());
      phase = Phase::AWAIT_ANSWER;
    } else if (phase == Phase::OPEN && !closeSent) {
      more = appendFrames();
    }
    endNow = endAfterWrite;
    if (!send()) return -1;
    if (more || endNow) lws_callback_on_writable(connection);
    return 0;
  }

  // The frames of this turn; true when more are waiting.
  bool appendFrames() {
    for (const std::vector<unsigned char>& payload : owedPongs) {
      appendFrame(writeBuffer, kPong, true, payload.data(), payload.size(), masks);
    }
    owedPongs.clear();
    if (readingPaused && failStatus == 0 && !peerClosed) {
      readingPaused = false;
      lws_rx_flow_control(connection, 1);
    }
    if (failStatus != 0) {
      const unsigned char status[2] = {static_cast<unsigned char>(failStatus >> 8), static_cast<unsigned char>(failStatus)};
      return appendClose(status, sizeof(status), true);
    }
    if (echoOwed) return appendClose(echo.data(), echo.size(), true);
    if (socket != nullptr) {
      if (socket->getReadyState() != WebSocket::ReadyState::OPEN) return false;
      std::lock_guard<std::mutex> lock(socket->_helper->_networkMessagesMutex);
      return !appendPieces(writeBuffer, socket->_helper->_networkMessages, masks);
    }
    if (!appendPieces(writeBuffer, unsent, masks)) return true;
    // All that was sent before the close is written: our close frame follows, and the peer's
    // answer ends the connection.
    const unsigned char normal[2] = {LWS_CLOSE_STATUS_NORMAL >> 8, LWS_CLOSE_STATUS_NORMAL & 0xFF};
    return appendClose(normal, sizeof(normal), false);
  }

  bool appendClose(const unsigned char* payload, size_t length, bool last) {
    appendFrame(writeBuffer, kClose, true, payload, length, masks);
    closeSent = true;
    echoOwed = false;
    endAfterWrite = last;
    return false;
  }

  // Puts the write on the wire (through TLS for wss), with TLS's own bytes; the last write of a
  // TLS connection says so to the peer. False when the connection broke.
  bool send() {
    if (tls) {
      if (!tls->send(writeBuffer.data() + LWS_PRE, writeBuffer.size() - LWS_PRE)) return false;
      if (endNow) tls->end();
      writeBuffer.resize(LWS_PRE);
      tls->takeOutgoing(writeBuffer);
    }
    const size_t length = writeBuffer.size() - LWS_PRE;
    return length == 0 || lws_write(connection, writeBuffer.data() + LWS_PRE, length, LWS_WRITE_RAW) >= 0;
  }

  // ===========================================================================================
  // The library's callbacks
  // ===========================================================================================

  // The connection is gone, for whatever reason: the socket hears of it.
  void onEnded(lws* wsi, const char* why) {
    if (wsi == connection && wsi != nullptr) connectionGone(why);
  }

  void connectionGone(const char* why) {
    connection = nullptr;
    tls.reset();
    endReported = true;
    // A connection the socket let go of ends by our own doing.
    if (socket == nullptr) return;
    if (!established && !failureLogged) {
      failHandshake(why != nullptr ? why : "the connection ended before the handshake completed");
    }
    socket->onConnectionEnded();
  }

  int onCallback(lws* wsi, int reason, void* in, size_t length) {
    switch (reason) {
      case LWS_CALLBACK_RAW_CONNECTED:
        if (wsi != connection) break;
        return onConnected();
      case LWS_CALLBACK_RAW_RX:
        if (wsi != connection) break;
        return onReceive(static_cast<const char*>(in), length);
      case LWS_CALLBACK_RAW_WRITEABLE:
        if (wsi != connection) break;
        return onWritable();
      case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
        const std::string why = in != nullptr ? std::string(static_cast<const char*>(in), length) : "";
        onEnded(wsi, why.empty() ? "the connection failed" : why.c_str());
        break;
      }
      case LWS_CALLBACK_RAW_CLOSE:
      case LWS_CALLBACK_WSI_DESTROY:
        // The library may let a connection go without its error or close callback.
        onEnded(wsi, nullptr);
        break;
      case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        // `send` woke us: the connection asks to write (`close` is seen by the loop).
        if (socket != nullptr && connection != nullptr && phase == Phase::OPEN &&
            socket->getReadyState() == WebSocket::ReadyState::OPEN) {
          lws_callback_on_writable(connection);
        }
        break;
      default:
        break;
    }
    return 0;
  }
};

namespace {

// Every protocol entry's callback: the link is the context's user pointer.
int onLibraryCallback(lws* connection, lws_callback_reasons reason, void*, void* in, size_t length) {
  lws_context* context = connection != nullptr ? lws_get_context(connection) : nullptr;
  auto* link = context != nullptr ? static_cast<WsLink*>(lws_context_user(context)) : nullptr;
  return link != nullptr ? link->onCallback(connection, reason, in, length) : 0;
}

// The network threads that sockets let go of while they finish their closes (any thread; the
// list is never freed). Each is joined once it finished, at the latest when the process ends.
class ClosingThreads {
 public:
  static ClosingThreads& shared() {
    static auto* threads = new ClosingThreads();
    return *threads;
  }

  void adopt(std::thread thread, std::shared_ptr<WsLink> link) {
    std::vector<Closing> done;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      const auto finished = std::stable_partition(_closing.begin(), _closing.end(),
                                                  [](const Closing& each) { return !each.link->finished; });
      std::move(finished, _closing.end(), std::back_inserter(done));
      _closing.erase(finished, _closing.end());
      _closing.push_back({std::move(thread), std::move(link)});
    }
    for (Closing& each : done) each.thread.join();
  }

  void joinAll() {
    std::vector<Closing> all;
    {
      std::lock_guard<std::mutex> lock(_mutex);
      all.swap(_closing);
    }
    for (Closing& each : all) each.thread.join();
  }

  size_t underWay() {
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<size_t>(std::count_if(_closing.begin(), _closing.end(),
                                             [](const Closing& each) { return !each.link->finished; }));
  }

 private:
  struct Closing {
    std::thread thread;
    std::shared_ptr<WsLink> link;
  };
  std::mutex _mutex;
  std::vector<Closing> _closing;
};

}  // namespace


WsAddress parseWebSocketUrl(const std::string& url) {
  WsAddress address;
  std::string rest = url;
  if (rest.compare(0, 5, "ws://") == 0) {
    rest.erase(0, 5);
  } else if (rest.compare(0, 6, "wss://") == 0) {
    rest.erase(0, 6);
    address.useTls = true;
  }
  const size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  if (slash != std::string::npos) address.path = rest.substr(slash);
  address.port = address.useTls ? 443 : 80;
  // Port 0 stands for a port that cannot be read: the connection then fails as to any bad
  // address, instead of going to whatever port a lenient reading would make of it.
  constexpr unsigned int kUnreadable = 0;
  // An IPv6 literal comes in brackets, since its own colons would read as a port's.
  size_t portColon = std::string::npos;
  if (authority.compare(0, 1, "[") == 0) {
    const size_t close = authority.find(']');
    if (close == std::string::npos || (close + 1 < authority.size() && authority[close + 1] != ':')) {
      address.port = kUnreadable;
      return address;
    }
    address.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) portColon = close + 1;
  } else {
    portColon = authority.find(':');
    address.host = authority.substr(0, portColon);
  }
  // Nothing after the colon keeps the scheme's port.
  if (portColon == std::string::npos || portColon + 1 == authority.size()) return address;
  const char* first = authority.data() + portColon + 1;
  const char* last = authority.data() + authority.size();
  unsigned int port = 0;
  const std::from_chars_result read = std::from_chars(first, last, port);
  address.port = read.ec == std::errc() && read.ptr == last && port <= 65535 ? port : kUnreadable;
  return address;
}

// =============================================================================================
// Main thread
// =============================================================================================

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
  close();
  if (_helper != nullptr) LiveSockets::shared().remove(this);
  _helper.reset();
}

void WebSocket::setMaxMessageBytes(size_t bytes) { g_maxMessageBytes = bytes; }

size_t WebSocket::getMaxMessageBytes() { return g_maxMessageBytes; }

size_t WebSocket::getMessagesWaitingForMainThread() const { return _helper ? _helper->uiMessagesWaiting() : 0; }

bool WebSocket::init(const Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols) {
  _delegate = const_cast<Delegate*>(&delegate);
  WsAddress address = parseWebSocketUrl(url);
  _host = std::move(address.host);
  _port = address.port;
  _path = std::move(address.path);
  _useTls = address.useTls ? 1 : 0;
  _link = std::make_shared<WsLink>();
  _link->socket = this;
  buildProtocolTable(protocols);
  _helper = RefPtr<WsThreadHelper>::adopt(new (std::nothrow) WsThreadHelper());
  if (_helper != nullptr) {
    addLiveSocket(this);
    _helper->createThread(*this);
  }
  return true;
}

void WebSocket::buildProtocolTable(const std::vector<std::string>* protocols) {
  if (protocols != nullptr && !protocols->empty()) {
    _protocolNames = *protocols;
  } else {
    _protocolNames = {kDefaultProtocol};
  }
  // The link's own copy of the names, which its table points at, goes with the thread.
  _link->protocolNames = _protocolNames;
  const std::vector<std::string>& names = _link->protocolNames;
  _link->protocols = std::make_unique<lws_protocols[]>(names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) {
    _link->protocols[i] = lws_protocols{};
    _link->protocols[i].name = names[i].c_str();
    _link->protocols[i].callback = onLibraryCallback;
  }
  _link->protocols[names.size()] = lws_protocols{};
}

void WebSocket::send(const std::string& text) {
  if (getReadyState() != ReadyState::OPEN) return;
  auto* message = new WsMessage(WsMessage::TO_NETWORK_TEXT);
  message->payload = copyOf(text.data(), text.size(), false);
  queueForNetwork(message);
}

void WebSocket::send(const unsigned char* bytes, unsigned int length) {
  if (getReadyState() != ReadyState::OPEN) return;
  auto* message = new WsMessage(WsMessage::TO_NETWORK_BINARY);
  message->payload = copyOf(reinterpret_cast<const char*>(bytes), length, true);
  queueForNetwork(message);
}

void WebSocket::queueForNetwork(WsMessage* message) {
  if (_helper == nullptr) {
    delete message;
    return;
  }
  _helper->sendMessageToSubThread(message);
  wakeNetworkThread();
}

void WebSocket::wakeNetworkThread() {
  if (_link != nullptr) _link->wake();
}

// Also after a failure, or a close the network thread posted and the pump has not delivered:
// the state ends CLOSED and the delegate hears of the close once, here if not before.
void WebSocket::close() {
  if (_helper != nullptr) _helper->unscheduleUpdate();
  if (_closeDelivered) return;
  _readyState.store(ReadyState::CLOSED);
  releaseNetworkThread();
  notifyClosed();
}

// Waits until the network thread, woken, has let go of the socket (one service pass), and
// leaves it to finish the close alone: the main thread does not wait for the wire.
void WebSocket::releaseNetworkThread() {
  if (_helper == nullptr || !_helper->_thread.joinable()) return;
  wakeNetworkThread();
  _link->waitForRelease();
  ClosingThreads::shared().adopt(std::move(_helper->_thread), _link);
}

void WebSocket::notifyClosed() {
  if (_closeDelivered) return;
  _closeDelivered = true;  // before the call: the delegate may close the socket again
  if (_delegate != nullptr) _delegate->onClose(this);
}

void WebSocket::endNetworkThread() {
  _readyState.store(ReadyState::CLOSED);
  releaseNetworkThread();
}

size_t WebSocket::closesUnderWay() { return ClosingThreads::shared().underWay(); }

void WebSocket::endNetworkThreads() {
  LiveSockets::shared().endAll();
  ClosingThreads::shared().joinAll();
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* message) {
  switch (message->kind) {
    case WsMessage::TO_MAIN_OPEN:
      _delegate->onOpen(this);
      break;
    case WsMessage::TO_MAIN_MESSAGE:
      _delegate->onMessage(this, *message->payload);
      break;
    case WsMessage::TO_MAIN_ERROR:
      _delegate->onError(this, ErrorCode::CONNECTION_FAILED);
      break;
    case WsMessage::TO_MAIN_CLOSE:
      _helper->joinThread();
      notifyClosed();
      break;
    default:
      break;
  }
}

// =============================================================================================
// Network thread
// =============================================================================================

void WebSocket::onSubThreadStarted() {
  quietLibraryLog();
  lws_context_creation_info info{};
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.protocols = _link->protocols.get();
  info.gid = -1;
  info.uid = -1;
  info.user = _link.get();
  info.fd_limit_per_thread = kDescriptorsPerContext;
  _link->target = WsAddress{_host, _port, _path, _useTls != 0};
  // The standard anchors (a test puts its own CA in their place); never self-signed
  // certificates or a skipped host check. A ws socket may be redirected to wss.
  _link->anchors = host::standardAnchorsFile();
  if (_useTls) _link->tlsContext = clientTlsContext(_link->anchors, _host);
  lws_context* context = !_useTls || _link->tlsContext != nullptr ? lws_create_context(&info) : nullptr;
  {
    std::lock_guard<std::mutex> lock(_link->contextMutex);
    _link->context = context;
  }
  if (context == nullptr) {
    gx::log("websocket: cannot create the library context for %s", _host.c_str());
    becomeClosing();
    postError();
    return;
  }
  connect();
}

bool WebSocket::connect() { return _link->open(); }

bool WebSocket::onSubThreadLoop() {
  const ReadyState state = _readyState.load();
  // A connection that we fail goes on being serviced until it has told the peer why and
  // ended; one that failed without a connection, or that the main thread closed, is done with
  // the socket here (the link finishes the close).
  if (state == ReadyState::CLOSED || (state == ReadyState::CLOSING && _link->connection == nullptr)) return true;
  // Waits for the connection or for `send` and `close`, which cancel the wait.
  lws_service(_link->context, 0);
  return false;
}

// The socket's last step on the network thread: what it was given to send and did not write
// goes to the link, and a connection that ended by itself is reported closed.
void WebSocket::letGo() {
  {
    std::lock_guard<std::mutex> lock(_helper->_networkMessagesMutex);
    std::move(_helper->_networkMessages.begin(), _helper->_networkMessages.end(), std::back_inserter(_link->unsent));
    _helper->_networkMessages.clear();
  }
  finishClose();
  _link->socket = nullptr;
}

// CONNECTING or OPEN become CLOSING; a socket the main thread closed stays CLOSED.
bool WebSocket::becomeClosing() {
  ReadyState state = _readyState.load();
  do {
    if (state == ReadyState::CLOSING || state == ReadyState::CLOSED) return false;
  } while (!_readyState.compare_exchange_weak(state, ReadyState::CLOSING));
  return true;
}

void WebSocket::postError() {
  if (_errorPosted) return;
  _errorPosted = true;
  _helper->sendMessageToUIThread(new WsMessage(WsMessage::TO_MAIN_ERROR));
}

// The connection is over: CLOSED, and the close goes to the main thread, unless the main thread
// closed the socket itself (it tells its delegate then).
void WebSocket::finishClose() {
  ReadyState state = _readyState.load();
  while (state != ReadyState::CLOSED) {
    if (_readyState.compare_exchange_weak(state, ReadyState::CLOSED)) {
      _helper->sendMessageToUIThread(new WsMessage(WsMessage::TO_MAIN_CLOSE));
      return;
    }
  }
}

void WebSocket::onEstablished() {
  ReadyState expected = ReadyState::CONNECTING;
  if (!_readyState.compare_exchange_strong(expected, ReadyState::OPEN)) return;
  _helper->sendMessageToUIThread(new WsMessage(WsMessage::TO_MAIN_OPEN));
}

// A connection that ends before its handshake completed failed; one that the server ends
// afterwards, with or without a close frame, is closed, and a failure of ours was told already.
void WebSocket::onConnectionEnded() {
  if (!_link->established && becomeClosing()) postError();
  _helper->quitSubThread();
  finishClose();
}

// The peer broke a rule (the link tells it why): CLOSING, and the delegate has its error.
void WebSocket::onFailed() {
  if (becomeClosing()) postError();
  forgetMessage();
}

void WebSocket::beginMessage(bool binary) {
  forgetMessage();
  _messageBinary = binary;
  _textCheck = TextCheck();
}

// Gathers the pieces of one message, across its frames, until its final frame is complete;
// then the message goes to the main thread whole. Text is checked as UTF-8 as it comes, so a
// character split between two frames is whole and a bad byte ends the connection at once.
int WebSocket::onMessagePiece(const char* bytes, size_t length, bool messageEnds) {
  // A socket the main thread closed, or one we failed, takes nothing more.
  if (getReadyState() != ReadyState::OPEN) return 0;
  if (!_messageBinary && !feedUtf8(_textCheck, bytes, length)) return failUtf8();
  // A message that comes in one piece (most do) is copied once, from the buffer it was read into.
  const bool onePiece = messageEnds && _receivedBytes.empty();
  if (!onePiece && length > 0) _receivedBytes.insert(_receivedBytes.end(), bytes, bytes + length);
  if (!messageEnds) return 0;
  // The message's last frame must end on a whole character.
  if (!_messageBinary && _textCheck.continuations != 0) return failUtf8();
  auto message = std::make_unique<WsMessage>(WsMessage::TO_MAIN_MESSAGE);
  message->payload = onePiece ? copyOf(bytes, length, _messageBinary)
                              : copyOf(_receivedBytes.data(), _receivedBytes.size(), _messageBinary);
  forgetMessage();
  const size_t limit = g_maxMessageBytes;
  if (!_helper->offerMessageToUIThread(std::move(message), limit)) {
    gx::log("websocket: more than %zu bytes from %s wait for the main thread: connection closed (1008)", limit,
            _host.c_str());
    return LWS_CLOSE_STATUS_POLICY_VIOLATION;
  }
  return 0;
}

int WebSocket::failUtf8() {
  gx::log("websocket: a text message from %s is not valid UTF-8: connection closed (1007)", _host.c_str());
  return LWS_CLOSE_STATUS_INVALID_PAYLOAD;
}

void WebSocket::forgetMessage() {
  // A large message's buffer is not kept for the small ones that follow.
  if (_receivedBytes.capacity() > 64 * 1024) {
    std::vector<char>().swap(_receivedBytes);
  } else {
    _receivedBytes.clear();
  }
}

// =============================================================================================
// The thread helper
// =============================================================================================

WsThreadHelper::WsThreadHelper() {
  _framePoll = host::RunLoop::main().addFramePoll([this](float dt) { update(dt); });
}

WsThreadHelper::~WsThreadHelper() {
  unscheduleUpdate();
  joinThread();
}

bool WsThreadHelper::createThread(WebSocket& socket) {
  _socket = &socket;
  _thread = std::thread(&WsThreadHelper::wsThreadEntryFunc, this);
  return true;
}

void WsThreadHelper::joinThread() {
  if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

void WsThreadHelper::wsThreadEntryFunc() {
  const std::shared_ptr<WsLink> link = _socket->_link;
  _socket->onSubThreadStarted();
  while (!_quitRequested && !_socket->onSubThreadLoop()) {
  }
  _socket->letGo();
  _socket->onSubThreadEnded();
  // From here on the socket and this helper may be gone.
  link->release();
  link->finishAlone();
}

void WsThreadHelper::sendMessageToUIThread(WsMessage* message) {
  std::lock_guard<std::mutex> lock(_uiMessagesMutex);
  _uiBytes += costOf(*message);
  _uiMessages.emplace_back(message);
}

bool WsThreadHelper::offerMessageToUIThread(std::unique_ptr<WsMessage> message, size_t limit) {
  std::lock_guard<std::mutex> lock(_uiMessagesMutex);
  const size_t cost = costOf(*message);
  if (_uiBytes >= limit) return false;
  _uiBytes += cost;
  _uiMessages.push_back(std::move(message));
  return true;
}

size_t WsThreadHelper::uiMessagesWaiting() {
  std::lock_guard<std::mutex> lock(_uiMessagesMutex);
  return _uiMessages.size();
}

void WsThreadHelper::sendMessageToSubThread(WsMessage* message) {
  std::lock_guard<std::mutex> lock(_networkMessagesMutex);
  _networkMessages.emplace_back(message);
}

bool WsThreadHelper::takeUIMessage(std::unique_ptr<WsMessage>* message) {
  std::lock_guard<std::mutex> lock(_uiMessagesMutex);
  if (_uiMessages.empty()) return false;
  *message = std::move(_uiMessages.front());
  _uiMessages.pop_front();
  _uiBytes -= costOf(**message);
  return true;
}

void WsThreadHelper::update(float) {
  std::unique_ptr<WsMessage> message;
  if (_socket == nullptr || !takeUIMessage(&message)) return;
  // The delegate may let the socket go (and with it this helper) while it handles the message.
  retain();
  _socket->onUIThreadReceiveMessage(message.get());
  release();
}

void WsThreadHelper::unscheduleUpdate() {
  if (_framePoll == 0) return;
  host::RunLoop::main().removeFramePoll(_framePoll);
  _framePoll = 0;
}

}  // namespace network
}  // namespace gx
