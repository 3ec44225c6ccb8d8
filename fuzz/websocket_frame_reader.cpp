// The web socket's reader of a server's frames, in memory (no socket, no thread): the input is
// what a hostile server sends once the handshake is done. It goes through the frame reader and
// the message assembler under a small message limit, with every ping owed a pong as the
// connection owes it, twice: whole, and in pieces whose sizes follow from the input's size.
// Both readings must hand over the same frames, messages and fault. Nothing is handed over
// after a fault, which ends the stream (every later read answers with it), nor after a close
// frame; no message passes the limit and every text message is UTF-8 (checked by utfcpp, not
// by the reader's own check); a control payload holds at most 125 bytes; a fault's log text is
// short; and the pongs written, unmasked, carry the pings' payloads in their order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <utf8.h>

#include "FuzzSupport.h"
#include "network/WebSocketWire.h"

namespace {

namespace wsw = gx::network::wire;

// Small enough that inputs reach it, large enough for messages in several frames.
constexpr size_t kFrameFuzzLimit = 4096;

void frameFuzzCheck(bool holds) {
  if (!holds) std::abort();
}

// A connection's side of the reader: it records what it is handed and owes the pongs.
class FrameFuzzConnection : public wsw::FrameReader::Listener {
 public:
  wsw::Fault onDataFrame(uint64_t length, bool begins, bool binary) override {
    stillReading();
    events += "frame " + std::to_string(length) + (begins ? " begins" : "") + (binary ? " binary\n" : "\n");
    return message.beginFrame(length, begins, binary, kFrameFuzzLimit);
  }

  wsw::Fault onDataPiece(const char* bytes, size_t length, bool messageEnds) override {
    stillReading();
    return message.addPiece(bytes, length, messageEnds, [this](const char* whole, size_t wholeLength, bool binary) {
      frameFuzzCheck(wholeLength <= kFrameFuzzLimit);
      frameFuzzCheck(binary || utf8::is_valid(whole, whole + wholeLength));
      events += std::string(binary ? "binary " : "text ") + std::string(whole, wholeLength) + "\n";
      return wsw::Fault();
    });
  }

  wsw::Fault onControlFrame(int opcode, const unsigned char* payload, size_t length) override {
    stillReading();
    frameFuzzCheck(length <= wsw::kMaxControlPayload);
    events += "control " + std::to_string(opcode) + " " + std::string(payload, payload + length) + "\n";
    if (opcode == wsw::kPing) {
      pings.emplace_back(payload, payload + length);
      pongs.owe(payload, length);
    }
    closed = closed || opcode == wsw::kClose;
    return {};
  }

  // Nothing reaches the connection after a fault or the peer's close frame.
  void stillReading() const { frameFuzzCheck(!fault.broken() && !closed); }

  wsw::FrameReader reader;
  wsw::MessageAssembler message;
  wsw::OwedPongs pongs;
  std::vector<std::vector<unsigned char>> pings;  // the payloads of the pings, in order
  std::string events;
  wsw::Fault fault;  // the first fault, which ends the stream
  bool closed = false;
};

// Reads the input in pieces of `piece` bytes, or the sizes that `nextPiece` gives.
template <class NextPiece>
void frameFuzzRead(FrameFuzzConnection& connection, const uint8_t* data, size_t size, NextPiece nextPiece) {
  for (size_t at = 0; at < size;) {
    const size_t piece = std::min(nextPiece(), size - at);
    const wsw::Fault fault = connection.reader.read(reinterpret_cast<const char*>(data + at), piece, connection);
    at += piece;
    if (connection.fault.broken()) {
      // The stream ended: the same fault again, nothing handed over (stillReading).
      frameFuzzCheck(fault.status == connection.fault.status && fault.what == connection.fault.what);
      continue;
    }
    if (!fault.broken()) continue;
    // A fault answers a rule the server broke, with a log text of a few dozen bytes.
    frameFuzzCheck(fault.status >= 1002 && fault.status <= 1009 && fault.what.size() <= 120);
    connection.fault = fault;
  }
}

// The pongs written for the pings, each a masked pong frame of the ping's payload, in order.
void frameFuzzCheckPongs(FrameFuzzConnection& connection) {
  std::vector<unsigned char> written;
  wsw::MaskKeys keys;
  connection.pongs.write(written, keys);
  size_t at = 0;
  for (const std::vector<unsigned char>& ping : connection.pings) {
    frameFuzzCheck(written.size() >= at + 6);
    frameFuzzCheck(written[at] == 0x8A && (written[at + 1] & 0x80) != 0);
    const size_t length = written[at + 1] & 0x7F;
    frameFuzzCheck(length == ping.size() && written.size() >= at + 6 + length);
    const unsigned char* key = &written[at + 2];
    for (size_t i = 0; i < length; ++i) frameFuzzCheck((written[at + 6 + i] ^ key[i % 4]) == ping[i]);
    at += 6 + length;
  }
  frameFuzzCheck(at == written.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  if (size > (1u << 16)) return -1;
  FrameFuzzConnection whole;
  frameFuzzRead(whole, data, size, [size] { return size; });
  FrameFuzzConnection pieces;
  size_t step = size;
  frameFuzzRead(pieces, data, size, [&step] { return 1 + (step = step * 7 + 3) % 17; });
  frameFuzzCheck(whole.events == pieces.events);
  frameFuzzCheck(whole.fault.status == pieces.fault.status && whole.fault.what == pieces.fault.what);
  frameFuzzCheckPongs(whole);
  return 0;
}
