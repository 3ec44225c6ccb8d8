/*
 * Carries one web socket connection's bytes through its layers and touches no network socket
 * itself. TLS runs over two memory buffers: the caller feeds received bytes in, reads plaintext
 * and takes the outgoing bytes away to write them. Over that plaintext, `Handshake` writes the
 * request and judges the answer, and a redirect starts it again through `begin`. The bytes left
 * after the answer's blank line already belong to the frames, which `FrameReader` cuts up and
 * reports to a listener. Each stage keeps its state between calls, so input may be split at any
 * byte, and it remembers its failure.
 */
#include "network/WebSocketWire.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <random>

#include <arpa/inet.h>
#include <sys/random.h>

#include <libwebsockets.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "base/ByteReader.h"
#include "network/WebSocketCalls.h"

namespace gx {
namespace network {
namespace wire {

// Room is checked before each character is added, so an escape is not cut in half: a line feed
// becomes the four characters \x0a or is left out whole. The dots that mark a cut come on top of
// `kQuotedBytes`.
std::string quoted(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string shown;
  size_t taken = 0;
  for (; taken < text.size(); ++taken) {
    const auto byte = static_cast<unsigned char>(text[taken]);
    const bool printable = byte >= 0x20 && byte < 0x7F;
    if (shown.size() + (printable ? 1 : 4) > kQuotedBytes) break;
    if (printable) {
      shown += static_cast<char>(byte);
    } else {
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 15];
    }
  }
  if (taken < text.size()) shown += "...";
  return shown;
}

// The bytes 0x81 0x05 give "81 05"; no bytes give an empty text.
std::string hexOf(const unsigned char* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    if (i > 0) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// ===============================================================================================
// TLS
// ===============================================================================================

namespace {

// Sixteen bytes hold either kind of address. `inet_pton` takes no brackets, so an IPv6 host must
// come as "::1"; "[::1]" would count as a name.
bool isAddressLiteral(const std::string& host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Looks at the newest error without removing it from the thread's queue. The callers clear the
// queue before their TLS call, otherwise an older error could be reported as this one's cause.
// With an empty queue only `what` is returned.
std::string lastTlsError(const char* what) {
  const unsigned long code = ERR_peek_last_error();
  if (code == 0) return what;
  char text[256];
  ERR_error_string_n(code, text, sizeof(text));
  return std::string(what) + ": " + text;
}

SSL_CTX* newClientTlsContext(const std::string& anchors) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) return nullptr;
  // For a client this makes the handshake itself fail when the server's certificate does not
  // verify, so no plaintext passes before the check.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  if (SSL_CTX_load_verify_locations(context, anchors.c_str(), nullptr) != 1) {
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

}  // namespace

// Keeps one context for the last anchors used, so the anchor file is loaded again only when its
// path changes. The caller gets a reference of its own and must free it. When a new context cannot
// be made, null is returned and the kept one stays as it was.
SSL_CTX* clientTlsContext(const std::string& anchors) {
  static std::mutex mutex;
  static std::string* keptAnchors = new std::string();  // never freed: sockets may end after exit
  static SSL_CTX* kept = nullptr;                         // the context of keptAnchors
  std::lock_guard<std::mutex> lock(mutex);
  if (kept == nullptr || *keptAnchors != anchors) {
    SSL_CTX* context = newClientTlsContext(anchors);
    if (context == nullptr) return nullptr;
    // The sessions still using the one it replaces hold their own references.
    if (kept != nullptr) SSL_CTX_free(kept);
    kept = context;
    *keptAnchors = anchors;
  }
  // Taken while the lock is held: otherwise another thread could replace and free the context
  // between the return and the caller's first use.
  SSL_CTX_up_ref(kept);
  return kept;
}

// Null with `*failure` set means that no session could be set up. A handshake that fails in its
// first step still returns a session, which then carries the failure itself.
std::unique_ptr<TlsSession> TlsSession::start(SSL_CTX* context, const std::string& host, std::string* failure) {
  // An empty name would check no name at all.
  if (host.empty()) {
    *failure = "no host to check the certificate against";
    return nullptr;
  }
  SSL* ssl = context != nullptr ? SSL_new(context) : nullptr;
  BIO* incoming = ssl != nullptr ? BIO_new(BIO_s_mem()) : nullptr;
  BIO* outgoing = ssl != nullptr ? BIO_new(BIO_s_mem()) : nullptr;
  // Until `SSL_set_bio` the three objects have separate owners, so whichever of them were made are
  // freed one by one here.
  if (incoming == nullptr || outgoing == nullptr) {
    if (incoming != nullptr) BIO_free(incoming);
    if (outgoing != nullptr) BIO_free(outgoing);
    if (ssl != nullptr) SSL_free(ssl);
    *failure = "cannot set up TLS";
    return nullptr;
  }
  SSL_set_bio(ssl, incoming, outgoing);  // the session owns both from here
  std::unique_ptr<TlsSession> session(new TlsSession(ssl, incoming, outgoing));
  // The name the certificate must carry: the session's own, on the shared context's settings.
  X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
  const bool address = isAddressLiteral(host);
  const bool hostSet = address ? X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str()) == 1
                               : X509_VERIFY_PARAM_set1_host(check, host.c_str(), host.size()) == 1;
  if (!hostSet) {
    *failure = "cannot check the certificate against the host " + quoted(host);
    return nullptr;
  }
  SSL_set_connect_state(ssl);
  // Plaintext held back by a renegotiation is offered again from a buffer that may have moved
  // (it grows when more is sent meanwhile).
  SSL_set_mode(ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // The name a server with several certificates picks by; an address is not a name.
  if (!address) SSL_set_tlsext_host_name(ssl, host.c_str());
  // The first step cannot finish without the server, but it puts the client's opening bytes into
  // the outgoing buffer. The caller has to take and write them, or both sides wait.
  session->advanceHandshake();
  return session;
}

// Frees both memory buffers too, since `SSL_set_bio` gave them to the session.
TlsSession::~TlsSession() { SSL_free(_ssl); }

// Stores the received bytes and moves the handshake on while it is unfinished. Afterwards it only
// stores them: `readPlain` decrypts. The bytes that complete the handshake may already carry
// plaintext behind them, so reading is worthwhile right after it is done.
bool TlsSession::feed(const char* bytes, size_t length) {
  if (length > static_cast<size_t>(INT_MAX) ||
      (length > 0 && BIO_write(_incoming, bytes, static_cast<int>(length)) != static_cast<int>(length))) {
    return fail("cannot keep the TLS bytes");
  }
  return _handshakeDone || advanceHandshake();
}

// Returns the number of bytes read, 0 when there is nothing now or the peer has ended its side,
// and -1 after a failure. One call yields at most one TLS record, so a caller that wants all of
// the plaintext repeats it until it gets 0.
long TlsSession::readPlain(char* buffer, size_t size) {
  if (!_handshakeDone || _peerEnded || !_failure.empty()) return _failure.empty() ? 0 : -1;
  ERR_clear_error();
  const int read = SSL_read(_ssl, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
  if (read > 0) return read;
  const int error = SSL_get_error(_ssl, read);
  // Nothing more to read: what waited for the peer's handshake bytes may go now.
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return writeUnsent() ? 0 : -1;
  // The peer closed TLS properly with its closing alert. That is an end and not a failure, and
  // later calls return 0 at once.
  if (error == SSL_ERROR_ZERO_RETURN) {
    _peerEnded = true;
    return 0;
  }
  fail(lastTlsError("TLS read failed"));
  return -1;
}

// New bytes go behind those still held back, which keeps the order of the stream. True means
// accepted, not necessarily encrypted yet.
bool TlsSession::send(const unsigned char* bytes, size_t length) {
  if (length == 0) return true;
  // The subtraction cannot wrap: `_unsent` grows only here and so stays within INT_MAX, the most
  // that one `SSL_write` can take.
  if (length > static_cast<size_t>(INT_MAX) - _unsent.size()) return fail("TLS write failed: too many bytes at once");
  _unsent.insert(_unsent.end(), bytes, bytes + length);
  return writeUnsent();
}

// Whole or not at all (no partial writes): a renegotiation that waits for the peer's bytes
// leaves everything where it is, to be offered again once they came.
bool TlsSession::writeUnsent() {
  if (!_unsent.empty()) {
    ERR_clear_error();
    const int length = static_cast<int>(_unsent.size());
    const int written = SSL_write(_ssl, _unsent.data(), length);
    if (written != length) {
      const int error = SSL_get_error(_ssl, written);
      // Returning here also leaves `_endOwed` set, so the closing alert cannot overtake plaintext
      // that still waits.
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return true;
      _unsent.clear();
      return fail(lastTlsError("TLS write failed"));
    }
    _unsent.clear();
  }
  // Reached only with nothing left unsent. The flag is cleared first, so one call of `end` leads
  // to one shutdown.
  if (_endOwed) {
    _endOwed = false;
    ERR_clear_error();
    // Before the handshake is done there is no session to close, and `SSL_shutdown` would only
    // report an error.
    if (_handshakeDone) SSL_shutdown(_ssl);
  }
  return true;
}

// If plaintext is held back, the closing alert is put off until a later `send` or `readPlain` gets
// it written. The result can be ignored here because a failure is kept in `_failure`.
void TlsSession::end() {
  _endOwed = true;
  writeUnsent();
}

// `SSL_in_init` is also true during the first handshake; `_handshakeDone` tells the two apart.
bool TlsSession::renegotiating() const { return _handshakeDone && _failure.empty() && SSL_in_init(_ssl) == 1; }

bool TlsSession::hasOutgoing() const { return BIO_ctrl_pending(_outgoing) > 0; }

// Appends to `out` and leaves what is there. With 10 bytes in `out` and 300 waiting, it grows to
// 310 and the read starts at offset 10.
void TlsSession::takeOutgoing(std::vector<unsigned char>& out) {
  const size_t waiting = BIO_ctrl_pending(_outgoing);
  if (waiting == 0) return;
  const size_t at = out.size();
  out.resize(at + waiting);
  const int read = BIO_read(_outgoing, out.data() + at, static_cast<int>(std::min<size_t>(waiting, INT_MAX)));
  // Shrinks to what was really read; a failed read returns a negative number and counts as
  // nothing, so no filler bytes are sent.
  out.resize(at + static_cast<size_t>(std::max(read, 0)));
}

// True means "not failed", which includes waiting for more of the server's bytes; only
// `_handshakeDone` says that it is complete.
bool TlsSession::advanceHandshake() {
  ERR_clear_error();
  const int result = SSL_do_handshake(_ssl);
  if (result == 1) {
    _handshakeDone = true;
    return true;
  }
  const int error = SSL_get_error(_ssl, result);
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return true;
  // A refused certificate has a more telling reason than the general handshake error: expired,
  // unknown issuer or wrong host. When verification found no fault, the library's own error is
  // used.
  const long verified = SSL_get_verify_result(_ssl);
  return fail(verified != X509_V_OK ? std::string("certificate: ") + X509_verify_cert_error_string(verified)
                                    : lastTlsError("TLS handshake failed"));
}

// The first reason is kept, since later errors tend to follow from it. It returns false so that
// callers can return its result directly.
bool TlsSession::fail(const std::string& why) {
  if (_failure.empty()) _failure = why;
  return false;
}

// ===============================================================================================
// What the client writes
// ===============================================================================================

void MaskKeys::next(unsigned char key[4]) {
  // A remainder too short for a key is dropped by the refill, and each byte of the pool serves one
  // key at most, so no key is handed out twice from the same random bytes.
  if (_used + 4 > sizeof(_pool)) refill();
  std::memcpy(key, _pool + _used, 4);
  _used += 4;
}

// Draws whole keys and drops the surplus of the last: 16 bytes take four keys, 6 bytes take two
// and use half of the second.
void MaskKeys::fill(unsigned char* bytes, size_t length) {
  for (size_t i = 0; i < length; i += 4) {
    unsigned char key[4];
    next(key);
    std::memcpy(bytes + i, key, std::min<size_t>(4, length - i));
  }
}

void MaskKeys::refill() {
  size_t filled = 0;
  while (filled < sizeof(_pool)) {
    const ssize_t got = getrandom(_pool + filled, sizeof(_pool) - filled, 0);
    // A signal may interrupt the call before it delivers anything, and a call may also deliver
    // fewer bytes than asked. Both just go round again; any other error leaves the loop.
    if (got < 0 && errno == EINTR) continue;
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

namespace {

// The frame's header: FIN and opcode, the mask bit and the length in its shortest form.
void appendFrameHeader(std::vector<unsigned char>& out, int opcode, bool fin, size_t length) {
  // An unfragmented frame of opcode 1 starts with 0x81; without FIN the same opcode gives 0x01.
  out.push_back(static_cast<unsigned char>((fin ? 0x80 : 0) | opcode));
  // The mask bit is set in each of the three forms, as a client's frames must be masked. A length
  // of 5 gives 85, 200 gives FE 00 C8, and 70000 gives FF 00 00 00 00 00 01 11 70.
  if (length < 126) {
    out.push_back(static_cast<unsigned char>(0x80 | length));
  } else if (length <= 0xFFFF) {
    out.push_back(0x80 | 126);
    for (int shift = 8; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(length >> shift));
  } else {
    out.push_back(0x80 | 127);
    // Widened first because `size_t` may have only 32 bits, where a shift by 56 is undefined.
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(uint64_t(length) >> shift));
  }
}

}  // namespace

// Appends the header, a fresh key and a masked copy; the payload itself is not changed. `payload`
// must not point into `out`, whose buffer may move as it grows.
void appendFrame(std::vector<unsigned char>& out, int opcode, bool fin, const void* payload, size_t length,
                 MaskKeys& keys) {
  appendFrameHeader(out, opcode, fin, length);
  unsigned char key[8];
  keys.next(key);
  // The key is doubled only for the wide XOR below; the first four bytes alone are written to the
  // frame.
  std::memcpy(key + 4, key, 4);
  out.insert(out.end(), key, key + 4);
  const size_t at = out.size();
  out.resize(at + length);
  const auto* bytes = static_cast<const unsigned char*>(payload);
  unsigned char* masked = out.data() + at;
  // Eight bytes at a time: the key repeats every four.
  uint64_t wideKey;
  // Copying with `memcpy` avoids unaligned access. Key and data are loaded in the same byte order,
  // so the result is the same on any machine.
  std::memcpy(&wideKey, key, 8);
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, bytes + i, 8);
    chunk ^= wideKey;
    std::memcpy(masked + i, &chunk, 8);
  }
  // `i` is a multiple of eight here, so the key starts again at its first byte. A payload of 13
  // bytes masks 8 at once, then bytes 8 to 12 with key bytes 0, 1, 2, 3, 0.
  for (; i < length; ++i) masked[i] = bytes[i] ^ key[i & 3];
}

// True tells the caller that the list has reached its bound. The payload was added even then, so
// the bound only holds if the caller reacts.
bool OwedPongs::owe(const unsigned char* payload, size_t length) {
  _payloads.emplace_back(payload, payload + std::min(length, kMaxControlPayload));
  return _payloads.size() >= kMaxOwedPongs;
}

// Answers in the order in which the pongs were owed, each in its own unfragmented frame, and then
// forgets them so that none is sent twice.
void OwedPongs::write(std::vector<unsigned char>& out, MaskKeys& keys) {
  for (const std::vector<unsigned char>& payload : _payloads) {
    appendFrame(out, kPong, true, payload.data(), payload.size(), keys);
  }
  _payloads.clear();
}

// ===============================================================================================
// The opening handshake
// ===============================================================================================

namespace {

std::string lowerCase(std::string text) {
  // The lambda takes an unsigned char because `tolower` is undefined for negative values, which a
  // plain char above ASCII may have.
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
  // The last item ends at the end of the text, which sets `start` one past the size and stops the
  // loop. "keep-alive, Upgrade" gives two items; "a,,b" gives "a" and "b", as empty items are
  // dropped.
  while (start <= value.size()) {
    const size_t comma = std::min(value.find(',', start), value.size());
    const std::string item = trimSpaces(value.substr(start, comma - start));
    if (!item.empty()) items.push_back(item);
    start = comma + 1;
  }
  return items;
}

std::string base64Of(const unsigned char* bytes, size_t length) {
  // Room enough for both uses: 16 nonce bytes become 24 characters and a 20-byte digest becomes
  // 28. Input too long for the buffer makes the encoder fail and gives an empty text.
  char text[64];
  const int written = lws_b64_encode_string(reinterpret_cast<const char*>(bytes), static_cast<int>(length), text,
                                            static_cast<int>(sizeof(text)));
  return written > 0 ? std::string(text, static_cast<size_t>(written)) : std::string();
}

// The Sec-WebSocket-Accept that answers `key`.
std::string acceptFor(const std::string& key) {
  // The key is hashed in its base64 form, just as it stood in the request, not decoded.
  const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[20];
  lws_SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  return base64Of(digest, sizeof(digest));
}

// The status of a status line "HTTP/<version> <three digits>[ <reason>]", or -1.
int statusOf(const std::string& line) {
  const size_t space = line.find(' ');
  // "HTTP/1.1 101" is the shortest form accepted: its space is at 8 and its size is 12. The check
  // also keeps the three digits below inside the line.
  if (line.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || line.size() < space + 4) return -1;
  const std::string digits = line.substr(space + 1, 3);
  // Without this, "HTTP/1.1 1010" would pass as 101.
  const bool digitsEnd = line.size() == space + 4 || line[space + 4] == ' ';
  if (!digitsEnd || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  return std::stoi(digits);
}

// A redirect's Location is a URL, printable ASCII without white space: a control byte or a
// space would bend the next request's lines, and a byte above ASCII (a name not in its ASCII
// form) would reach its Host line and the log as it is.
bool isPrintableUrl(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

// What the server answered: its status and fields (names in lower case; a repeated field's
// values joined with ", ").
struct Handshake::Answer {
  // Stays -1 when the head is empty, as no line is read then; `openingFault` refuses it because it
  // is not 101.
  int status = -1;
  std::string statusLine;
  std::map<std::string, std::string> fields;

  std::string field(const char* name) const {
    const auto found = fields.find(name);
    return found != fields.end() ? found->second : std::string();
  }

  // Reads the head of the answer, up to its blank line; a fault, or "" when it is HTTP.
  std::string read(const std::string& head) {
    size_t lineStart = 0;
    // Counts lines and not names, so a field repeated many times runs into the bound as well.
    size_t fieldLines = 0;
    for (bool first = true; lineStart < head.size(); first = false) {
      const size_t lineEnd = std::min(head.find("\r\n", lineStart), head.size());
      const std::string line = head.substr(lineStart, lineEnd - lineStart);
      // The last line has no line end, because the head was cut before its blank line. `lineStart`
      // then lands past the end, which stops the loop.
      lineStart = lineEnd + 2;
      if (first) {
        statusLine = line;
        status = statusOf(line);
        if (status < 0) return "the answer is not HTTP";
        continue;
      }
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      if (++fieldLines > kMaxAnswerFields) return "the answer has more than " + std::to_string(kMaxAnswerFields) + " fields";
      std::string& value = fields[lowerCase(trimSpaces(line.substr(0, colon)))];
      // Two lines "Connection: keep-alive" and "Connection: Upgrade" become "keep-alive, Upgrade",
      // which `listItems` can split. A repeated Sec-WebSocket-Accept becomes a joined value too,
      // and so fails its exact comparison.
      value += (value.empty() ? "" : ", ") + trimSpaces(line.substr(colon + 1));
    }
    return std::string();
  }
};

std::string Handshake::newKey(MaskKeys& keys) {
  unsigned char nonce[16];
  keys.fill(nonce, sizeof(nonce));
  return base64Of(nonce, sizeof(nonce));
}

// Prepares for one connection, the first or the one a redirect leads to. `_redirects` is
// deliberately left alone here: reset at this point, it could not bound a chain of redirects.
void Handshake::begin(const WsAddress& target) {
  _target = target;
  // No request is written on the new connection yet: no answer can be judged.
  _key.clear();
  _answer.clear();
  _rest.clear();
  _step = Step::MORE;
}

std::string Handshake::request(const std::string& key) {
  // Kept to check the answer's Sec-WebSocket-Accept; from here on `read` accepts an answer.
  _key = key;
  const WsAddress& target = _target;
  const bool defaultPort = target.port == (target.useTls ? 443u : 80u);
  // An IPv6 address is kept without brackets but needs them here, so that its colons are not
  // mistaken for the port's. Host "::1" with port 8080 gives "[::1]:8080"; the default port of the
  // scheme is left out.
  const std::string host = target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
  std::string offered;
  for (const std::string& name : _protocols) offered += (offered.empty() ? "" : ", ") + name;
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

// Keeps no more of the answer than its bound; once its blank line has come, judges it.
Handshake::Step Handshake::read(const char* bytes, size_t length) {
  // Once there is a verdict, further bytes are ignored and the verdict is returned again.
  if (_step != Step::MORE || length == 0) return _step;
  // An answer answers the request written on its connection, whose key it must confirm: what
  // comes before that request answers nothing we asked (nor an earlier connection's key).
  if (_key.empty()) return fail("the server sent \"" + quoted(std::string(bytes, length)) + "\" before the request");
  // At most a head of the bound and its blank line are kept; the blank line may begin in the
  // bytes kept before.
  const size_t before = _answer.size();
  // The subtraction cannot wrap: an answer that filled the bound without a blank line has failed
  // already, so `before` is smaller.
  _answer.append(bytes, std::min(length, kMaxAnswerBytes + 4 - before));
  // Going back three bytes finds a blank line split between reads, such as "\r\n\r" kept and "\n"
  // arriving now, without searching the whole answer again.
  const size_t end = _answer.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
  if (end == std::string::npos) {
    if (_answer.size() == kMaxAnswerBytes + 4) return fail("the answer to the handshake is too long");
    return Step::MORE;
  }
  // The blank line always ends in the new bytes, or an earlier call would have found it. With 100
  // bytes kept and 60 new ones, a head ending at 124 took 24 of them and leaves 36 for the frames.
  const size_t headEnd = end + 4;
  // What follows the blank line: the part of these bytes that the answer did not take.
  _rest.assign(bytes + (headEnd - before), length - (headEnd - before));
  const std::string head = _answer.substr(0, end);
  _answer.clear();
  return judge(head);
}

Handshake::Step Handshake::judge(const std::string& head) {
  Answer answer;
  const std::string unreadable = answer.read(head);
  if (!unreadable.empty()) return fail(unreadable);
  static const int kRedirects[] = {301, 302, 303, 307, 308};
  // Redirects are picked out first, since they carry none of the fields that open a web socket.
  // Other 3xx statuses fall through and are refused as not being 101; a missing Location arrives
  // as an empty text and is refused in `redirect`.
  if (std::find(std::begin(kRedirects), std::end(kRedirects), answer.status) != std::end(kRedirects)) {
    return redirect(answer.field("location"));
  }
  const std::string fault = openingFault(answer);
  if (!fault.empty()) return fail(fault);
  return _step = Step::OPEN;
}

// Why the answer does not open a web socket, or "" when it does.
std::string Handshake::openingFault(const Answer& answer) const {
  if (answer.status != 101) return "the server answered \"" + quoted(answer.statusLine) + "\"";
  if (lowerCase(answer.field("upgrade")) != "websocket") return "the answer has no \"Upgrade: websocket\"";
  // Connection is a list and may name more than "upgrade", so its items are searched instead of
  // comparing the whole value.
  const std::vector<std::string> connection = listItems(lowerCase(answer.field("connection")));
  if (std::find(connection.begin(), connection.end(), "upgrade") == connection.end()) {
    return "the answer has no \"Connection: Upgrade\"";
  }
  if (answer.field("sec-websocket-accept") != acceptFor(_key)) return "the answer's Sec-WebSocket-Accept is wrong";
  const std::string extensions = answer.field("sec-websocket-extensions");
  // The request offers no extension, so any choice is a fault. `FrameReader` relies on this when
  // it refuses the reserved bits that extensions would use.
  if (!extensions.empty()) return "the server chose extensions that were not offered (" + quoted(extensions) + ")";
  const std::string protocol = answer.field("sec-websocket-protocol");
  // A server may choose no protocol at all. A chosen one must match an offered name exactly,
  // including its case.
  if (!protocol.empty() && std::find(_protocols.begin(), _protocols.end(), protocol) == _protocols.end()) {
    return "the server chose the protocol \"" + quoted(protocol) + "\", which was not offered";
  }
  return std::string();
}

// Where the server sends us: a path on the same server, another server with the scheme of
// this connection ("//host/path", a network-path reference), or a URL of a scheme we speak.
Handshake::Step Handshake::redirect(const std::string& location) {
  // Counted over all connections of this handshake, so two servers that point at each other come
  // to an end. Redirect number `kMaxRedirects` is still followed.
  if (++_redirects > kMaxRedirects) return fail("too many redirects");
  if (!isPrintableUrl(location)) return fail("a redirect to \"" + quoted(location) + "\"");
  // A copy of the current target, so a location that is only a path keeps its host, port and TLS.
  WsAddress next = _target;
  if (location.compare(0, 2, "//") == 0) {
    next = parseWebSocketUrl((_target.useTls ? "wss:" : "ws:") + location);
  } else if (location[0] == '/') {
    next.path = location;
  } else {
    static const struct {
      const char* scheme;
      const char* as;
    } kSchemes[] = {{"ws://", "ws://"}, {"wss://", "wss://"}, {"http://", "ws://"}, {"https://", "wss://"}};
    const auto* scheme = std::find_if(std::begin(kSchemes), std::end(kSchemes), [&](const auto& row) {
      return lowerCase(location.substr(0, std::strlen(row.scheme))) == row.scheme;
    });
    if (scheme == std::end(kSchemes)) return fail("a redirect to \"" + quoted(location) + "\"");
    next = parseWebSocketUrl(scheme->as + location.substr(std::strlen(scheme->scheme)));
  }
  // A connection that began encrypted must not go on in plain text because a server says so; the
  // way from ws to wss is open.
  if (_target.useTls && !next.useTls) return fail("a redirect from wss to ws (" + quoted(location) + ")");
  if (next.host.empty() || next.host.size() > kMaxHostBytes) return fail("a redirect to \"" + quoted(location) + "\"");
  // Only noted here: the caller has to connect to it and call `begin`, and until then `_target`
  // stays the old one.
  _next = next;
  return _step = Step::REDIRECT;
}

Handshake::Step Handshake::fail(const std::string& why) {
  _failure = why;
  return _step = Step::FAILED;
}

// ===============================================================================================
// The server's frames
// ===============================================================================================

bool Utf8Check::feed(const char* bytes, size_t length) {
  // The second byte's range shuts out what the lead alone cannot: overlong forms after E0 and F0,
  // surrogates after ED, and code points above U+10FFFF after F4. Leads that are invalid in any
  // case (C0, C1, F5 and up) have no row.
  static const struct {
    unsigned char first, last;  // the lead bytes of the row
    int continuations;
    unsigned char low, high;    // the range of the byte after the lead
  } kLeads[] = {
      {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
      {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
      {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
  };
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // The count and range outlast the call, so a character may be split between two pieces. The
    // end of one piece is therefore no fault; the caller asks `complete` once the text is over.
    if (_continuations > 0) {
      if (byte < _low || byte > _high) return false;
      --_continuations;
      // Only the byte right after the lead has a special range. ED A0 fails at once, while ED 9F
      // is followed by any byte from 80 to BF.
      _low = 0x80;
      _high = 0xBF;
      continue;
    }
    if (byte < 0x80) continue;
    const auto* lead = std::find_if(std::begin(kLeads), std::end(kLeads),
                                    [byte](const auto& row) { return byte >= row.first && byte <= row.last; });
    if (lead == std::end(kLeads)) return false;
    _continuations = lead->continuations;
    _low = lead->low;
    _high = lead->high;
  }
  return true;
}

Fault closePayloadFault(const unsigned char* payload, size_t length) {
  // A close frame may be empty; if it has a payload, that starts with a two-byte status, so 03 E8
  // is 1000.
  if (length == 0) return {};
  ByteReader reader(payload, length);
  const unsigned int status = reader.readU16BE();
  if (!reader.ok()) return {kProtocolError, "a close frame of one byte"};
  // Leaves out 1004 to 1006 and 1015, which are reserved and must not appear in a frame, as well
  // as the ranges nobody may send.
  const bool sendable = (status >= 1000 && status <= 1003) || (status >= 1007 && status <= 1014) ||
                        (status >= 3000 && status <= 4999);
  if (!sendable) return {kProtocolError, "a close frame with status " + std::to_string(status)};
  const size_t reasonBytes = reader.remaining();
  const char* reason = reinterpret_cast<const char*>(reader.take(reasonBytes));
  Utf8Check text;
  // `feed` alone would accept a reason that stops in the middle of a character.
  if (!text.feed(reason, reasonBytes) || !text.complete()) {
    return {kInvalidPayload, "a close frame whose reason is not UTF-8"};
  }
  return {};
}

Fault FrameReader::read(const char* bytes, size_t length, Listener& listener) {
  // After a fault the position in the stream means nothing any more, so the same fault is returned
  // and no later byte is read.
  if (_fault.broken()) return _fault;
  ByteReader cursor(reinterpret_cast<const unsigned char*>(bytes), length);
  // Nothing that follows a close frame counts: the rest of these bytes is dropped, and so are
  // those of later calls.
  while (cursor.remaining() > 0 && !_closed) {
    Fault fault;
    if (_inPayload) {
      // Compared in 64 bits, because a frame's length may not fit `size_t`; the smaller value
      // always does.
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(_remaining, cursor.remaining()));
      fault = readPayload(cursor.take(piece), piece, listener);
    } else {
      fault = readHeaderByte(cursor.readU8(), listener);
    }
    if (fault.broken()) {
      _fault = fault;
      return fault;
    }
  }
  return {};
}

// Shows the header bytes read so far, as in "a masked frame (frame header 81 85)". It must be
// called before `_headerBytes` is reset.
Fault FrameReader::broken(const std::string& what) const {
  return {kProtocolError, what + " (frame header " + hexOf(_header, _headerBytes) + ")"};
}

// Each byte of the header is checked as it comes; once the header is whole, the frame begins.
Fault FrameReader::readHeaderByte(unsigned char byte, Listener& listener) {
  _header[_headerBytes++] = byte;
  if (_headerBytes == 1) {
    _fin = (byte & 0x80) != 0;
    _opcode = byte & 0x0F;
    return checkFirstByte();
  }
  if (_headerBytes == 2) {
    const Fault fault = checkSecondByte();
    if (fault.broken()) return fault;
  }
  if (_headerBytes < headerBytesNeeded()) return {};
  return beginFrame(listener);
}

Fault FrameReader::checkFirstByte() const {
  // No extension is in use that could give these bits a meaning.
  if ((_header[0] & 0x70) != 0) return broken("a frame with reserved bits set");
  static const int kKnown[] = {kContinuation, kText, kBinary, kClose, kPing, kPong};
  if (std::find(std::begin(kKnown), std::end(kKnown), _opcode) == std::end(kKnown)) {
    return broken("a frame of unknown opcode " + std::to_string(_opcode));
  }
  if (isControl() && !_fin) return broken("a fragmented control frame");
  // The two checks keep fragments in order: a continuation needs an open message, and a new
  // message needs the last one finished. Control frames may come in between.
  if (_opcode == kContinuation && !_messageOpen) return broken("a continuation frame with no message begun");
  if (_opcode != kContinuation && !isControl() && _messageOpen) return broken("a new message inside a fragmented one");
  return {};
}

Fault FrameReader::checkSecondByte() const {
  // Only the client masks; a server's frame must come unmasked.
  if ((_header[1] & 0x80) != 0) return broken("a masked frame");
  // 126 and 127 are refused too, so a control frame has no extended length and `_control` stays
  // small.
  if (isControl() && (_header[1] & 0x7F) > kMaxControlPayload) return broken("a control frame longer than 125 bytes");
  return {};
}

// The two first bytes, then 2 or 8 of an extended length.
size_t FrameReader::headerBytesNeeded() const {
  if (_headerBytes < 2) return 2;
  // A second byte of 7E means 4 header bytes in all, 7F means 10, and anything smaller means 2.
  const unsigned int shortLength = _header[1] & 0x7F;
  return 2 + (shortLength == 126 ? 2 : shortLength == 127 ? 8 : 0);
}

Fault FrameReader::beginFrame(Listener& listener) {
  ByteReader header(_header, _headerBytes);
  header.skip(1);
  const unsigned int shortLength = header.readU8() & 0x7F;
  // The header 82 7E 01 00 announces 256 bytes.
  const uint64_t length = shortLength == 126 ? header.readU16BE() : shortLength == 127 ? header.readUBE(8) : shortLength;
  if ((length >> 63) != 0) return broken("a frame length with its top bit set");
  _headerBytes = 0;
  _remaining = length;
  _inPayload = length > 0;
  Fault fault;
  // A control frame may stand between the fragments of a message. It gathers in its own buffer and
  // leaves `_messageOpen` and `_messageBinary` as they are.
  if (isControl()) {
    _control.clear();
  } else {
    const bool begins = _opcode != kContinuation;
    // A continuation frame does not say whether it is text or binary, so the kind is kept from the
    // first frame.
    if (begins) _messageBinary = _opcode == kBinary;
    _messageOpen = true;
    // The length is reported before any payload, so the listener can refuse a message that is too
    // large without receiving it.
    fault = listener.onDataFrame(length, begins, _messageBinary);
    // An empty frame never reaches `readPayload`, so its one empty piece is passed on here.
    // Without it, a message whose last frame is empty would not be reported as finished.
    if (!fault.broken() && length == 0) fault = listener.onDataPiece("", 0, _fin);
  }
  if (!fault.broken() && length == 0) fault = endFrame(listener);
  return fault;
}

Fault FrameReader::readPayload(const unsigned char* bytes, size_t length, Listener& listener) {
  // Subtracted first, so that zero marks the last piece. A final frame of 10 bytes that arrives as
  // 6 and 4 reports false, then true.
  _remaining -= length;
  if (isControl()) {
    _control.insert(_control.end(), bytes, bytes + length);
  } else {
    const Fault fault = listener.onDataPiece(reinterpret_cast<const char*>(bytes), length, _fin && _remaining == 0);
    if (fault.broken()) return fault;
  }
  return _remaining == 0 ? endFrame(listener) : Fault();
}

Fault FrameReader::endFrame(Listener& listener) {
  _inPayload = false;
  if (isControl()) {
    // Set before the listener is told, so `read` stops after this frame whatever the listener
    // returns.
    _closed = _opcode == kClose;
    return listener.onControlFrame(_opcode, _control.data(), _control.size());
  }
  if (_fin) _messageOpen = false;
  return {};
}

Fault MessageAssembler::beginFrame(uint64_t length, bool begins, bool binary, size_t limit) {
  const uint64_t before = begins ? 0 : _messageBytes;
  // Written without adding, as the sum could overflow; the first test keeps `limit - length` from
  // wrapping. With a limit of 1000, 600 bytes before and 500 more, 600 > 500 refuses the frame.
  if (length > limit || before > limit - length) {
    return {kMessageTooLarge, "a message that exceeds " + std::to_string(limit) + " bytes"};
  }
  // Counts the announced lengths of the message's frames, not the bytes that have arrived.
  _messageBytes = before + length;
  if (begins) {
    forget();
    _binary = binary;
    _text = Utf8Check();
  }
  return {};
}

void MessageAssembler::forget() {
  // A large message's buffer is not kept for the small ones that follow.
  if (_gathered.capacity() > 64 * 1024) {
    // `clear` would keep the capacity; swapping with an empty vector gives the memory back.
    std::vector<char>().swap(_gathered);
  } else {
    _gathered.clear();
  }
}

Fault MessageAssembler::notUtf8() { return {kInvalidPayload, "a text message that is not valid UTF-8"}; }

}  // namespace wire
}  // namespace network
}  // namespace gx
