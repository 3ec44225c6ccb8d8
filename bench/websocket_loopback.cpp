// The web socket client on loopback against the test peer's echo: one message of 1 MiB (sent
// in pieces of 2048 bytes, one per writable callback, and gathered back from one frame), and
// 1,000 messages of 1 KiB, which the main thread receives one per frame. A "frame" here is
// the main thread's turn and the scheduler's update, nothing else, so the small messages are
// paced by the hand-over alone: frames_per_1000 counts the frames of a run (most find nothing
// yet), frames_when_waiting those that 1,000 waiting messages take (one each).
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/RunLoop.h"
#include "network/WebSocket.h"
#include "support/WsPeer.h"

namespace {

using gx::network::WebSocket;

class Counter : public WebSocket::Delegate {
 public:
  void onOpen(WebSocket*) override { opened = true; }
  void onMessage(WebSocket*, const WebSocket::Data& data) override {
    ++messages;
    bytes += static_cast<size_t>(data.length);
  }
  void onClose(WebSocket*) override { closed = true; }
  void onError(WebSocket*, const WebSocket::ErrorCode&) override { closed = true; }

  bool opened = false;
  bool closed = false;
  int messages = 0;
  size_t bytes = 0;
};

void frame() {
  host::RunLoop::main().runOnce();
  gx::Director::getInstance()->getScheduler()->update(1.0f / 60);
}

struct Connection {
  Connection() {
    socket.init(counter, peer.url("/echo"));
    while (!counter.opened && !counter.closed) frame();
  }
  gxtest::WsPeer peer;
  Counter counter;
  WebSocket socket;
};

// Frames until `done`, the connection's end, or a minute (echoes that never come: the
// benchmark then says so instead of waiting for ever).
template <typename Done>
int64_t framesUntil(const Connection& connection, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int64_t frames = 0;
  while (!done() && !connection.counter.closed && std::chrono::steady_clock::now() < deadline) {
    frame();
    ++frames;
  }
  return frames;
}

void BM_EchoOneMebibyte(benchmark::State& state) {
  Connection connection;
  if (!connection.counter.opened) {
    state.SkipWithError("the peer did not open");
    return;
  }
  const std::string message(1u << 20, 'x');
  for (auto _ : state) {
    const int before = connection.counter.messages;
    connection.socket.send(reinterpret_cast<const unsigned char*>(message.data()),
                           static_cast<unsigned int>(message.size()));
    framesUntil(connection, [&] { return connection.counter.messages > before; });
    if (connection.counter.messages == before) {
      state.SkipWithError("the echo did not come");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_EchoOneMebibyte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EchoThousandSmall(benchmark::State& state) {
  Connection connection;
  if (!connection.counter.opened) {
    state.SkipWithError("the peer did not open");
    return;
  }
  const std::string message(1024, 'y');
  int64_t frames = 0;
  for (auto _ : state) {
    const int target = connection.counter.messages + 1000;
    for (int i = 0; i < 1000; ++i) connection.socket.send(message);
    frames += framesUntil(connection, [&] { return connection.counter.messages >= target; });
    if (connection.counter.messages < target) {
      state.SkipWithError("the echoes did not come");
      return;
    }
  }
  state.counters["frames_per_1000"] =
      benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
  // Once more with all 1,000 echoes waiting before the first frame: the frames they take then
  // are the hand-over's alone (1 per message).
  const int target = connection.counter.messages + 1000;
  for (int i = 0; i < 1000; ++i) connection.socket.send(message);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (connection.socket.getMessagesWaitingForMainThread() < 1000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  state.counters["frames_when_waiting"] = benchmark::Counter(static_cast<double>(
      framesUntil(connection, [&] { return connection.counter.messages >= target; })));
  if (connection.counter.messages < target) state.SkipWithError("the waiting echoes did not come");
}
BENCHMARK(BM_EchoThousandSmall)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
