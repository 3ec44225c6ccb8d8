// The single-package updater against the test peer: an install from a package whose files
// sit two folders deep without folder entries, the unchanged version, the refusals that
// report nothing, a second update while one runs, a download killed and fetched again, a
// package downloaded but not installed, error pages, a delegate of empty callbacks, and a
// storage path holding a zero character, refused by the std::string forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/UserDefault.h"
#include "network/AssetsManager.h"
#include "network/NetworkWorkers.h"
#include "platform/FileUtils.h"
#include "support/HotUpdateFixture.h"
#include "support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using gx::extension::AssetsManager;
using gx::extension::AssetsManagerDelegateProtocol;
using Error = AssetsManager::ErrorCode;

struct Recorder : AssetsManagerDelegateProtocol {
  void onError(Error code) override { errors.push_back(code); }
  void onProgress(int percent) override { progress.push_back(percent); }
  void onSuccess() override { ++successes; }
  bool ended() const { return successes > 0 || !errors.empty(); }
  std::vector<Error> errors;
  std::vector<int> progress;
  int successes = 0;
};

int countRequests(const std::vector<std::string>& log, const std::string& path) {
  int count = 0;
  for (const std::string& line : log) count += line.rfind("GET " + path, 0) == 0 ? 1 : 0;
  return count;
}

// A game's folder holding keep/save.dat, and the storage path "<game>/keep\0/update/" that C
// calls would read as "<game>/keep/".
struct GameFolder {
  explicit GameFolder(const std::string& root) : root(root + "/game/") {
    fs::create_directories(this->root + "keep");
    std::ofstream(this->root + "keep/save.dat", std::ios::binary) << save;
    before = gxtest::HotUpdateFixture::tree(this->root, true);
  }
  bool unchanged() const { return gxtest::HotUpdateFixture::tree(root, true) == before; }
  std::string root;
  const std::string save{"the game's save\0\xff\n", 18};
  std::string zeroPath = root + "keep" + std::string(1, '\0') + "/update/";
  std::map<std::string, std::string> before;
};

constexpr const char* kRefusedPath = "AssetsManager: the storage path holds a zero character; it is not used";

class AssetsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture = std::make_unique<gxtest::HotUpdateFixture>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(fixture->ready());
    searchPaths = gx::FileUtils::getInstance()->getSearchPaths();
    packageUrl = fixture->peer().url("/files/package/pkg.zip");
    versionUrl = fixture->peer().url("/files/package/version.txt");
    manager = new AssetsManager(packageUrl.c_str(), versionUrl.c_str(), fixture->storage().c_str());
    manager->setDelegate(&recorder);
    manager->deleteVersion();
  }
  void TearDown() override {
    gx::network::downloadWorkers().waitIdle(30000);
    gxtest::pumpFor(50);
    if (manager != nullptr) {
      manager->setDelegate(nullptr);
      manager->release();
    }
    gx::FileUtils::getInstance()->setSearchPaths(searchPaths);
  }
  // Runs an update to its end.
  void runUpdate() {
    recorder = Recorder();
    manager->update();
    gxtest::pumpUntil([this] { return recorder.ended() && !manager->isDownloading(); }, 60);
    gx::network::downloadWorkers().waitIdle(30000);
    gxtest::pumpFor(50);
  }

  std::unique_ptr<gxtest::HotUpdateFixture> fixture;
  std::vector<std::string> searchPaths;
  std::string packageUrl;
  std::string versionUrl;
  AssetsManager* manager = nullptr;
  Recorder recorder;
};

