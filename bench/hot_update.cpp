// A 50 MB update (20 MB of files and a 30 MB zip) from the test peer on loopback while the
// frame loop runs: the longest frame is the figure (goal: none longer than 33 ms). The md5
// checks and the unpacking run off the main thread; the frame only receives their results.
// The brief run (bench/Smoke.h) serves files of 64 KiB and zip members of 256 KiB.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "base/EventDispatcher.h"
#include "bench/HeadlessFrame.h"
#include "bench/Smoke.h"
#include "host/RunLoop.h"
#include "network/AssetsManagerEx.h"
#include "support/HttpPeer.h"

namespace {

namespace fs = std::filesystem;
using gx::extension::AssetsManagerEx;
using gx::extension::EventAssetsManagerEx;
using gx::extension::EventListenerAssetsManagerEx;

constexpr int kFiles = 10;
const size_t kFileBytes = gxbench::fullOrBrief<size_t>(2u << 20, 64u << 10);  // 10 x 2 MiB
constexpr int kZipMembers = 3;
const size_t kZipMemberBytes = gxbench::fullOrBrief<size_t>(10u << 20, 256u << 10);  // stored: a 30 MiB zip

// Sets up both sides of the update under one temporary folder, emptied first so nothing carries
// over from an earlier run. The served manifest says version 2 and lists the files and the zip;
// the bundled one says version 1, lists no assets and points at the served one, so everything has
// to be fetched.
struct Fixture {
  Fixture() {
    base = (fs::temp_directory_path() / "gx_bench_hot_update").string();
    fs::remove_all(base);
    root = base + "/served";
    fs::create_directories(root + "/files");
    // Started before the manifests are written, because both of them hold its URL. Those URLs
    // count on the peer answering /files/ from root itself: project.manifest lies directly in
    // root.
    peer = std::make_unique<gxtest::HttpPeer>(gxtest::HttpPeer::Options{root, false, false});
    const std::string url = peer->url("/files/");
    std::string assets;
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = "files/f" + std::to_string(i) + ".bin";
      // The numbers passed here run from 1 to 10 and those for the zip members from 50 to 52, so
      // no two files share one.
      const std::string md5 = gxtest::writeRandomFile(root + "/" + name, kFileBytes, static_cast<unsigned>(i + 1));
      // Each entry may end in a comma because the "pack" entry added after the zip is built closes
      // the list.
      assets += "\"" + name + "\": {\"md5\": \"" + md5 + "\"},";
    }
    for (int i = 0; i < kZipMembers; ++i) {
      gxtest::writeRandomFile(base + "/m" + std::to_string(i) + ".bin", kZipMemberBytes, static_cast<unsigned>(i + 50));
    }
    // Python's zipfile stores members uncompressed by default, so three 10 MiB members give a zip
    // of about 30 MiB. The newline inside the quoted script is needed, since the body of a with
    // block that holds a comprehension goes on its own indented line here.
    const std::string zip = "python3 -c \"import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                            " [z.write(sys.argv[2] + '/m%d.bin' % i, 'packed/deep/m%d.bin' % i) for i in range(" +
                            std::to_string(kZipMembers) + ")]\" '" + root + "/pack.zip' '" + base + "'";
    ready = std::system(zip.c_str()) == 0;
    assets += "\"pack\": {\"path\": \"pack.zip\", \"compressed\": true}";
    std::ofstream(root + "/project.manifest")
        << "{\"version\": \"2\", \"packageUrl\": \"" << url << "\", \"assets\": {"
        << assets << "}}";
    fs::create_directories(base + "/bundle");
    std::ofstream(base + "/bundle/project.manifest")
        << "{\"version\": \"1\", \"remoteManifestUrl\": \"" << url << "project.manifest\"}";
  }
  std::string base;
  std::string root;
  std::unique_ptr<gxtest::HttpPeer> peer;
  // True once the zip command has exited with 0; whether the peer runs is checked separately.
  bool ready = false;
};

void BM_HotUpdate50MB_LongestFrame(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.ready || !fixture.peer->running()) {
    state.SkipWithError("no fixture");
    return;
  }
  gxbench::DirectorSession session;
  if (!session.start(480, 320)) {
    state.SkipWithError("no GL surface");
    return;
  }
  double longest = 0;
  double updateSeconds = 0;
  for (auto _ : state) {
    // An emptied storage folder makes each pass start again from the bundled version 1 instead of
    // from what an earlier pass downloaded.
    fs::remove_all(fixture.base + "/storage");
    auto* manager = new AssetsManagerEx(fixture.base + "/bundle/project.manifest", fixture.base + "/storage");
    bool done = false;
    bool failed = false;
    // The lambda writes to this pass's locals by reference, so the listener has to be removed
    // before they go out of scope. A failure sets both flags: done ends the loop, failed tells the
    // outcome apart.
    auto* listener = EventListenerAssetsManagerEx::create(manager, [&](EventAssetsManagerEx* event) {
      using Code = EventAssetsManagerEx::EventCode;
      if (event->getEventCode() == Code::ALL_ASSETS_UPDATED) done = true;
      if (event->getEventCode() == Code::UPDATE_INCOMPLETE || event->getEventCode() == Code::MANIFEST_PARSE_FAILED ||
          event->getEventCode() == Code::MANIFEST_DOWNLOAD_FAILED) {
        done = failed = true;
      }
    });
    session.director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    const auto start = std::chrono::steady_clock::now();
    manager->update();
    // A bound for an update that never ends, not a figure.
    const auto deadline = start + std::chrono::minutes(5);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      // The measured span covers the run loop's turn as well as the drawn frame, so update results
      // handled in either count towards the longest frame. The 1 ms sleep falls outside it but is
      // part of update_s.
      const auto frameStart = std::chrono::steady_clock::now();
      host::RunLoop::main().runOnce();
      session.frame();
      const double frame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
      longest = std::max(longest, frame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    updateSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    session.director()->getEventDispatcher()->removeEventListener(listener);
    manager->release();
    // At most one of these two applies: a failure also sets done, and a timeout leaves failed
    // false.
    if (failed) state.SkipWithError("the update failed");
    if (!done) state.SkipWithError("the update did not end within 5 minutes");
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["update_s"] = updateSeconds;
}
// One pass is one whole update. Real time is used because the main thread's CPU time would leave
// out the work done on other threads and the sleeps.
BENCHMARK(BM_HotUpdate50MB_LongestFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
