// What a large message costs a game on its way to the script: the test peer sends one text
// message and then one binary message of 16 MiB (1 MiB in the brief run) to a "cc.WebSocket"
// whose message function keeps the string or the table of bytes it gets, in a process that runs
// the engine as gx-app does (the director's frames on a headless GL surface, the shell's script
// modules). For each message: the process's peak resident memory while it arrived and was
// handed over (the kernel's high-water mark, reset before each), its rise over what the process
// held before, and the main thread's hold, the frame that handed the message to the script, in
// milliseconds. A binary message's table holds one Lua number (8 bytes) per byte, so its rise
// is several times a text message's; the peaks stay within three times (binary_over_text_peak).
#include <string>

#include <benchmark/benchmark.h>

#include "bench/ScriptHold.h"
#include "bench/Smoke.h"

#include "support/WsPeer.h"

namespace {

constexpr const char* kReceiver = R"(
function benchReceive(url)
  benchReceived = nil
  benchSocket = cc.WebSocket:create(url)
  benchSocket:registerScriptHandler(function(message) benchReceived = message end, 1)
end
function benchReceivedBytes()
  local message = benchReceived
  if message == nil then return -1 end
  return #message
end
function benchForget()
  if benchSocket then benchSocket:close() end
  benchSocket, benchReceived = nil, nil
  collectgarbage("collect")
  collectgarbage("collect")
end
)";

struct Arrival {
  bool arrived = false;
  double peakMiB = 0;
  double riseMiB = 0;
  double holdMs = 0;
};

Arrival receive(gxbench::ScriptedSession& session, const std::string& url, long bytes) {
  Arrival arrival;
  gxbench::resetPeak();
  const double before = gxbench::statusMebibytes("VmRSS");
  session.engine().executeString(("benchReceive('" + url + "')").c_str());
  arrival.holdMs = session.holdUntil("benchReceivedBytes", bytes);
  arrival.arrived = arrival.holdMs >= 0;
  arrival.peakMiB = gxbench::statusMebibytes("VmHWM");
  arrival.riseMiB = arrival.peakMiB - before;
  session.engine().executeString("benchForget()");
  return arrival;
}

void BM_ScriptReceivesTextThenBinary(benchmark::State& state) {
  const long bytes = gxbench::fullOrBrief(16L << 20, 1L << 20);
  gxtest::WsPeer peer;
  gxbench::ScriptedSession session(kReceiver);
  if (session.failure() != nullptr || !peer.running()) {
    state.SkipWithError(session.failure() != nullptr ? session.failure() : "no peer");
    return;
  }
  const std::string stream = "/stream?size=" + std::to_string(bytes);
  Arrival text, binary;
  for (auto _ : state) {
    text = receive(session, peer.url(stream), bytes);
    binary = receive(session, peer.url(stream + "&binary=1"), bytes);
  }
  if (!text.arrived || !binary.arrived) state.SkipWithError("a message did not arrive");
  state.counters["text_peak_MiB"] = text.peakMiB;
  state.counters["text_rise_MiB"] = text.riseMiB;
  state.counters["text_hold_ms"] = text.holdMs;
  state.counters["binary_peak_MiB"] = binary.peakMiB;
  state.counters["binary_rise_MiB"] = binary.riseMiB;
  state.counters["binary_hold_ms"] = binary.holdMs;
  // The bound: a binary message within three times the peak of a text message of its size.
  state.counters["binary_over_text_peak"] = text.peakMiB > 0 ? binary.peakMiB / text.peakMiB : 0;
  state.counters["binary_over_text_hold"] = text.holdMs > 0 ? binary.holdMs / text.holdMs : 0;
}
BENCHMARK(BM_ScriptReceivesTextThenBinary)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