TEST_F(AssetsManagerTest, InstallsAPackageWithFilesTwoFoldersDeep) {
  runUpdate();
  ASSERT_EQ(recorder.successes, 1);
  EXPECT_TRUE(recorder.errors.empty());
  ASSERT_FALSE(recorder.progress.empty());
  EXPECT_EQ(recorder.progress.back(), 100);
  const std::string& storage = fixture->storage();
  std::vector<std::string> files;
  for (const auto& entry : gxtest::HotUpdateFixture::tree(storage, true)) files.push_back(entry.first);
  EXPECT_EQ(files, (std::vector<std::string>{"lvl1/lvl2/file.txt", "top.txt"}));
  std::ifstream deep(storage + "lvl1/lvl2/file.txt");
  std::string text;
  std::getline(deep, text);
  EXPECT_EQ(text, "deep 7");
  EXPECT_EQ(manager->getVersion(), "7");
  EXPECT_EQ(gx::UserDefault::getInstance()->getStringForKey(
                AssetsManager::keyWithHash("downloaded-version-code", packageUrl).c_str()),
            "");
  EXPECT_EQ(gx::FileUtils::getInstance()->getSearchPaths().front(), storage);

  // The same version again: unchanged, and the storage goes in front once more.
  gx::FileUtils::getInstance()->setSearchPaths(searchPaths);
  runUpdate();
  EXPECT_EQ(recorder.errors, std::vector<Error>{Error::VERSION_UNCHANGED});
  EXPECT_EQ(gx::FileUtils::getInstance()->getSearchPaths().front(), storage);
}

TEST_F(AssetsManagerTest, RefusalsThatReportNothing) {
  const std::string noZip = fixture->peer().url("/files/package/pkg.bin");
  manager->setPackageUrl(noZip.c_str());
  fixture->peer().clearLog();
  manager->update();
  EXPECT_FALSE(manager->isDownloading());
  gxtest::pumpFor(200);
  EXPECT_TRUE(fixture->peer().requestLog().empty());
  EXPECT_FALSE(recorder.ended());
  EXPECT_TRUE(recorder.progress.empty());
}

TEST_F(AssetsManagerTest, ASecondUpdateWhileOneRunsReturnsAtOnce) {
  fixture->peer().setFileOptions("package/pkg.zip", "throttle=100:50");
  fixture->peer().clearLog();
  manager->update();
  ASSERT_TRUE(manager->isDownloading());
  manager->update();
  gxtest::pumpUntil([this] { return recorder.ended() && !manager->isDownloading(); }, 60);
  const auto log = fixture->peer().requestLog();
  EXPECT_EQ(countRequests(log, "/files/package/version.txt"), 1);
  EXPECT_EQ(countRequests(log, "/files/package/pkg.zip"), 1);
  EXPECT_EQ(recorder.successes, 1);
}

TEST_F(AssetsManagerTest, AKilledDownloadIsFetchedAgain) {
  fixture->peer().setFileOptions("package/pkg.zip", "abort=20");
  runUpdate();
  EXPECT_EQ(recorder.errors, std::vector<Error>{Error::NETWORK_FAILURE});
  EXPECT_EQ(manager->getVersion(), "");
  EXPECT_FALSE(fs::exists(fixture->storage() + "top.txt"));

  fixture->peer().setFileOptions("package/pkg.zip", "");
  fixture->peer().clearLog();
  runUpdate();
  EXPECT_EQ(recorder.successes, 1);
  EXPECT_EQ(countRequests(fixture->peer().requestLog(), "/files/package/pkg.zip"), 1);
  EXPECT_EQ(manager->getVersion(), "7");
}

TEST_F(AssetsManagerTest, APackageDownloadedButNotInstalledIsUnpackedWithoutARequest) {
  fs::copy_file(fixture->root() + "/package/pkg.zip", fixture->storage() + "gx-update-temp-package.zip");
  gx::UserDefault::getInstance()->setStringForKey(
      AssetsManager::keyWithHash("downloaded-version-code", packageUrl).c_str(), "7");
  fixture->peer().clearLog();
  runUpdate();
  EXPECT_EQ(recorder.successes, 1);
  EXPECT_EQ(countRequests(fixture->peer().requestLog(), "/files/package/pkg.zip"), 0);
  EXPECT_TRUE(fs::exists(fixture->storage() + "lvl1/lvl2/file.txt"));
  EXPECT_FALSE(fs::exists(fixture->storage() + "gx-update-temp-package.zip"));
}

