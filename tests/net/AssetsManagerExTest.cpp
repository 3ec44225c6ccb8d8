// The manifest-based updater against the test peer: the whole cycle from v1 to v2, the
// version and manifest steps and their failures, an update interrupted (the peer drops a
// file, a child process is killed) and resumed, damaged updates refused with nothing
// half-applied and then completed, a commit cut short and completed by the next updater,
// and hostile archives and manifests that must change nothing outside the storage folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "network/AssetsManagerEx.h"
#include "network/Manifest.h"
#include "network/NetworkWorkers.h"
#include "network/UpdateFiles.h"
#include "platform/FileUtils.h"
#include "support/HotUpdateFixture.h"
#include "support/LogCapture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using gx::extension::AssetsManagerEx;
using gx::extension::EventAssetsManagerEx;
using gx::extension::EventListenerAssetsManagerEx;
using gx::extension::Manifest;
using Code = EventAssetsManagerEx::EventCode;
using State = AssetsManagerEx::UpdateState;

struct Seen {
  Code code;
  std::string assetId;
  std::string message;
  float percent;
  float percentByFile;
  int easyCode;
};

// An updater with a listener that records its events.
class Watched {
 public:
  Watched(const std::string& manifest, const std::string& storage) {
    manager = new AssetsManagerEx(manifest, storage);
    listener = EventListenerAssetsManagerEx::create(manager, [this](EventAssetsManagerEx* event) {
      events.push_back({event->getEventCode(), event->getAssetId(), event->getMessage(), event->getPercent(),
                        event->getPercentByFile(), event->getCURLECode()});
    });
    gx::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
  }
  ~Watched() {
    gx::Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    manager->release();
  }

  bool has(Code code) const { return count(code) > 0; }
  int count(Code code) const {
    int n = 0;
    for (const Seen& seen : events) n += seen.code == code ? 1 : 0;
    return n;
  }
  // Runs until the update ends one way or the other.
  bool finish(int seconds = 60) {
    return gxtest::pumpUntil(
        [this] {
          return has(Code::ALL_ASSETS_UPDATED) || has(Code::UPDATE_INCOMPLETE) ||
                 has(Code::MANIFEST_DOWNLOAD_FAILED) || has(Code::MANIFEST_PARSE_FAILED) ||
                 has(Code::VERSION_CURRENT);
        },
        seconds);
  }

  AssetsManagerEx* manager;
  EventListenerAssetsManagerEx* listener;
  std::vector<Seen> events;
};

std::vector<std::string> assetRequests(const std::vector<std::string>& log) {
  std::vector<std::string> requests;
  for (const std::string& line : log) {
    if (line.find(".manifest") == std::string::npos) requests.push_back(line);
  }
  return requests;
}

std::string versionOf(const std::string& path) {
  auto* manifest = new Manifest(path);
  std::string version = manifest->getVersion();
  manifest->release();
  return version;
}

// This test program again, running only the disabled child case `name` with `setting` (one
// NAME=value) added to the environment; -1 when it cannot start.
pid_t spawnChild(const std::string& name, const std::string& setting) {
  std::vector<std::string> environment{setting};
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=AssetsManagerExChild.DISABLED_" + name;
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::string self = fs::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
  pid_t child = -1;
  return posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? child : -1;
}

// The parts of a child case's setting ("manifest|storage|writable|when"); none when the
// variable is not set.
std::vector<std::string> childSetting(const char* variable) {
  std::vector<std::string> parts;
  const char* setting = std::getenv(variable);
  if (setting == nullptr) return parts;
  std::stringstream text(setting);
  for (std::string part; std::getline(text, part, '|');) parts.push_back(part);
  return parts;
}

// A game folder named `name` beside the storage folder whose script only says it started, and
// the folders of its data: the next start of a game after a kill.
struct StartingGame {
  std::string game;      // the game's folder
  std::string xdg;       // its data home
  std::string writable;  // its writable folder, made
};
StartingGame startingGame(const std::string& storage, const std::string& name) {
  const std::string base = fs::path(storage).parent_path().parent_path().parent_path().string();
  StartingGame folder{base + "/" + name, base + "/xdg_" + name, base + "/xdg_" + name + "/gx/" + name + "/Documents/"};
  fs::create_directories(folder.game + "/src");
  std::ofstream(folder.game + "/src/main.lua") << "release_print('GAME started')\n";
  fs::create_directories(folder.writable);
  return folder;
}

// Starts the game folder in gx-app, two frames, with its data under `xdg` (its writable folder
// is xdg/gx/<folder name>/Documents/): the next start of a game after a kill. Returns what it
// printed; `exit` gets pclose's status.
std::string startGame(const std::string& game, const std::string& xdg, int* exit) {
  // The game's own process draws through the GL driver, whose threads ThreadSanitizer does
  // not see start: it needs the driver's suppressions as much as this one does.
  const std::string command = "env XDG_DATA_HOME='" + xdg +
                              "' ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS='suppressions=" GX_TSAN_SUPPRESSIONS
                              "' " GX_APP_PATH " '" + game + "' --frames 2 2>&1";
  FILE* app = popen(command.c_str(), "r");
  std::string output;
  if (app == nullptr) return output;
  char block[4096];
  for (size_t read; (read = std::fread(block, 1, sizeof block, app)) > 0;) output.append(block, read);
  *exit = pclose(app);
  return output;
}

class AssetsManagerExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture = std::make_unique<gxtest::HotUpdateFixture>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(fixture->ready());
    searchPaths = gx::FileUtils::getInstance()->getSearchPaths();
    // Without a view the director's dispatcher starts disabled.
    gx::Director::getInstance()->getEventDispatcher()->setEnabled(true);
  }
  void TearDown() override {
    AssetsManagerEx::commitStepHookForTesting() = nullptr;
    gx::network::downloadWorkers().waitIdle(30000);
    gxtest::pumpFor(50);
    gx::FileUtils::getInstance()->setSearchPaths(searchPaths);
  }

  // v1 -> v2 in the storage folder; returns its tree with the manifest.
  std::map<std::string, std::string> installV2() {
    fixture->serve("v2");
    Watched watched(fixture->bundleManifest(), fixture->storage());
    watched.manager->update();
    EXPECT_TRUE(watched.finish());
    EXPECT_TRUE(watched.has(Code::ALL_ASSETS_UPDATED));
    return gxtest::HotUpdateFixture::tree(fixture->storage());
  }

  std::unique_ptr<gxtest::HotUpdateFixture> fixture;
  std::vector<std::string> searchPaths;
};

