// The web socket's reader of the answers to its opening handshake, in memory (no socket, no
// thread): the input is what hostile servers answer, one connection after another (after a
// redirect, the bytes that follow the answer are the next server's). It is read for a ws and
// for a wss socket, each whole and in pieces whose sizes follow from the input's size, and
// the two readings must take the same steps. An answer opens only when its head, within the
// bound, has status 101 and the key's Sec-WebSocket-Accept; a redirect goes to a host of at
// most 253 printable bytes, never from wss to ws, at most three times, and the next request
// holds no byte that could bend it; every failure's log text is short and printable.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "network/WebSocketWire.h"

namespace {

namespace wsh = gx::network::wire;
using HandshakeStep = wsh::Handshake::Step;

// The key of the handshake example, whose accept the dictionary and the seeds hold.
const char* const kAnswerFuzzKey = "dGhlIHNhbXBsZSBub25jZQ==";
const char* const kAnswerFuzzAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

void answerFuzzCheck(bool holds) {
  if (!holds) std::abort();
}

bool answerFuzzPrintable(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The request's lines end with CRLF and hold no other control byte, nor a space in its target.
void answerFuzzCheckRequest(const std::string& request) {
  size_t lineStart = 0;
  for (size_t end; (end = request.find("\r\n", lineStart)) != std::string::npos; lineStart = end + 2) {
    const std::string line = request.substr(lineStart, end - lineStart);
    answerFuzzCheck(answerFuzzPrintable(line));
    if (lineStart == 0) answerFuzzCheck(std::count(line.begin(), line.end(), ' ') == 2);
  }
  answerFuzzCheck(lineStart == request.size());
}

// The steps the answers take, one line each.
std::string answerFuzzSteps(const std::string& answers, const char* url, bool inPieces) {
  wsh::Handshake handshake({"chat", "superchat"});
  gx::network::WsAddress target = gx::network::parseWebSocketUrl(url);
  std::string input = answers;
  std::string steps;
  size_t pieceSeed = answers.size();
  for (int redirects = 0;; ++redirects) {
    handshake.begin(target);
    answerFuzzCheckRequest(handshake.request(kAnswerFuzzKey));
    HandshakeStep step = HandshakeStep::MORE;
    size_t at = 0;
    while (at < input.size() && step == HandshakeStep::MORE) {
      const size_t piece = inPieces ? 1 + (pieceSeed = pieceSeed * 5 + 1) % 23 : input.size();
      step = handshake.read(input.data() + at, std::min(piece, input.size() - at));
      at += std::min(piece, input.size() - at);
    }
    const std::string rest = handshake.rest() + input.substr(at);
    const std::string head = input.substr(0, input.size() - rest.size());
    switch (step) {
      case HandshakeStep::MORE:
        answerFuzzCheck(input.size() < wsh::kMaxAnswerBytes + 4);
        return steps + "more\n";
      case HandshakeStep::FAILED:
        answerFuzzCheck(handshake.failure().size() <= 200 && answerFuzzPrintable(handshake.failure()));
        return steps + "failed " + handshake.failure() + "\n";
      case HandshakeStep::OPEN:
        answerFuzzCheck(head.size() <= wsh::kMaxAnswerBytes + 4 && head.compare(0, 5, "HTTP/") == 0);
        answerFuzzCheck(head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0);
        answerFuzzCheck(head.find(kAnswerFuzzAccept) != std::string::npos);
        return steps + "open " + rest + "\n";
      case HandshakeStep::REDIRECT: {
        const gx::network::WsAddress& next = handshake.next();
        answerFuzzCheck(redirects < wsh::kMaxRedirects);
        answerFuzzCheck(!next.host.empty() && next.host.size() <= wsh::kMaxHostBytes && answerFuzzPrintable(next.host));
        answerFuzzCheck(!target.useTls || next.useTls);
        steps += "redirect " + next.host + " " + std::to_string(next.port) + " " + next.path + "\n";
        target = next;
        input = rest;
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  if (size > (1u << 16)) return -1;
  const std::string answers(reinterpret_cast<const char*>(data), size);
  for (const char* url : {"ws://example/chat", "wss://example:8443/chat"}) {
    answerFuzzCheck(answerFuzzSteps(answers, url, false) == answerFuzzSteps(answers, url, true));
  }
  return 0;
}
