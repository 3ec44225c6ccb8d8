// The single-package updater against the test peer: an install from a package whose files
// sit two folders deep without folder entries, the unchanged version, the refusals that
// report nothing, a second update while one runs, a download killed and fetched again, a
// package downloaded but not installed, error pages, and a delegate of empty callbacks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

}  // namespace