TEST_F(AssetsManagerExTest, FullCycleFromV1ToV2) {
  fixture->serve("v2");
  const std::string& storage = fixture->storage();
  std::ofstream(storage + "removed.txt") << "from an earlier install\n";
  Watched watched(fixture->bundleManifest(), storage);

  fixture->peer().clearLog();
  watched.manager->checkUpdate();
  ASSERT_TRUE(gxtest::pumpUntil([&] { return watched.manager->getState() == State::UPDATE_AVAILABLE; }));
  gxtest::pumpFor(100);
  EXPECT_EQ(watched.count(Code::NEWER_VERSION_AVAILABLE), 1);
  EXPECT_TRUE(assetRequests(fixture->peer().requestLog()).empty());

  watched.events.clear();
  watched.manager->update();
  ASSERT_TRUE(watched.finish());
  ASSERT_TRUE(watched.has(Code::ALL_ASSETS_UPDATED));
  for (const Seen& seen : watched.events) {
    if (seen.code == Code::PROGRESS_CHANGED && seen.assetId == "@manifest") continue;
    EXPECT_EQ(seen.code, Code::NEWER_VERSION_AVAILABLE);  // after the manifest, before the batch
    break;
  }
  EXPECT_EQ(watched.count(Code::NEWER_VERSION_AVAILABLE), 1);
  EXPECT_EQ(watched.events.back().code, Code::ALL_ASSETS_UPDATED);
  EXPECT_EQ(watched.count(Code::ASSET_DOWNLOADED), 3);
  bool started = false;
  int lastBytePercent = -1;
  for (const Seen& seen : watched.events) {
    if (seen.code != Code::PROGRESS_CHANGED) continue;
    if (seen.message == "Start to update 3 files from remote package.") started = true;
    // Byte progress: sent only when its integer part changes.
    if (!seen.assetId.empty() && seen.assetId[0] != '@') {
      EXPECT_NE(static_cast<int>(seen.percent), lastBytePercent);
      lastBytePercent = static_cast<int>(seen.percent);
    }
  }
  EXPECT_TRUE(started);
  EXPECT_EQ(watched.events[watched.events.size() - 2].percentByFile, 100.0f);

  std::map<std::string, std::string> expected = fixture->expectedV2();
  expected["project.manifest"] = gxtest::md5OfFile(storage + "project.manifest");
  EXPECT_EQ(gxtest::HotUpdateFixture::tree(storage), expected);
  EXPECT_FALSE(fs::exists(storage + "removed.txt"));
  EXPECT_FALSE(fs::exists(storage + "pack.zip"));
  EXPECT_FALSE(fs::exists(storage + "gx-update-staging"));
  EXPECT_FALSE(fs::exists(storage + "gx-update.journal"));
  EXPECT_EQ(versionOf(storage + "project.manifest"), "2.0");
  EXPECT_EQ(watched.manager->getRemoteManifest(), nullptr);
  EXPECT_EQ(watched.manager->getLocalManifest()->getVersion(), "2.0");

  const std::vector<std::string>& paths = gx::FileUtils::getInstance()->getSearchPaths();
  ASSERT_GE(paths.size(), 3u);
  EXPECT_EQ(paths[0], storage + "res/");
  EXPECT_EQ(paths[1], storage + "res/hd/");
  EXPECT_EQ(paths[2], storage);

  Watched again(fixture->bundleManifest(), storage);
  again.manager->checkUpdate();
  ASSERT_TRUE(again.finish());
  EXPECT_TRUE(again.has(Code::VERSION_CURRENT));
}

TEST_F(AssetsManagerExTest, VersionAndManifestStepsAndTheirFailures) {
  // No version file: the manifest is read without an event about it.
  fixture->serve("v2");
  fs::remove(fixture->root() + "/current/version.manifest");
  {
    Watched watched(fixture->bundleManifest(), fixture->storage());
    watched.manager->checkUpdate();
    ASSERT_TRUE(gxtest::pumpUntil([&] { return watched.manager->getState() == State::UPDATE_AVAILABLE; }));
    for (const Seen& seen : watched.events) {
      EXPECT_TRUE(seen.code == Code::NEWER_VERSION_AVAILABLE || seen.code == Code::PROGRESS_CHANGED);
    }
    EXPECT_EQ(watched.count(Code::NEWER_VERSION_AVAILABLE), 1);
  }
  // No manifest URL.
  const std::string bare = fixture->root() + "/bare.manifest";
  std::ofstream(bare) << R"({"version": "1.0", "assets": {}})";
  {
    Watched watched(bare, fixture->storage());
    watched.manager->checkUpdate();
    ASSERT_TRUE(watched.has(Code::MANIFEST_DOWNLOAD_FAILED));
    EXPECT_EQ(watched.manager->getState(), State::NOT_CHECKED);
  }
  // A broken manifest.
  std::ofstream(fixture->root() + "/current/project.manifest") << "{\"version\": \"2.0\", ";
  {
    Watched watched(fixture->bundleManifest(), fixture->storage());
    watched.manager->checkUpdate();
    ASSERT_TRUE(watched.finish());
    EXPECT_TRUE(watched.has(Code::MANIFEST_PARSE_FAILED));
    EXPECT_EQ(watched.manager->getState(), State::NOT_CHECKED);
  }
  // A missing application manifest.
  {
    Watched watched(fixture->root() + "/no-such.manifest", fixture->storage());
    watched.manager->update();
    EXPECT_TRUE(watched.has(Code::LOCAL_MANIFEST_MISSING));
  }
}

// The child of the kill test: runs an update until it is killed.
TEST(AssetsManagerExChild, DISABLED_UpdateUntilKilled) {
  const char* setting = std::getenv("GX_HOTUPDATE_CHILD");
  if (setting == nullptr) GTEST_SKIP();
  const std::string text = setting;
  const size_t bar = text.find('|');
  auto* manager = new AssetsManagerEx(text.substr(0, bar), text.substr(bar + 1));
  manager->update();
  gxtest::pumpFor(60000);
  manager->release();
}

TEST_F(AssetsManagerExTest, InterruptedUpdatesResumeWhereTheyStood) {
  const std::string& storage = fixture->storage();
  fixture->serve("v2");
  fixture->peer().setFileOptions("current/data/added.bin", "abort=100000");
  {
    Watched watched(fixture->bundleManifest(), storage);
    watched.manager->update();
    ASSERT_TRUE(watched.finish());
    ASSERT_TRUE(watched.has(Code::UPDATE_INCOMPLETE));
    EXPECT_EQ(watched.manager->getState(), State::LAST_UPDATE_FAILED);
  }
  auto* saved = new Manifest(storage + "project.manifest.temp");
  ASSERT_TRUE(saved->isLoaded());
  EXPECT_EQ(saved->getAssets().at("added").downloadState, Manifest::DownloadState::ASSET_IN_PROGRESS);
  EXPECT_EQ(saved->getAssets().at("pack").downloadState, Manifest::DownloadState::ASSET_DONE);
  saved->release();
  EXPECT_FALSE(fs::exists(storage + "project.manifest"));

  // A child process continues the file slowly and is killed in the middle.
  fixture->peer().setFileOptions("current/data/added.bin", "throttle=10000:100");
  fixture->peer().clearLog();
  const pid_t child = spawnChild("UpdateUntilKilled", "GX_HOTUPDATE_CHILD=" + fixture->bundleManifest() + "|" + storage);
  ASSERT_GT(child, 0);
  const std::string partial = storage + "gx-update-staging/data/added.bin.temp";
  const bool growing = gxtest::pumpUntil(
      [&] {
        for (const std::string& line : fixture->peer().requestLog()) {
          if (line.rfind("GET /files/current/data/added.bin", 0) == 0) return fs::exists(partial) && fs::file_size(partial) > 140000;
        }
        return false;
      },
      30);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(growing);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto partialSize = fs::file_size(partial);

  fixture->peer().setFileOptions("current/data/added.bin", "");
  fixture->peer().clearLog();
  Watched watched(fixture->bundleManifest(), storage);
  watched.manager->update();
  ASSERT_TRUE(watched.finish());
  ASSERT_TRUE(watched.has(Code::ALL_ASSETS_UPDATED));
  bool resumed = false;
  for (const Seen& seen : watched.events) {
    resumed |= seen.message == "Resuming from previous unfinished update, 1 files remains to be finished.";
  }
  EXPECT_TRUE(resumed);
  std::vector<std::string> gets;
  for (const std::string& line : assetRequests(fixture->peer().requestLog())) {
    if (line.rfind("GET ", 0) == 0) gets.push_back(line);
  }
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0], "GET /files/current/data/added.bin bytes=" + std::to_string(partialSize) + "-");

  std::map<std::string, std::string> expected = fixture->expectedV2();
  expected["project.manifest"] = gxtest::md5OfFile(storage + "project.manifest");
  EXPECT_EQ(gxtest::HotUpdateFixture::tree(storage), expected);
}