TEST_F(AssetsManagerTest, ErrorPagesAreNetworkFailures) {
  struct Case {
    const char* what;
    std::string version;
    std::string package;
  };
  const Case cases[] = {
      {"version", fixture->peer().url("/status/500"), packageUrl},
      {"package", versionUrl, fixture->peer().url("/files/package/missing.zip")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager->setVersionFileUrl(c.version.c_str());
    manager->setPackageUrl(c.package.c_str());
    runUpdate();
    EXPECT_EQ(recorder.errors, std::vector<Error>{Error::NETWORK_FAILURE});
    EXPECT_EQ(manager->getVersion(), "");
    EXPECT_TRUE(gxtest::HotUpdateFixture::tree(fixture->storage()).empty());
  }
}

// Fewer than 5 bytes in any 5 seconds fail the version check (which blocks update's caller)
// and the package download, header bytes counting: a file trickled a byte every 3 s fails
// after 5 s as a network failure, with the limit in the log, while header lines that come one
// a second for 7 s do not.
TEST_F(AssetsManagerTest, FewerThanFiveBytesInFiveSecondsFailTheVersionCheckAndThePackage) {
  std::ofstream(fixture->root() + "/package/long-version.txt") << "8, trickled";
  const std::string trickledVersion = fixture->peer().url("/files/package/long-version.txt?throttle=1:3000");
  const std::string trickledPackage = packageUrl + "?throttle=1:3000";
  struct Case {
    const char* what;
    std::string version;
    std::string package;
    std::string versionOptions;  // of the usual version file
    const std::string* cut;      // the URL the limit cuts; none when the update succeeds
  };
  const Case cases[] = {
      {"version trickled", trickledVersion, packageUrl, "", &trickledVersion},
      {"package trickled", versionUrl, trickledPackage, "", &trickledPackage},
      {"version header lines", versionUrl, packageUrl, "headerlines=7:1000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager->setVersionFileUrl(c.version.c_str());
    manager->setPackageUrl(c.package.c_str());
    fixture->peer().setFileOptions("package/version.txt", c.versionOptions);
    gxtest::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    runUpdate();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (c.cut == nullptr) {
      EXPECT_EQ(recorder.successes, 1);
      EXPECT_TRUE(recorder.errors.empty());
      EXPECT_EQ(manager->getVersion(), "7");
      EXPECT_GE(seconds, 6.5);  // the header lines did come slowly
      continue;
    }
    EXPECT_EQ(recorder.errors, std::vector<Error>{Error::NETWORK_FAILURE});
    EXPECT_EQ(manager->getVersion(), "");
    EXPECT_TRUE(log.contains("AssetsManager: " + *c.cut + " failed: fewer than 5 bytes in 5 seconds"));
    // Not before the limit; the log says the limit ended it, long before the file's end (an
    // upper bound on the time would fail by chance under a loaded machine).
    EXPECT_GE(seconds, 4.5);
  }
}

TEST_F(AssetsManagerTest, ADamagedPackageLeavesThePreviousInstall) {
  runUpdate();
  ASSERT_EQ(recorder.successes, 1);
  const auto installed = gxtest::HotUpdateFixture::tree(fixture->storage());
  // Version 8 whose package is damaged half-way.
  fs::copy_file(fixture->root() + "/package-v8/version.txt", fixture->root() + "/package/version.txt",
                fs::copy_options::overwrite_existing);
  fs::copy_file(fixture->root() + "/v3crc/pack.zip", fixture->root() + "/package/pkg.zip",
                fs::copy_options::overwrite_existing);
  runUpdate();
  EXPECT_EQ(recorder.errors, std::vector<Error>{Error::PACKAGE_UNZIP_FAILED});
  EXPECT_EQ(gxtest::HotUpdateFixture::tree(fixture->storage()), installed);
  EXPECT_EQ(manager->getVersion(), "7");
}

TEST_F(AssetsManagerTest, ADelegateOfEmptyCallbacksReceivesNothing) {
  manager->setDelegate(nullptr);
  manager->release();
  manager = AssetsManager::create(packageUrl.c_str(), versionUrl.c_str(), fixture->storage().c_str(), nullptr,
                                  nullptr, nullptr);
  manager->retain();
  manager->deleteVersion();
  manager->update();
  gxtest::pumpUntil([this] { return !manager->isDownloading(); }, 60);
  gx::network::downloadWorkers().waitIdle(30000);
  gxtest::pumpFor(100);
  EXPECT_EQ(manager->getVersion(), "7");
}

// The std::string forms take a path holding a zero character whole, and each refuses it: no
// storage path, the refusal logged once, FILE_CREATION_FAILED from checkUpdate and from update
// without a request, and nothing written in the game's folder (where the package's save.dat
// would land), put in front of the search paths or recorded in the user defaults.
TEST_F(AssetsManagerTest, AStoragePathHoldingAZeroIsRefusedByTheStringForms) {
  const GameFolder game(fixture->root() + "/..");
  const std::string savePackage = fixture->peer().url("/files/package-save/pkg.zip");
  const std::string saveVersion = fixture->peer().url("/files/package-save/version.txt");
  auto* defaults = gx::UserDefault::getInstance();
  const std::string keys[] = {AssetsManager::keyWithHash("current-version-code", savePackage),
                              AssetsManager::keyWithHash("downloaded-version-code", savePackage)};
  std::vector<std::string> recorded;
  for (const std::string& key : keys) recorded.push_back(defaults->getStringForKey(key.c_str()));
  struct Road {
    const char* name;
    std::function<AssetsManager*()> make;
  };
  const Road roads[] = {
      {"constructor", [&] { return new AssetsManager(savePackage, saveVersion, game.zeroPath); }},
      {"create",
       [&] {
         AssetsManager* made =
             AssetsManager::create(savePackage, saveVersion, game.zeroPath, nullptr, nullptr, nullptr);
         made->retain();
         return made;
       }},
      {"setStoragePath",
       [&] {
         auto* made = new AssetsManager(savePackage, saveVersion, fixture->storage());
         made->setStoragePath(game.zeroPath);
         return made;
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    gxtest::LogCapture log;
    fixture->peer().clearLog();
    AssetsManager* refused = road.make();
    Recorder heard;
    refused->setDelegate(&heard);
    EXPECT_STREQ(refused->getStoragePath(), "");
    EXPECT_FALSE(refused->checkUpdate());
    refused->update();
    EXPECT_FALSE(refused->isDownloading());
    gxtest::pumpUntil([&] { return heard.errors.size() >= 2; }, 30);
    gxtest::pumpFor(50);
    EXPECT_EQ(heard.errors, (std::vector<Error>{Error::FILE_CREATION_FAILED, Error::FILE_CREATION_FAILED}));
    EXPECT_EQ(heard.successes, 0);
    EXPECT_TRUE(heard.progress.empty());
    EXPECT_TRUE(fixture->peer().requestLog().empty());
    EXPECT_TRUE(game.unchanged());
    EXPECT_TRUE(gxtest::HotUpdateFixture::tree(fixture->storage(), true).empty());
    EXPECT_EQ(gx::FileUtils::getInstance()->getSearchPaths(), searchPaths);
    for (size_t i = 0; i < recorded.size(); ++i)
      EXPECT_EQ(defaults->getStringForKey(keys[i].c_str()), recorded[i]);
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), kRefusedPath), 1);
    refused->setDelegate(nullptr);
    refused->release();
  }
}

// A path set while an update runs, a refused one too, is the next update's: the running update
// installs into, cleans and puts in front of the search paths the folder it started with.
TEST_F(AssetsManagerTest, APathSetWhileAnUpdateRunsIsTheNextUpdates) {
  const GameFolder game(fixture->root() + "/..");
  fixture->peer().setFileOptions("package/pkg.zip", "throttle=100:50");
  manager->update();
  ASSERT_TRUE(manager->isDownloading());
  manager->setStoragePath(game.zeroPath);
  gxtest::pumpUntil([this] { return recorder.ended() && !manager->isDownloading(); }, 60);
  gx::network::downloadWorkers().waitIdle(30000);
  gxtest::pumpFor(50);
  EXPECT_EQ(recorder.successes, 1);
  std::vector<std::string> files;
  for (const auto& entry : gxtest::HotUpdateFixture::tree(fixture->storage(), true))
    files.push_back(entry.first);
  EXPECT_EQ(files, (std::vector<std::string>{"lvl1/lvl2/file.txt", "top.txt"}));
  EXPECT_EQ(gx::FileUtils::getInstance()->getSearchPaths().front(), fixture->storage());
  EXPECT_TRUE(game.unchanged());
  EXPECT_STREQ(manager->getStoragePath(), "");
}

}  // namespace
