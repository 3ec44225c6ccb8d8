/*
 * Sets up a scratch folder served over HTTP, has a Python script fill it, and makes a storage
 * folder with a sentinel file beside it. Tests choose what is served by copying a variant into
 * "current", drive the work by pumping the main run loop, and compare folders as maps from
 * relative path to MD5. The ready flag is set last, so any setup step that returns early leaves it
 * false.
 */
#include "support/HotUpdateFixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/RunLoop.h"

namespace gxtest {

namespace fs = std::filesystem;

HotUpdateFixture::HotUpdateFixture(const std::string& name) {
  const std::string base = scratchFolder("hotupdate_" + name);
  root_ = base + "/served";
  fs::create_directories(root_);
  HttpPeer::Options options;
  options.root = root_;
  // The peer starts before the script runs, because the script is given the peer's URL.
  peer_ = std::make_unique<HttpPeer>(options);
  if (!peer_->running()) return;
  const std::string command = "'" GX_PYTHON3 "' " GX_TEST_DATA_DIR "/hotupdate/make_fixture.py '" + root_ + "' '" +
                              peer_->url("/files/") + "'";
  if (std::system(command.c_str()) != 0) return;
  storage_ = base + "/beside/storage/";
  fs::create_directories(storage_);
  sentinel_ = base + "/beside/sentinel.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before setup
  // is reported ready.
  std::ofstream(sentinel_) << "the sentinel beside the storage folder\n";
  ready_ = true;
}

void HotUpdateFixture::serve(const std::string& variant) {
  const std::string current = root_ + "/current";
  // Removed first, so files that only the previous variant had do not linger.
  fs::remove_all(current);
  fs::copy(root_ + "/" + variant, current, fs::copy_options::recursive);
}

// Replaces one file and leaves the rest of "current" alone, which lets a test mix variants. The
// target's folder must already exist, since copy_file creates none.
void HotUpdateFixture::serveFile(const std::string& variant, const std::string& relative) {
  fs::copy_file(root_ + "/" + variant + "/" + relative, root_ + "/current/" + relative,
                fs::copy_options::overwrite_existing);
}

std::map<std::string, std::string> HotUpdateFixture::tree(const std::string& folder, bool withWorkingFiles) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), folder).string();
    // The manifest names match the whole relative path: "version.manifest" at the top is a working
    // file, "res/version.manifest" is not. The first test is a prefix, so it also covers
    // everything inside a folder whose name starts that way.
    const bool working = relative.rfind("gx-update", 0) == 0 || relative == "version.manifest" ||
                         relative == "project.manifest.temp" || relative == "project.manifest.remote";
    if (working && !withWorkingFiles) continue;
    files[relative] = md5OfFile(entry.path().string());
  }
  return files;
}

std::map<std::string, std::string> HotUpdateFixture::expectedV2() const {
  std::map<std::string, std::string> files;
  // Pairs are split at whitespace, so a listed path cannot contain spaces; a missing list gives an
  // empty map.
  std::ifstream in(root_ + "/expected-v2.txt");
  std::string path;
  std::string md5;
  while (in >> path >> md5) files[path] = md5;
  return files;
}

bool pumpUntil(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The condition is tested before the deadline, so one that already holds succeeds even with zero
  // seconds.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    host::RunLoop::main().runOnce();
    host::RunLoop::main().runFrameTasks();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void pumpFor(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The limit is always later than the deadline: 1500 ms gives 1 + 2 = 3 seconds.
  pumpUntil([deadline] { return std::chrono::steady_clock::now() > deadline; }, milliseconds / 1000 + 2);
}

}  // namespace gxtest