// An asset trickled a byte every 3 s (19 bytes, 54 s) fails after 5 s as a time-out, with the
// limit in the log, and the update ends incomplete; fetched again with header lines that come
// one a second for 7 s, it arrives.
TEST_F(AssetsManagerExTest, AnAssetWithFewerThanFiveBytesInFiveSecondsFails) {
  fixture->serve("v2");
  fixture->peer().setFileOptions("current/data/changed.txt", "throttle=1:3000");
  gxtest::LogCapture log;
  Watched watched(fixture->bundleManifest(), fixture->storage());
  const auto start = std::chrono::steady_clock::now();
  watched.manager->update();
  ASSERT_TRUE(watched.finish());
  // Not before the limit; the time-out's code says the limit ended it (an upper bound on the
  // time would fail by chance under a loaded machine).
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 4.5);
  ASSERT_TRUE(watched.has(Code::UPDATE_INCOMPLETE));
  ASSERT_EQ(watched.count(Code::ASSET_DOWNLOAD_FAILED), 1);
  for (const Seen& seen : watched.events) {
    if (seen.code != Code::ASSET_DOWNLOAD_FAILED) continue;
    EXPECT_EQ(seen.assetId, "data/changed.txt");
    EXPECT_EQ(seen.easyCode, 28);  // CURLE_OPERATION_TIMEDOUT
  }
  EXPECT_TRUE(log.contains("data/changed.txt failed: fewer than 5 bytes in 5 seconds"));

  fixture->peer().setFileOptions("current/data/changed.txt", "headerlines=7:1000");
  watched.events.clear();
  const auto again = std::chrono::steady_clock::now();
  watched.manager->downloadFailedAssets();
  ASSERT_TRUE(watched.finish());
  EXPECT_TRUE(watched.has(Code::ALL_ASSETS_UPDATED));
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(), 6.5);
  std::map<std::string, std::string> expected = fixture->expectedV2();
  expected["project.manifest"] = gxtest::md5OfFile(fixture->storage() + "project.manifest");
  EXPECT_EQ(gxtest::HotUpdateFixture::tree(fixture->storage()), expected);
}

TEST_F(AssetsManagerExTest, DamagedUpdatesAreRefusedWithNothingHalfApplied) {
  const std::map<std::string, std::string> v2 = installV2();
  const std::string& storage = fixture->storage();
  const std::string backup = fixture->root() + "/../v2-storage";
  fs::copy(storage, backup, fs::copy_options::recursive);
  struct Case {
    const char* variant;
    Code fault;
    const char* faultAsset;
  };
  const Case cases[] = {{"v3crc", Code::UNZIP_FAILED, ""}, {"v3md5", Code::ASSET_DOWNLOAD_FAILED, "data/changed.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    fs::remove_all(storage);
    fs::copy(backup, storage, fs::copy_options::recursive);
    gx::FileUtils::getInstance()->setSearchPaths(searchPaths);
    fixture->serve(c.variant);
    Watched watched(fixture->bundleManifest(), storage);
    const std::vector<std::string> pathsBefore = gx::FileUtils::getInstance()->getSearchPaths();
    watched.manager->update();
    ASSERT_TRUE(watched.finish());
    EXPECT_TRUE(watched.has(c.fault));
    for (const Seen& seen : watched.events) {
      if (seen.code == c.fault) {
        EXPECT_EQ(seen.assetId, c.faultAsset);
      }
    }
    EXPECT_TRUE(watched.has(Code::UPDATE_INCOMPLETE));
    EXPECT_EQ(watched.manager->getState(), State::LAST_UPDATE_FAILED);
    EXPECT_EQ(gxtest::HotUpdateFixture::tree(storage), v2);
    EXPECT_EQ(gx::FileUtils::getInstance()->getSearchPaths(), pathsBefore);

    // The server mends its files; the failed assets are fetched again.
    fixture->serve("v3good");
    watched.events.clear();
    watched.manager->downloadFailedAssets();
    ASSERT_TRUE(watched.finish());
    EXPECT_TRUE(watched.has(Code::ALL_ASSETS_UPDATED));
    EXPECT_EQ(versionOf(storage + "project.manifest"), "3.0");
    const auto v3 = gxtest::HotUpdateFixture::tree(storage);
    EXPECT_EQ(v3.count("deep/er/three.txt"), 1u);
    EXPECT_EQ(v3.at("data/changed.txt"), gxtest::md5OfFile(fixture->root() + "/v3good/data/changed.txt"));
  }
}

// A manifest may name assets after the updater's own downloads ("@version", "@manifest",
// "@batch_update"): they are assets like any other. Neither a failed "@version" nor an arrived
// "@manifest" or "@batch_update" restarts a step or ends the batch early, so nothing works in
// the storage folder once the end is reported.
TEST_F(AssetsManagerExTest, AssetsNamedLikeTheUpdatersOwnDownloadsAreAssets) {
  const std::string& storage = fixture->storage();
  fixture->serve("v2");
  const std::string published = fixture->root() + "/current/project.manifest";
  std::string text;
  {
    std::ifstream in(published);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string assets = "\"assets\": {";
  const size_t at = text.find(assets);
  ASSERT_NE(at, std::string::npos);
  text.insert(at + assets.size(),
              R"("@version": {"path": "data/later.txt"}, "@manifest": {"path": "m.txt"}, )"
              R"("@batch_update": {"path": "b.txt"}, )");
  std::ofstream(published) << text;
  std::ofstream(fixture->root() + "/current/m.txt") << "m\n";
  std::ofstream(fixture->root() + "/current/b.txt") << "b\n";
  fixture->peer().clearLog();
  const auto manifestRequests = [&] {
    int gets = 0;
    for (const std::string& line : fixture->peer().requestLog()) {
      gets += line.rfind("GET /files/current/project.manifest", 0) == 0 ? 1 : 0;
    }
    return gets;
  };

  Watched watched(fixture->bundleManifest(), storage);
  watched.manager->update();
  ASSERT_TRUE(watched.finish());
  ASSERT_TRUE(gx::network::downloadWorkers().waitIdle(30000));
  gxtest::pumpFor(100);
  EXPECT_EQ(watched.events.back().code, Code::UPDATE_INCOMPLETE);
  EXPECT_EQ(watched.count(Code::UPDATE_INCOMPLETE), 1);
  EXPECT_FALSE(watched.has(Code::MANIFEST_DOWNLOAD_FAILED));
  EXPECT_EQ(watched.count(Code::NEWER_VERSION_AVAILABLE), 2);  // the version file's and the manifest's
  EXPECT_EQ(manifestRequests(), 1);
  EXPECT_EQ(watched.manager->getState(), State::LAST_UPDATE_FAILED);
  std::set<std::string> failed;
  std::set<std::string> arrived;
  for (const Seen& seen : watched.events) {
    if (seen.code == Code::ASSET_DOWNLOAD_FAILED) failed.insert(seen.assetId);
    if (seen.code == Code::ASSET_DOWNLOADED) arrived.insert(seen.assetId);
  }
  EXPECT_EQ(failed, (std::set<std::string>{"@version"}));
  EXPECT_EQ(arrived,
            (std::set<std::string>{"@manifest", "@batch_update", "data/changed.txt", "added", "pack"}));
  EXPECT_FALSE(fs::exists(storage + "project.manifest"));

  // Once the missing file is published, the failed asset completes the update.
  std::ofstream(fixture->root() + "/current/data/later.txt") << "later\n";
  watched.events.clear();
  watched.manager->downloadFailedAssets();
  ASSERT_TRUE(watched.finish());
  EXPECT_TRUE(watched.has(Code::ALL_ASSETS_UPDATED));
  EXPECT_EQ(manifestRequests(), 1);
  std::map<std::string, std::string> expected = fixture->expectedV2();
  expected["project.manifest"] = gxtest::md5OfFile(storage + "project.manifest");
  expected["data/later.txt"] = gxtest::md5OfFile(fixture->root() + "/current/data/later.txt");
  expected["m.txt"] = gxtest::md5OfFile(fixture->root() + "/current/m.txt");
  expected["b.txt"] = gxtest::md5OfFile(fixture->root() + "/current/b.txt");
  EXPECT_EQ(gxtest::HotUpdateFixture::tree(storage), expected);
}

TEST_F(AssetsManagerExTest, ACommitCutShortIsCompletedByTheNextUpdater) {
  const std::string& storage = fixture->storage();
  fixture->serve("v2");
  int steps = 0;
  AssetsManagerEx::commitStepHookForTesting() = [&steps] { return ++steps < 2; };
  {
    Watched watched(fixture->bundleManifest(), storage);
    watched.manager->update();
    gxtest::pumpUntil([&] { return steps >= 2; }, 60);
    gxtest::pumpFor(200);
    EXPECT_FALSE(watched.has(Code::ALL_ASSETS_UPDATED));
  }
  ASSERT_EQ(steps, 2);
  EXPECT_TRUE(fs::exists(storage + "gx-update.journal"));
  EXPECT_FALSE(fs::exists(storage + "project.manifest"));
  AssetsManagerEx::commitStepHookForTesting() = nullptr;

  Watched next(fixture->bundleManifest(), storage);
  EXPECT_FALSE(fs::exists(storage + "gx-update.journal"));
  std::map<std::string, std::string> expected = fixture->expectedV2();
  expected["project.manifest"] = gxtest::md5OfFile(storage + "project.manifest");
  EXPECT_EQ(gxtest::HotUpdateFixture::tree(storage), expected);
  EXPECT_EQ(next.manager->getLocalManifest()->getVersion(), "2.0");
}

// Every staged file and its folder reach the disk before the journal that names them: after a
// power cut the moves never put an empty or partial file in place.
TEST_F(AssetsManagerExTest, StagedFilesAndFoldersAreSyncedBeforeTheJournal) {
  const std::string& storage = fixture->storage();
  const std::string staging = storage + "gx-update-staging/";
  fixture->serve("v2");
  std::vector<std::string> fileEvents;
  gx::extension::update_files::fileEventsForTesting() = [&](const std::string& event) { fileEvents.push_back(event); };
  std::vector<std::string> moved;
  AssetsManagerEx::commitStepHookForTesting() = [&] {
    if (moved.empty()) {
      std::ifstream journal(storage + "gx-update.journal");
      for (std::string line; std::getline(journal, line);) {
        if (line.rfind("move ", 0) == 0) moved.push_back(line.substr(5));
      }
    }
    return true;
  };
  {
    Watched watched(fixture->bundleManifest(), storage);
    watched.manager->update();
    ASSERT_TRUE(watched.finish());
    ASSERT_TRUE(watched.has(Code::ALL_ASSETS_UPDATED));
  }
  gx::extension::update_files::fileEventsForTesting() = nullptr;
  ASSERT_GE(moved.size(), 3u);
  const auto at = [&](const std::string& event) {
    return std::find(fileEvents.begin(), fileEvents.end(), event) - fileEvents.begin();
  };
  const auto journal = at("write " + storage + "gx-update.journal");
  ASSERT_LT(journal, static_cast<std::ptrdiff_t>(fileEvents.size()));
  for (const std::string& file : moved) {
    EXPECT_LT(at("sync " + staging + file), journal) << file;
    const std::string folder = staging + file.substr(0, file.find_last_of('/') + 1);
    EXPECT_LT(at("sync " + folder), journal) << folder;
  }
  EXPECT_LT(at("sync " + staging), journal);
}

// What an atomic write cut short by a kill leaves beside the updater's files goes at the next
// start of an updater; files that only look alike stay.
TEST_F(AssetsManagerExTest, LeftoversOfCutShortWritesAreRemoved) {
  const std::string& storage = fixture->storage();
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {"gx-update.journal.tmpAb3dE9", true},
      {"project.manifest.tmpQ1w2E3", true},
      {"project.manifest.temp.tmpZz9Yy8", true},
      {"version.manifest.tmp000000", true},
      {"gx-update.journal.tmp", false},
      {"notes.txt.tmpAb3dE9", false},
  };
  for (const auto& c : cases) std::ofstream(storage + c.name) << "left";
  Watched watched(fixture->bundleManifest(), storage);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(storage + c.name), !c.removed) << c.name;
}

