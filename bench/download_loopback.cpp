// The downloader against the curl command on loopback, both fetching from the same peer: one
// file of 64 MiB (throughput) and a batch of 400 files of 16 KiB (curl with --parallel
// --parallel-max 20, the downloader's group size). The counters show what the main thread
// received: progress deliveries happen only when the byte count moved. The downloader hands its
// results to the main thread's frame, so the benchmark runs the frame's tasks while it waits.
// The brief run (bench/Smoke.h) fetches 1 MiB and 20 files, once each.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "host/RunLoop.h"
#include "network/Downloader.h"
#include "bench/Smoke.h"
#include "support/HttpPeer.h"

namespace {

namespace fs = std::filesystem;
using gx::extension::Downloader;

const size_t kLargeBytes = gxbench::fullOrBrief<size_t>(64u << 20, 1u << 20);
const int kBatchFiles = gxbench::fullOrBrief(400, 20);
constexpr size_t kBatchFileBytes = 16u << 10;
const int kIterations = gxbench::fullOrBrief(5, 1);

struct Fixture {
  Fixture() {
    root = (fs::temp_directory_path() / "gx_bench_download_root").string();
    out = (fs::temp_directory_path() / "gx_bench_download_out").string();
    fs::remove_all(root);
    fs::create_directories(root);
    gxtest::writeRandomFile(root + "/large.bin", kLargeBytes, 1);
    for (int i = 0; i < kBatchFiles; ++i) {
      gxtest::writeRandomFile(root + "/s" + std::to_string(i), kBatchFileBytes, static_cast<unsigned>(i + 2));
    }
    peer = std::make_unique<gxtest::HttpPeer>(gxtest::HttpPeer::Options{root, false, false});
  }
  void freshOutput() const {
    fs::remove_all(out);
    fs::create_directories(out);
  }
  std::string root;
  std::string out;
  std::unique_ptr<gxtest::HttpPeer> peer;
};

Fixture& fixture() {
  static Fixture shared;
  return shared;
}

// Runs what the downloader's workers handed to the main thread's frame until `done`; false when
// a minute passed first (a result that never came, not a figure).
template <typename Done>
bool framesUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    host::RunLoop::main().runFrameTasks();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void BM_LargeFile_Downloader(benchmark::State& state) {
  Fixture& f = fixture();
  int64_t progressDeliveries = 0;
  for (auto _ : state) {
    f.freshOutput();
    bool done = false;
    auto downloader = std::make_shared<Downloader>();
    downloader->successCallback = [&](const std::string&, const std::string&, const std::string&) { done = true; };
    downloader->errorCallback = [&](const Downloader::Error& error) {
      state.SkipWithError(error.message.c_str());
      done = true;
    };
    downloader->progressCallback = [&](double, double, const std::string&, const std::string&) { ++progressDeliveries; };
    downloader->downloadAsync(f.peer->url("/files/large.bin"), f.out + "/large.bin", "large");
    if (!framesUntil([&] { return done; })) {
      state.SkipWithError("no result within a minute");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLargeBytes));
  state.counters["progress_deliveries"] =
      benchmark::Counter(static_cast<double>(progressDeliveries), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LargeFile_Downloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);

void BM_LargeFile_CurlCommand(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string command = "curl -s -o '" + f.out + "/large.bin' '" + f.peer->url("/files/large.bin") + "'";
  for (auto _ : state) {
    f.freshOutput();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLargeBytes));
}
BENCHMARK(BM_LargeFile_CurlCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);

void BM_Batch400_Downloader(benchmark::State& state) {
  Fixture& f = fixture();
  Downloader::DownloadUnits units;
  for (int i = 0; i < kBatchFiles; ++i) {
    const std::string name = "s" + std::to_string(i);
    units[name] = {f.peer->url("/files/" + name), f.out + "/" + name, name, false};
  }
  int64_t failures = 0;
  for (auto _ : state) {
    f.freshOutput();
    bool done = false;
    auto downloader = std::make_shared<Downloader>();
    downloader->successCallback = [&](const std::string& url, const std::string&, const std::string& id) {
      if (url.empty() && id == "batch") done = true;
    };
    downloader->errorCallback = [&](const Downloader::Error&) { ++failures; };
    downloader->batchDownloadAsync(units, "batch");
    if (!framesUntil([&] { return done; })) {
      state.SkipWithError("no result within a minute");
      break;
    }
  }
  if (failures > 0) state.SkipWithError("units failed");
}
BENCHMARK(BM_Batch400_Downloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);

void BM_Batch400_CurlParallel(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string config = fs::temp_directory_path().string() + "/gx_bench_download_curl.cfg";
  {
    std::ofstream out(config);
    for (int i = 0; i < kBatchFiles; ++i) {
      const std::string name = "s" + std::to_string(i);
      out << "url = \"" << f.peer->url("/files/" + name) << "\"\noutput = \"" << f.out << "/" << name << "\"\n";
    }
  }
  const std::string command = "curl -s --parallel --parallel-max 20 -K '" + config + "'";
  for (auto _ : state) {
    f.freshOutput();
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
}
BENCHMARK(BM_Batch400_CurlParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);

}  // namespace
