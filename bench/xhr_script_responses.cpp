// What a large HTTP body costs a game on its way to the script: a "cc.XMLHttpRequest" fetches a
// 16 MiB file (1 MiB in the brief run) from the test peer twice, its ready-state function reading
// the body once as the string of `responseText` (response type 0) and once as the table of
// `response` (response type 1), in a process that runs the engine as gx-app does (the director's
// frames on a headless GL surface, the shell's script modules). For each form: the main thread's
// hold, the frame whose ready-state function read the body, in milliseconds, and the process's
// peak resident memory while the body arrived and was read (the kernel's high-water mark, reset
// before each). table_over_string_hold compares the two holds.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/ScriptHold.h"
#include "bench/Smoke.h"

#include "support/HttpPeer.h"

namespace {

constexpr const char* kFetcher = R"(
function benchFetch(url, responseType)
  benchBody = nil
  benchRequest = cc.XMLHttpRequest:new()
  benchRequest:retain()
  benchRequest.responseType = responseType
  benchRequest:registerScriptHandler(function()
    if responseType == 1 then benchBody = benchRequest.response else benchBody = benchRequest.responseText end
  end)
  benchRequest:open("GET", url)
  benchRequest:send()
end
function benchBodyBytes()
  if benchBody == nil then return -1 end
  return #benchBody
end
function benchForget()
  if benchRequest then benchRequest:release() end
  benchRequest, benchBody = nil, nil
  collectgarbage("collect")
  collectgarbage("collect")
end
)";

struct Reading {
  bool read = false;
  double peakMiB = 0;
  double holdMs = 0;
};

Reading fetch(gxbench::ScriptedSession& session, const std::string& url, int responseType, long bytes) {
  Reading reading;
  gxbench::resetPeak();
  session.engine().executeString(("benchFetch('" + url + "', " + std::to_string(responseType) + ")").c_str());
  reading.holdMs = session.holdUntil("benchBodyBytes", bytes);
  reading.read = reading.holdMs >= 0;
  reading.peakMiB = gxbench::statusMebibytes("VmHWM");
  session.engine().executeString("benchForget()");
  return reading;
}

void BM_ScriptReadsBodyAsStringThenTable(benchmark::State& state) {
  const long bytes = gxbench::fullOrBrief(16L << 20, 1L << 20);
  gxtest::HttpPeer peer;
  gxtest::writeRandomFile(peer.root() + "/body.bin", static_cast<size_t>(bytes), 7);
  gxbench::ScriptedSession session(kFetcher);
  if (session.failure() != nullptr || !peer.running()) {
    state.SkipWithError(session.failure() != nullptr ? session.failure() : "no peer");
    return;
  }
  Reading text, table;
  for (auto _ : state) {
    text = fetch(session, peer.url("/files/body.bin"), 0, bytes);
    table = fetch(session, peer.url("/files/body.bin"), 1, bytes);
  }
  if (!text.read || !table.read) state.SkipWithError("a body was not read");
  state.counters["string_hold_ms"] = text.holdMs;
  state.counters["string_peak_MiB"] = text.peakMiB;
  state.counters["table_hold_ms"] = table.holdMs;
  state.counters["table_peak_MiB"] = table.peakMiB;
  state.counters["table_over_string_hold"] = text.holdMs > 0 ? table.holdMs / text.holdMs : 0;
}
BENCHMARK(BM_ScriptReadsBodyAsStringThenTable)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