// The child of the commit kill test: updates, and kills itself with SIGKILL before the given
// step of the commit.
TEST(AssetsManagerExChild, DISABLED_CommitUntilKilled) {
  const std::vector<std::string> parts = childSetting("GX_HOTUPDATE_COMMIT_CHILD");
  if (parts.empty()) GTEST_SKIP();
  ASSERT_EQ(parts.size(), 4u);
  gx::FileUtils::getInstance()->setWritablePath(parts[2]);
  const int killAt = std::stoi(parts[3]);
  int steps = 0;
  AssetsManagerEx::commitStepHookForTesting() = [&] {
    if (++steps == killAt) std::raise(SIGKILL);
    return true;
  };
  auto* manager = new AssetsManagerEx(parts[0], parts[1]);
  manager->update();
  gxtest::pumpUntil([&] { return manager->getState() == State::VERSION_IS_CURRENT; }, 60);
  EXPECT_EQ(manager->getState(), State::VERSION_IS_CURRENT);
  manager->release();
}

// A kill at any step of a commit: the next start of the game completes the commit before the
// game's first script runs, so a game that reads its downloaded files before it makes an
// updater reads the new version whole.
TEST_F(AssetsManagerExTest, AKilledCommitIsCompletedBeforeTheGameReads) {
  const std::string& storage = fixture->storage();
  const std::string base = fs::path(storage).parent_path().parent_path().parent_path().string();
  const std::string game = base + "/reads_first";
  fs::create_directories(game + "/src");
  std::ofstream(game + "/src/main.lua")
      << "local storage = '" << storage << "'\n"
      << "local function read(relative)\n"
      << "  local file = io.open(storage .. relative, 'rb')\n"
      << "  if not file then return 'missing' end\n"
      << "  local text = file:read('*a')\n"
      << "  file:close()\n"
      << "  return (text:gsub('\\n', ''))\n"
      << "end\n"
      << "release_print('GAME journal ' .. (io.open(storage .. 'gx-update.journal') and 'present' or 'gone'))\n"
      << "release_print('GAME changed ' .. read('data/changed.txt'))\n"
      << "release_print('GAME three ' .. read('deep/er/three.txt'))\n";
  const std::string xdg = base + "/xdg";
  const std::string writable = xdg + "/gx/reads_first/Documents/";
  int killed = 0;
  for (int killAt = 1; killAt < 20; ++killAt) {
    SCOPED_TRACE("killed before commit step " + std::to_string(killAt + 1));
    fs::remove_all(storage);
    fs::create_directories(storage);
    fs::remove_all(xdg);
    fs::create_directories(writable);
    installV2();
    fixture->serve("v3good");

    const pid_t child = spawnChild("CommitUntilKilled", "GX_HOTUPDATE_COMMIT_CHILD=" + fixture->bundleManifest() + "|" +
                                                            storage + "|" + writable + "|" + std::to_string(killAt));
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      break;  // the commit has fewer steps: every one was a kill point
    }
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    ASSERT_TRUE(fs::exists(storage + "gx-update.journal"));
    ++killed;

    int exit = -1;
    const std::string output = startGame(game, xdg, &exit);
    EXPECT_EQ(exit, 0) << output;
    EXPECT_NE(output.find("GAME journal gone"), std::string::npos) << output;
    EXPECT_NE(output.find("GAME changed changed, version 3"), std::string::npos) << output;
    EXPECT_EQ(output.find("GAME three missing"), std::string::npos) << output;
    EXPECT_EQ(versionOf(storage + "project.manifest"), "3.0");
    std::ifstream record(writable + "gx-update.storages");
    std::string recorded;
    std::getline(record, recorded);
    EXPECT_EQ(recorded, storage);
  }
  EXPECT_GE(killed, 3);
}

// The child of the stage kill test: updates with the given writable folder, and kills itself
// at the named step of unpacking or at the second step of the commit ("moving"); the parent
// kills it during downloads.
TEST(AssetsManagerExChild, DISABLED_UpdateKilledAtAStage) {
  const std::vector<std::string> parts = childSetting("GX_HOTUPDATE_STAGE_CHILD");
  if (parts.empty()) GTEST_SKIP();
  ASSERT_EQ(parts.size(), 4u);
  gx::FileUtils::getInstance()->setWritablePath(parts[2]);
  const std::string stage = parts[3];
  AssetsManagerEx::unpackStepHookForTesting() = [stage](const std::string& step) {
    if (step == stage) std::raise(SIGKILL);
  };
  AssetsManagerEx::commitStepHookForTesting() = [stage] {
    if (stage == "moving") std::raise(SIGKILL);
    return true;
  };
  auto* manager = new AssetsManagerEx(parts[0], parts[1]);
  manager->update();
  gxtest::pumpFor(60000);
  manager->release();
}

// The updater's temporary names: partial downloads, what atomic writes leave, the downloaded
// remote manifest, the unpacking folder.
bool isTemporaryName(const std::string& relative) {
  const auto endsWith = [&](const std::string& tail) {
    return relative.size() >= tail.size() && relative.compare(relative.size() - tail.size(), tail.size(), tail) == 0;
  };
  const size_t tmp = relative.rfind(".tmp");
  return (endsWith(".temp") && relative != "project.manifest.temp") ||
         (tmp != std::string::npos && tmp + 4 + 6 == relative.size()) || relative.rfind("gx-update-unpack", 0) == 0 ||
         relative == "project.manifest.remote";
}

// A kill at any stage of an update (downloading the version file, the manifest or an asset,
// unpacking, staging, moving into place), then the next start of the game: no temporary file
// is left but the partial downloads that the saved temporary manifest continues, and the next
// update completes.
TEST_F(AssetsManagerExTest, AKillAtAnyStageLeavesNoTemporaryFileAfterTheNextStart) {
  const std::string& storage = fixture->storage();
  const auto [game, xdg, writable] = startingGame(storage, "starts_again");
  struct Stage {
    const char* name;
    const char* slowFile;  // served slowly; the parent kills the child while it arrives
    const char* slowly;
    const char* left;      // what the kill left, before the next start
  };
  const Stage stages[] = {
      {"version", "current/version.manifest", "throttle=1:50", "version.manifest.temp"},
      {"manifest", "current/project.manifest", "throttle=1:50", "project.manifest.remote.temp"},
      {"asset", "current/data/added.bin", "throttle=10000:100", "gx-update-staging/data/added.bin.temp"},
      {"unpacked", "", "", "gx-update-unpack/deep/er/one.txt"},
      {"staged", "", "", "gx-update-unpack/deep/er"},
      {"moving", "", "", "gx-update.journal"},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.name);
    fs::remove_all(storage);
    fs::create_directories(storage);
    fs::remove_all(xdg);
    fs::create_directories(writable);
    fixture->serve("v2");
    fixture->peer().clearLog();
    if (stage.slowFile[0] != '\0') fixture->peer().setFileOptions(stage.slowFile, stage.slowly);

    const pid_t child = spawnChild("UpdateKilledAtAStage", "GX_HOTUPDATE_STAGE_CHILD=" + fixture->bundleManifest() +
                                                               "|" + storage + "|" + writable + "|" + stage.name);
    ASSERT_GT(child, 0);
    if (stage.slowFile[0] != '\0') {
      const std::string request = std::string("GET /files/") + stage.slowFile;
      const bool arriving = gxtest::pumpUntil(
          [&] {
            for (const std::string& line : fixture->peer().requestLog()) {
              if (line.rfind(request, 0) == 0) return fs::exists(storage + stage.left);
            }
            return false;
          },
          30);
      gxtest::pumpFor(300);  // some bytes in
      kill(child, SIGKILL);
      EXPECT_TRUE(arriving);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    fixture->peer().setFileOptions(stage.slowFile, "");
    ASSERT_TRUE(fs::exists(storage + stage.left));
    // What a kill in the middle of a save of the temporary manifest leaves.
    std::ofstream(storage + "project.manifest.temp.tmpK1ll3d") << "{";

    int exit = -1;
    const std::string output = startGame(game, xdg, &exit);
    EXPECT_EQ(exit, 0) << output;
    EXPECT_NE(output.find("GAME started"), std::string::npos) << output;

    std::set<std::string> continued;
    if (fs::exists(storage + "project.manifest.temp")) {
      auto* saved = new Manifest(storage + "project.manifest.temp");
      for (const auto& [key, asset] : saved->getAssets()) {
        if (asset.downloadState == Manifest::DownloadState::ASSET_IN_PROGRESS) {
          continued.insert("gx-update-staging/" + asset.path + ".temp");
        }
      }
      saved->release();
    }
    for (const auto& entry : fs::recursive_directory_iterator(storage)) {
      const std::string relative = fs::relative(entry.path(), storage).string();
      if (!isTemporaryName(relative)) continue;
      EXPECT_EQ(continued.count(relative), 1u) << "left after the next start: " << relative;
      if (continued.count(relative) == 0) continue;
      // A partial file kept is the start of the asset, for the next update to continue.
      std::ifstream kept(entry.path(), std::ios::binary);
      std::ifstream served(fixture->root() + "/v2/" + relative.substr(18, relative.size() - 18 - 5),
                           std::ios::binary);
      const std::string keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
      std::string servedBytes((std::istreambuf_iterator<char>(served)), std::istreambuf_iterator<char>());
      EXPECT_EQ(servedBytes.compare(0, keptBytes.size(), keptBytes), 0) << relative;
    }

    Watched next(fixture->bundleManifest(), storage);
    next.manager->update();
    ASSERT_TRUE(next.finish());
    EXPECT_TRUE(next.has(Code::ALL_ASSETS_UPDATED) || next.has(Code::VERSION_CURRENT));
    std::map<std::string, std::string> expected = fixture->expectedV2();
    expected["project.manifest"] = gxtest::md5OfFile(storage + "project.manifest");
    EXPECT_EQ(gxtest::HotUpdateFixture::tree(storage), expected);
    gx::FileUtils::getInstance()->setSearchPaths(searchPaths);
  }
}

// A storage path holding a zero character would reach the C calls cut at the zero, naming the
// game's own folder before it ("keep/"): the updater refuses it as a folder it cannot use, at
// its creation and at the next start's clean-up, and a line holding a zero in the record of
// storage folders (left by an older build) is forgotten without touching that folder.
TEST_F(AssetsManagerExTest, AStoragePathHoldingAZeroIsRefusedAndTheGamesFolderStays) {
  const std::string& storage = fixture->storage();
  const std::string base = fs::path(storage).parent_path().parent_path().parent_path().string();
  const std::string game = base + "/zero_path";
  fs::create_directories(game + "/src");
  std::ofstream(game + "/src/main.lua")
      << "local writable = cc.FileUtils:getInstance():getWritablePath()\n"
      << "local function kept()\n"
      << "  local file = io.open(writable .. 'keep/save.dat', 'rb')\n"
      << "  if not file then return 'gone' end\n"
      << "  local text = file:read('*a')\n"
      << "  file:close()\n"
      << "  return text\n"
      << "end\n"
      << "release_print('GAME before ' .. kept())\n"
      << "local manager = cc.AssetsManagerEx:create('" << fixture->bundleManifest()
      << "', writable .. 'keep\\0/update/')\n"
      << "release_print('GAME created ' .. kept())\n"
      << "local listener = cc.EventListenerAssetsManagerEx:create(manager, function(event)\n"
      << "  release_print('GAME event ' .. event:getEventCode() .. ' ' .. event:getMessage())\n"
      << "end)\n"
      << "cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
      << "manager:update()\n"
      << "release_print('GAME state ' .. manager:getState())\n"
      << "release_print('GAME after ' .. kept())\n"
      << "cc.Director:getInstance():getEventDispatcher():removeEventListener(listener)\n";
  const std::string xdg = base + "/xdg_zero";
  const std::string writable = xdg + "/gx/zero_path/Documents/";
  fs::create_directories(writable + "keep");
  std::ofstream(writable + "keep/save.dat") << "saved";
  const std::string record = writable + "gx-update.storages";
  const auto recordHoldsZero = [&] {
    std::ifstream in(record, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find('\0') != std::string::npos;
  };

  // The first start makes the updater; the second runs the start-up clean-up first.
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    int exit = -1;
    const std::string output = startGame(game, xdg, &exit);
    EXPECT_EQ(exit, 0) << output;
    for (const char* line : {"GAME before saved", "GAME created saved", "GAME after saved",
                             "GAME event 1 The storage path holds a zero character", "GAME state 0"}) {
      EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    }
    const std::map<std::string, std::string> onlyTheSave{
        {"save.dat", gxtest::md5OfFile(writable + "keep/save.dat")}};
    EXPECT_EQ(gxtest::HotUpdateFixture::tree(writable + "keep"), onlyTheSave);
    EXPECT_FALSE(recordHoldsZero());
  }

  // A record an older build wrote: the line with the zero goes, the usable one stays.
  const std::string kept = storage;
  std::ofstream(record, std::ios::binary) << writable << "keep" << '\0' << "/update/\n" << kept << "\n";
  int exit = -1;
  const std::string output = startGame(game, xdg, &exit);
  EXPECT_EQ(exit, 0) << output;
  EXPECT_NE(output.find("GAME before saved"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(writable + "keep/save.dat"));
  EXPECT_FALSE(recordHoldsZero());
  std::ifstream in(record);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, kept);
}

TEST_F(AssetsManagerExTest, HostileArchivesAndManifestsChangeNothingOutside) {
  const std::map<std::string, std::string> v2 = installV2();
  const std::string& storage = fixture->storage();
  const std::string beside = fs::path(fixture->sentinel()).parent_path().string();
  const std::string backup = fixture->root() + "/../v2-storage";
  fs::copy(storage, backup, fs::copy_options::recursive);
  const std::string sentinelMd5 = gxtest::md5OfFile(fixture->sentinel());
  struct Case {
    const char* variant;
    Code fault;
  };
  const Case cases[] = {
      {"v3zip-dotdot", Code::UNZIP_FAILED},      {"v3zip-absolute", Code::UNZIP_FAILED},
      {"v3zip-backslash", Code::UNZIP_FAILED},   {"v3zip-longname", Code::UNZIP_FAILED},
      {"v3zip-symlink", Code::UNZIP_FAILED},     {"v3badpath", Code::MANIFEST_PARSE_FAILED},
      {"v3badsearch", Code::MANIFEST_PARSE_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    fs::remove_all(storage);
    fs::copy(backup, storage, fs::copy_options::recursive);
    fixture->serve(c.variant);
    Watched watched(fixture->bundleManifest(), storage);
    watched.manager->update();
    ASSERT_TRUE(watched.finish());
    EXPECT_TRUE(watched.has(c.fault));
    EXPECT_EQ(gxtest::HotUpdateFixture::tree(storage), v2);
    // Beside the storage folder: the sentinel alone, unchanged.
    std::vector<std::string> besideFiles;
    for (const auto& entry : fs::directory_iterator(beside)) besideFiles.push_back(entry.path().filename().string());
    EXPECT_EQ(besideFiles.size(), 2u);  // the sentinel and the storage folder
    EXPECT_EQ(gxtest::md5OfFile(fixture->sentinel()), sentinelMd5);
    EXPECT_FALSE(fs::exists("/tmp/gx-hotupdate-absolute"));
  }
}

// ---------------------------------------------------------------------------------------------
// A commit killed half-way, and what the game puts at the updater's working names before the
// next start
// ---------------------------------------------------------------------------------------------

// The storage as the game sees it: its files without the updater's working files and without
// the manifest, whose version is read apart.
std::map<std::string, std::string> liveFiles(const std::string& storage) {
  std::map<std::string, std::string> files = gxtest::HotUpdateFixture::tree(storage);
  files.erase("project.manifest");
  return files;
}

class AssetsManagerExKilledCommits : public AssetsManagerExTest {
 protected:
  // The update to v3 in a child killed before the second step of its commit: data/changed.txt
  // is in place, its v2 file set aside; deep/er/one.txt must set its v2 file aside too, and
  // deep/er/three.txt is new. The child records the storage in `writable`.
  bool commitKilledAfterItsFirstStep(const std::string& writable) {
    fixture->serve("v3good");
    const pid_t child = spawnChild("CommitUntilKilled", "GX_HOTUPDATE_COMMIT_CHILD=" + fixture->bundleManifest() +
                                                            "|" + fixture->storage() + "|" + writable + "|1");
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL &&
           fs::exists(fixture->storage() + "gx-update.journal");
  }
};

// A kill in the middle of a commit from v2 to v3 (one of its three files moved in), then, before
// the next start, the game puts something at the backup folder, a folder of the backups, the
// staging folder or the journal: a link (what stood there moved elsewhere), a file, or
// nothing. After each of two starts of the game the storage is wholly v2 or wholly v3, its
// manifest saying which, and nothing behind a link changed; a later update installs v3.
TEST_F(AssetsManagerExKilledCommits, WhatTheGamePutsAtTheWorkingNamesEndsWhollyOldOrNew) {
  const std::string& storage = fixture->storage();
  const auto [game, xdg, writable] = startingGame(storage, "tampered");
  const std::string outside = fs::path(game).parent_path().string() + "/outside";

  // v2 and v3 as an update that was never cut leaves them.
  fs::remove_all(storage);
  fs::create_directories(storage);
  installV2();
  const auto v2 = liveFiles(storage);
  fixture->serve("v3good");
  {
    Watched whole(fixture->bundleManifest(), storage);
    whole.manager->update();
    ASSERT_TRUE(whole.finish());
    ASSERT_TRUE(whole.has(Code::ALL_ASSETS_UPDATED));
  }
  const auto v3 = liveFiles(storage);
  ASSERT_NE(v2, v3);

  // What stands at `relative` is moved to the game's own folder outside, and a link to it
  // takes its place.
  const auto moveAsideAndLink = [&](const std::string& relative) {
    fs::rename(storage + relative, outside + "/moved");
    fs::create_symlink(outside + "/moved", storage + relative);
  };
  const auto replaceByFile = [&](const std::string& relative) {
    fs::remove_all(storage + relative);
    std::ofstream(storage + relative) << "the game's own\n";
  };
  const auto take = [&](const std::string& relative) { fs::remove_all(storage + relative); };
  // Without its backups the commit can only go on, without its staged files or its journal
  // (a journal behind a link is not read) only back.
  struct Case {
    const char* name;
    std::function<void()> tamper;
    bool endsNew;
  };
  const Case cases[] = {
      {"a link at the backup folder", [&] { moveAsideAndLink("gx-update-backup"); }, true},
      {"a link at a folder of the backups", [&] { moveAsideAndLink("gx-update-backup/old"); }, true},
      {"a file at the backup folder", [&] { replaceByFile("gx-update-backup"); }, true},
      {"no backup folder", [&] { take("gx-update-backup"); }, true},
      {"a link at the staging folder", [&] { moveAsideAndLink("gx-update-staging"); }, false},
      {"a file at the staging folder", [&] { replaceByFile("gx-update-staging"); }, false},
      {"no staging folder", [&] { take("gx-update-staging"); }, false},
      {"a link at the journal", [&] { moveAsideAndLink("gx-update.journal"); }, false},
      {"a file at the journal", [&] { replaceByFile("gx-update.journal"); }, false},
      {"no journal", [&] { take("gx-update.journal"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(storage);
    fs::create_directories(storage);
    fs::remove_all(xdg);
    fs::create_directories(writable);
    fs::remove_all(outside);
    fs::create_directories(outside);
    gx::FileUtils::getInstance()->setSearchPaths(searchPaths);
    installV2();
    ASSERT_EQ(liveFiles(storage), v2);
    fixture->serve("v3good");

    ASSERT_TRUE(commitKilledAfterItsFirstStep(writable));
    const auto mixed = liveFiles(storage);
    ASSERT_NE(mixed, v2);
    ASSERT_NE(mixed, v3);

    c.tamper();
    const auto outsideBefore = gxtest::HotUpdateFixture::tree(outside, true);
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("after start " + std::to_string(start));
      int exit = -1;
      const std::string output = startGame(game, xdg, &exit);
      EXPECT_EQ(exit, 0) << output;
      EXPECT_NE(output.find("GAME started"), std::string::npos) << output;
      const auto now = liveFiles(storage);
      const std::string version = versionOf(storage + "project.manifest");
      EXPECT_TRUE(c.endsNew ? now == v3 && version == "3.0" : now == v2 && version == "2.0")
          << "version " << version << (now == v2 ? ", v2's files" : now == v3 ? ", v3's files" : ", a mix of files")
          << "\n" << output;
      if (start == 1) {
        std::cout << "[ result ] " << c.name << ": " << (now == v3 ? "wholly new" : now == v2 ? "wholly old" : "a mix")
                  << "\n";
      }
      EXPECT_EQ(gxtest::HotUpdateFixture::tree(outside, true), outsideBefore) << "behind the link";
    }

    Watched later(fixture->bundleManifest(), storage);
    later.manager->update();
    ASSERT_TRUE(later.finish());
    EXPECT_TRUE(later.has(Code::ALL_ASSETS_UPDATED) || later.has(Code::VERSION_CURRENT));
    EXPECT_EQ(liveFiles(storage), v3);
    EXPECT_EQ(versionOf(storage + "project.manifest"), "3.0");
  }
}

// A commit killed half-way, whose backups the game took away, and whose next file cannot take
// its place (the game made a folder where it goes): the commit can go neither on nor back.
// The start leaves every file as it stands, keeps the journal and says why: it never takes
// the missing backup for a file that was not moved. Once the folder is gone, the next start
// completes the commit.
TEST_F(AssetsManagerExKilledCommits, ABackupThatCannotBeReadIsNeverTakenForAFileThatWasNotMoved) {
  const std::string& storage = fixture->storage();
  const auto [game, xdg, writable] = startingGame(storage, "stuck");
  installV2();
  const auto v2 = liveFiles(storage);
  fixture->serve("v3good");
  ASSERT_TRUE(commitKilledAfterItsFirstStep(writable));
  fs::remove_all(storage + "gx-update-backup");
  fs::create_directories(storage + "deep/er/three.txt");
  const auto stuck = liveFiles(storage);
  ASSERT_NE(stuck, v2);

  int exit = -1;
  std::string output = startGame(game, xdg, &exit);
  EXPECT_EQ(exit, 0) << output;
  EXPECT_NE(output.find("deep/er/three.txt is a folder"), std::string::npos) << output;
  EXPECT_NE(output.find("is not wholly undone: the backup of data/changed.txt cannot be read"), std::string::npos)
      << output;
  EXPECT_EQ(liveFiles(storage), stuck);
  EXPECT_EQ(versionOf(storage + "project.manifest"), "2.0");
  EXPECT_TRUE(fs::exists(storage + "gx-update.journal"));
  EXPECT_TRUE(fs::exists(storage + "gx-update-staging/deep/er/one.txt"));

  fs::remove(storage + "deep/er/three.txt");
  output = startGame(game, xdg, &exit);
  EXPECT_EQ(exit, 0) << output;
  Watched after(fixture->bundleManifest(), storage);
  EXPECT_EQ(after.manager->getLocalManifest()->getVersion(), "3.0");
  EXPECT_EQ(gxtest::md5OfFile(storage + "data/changed.txt"), gxtest::md5OfFile(fixture->root() + "/v3good/data/changed.txt"));
  std::ifstream three(storage + "deep/er/three.txt");
  std::string line;
  std::getline(three, line);
  EXPECT_EQ(line, "three");
  EXPECT_FALSE(fs::exists(storage + "gx-update.journal"));
}

// ---------------------------------------------------------------------------------------------
// Downloads cut by a kill, continued by the next run
// ---------------------------------------------------------------------------------------------

class AssetsManagerExCutDownloads : public AssetsManagerExTest {
 protected:
  void SetUp() override {
    AssetsManagerExTest::SetUp();
    publish();
  }
  void TearDown() override {
    for (const auto& [path, size] : sizes) fixture->peer().setFileOptions("current/" + path, "");
    AssetsManagerExTest::TearDown();
  }

  // 45 small files and a larger one, each with its md5, published as version 2.0 under
  // current/: the downloads run in groups of 20, 20 and 6. The application's manifest is 1.0
  // without assets.
  void publish() {
    const std::string current = fixture->root() + "/current/";
    fs::remove_all(current);
    fs::create_directories(current + "files");
    std::string assets;
    const auto add = [&](const std::string& path, size_t size, unsigned seed) {
      md5s[path] = gxtest::writeRandomFile(current + path, size, seed);
      sizes[path] = size;
      assets += std::string(assets.empty() ? "" : ", ") + "\"" + path + "\": {\"md5\": \"" + md5s[path] + "\"}";
    };
    for (unsigned i = 0; i < 45; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "files/f%02u.bin", i);
      add(name, 6000 + 37 * i, 100 + i);
    }
    add("big.bin", 600000, 99);
    const auto manifest = [&](const std::string& version, const std::string& list) {
      return "{\"packageUrl\": \"" + fixture->peer().url("/files/current/") + "\", \"remoteManifestUrl\": \"" +
             fixture->peer().url("/files/current/project.manifest") + "\", \"remoteVersionUrl\": \"" +
             fixture->peer().url("/files/current/version.manifest") + "\", \"version\": \"" + version +
             "\", \"assets\": {" + list + "}}";
    };
    std::ofstream(current + "project.manifest") << manifest("2.0", assets);
    std::ofstream(current + "version.manifest") << manifest("2.0", "");
    bundle = fixture->root() + "/bundle-many/project.manifest";
    fs::create_directories(fs::path(bundle).parent_path());
    std::ofstream(bundle) << manifest("1.0", "");
  }

  // The asset paths whose GET the peer has had, in the order they came.
  std::vector<std::string> requested() const {
    std::vector<std::string> paths;
    for (const std::string& line : fixture->peer().requestLog()) {
      if (line.rfind("GET /files/current/", 0) != 0 || line.find(".manifest") != std::string::npos) continue;
      paths.push_back(line.substr(19, line.find(' ', 4) - 19));
    }
    return paths;
  }

  // The download states the killed run saved, by asset path.
  std::map<std::string, Manifest::DownloadState> savedStates() const {
    std::map<std::string, Manifest::DownloadState> states;
    auto* saved = new Manifest(fixture->storage() + "project.manifest.temp");
    for (const auto& [key, asset] : saved->getAssets()) states[asset.path] = asset.downloadState;
    saved->release();
    return states;
  }

  // The bytes of an asset that stand in staging: the whole file once it took its name, else
  // its partial file.
  size_t onDisk(const std::string& path) const {
    const std::string staged = fixture->storage() + "gx-update-staging/" + path;
    if (fs::exists(staged)) return fs::file_size(staged);
    return fs::exists(staged + ".temp") ? fs::file_size(staged + ".temp") : 0;
  }

  // Holds every asset but its last `bytes` bytes until released (the peer sends two of them a
  // second meanwhile, so no transfer falls below the low-speed limit).
  void holdAll(size_t bytes) {
    for (const auto& [path, size] : sizes) fixture->peer().setFileOptions("current/" + path, "hold=" + std::to_string(bytes));
  }
  void release(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) fixture->peer().setFileOptions("current/" + path, "");
  }

  // Waits until the saved states say each of `done` arrived and each of `held` is in
  // progress with at least all but its last `heldBytes` bytes in its partial file.
  bool savedAs(const std::vector<std::string>& done, const std::vector<std::string>& held, size_t heldBytes) {
    return gxtest::pumpUntil(
        [&] {
          if (!fs::exists(fixture->storage() + "project.manifest.temp")) return false;
          const auto states = savedStates();
          for (const std::string& path : done) {
            const auto state = states.find(path);
            if (state == states.end() || state->second != Manifest::DownloadState::ASSET_DONE) return false;
          }
          for (const std::string& path : held) {
            const auto state = states.find(path);
            if (state == states.end() || state->second != Manifest::DownloadState::ASSET_IN_PROGRESS) return false;
            if (onDisk(path) < sizes.at(path) - heldBytes) return false;
          }
          return true;
        },
        60);
  }

  // Resumes in this process after the kill: every asset arrives, verified by its md5; returns
  // the bytes fetched again (asked for though they stood on disk at the kill), and checks that
  // each file in progress continued with one ranged request and no file that arrived came
  // again.
  size_t resume(const std::string& name, const std::map<std::string, size_t>& atTheKill,
                const std::set<std::string>& arrived) {
    for (const auto& [path, size] : sizes) fixture->peer().setFileOptions("current/" + path, "");
    fixture->peer().clearLog();
    Watched watched(bundle, fixture->storage());
    watched.manager->update();
    EXPECT_TRUE(watched.finish());
    EXPECT_TRUE(watched.has(Code::ALL_ASSETS_UPDATED));
    size_t again = 0;
    size_t fetched = 0;
    size_t continued = 0;  // of files that stood partial
    std::map<std::string, int> gets;
    for (const std::string& line : fixture->peer().requestLog()) {
      if (line.rfind("GET /files/current/", 0) != 0 || line.find(".manifest") != std::string::npos) continue;
      const size_t space = line.find(' ', 4);
      const std::string path = line.substr(19, space - 19);
      const std::string range = line.substr(space + 1);
      const size_t from = range == "-" ? 0 : std::stoul(range.substr(6));
      ++gets[path];
      fetched += sizes.at(path) - std::min(from, sizes.at(path));
      const size_t had = atTheKill.count(path) != 0 ? atTheKill.at(path) : 0;
      if (had > 0) continued += sizes.at(path) - std::min(from, sizes.at(path));
      if (had > from) again += had - from;
      EXPECT_EQ(arrived.count(path), 0u) << path << " arrived before the kill and came again";
      if (had > 0 && arrived.count(path) == 0) {
        EXPECT_EQ(range, "bytes=" + std::to_string(had) + "-") << path;
      }
    }
    for (const auto& [path, had] : atTheKill) {
      if (had > 0 && arrived.count(path) == 0) {
        EXPECT_EQ(gets[path], 1) << path << " continues once";
      }
    }
    size_t total = 0;
    for (const auto& [path, size] : sizes) {
      total += size;
      EXPECT_EQ(gxtest::md5OfFile(fixture->storage() + path), md5s.at(path)) << path;
    }
    EXPECT_EQ(versionOf(fixture->storage() + "project.manifest"), "2.0");
    std::cout << "[ figure ] " << name << ": fetched again " << again << " bytes; the next run fetched " << fetched
              << " of " << total << " bytes, " << continued << " of them the rest of partial files\n";
    return again;
  }

  // Kills the child and returns what stood on disk for each asset, and the assets that had
  // arrived whole.
  std::map<std::string, size_t> kill(pid_t child, std::set<std::string>* arrived) {
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    std::map<std::string, size_t> atTheKill;
    for (const auto& [path, size] : sizes) {
      atTheKill[path] = onDisk(path);
      if (fs::exists(fixture->storage() + "gx-update-staging/" + path)) arrived->insert(path);
    }
    return atTheKill;
  }

  pid_t start() {
    fixture->peer().clearLog();
    return spawnChild("UpdateUntilKilled", "GX_HOTUPDATE_CHILD=" + bundle + "|" + fixture->storage());
  }

  std::string bundle;
  std::map<std::string, std::string> md5s;
  std::map<std::string, size_t> sizes;
};

// Killed in the first group: ten of its files arrived, ten stand partial. One of those that
// arrived is recorded in progress, as a kill between its arrival and the save leaves it.
TEST_F(AssetsManagerExCutDownloads, AKillInTheFirstGroupContinuesWithRangesAndFetchesNoArrivedFile) {
  holdAll(1000);
  const pid_t child = start();
  ASSERT_GT(child, 0);
  ASSERT_TRUE(gxtest::pumpUntil([&] { return requested().size() >= 20; }, 60));
  const std::vector<std::string> group = requested();
  const std::vector<std::string> done(group.begin(), group.begin() + 10);
  const std::vector<std::string> held(group.begin() + 10, group.begin() + 20);
  release(done);
  const bool saved = savedAs(done, held, 1000);
  std::set<std::string> arrived;
  const auto atTheKill = kill(child, &arrived);
  ASSERT_TRUE(saved);
  EXPECT_EQ(arrived, std::set<std::string>(done.begin(), done.end()));
  auto* states = new Manifest(fixture->storage() + "project.manifest.temp");
  states->setAssetDownloadState(done.front(), Manifest::DownloadState::ASSET_IN_PROGRESS);
  states->saveToFile(fixture->storage() + "project.manifest.temp");
  states->release();
  EXPECT_EQ(resume("a kill in the first group", atTheKill, arrived), 0u);
}

// Killed in the second group: the first group and five files of the second arrived, fifteen
// stand partial.
TEST_F(AssetsManagerExCutDownloads, AKillInALaterGroupContinuesWithRangesAndFetchesNoArrivedFile) {
  holdAll(1000);
  const pid_t child = start();
  ASSERT_GT(child, 0);
  ASSERT_TRUE(gxtest::pumpUntil([&] { return requested().size() >= 20; }, 60));
  const std::vector<std::string> first = requested();
  release(first);
  ASSERT_TRUE(gxtest::pumpUntil([&] { return requested().size() >= 40; }, 60));
  const std::vector<std::string> all = requested();
  std::vector<std::string> done(all.begin(), all.begin() + 25);
  const std::vector<std::string> held(all.begin() + 25, all.begin() + 40);
  release(std::vector<std::string>(all.begin() + 20, all.begin() + 25));
  const bool saved = savedAs(done, held, 1000);
  std::set<std::string> arrived;
  const auto atTheKill = kill(child, &arrived);
  ASSERT_TRUE(saved);
  EXPECT_EQ(arrived, std::set<std::string>(done.begin(), done.end()));
  EXPECT_EQ(resume("a kill in a later group", atTheKill, arrived), 0u);
}

// Killed while the larger file's last bytes come two a second, every other file of its group
// and of the groups before arrived.
TEST_F(AssetsManagerExCutDownloads, AKillDuringAFilesLastBytesContinuesWithARange) {
  fixture->peer().setFileOptions("current/big.bin", "hold=30");
  const pid_t child = start();
  ASSERT_GT(child, 0);
  // Its group has all its requests in: the group of 20 it stands in, or the last, of 6.
  size_t groupEnd = 0;
  ASSERT_TRUE(gxtest::pumpUntil(
      [&] {
        const std::vector<std::string> paths = requested();
        const auto big = std::find(paths.begin(), paths.end(), "big.bin");
        if (big == paths.end()) return false;
        groupEnd = std::min(sizes.size(), (static_cast<size_t>(big - paths.begin()) / 20 + 1) * 20);
        return paths.size() >= groupEnd;
      },
      60));
  std::vector<std::string> others = requested();
  others.erase(std::find(others.begin(), others.end(), "big.bin"));
  const bool saved = savedAs(others, {"big.bin"}, 30);
  std::set<std::string> arrived;
  const auto atTheKill = kill(child, &arrived);
  ASSERT_TRUE(saved);
  EXPECT_GE(atTheKill.at("big.bin"), sizes.at("big.bin") - 30);
  EXPECT_LT(atTheKill.at("big.bin"), sizes.at("big.bin"));
  EXPECT_EQ(resume("a kill during a file's last bytes", atTheKill, arrived), 0u);
}

}  // namespace
