// The downloader against the test peer: single files and their errors, batches in groups of
// 20 whose units are reported as each ends, resuming a partial file (also one already whole),
// redirects, and an owner that lets go in the middle of a batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/RunLoop.h"
#include "network/Downloader.h"
#include "network/NetworkWorkers.h"
#include "support/HttpPeer.h"
#include "support/LogCapture.h"

namespace {

using gx::extension::Downloader;
namespace fs = std::filesystem;

// What reached the main thread.
struct Record {
  std::vector<Downloader::Error> errors;
  std::vector<std::string> successes;  // request ids; the batch id for the batch's end
  std::vector<std::string> successPaths;
  int progressCalls = 0;
  bool batchDone = false;
};

std::shared_ptr<Downloader> makeDownloader(Record* record, const std::string& batchId = "batch") {
  auto downloader = std::make_shared<Downloader>();
  downloader->errorCallback = [record](const Downloader::Error& error) { record->errors.push_back(error); };
  downloader->progressCallback = [record](double, double, const std::string&, const std::string&) {
    ++record->progressCalls;
  };
  downloader->successCallback = [record, batchId](const std::string& url, const std::string& path,
                                                  const std::string& id) {
    record->successes.push_back(id);
    record->successPaths.push_back(path);
    if (url.empty() && path.empty() && id == batchId) record->batchDone = true;
  };
  return downloader;
}

template <typename Done>
void runMainThreadUntil(Done done, int seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    host::RunLoop::main().runFrameTasks();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Runs what workers handed to the frame before they went idle.
void settle() {
  gx::network::downloadWorkers().waitIdle(30000);
  for (int i = 0; i < 5; ++i) host::RunLoop::main().runFrameTasks();
}

class DownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::string(GX_TEST_BINARY_DIR) + "/downloads_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { settle(); }
  std::string folder;
};

TEST_F(DownloaderTest, ASingleFileArrivesUnderItsNameWithProgress) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  const std::string md5 = gxtest::writeRandomFile(peer.root() + "/one.bin", 300000, 7);
  Record record;
  auto downloader = makeDownloader(&record);
  downloader->downloadAsync(peer.url("/files/one.bin"), folder + "/one.bin", "one");
  runMainThreadUntil([&] { return !record.successes.empty() || !record.errors.empty(); });
  ASSERT_EQ(record.successes, std::vector<std::string>{"one"});
  EXPECT_EQ(record.successPaths[0], folder + "/one.bin");
  EXPECT_EQ(gxtest::md5OfFile(folder + "/one.bin"), md5);
  EXPECT_FALSE(fs::exists(folder + "/one.bin.temp"));
  EXPECT_GE(record.progressCalls, 1);
}

TEST_F(DownloaderTest, SingleFailuresReportTheirCodes) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  Record record;
  auto downloader = makeDownloader(&record);

  // A 404: code 6 with easy code 22, and no file left behind.
  downloader->downloadAsync(peer.url("/files/missing.bin"), folder + "/missing.bin", "404");
  runMainThreadUntil([&] { return !record.errors.empty(); });
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].code, Downloader::ErrorCode::EASY_INTERFACE_FAILED);
  EXPECT_EQ(record.errors[0].easyCode, 22);
  EXPECT_EQ(record.errors[0].requestId, "404");
  EXPECT_EQ(record.errors[0].message.rfind("Unable to download file: [curl error]", 0), 0u);
  EXPECT_FALSE(fs::exists(folder + "/missing.bin"));
  EXPECT_FALSE(fs::exists(folder + "/missing.bin.temp"));

  // No separator: code 7 at once, before the call returns, with no thread and no request. The
  // 404's worker may still be ending its job after its error was delivered: wait for it first.
  ASSERT_TRUE(gx::network::downloadWorkers().waitIdle(30000));
  peer.clearLog();
  record.errors.clear();
  downloader->downloadAsync(peer.url("/files/x"), "nofolder.bin", "sep");
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].code, Downloader::ErrorCode::NO_FILE_NAME);
  EXPECT_EQ(record.errors[0].message, "Invalid url or filename not exist error: " + peer.url("/files/x"));
  EXPECT_TRUE(gx::network::downloadWorkers().waitIdle(10));

  // A missing folder: code 0 with the temporary path and errno.
  record.errors.clear();
  downloader->downloadAsync(peer.url("/files/x"), folder + "/no/such/file.bin", "folder");
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].code, Downloader::ErrorCode::CANNOT_CREATE_FILE);
  EXPECT_EQ(record.errors[0].message, "Can not create file " + folder + "/no/such/file.bin.temp: errno 2");
  EXPECT_TRUE(peer.requestLog().empty());

  // Only http and https: a file: URL fails as a transfer, code 6 with libcurl's text.
  record.errors.clear();
  downloader->downloadAsync("file:///etc/hostname", folder + "/hostname", "file");
  runMainThreadUntil([&] { return !record.errors.empty(); });
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].code, Downloader::ErrorCode::EASY_INTERFACE_FAILED);
  EXPECT_EQ(record.errors[0].easyCode, 1);  // CURLE_UNSUPPORTED_PROTOCOL
  EXPECT_FALSE(fs::exists(folder + "/hostname"));
}

TEST_F(DownloaderTest, ConnectTimeoutIgnoresNegativeValues) {
  Downloader downloader;
  EXPECT_EQ(downloader.getConnectionTimeout(), 5);
  downloader.setConnectionTimeout(-1);
  EXPECT_EQ(downloader.getConnectionTimeout(), 5);
  downloader.setConnectionTimeout(0);
  EXPECT_EQ(downloader.getConnectionTimeout(), 0);
  downloader.setConnectionTimeout(8);
  EXPECT_EQ(downloader.getConnectionTimeout(), 8);
}

TEST_F(DownloaderTest, ASingleDownloadDoesNotFollowRedirectsABatchUnitFollowsTwo) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  Record record;
  auto downloader = makeDownloader(&record);
  downloader->downloadAsync(peer.url("/redirect/0"), folder + "/single", "single");
  runMainThreadUntil([&] { return !record.successes.empty() || !record.errors.empty(); });
  EXPECT_EQ(peer.requestLog(), std::vector<std::string>{"GET /redirect/0 -"});

  record = Record{};
  Downloader::DownloadUnits units;
  units["two"] = {peer.url("/redirect/1"), folder + "/two", "two", false};     // two redirects
  units["three"] = {peer.url("/redirect/2"), folder + "/three", "three", false};  // three
  downloader->batchDownloadAsync(units, "batch");
  runMainThreadUntil([&] { return record.batchDone; });
  EXPECT_EQ(std::count(record.successes.begin(), record.successes.end(), "two"), 1);
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].requestId, "three");
  EXPECT_EQ(record.errors[0].code, Downloader::ErrorCode::TRANSFER_INCOMPLETE);
  EXPECT_EQ(record.errors[0].easyCode, 47);  // CURLE_TOO_MANY_REDIRECTS
}

TEST_F(DownloaderTest, FortyFiveUnitsRunAsGroupsOfTwentyTwentyAndFiveInMapOrder) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  Downloader::DownloadUnits units;
  for (int i = 0; i < 45; ++i) {
    const std::string name = "f" + std::to_string(i);
    gxtest::writeRandomFile(peer.root() + "/" + name, 2000, static_cast<unsigned>(i));
    units[name] = {peer.url("/files/" + name), folder + "/" + name, name, true};
  }
  std::map<std::string, int> groupOf;
  int index = 0;
  for (const auto& entry : units) groupOf["/files/" + entry.first] = index++ / 20;

  Record record;
  auto downloader = makeDownloader(&record);
  downloader->batchDownloadAsync(units, "batch");
  runMainThreadUntil([&] { return record.batchDone; });
  EXPECT_TRUE(record.errors.empty());
  EXPECT_EQ(record.successes.size(), 46u);
  EXPECT_EQ(record.successes.back(), "batch");

  std::vector<std::string> log = peer.requestLog();
  ASSERT_EQ(log.size(), 46u);
  EXPECT_EQ(log[0], "HEAD " + units.begin()->second.sourceUrl.substr(peer.url("").size()) + " bytes=0-");
  std::vector<int> groups;
  for (size_t i = 1; i < log.size(); ++i) groups.push_back(groupOf[log[i].substr(4, log[i].find(' ', 4) - 4)]);
  EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
  EXPECT_EQ(std::count(groups.begin(), groups.end(), 0), 20);
  EXPECT_EQ(std::count(groups.begin(), groups.end(), 1), 20);
  EXPECT_EQ(std::count(groups.begin(), groups.end(), 2), 5);
}

TEST_F(DownloaderTest, AnEmptyBatchSendsNoProbeAndOnlyTheBatchNotice) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  Record record;
  auto downloader = makeDownloader(&record, "empty");
  downloader->batchDownloadAsync({}, "empty");
  runMainThreadUntil([&] { return record.batchDone; });
  EXPECT_EQ(record.successes, std::vector<std::string>{"empty"});
  EXPECT_TRUE(record.errors.empty());
  EXPECT_TRUE(peer.requestLog().empty());
}

TEST_F(DownloaderTest, AUnitWithoutAnnouncedLengthFailsAndKeepsItsTemporaryFile) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  gxtest::writeRandomFile(peer.root() + "/nolen.bin", 5000, 3);
  Record record;
  auto downloader = makeDownloader(&record);
  downloader->batchDownloadAsync({{"u", {peer.url("/files/nolen.bin?nolength=1"), folder + "/nolen.bin", "u", true}}},
                                 "batch");
  runMainThreadUntil([&] { return record.batchDone; });
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].code, Downloader::ErrorCode::TRANSFER_INCOMPLETE);
  EXPECT_EQ(record.errors[0].message, "Unable to download file");
  EXPECT_EQ(record.successes, std::vector<std::string>{"batch"});
  EXPECT_TRUE(fs::exists(folder + "/nolen.bin.temp"));
  EXPECT_FALSE(fs::exists(folder + "/nolen.bin"));
}

// A peer that says nothing once connected (a single file), or goes quiet after its first byte
// (a batch unit), fails by the low-speed limit after 5 seconds as libcurl's own time-outs
// fail: easy code 28.
TEST_F(DownloaderTest, FiveIdleSecondsFailASingleFileAndABatchUnit) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  Record record;
  auto downloader = makeDownloader(&record);
  const auto start = std::chrono::steady_clock::now();
  downloader->downloadAsync(peer.url("/delay/12000/late"), folder + "/single.bin", "single");
  downloader->batchDownloadAsync({{"u", {peer.url("/stall?seconds=12"), folder + "/unit.bin", "u", false}}}, "batch");
  runMainThreadUntil([&] { return record.batchDone && record.errors.size() == 2; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(record.errors.size(), 2u);
  // Not before the limit; the peers would answer or close at 12 s, and the time-out's code
  // below says the limit ended them first (an upper bound on the time would fail by chance
  // under a loaded machine).
  EXPECT_GE(seconds, 4.5);
  std::map<std::string, Downloader::Error> byId;
  for (const Downloader::Error& error : record.errors) byId.emplace(error.requestId, error);
  ASSERT_EQ(byId.count("single"), 1u);
  ASSERT_EQ(byId.count("u"), 1u);
  EXPECT_EQ(byId.at("single").code, Downloader::ErrorCode::EASY_INTERFACE_FAILED);
  EXPECT_EQ(byId.at("single").easyCode, 28);  // CURLE_OPERATION_TIMEDOUT
  EXPECT_EQ(byId.at("single").message, "Unable to download file: [curl error]Timeout was reached");
  EXPECT_EQ(byId.at("u").code, Downloader::ErrorCode::TRANSFER_INCOMPLETE);
  EXPECT_EQ(byId.at("u").easyCode, 28);
  EXPECT_FALSE(fs::exists(folder + "/single.bin"));
  EXPECT_FALSE(fs::exists(folder + "/single.bin.temp"));
  EXPECT_FALSE(fs::exists(folder + "/unit.bin"));
}

// Fewer than 5 bytes in any 5 seconds fail a single file and a batch unit, header bytes
// counting: a body trickled a byte every 3 s (8 bytes, 21 s) fails after 5 s as a time-out,
// with the limit in the log, while header lines that come one a second for 7 s do not.
TEST_F(DownloaderTest, FewerThanFiveBytesInFiveSecondsFailASingleFileAndABatchUnit) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  std::ofstream(peer.root() + "/eight.bin") << "12345678";
  struct Case {
    const char* id;
    const char* options;
    bool batch;
    bool succeeds;
  };
  const Case cases[] = {
      {"single-trickled", "throttle=1:3000", false, false},
      {"unit-trickled", "throttle=1:3000", true, false},
      {"single-header-lines", "headerlines=7:1000", false, true},
      {"unit-header-lines", "headerlines=7:1000", true, true},
  };
  gxtest::LogCapture log;
  // All at once, each with a downloader of its own: one batch at a time per downloader.
  std::vector<Record> records(std::size(cases));
  std::vector<std::shared_ptr<Downloader>> downloaders;
  std::vector<double> endedAfter(std::size(cases), -1);
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    downloaders.push_back(makeDownloader(&records[i]));
    const std::string url = peer.url(std::string("/files/eight.bin?") + c.options);
    const std::string path = folder + "/" + c.id;
    if (c.batch) {
      downloaders.back()->batchDownloadAsync({{c.id, {url, path, c.id, false}}}, "batch");
    } else {
      downloaders.back()->downloadAsync(url, path, c.id);
    }
  }
  auto ended = [&](size_t i) {
    const Record& record = records[i];
    return cases[i].batch ? record.batchDone : !record.errors.empty() || !record.successes.empty();
  };
  runMainThreadUntil(
      [&] {
        bool all = true;
        for (size_t i = 0; i < std::size(cases); ++i) {
          if (ended(i) && endedAfter[i] < 0) {
            endedAfter[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          }
          all = all && ended(i);
        }
        return all;
      },
      60);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Record& record = records[i];
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(ended(i));
    const std::string path = folder + "/" + c.id;
    const std::string url = peer.url(std::string("/files/eight.bin?") + c.options);
    if (c.succeeds) {
      EXPECT_TRUE(record.errors.empty());
      EXPECT_EQ(std::count(record.successes.begin(), record.successes.end(), c.id), 1);
      std::ifstream file(path);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "12345678");
      EXPECT_GE(endedAfter[i], 6.5);  // the header lines did come slowly
      continue;
    }
    ASSERT_EQ(record.errors.size(), 1u);
    const Downloader::Error& error = record.errors[0];
    EXPECT_EQ(error.requestId, c.id);
    EXPECT_EQ(error.code, c.batch ? Downloader::ErrorCode::TRANSFER_INCOMPLETE : Downloader::ErrorCode::EASY_INTERFACE_FAILED);
    EXPECT_EQ(error.easyCode, 28);  // CURLE_OPERATION_TIMEDOUT
    EXPECT_TRUE(log.contains("Downloader: " + url + " failed: fewer than 5 bytes in 5 seconds"));
    // Not before the limit; the time-out's code says the limit ended it, long before its 21 s
    // (an upper bound on the time would fail by chance under a loaded machine).
    EXPECT_GE(endedAfter[i], 4.5);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(fs::exists(path + ".temp"), c.batch);  // a unit keeps its part for a later batch
  }
}

TEST_F(DownloaderTest, AnAbortedUnitContinuesInTheNextBatchWithARange) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  const std::string md5 = gxtest::writeRandomFile(peer.root() + "/big.bin", 200000, 11);
  const std::string target = folder + "/big.bin";
  Record record;
  auto downloader = makeDownloader(&record);
  downloader->batchDownloadAsync({{"u", {peer.url("/files/big.bin?abort=70000"), target, "u", true}}}, "batch");
  runMainThreadUntil([&] { return record.batchDone; });
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].code, Downloader::ErrorCode::TRANSFER_INCOMPLETE);
  ASSERT_TRUE(fs::exists(target + ".temp"));
  EXPECT_EQ(fs::file_size(target + ".temp"), 70000u);

  peer.clearLog();
  record = Record{};
  downloader->batchDownloadAsync({{"u", {peer.url("/files/big.bin"), target, "u", true}}}, "batch");
  runMainThreadUntil([&] { return record.batchDone; });
  EXPECT_TRUE(record.errors.empty());
  EXPECT_EQ(record.successes, (std::vector<std::string>{"u", "batch"}));
  EXPECT_EQ(peer.requestLog(),
            (std::vector<std::string>{"HEAD /files/big.bin bytes=0-", "GET /files/big.bin bytes=70000-"}));
  EXPECT_EQ(gxtest::md5OfFile(target), md5);
  EXPECT_FALSE(fs::exists(target + ".temp"));
}

TEST_F(DownloaderTest, AServerIgnoringRangeRestartsTheUnitFromZero) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  const std::string md5 = gxtest::writeRandomFile(peer.root() + "/r.bin", 50000, 5);
  gxtest::writeRandomFile(peer.root() + "/other.bin", 100, 6);
  // Half of a different file stands as the partial one: appending to it would be wrong.
  gxtest::writeRandomFile(folder + "/r.bin.temp", 20000, 99);
  Downloader::DownloadUnits units;
  units["a"] = {peer.url("/files/other.bin"), folder + "/other.bin", "a", true};
  units["b"] = {peer.url("/files/r.bin?norange=1"), folder + "/r.bin", "b", true};
  // The probe asks the first unit in map order: that one must be the ranged file.
  if (units.begin()->first != "a") {
    std::swap(units["a"].sourceUrl, units["b"].sourceUrl);
    std::swap(units["a"].storagePath, units["b"].storagePath);
  }
  Record record;
  auto downloader = makeDownloader(&record);
  downloader->batchDownloadAsync(units, "batch");
  runMainThreadUntil([&] { return record.batchDone; });
  EXPECT_TRUE(record.errors.empty()) << (record.errors.empty() ? "" : record.errors[0].message);
  EXPECT_EQ(gxtest::md5OfFile(folder + "/r.bin"), md5);
  EXPECT_FALSE(fs::exists(folder + "/r.bin.temp"));
  std::vector<std::string> log = peer.requestLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "GET /files/r.bin?norange=1 bytes=20000-"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "GET /files/r.bin?norange=1 -"), 1);
}

// A unit of a group is reported when it ends: its success, with its file under its name,
// comes while another unit of the same group is still held by the peer.
TEST_F(DownloaderTest, EachUnitIsReportedWhenItEndsNotWhenItsGroupEnds) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  const std::string quickMd5 = gxtest::writeRandomFile(peer.root() + "/quick.bin", 3000, 21);
  const std::string heldMd5 = gxtest::writeRandomFile(peer.root() + "/held.bin", 40000, 22);
  peer.setFileOptions("held.bin", "hold=1000");
  Downloader::DownloadUnits units;
  units["quick"] = {peer.url("/files/quick.bin"), folder + "/quick.bin", "quick", false};
  units["held"] = {peer.url("/files/held.bin"), folder + "/held.bin", "held", false};
  Record record;
  auto downloader = makeDownloader(&record);
  downloader->batchDownloadAsync(units, "batch");
  runMainThreadUntil([&] { return !record.successes.empty() || !record.errors.empty(); });
  EXPECT_EQ(record.successes, std::vector<std::string>{"quick"});
  EXPECT_TRUE(record.errors.empty());
  EXPECT_EQ(gxtest::md5OfFile(folder + "/quick.bin"), quickMd5);
  EXPECT_FALSE(fs::exists(folder + "/held.bin"));
  EXPECT_FALSE(record.batchDone);

  peer.setFileOptions("held.bin", "");
  runMainThreadUntil([&] { return record.batchDone; });
  EXPECT_EQ(record.successes, (std::vector<std::string>{"quick", "held", "batch"}));
  EXPECT_EQ(gxtest::md5OfFile(folder + "/held.bin"), heldMd5);
}

// A partial file that already holds every byte (a kill came after the last one, before the
// file took its name) is answered 416 naming its very size: it takes its name without a byte
// more. One longer than the file is worthless and comes again from 0.
TEST_F(DownloaderTest, APartialFileThatHoldsTheWholeFileTakesItsNameWithoutAByteMore) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  const std::string md5 = gxtest::writeRandomFile(peer.root() + "/whole.bin", 30000, 31);
  struct Case {
    const char* name;
    size_t extra;  // bytes past the file's end in the partial file
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {"whole", 0, {"HEAD /files/whole.bin bytes=0-", "GET /files/whole.bin bytes=30000-"}},
      {"longer", 10, {"HEAD /files/whole.bin bytes=0-", "GET /files/whole.bin bytes=30010-", "GET /files/whole.bin -"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = folder + "/" + c.name + ".bin";
    fs::copy_file(peer.root() + "/whole.bin", target + ".temp");
    if (c.extra > 0) std::ofstream(target + ".temp", std::ios::app) << std::string(c.extra, 'x');
    peer.clearLog();
    Record record;
    auto downloader = makeDownloader(&record);
    downloader->batchDownloadAsync({{"u", {peer.url("/files/whole.bin"), target, "u", true}}}, "batch");
    runMainThreadUntil([&] { return record.batchDone; });
    EXPECT_TRUE(record.errors.empty()) << (record.errors.empty() ? "" : record.errors[0].message);
    EXPECT_EQ(record.successes, (std::vector<std::string>{"u", "batch"}));
    EXPECT_EQ(gxtest::md5OfFile(target), md5);
    EXPECT_FALSE(fs::exists(target + ".temp"));
    EXPECT_EQ(peer.requestLog(), c.requests);
  }
}

TEST_F(DownloaderTest, AFileThatCannotTakeItsNameIsNoSuccess) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  gxtest::writeRandomFile(peer.root() + "/a.bin", 3000, 4);
  // A folder that is not empty stands where each file should go: the rename fails.
  for (const char* name : {"/single", "/unit"}) fs::create_directories(folder + name + "/inside");
  Record record;
  auto downloader = makeDownloader(&record);
  downloader->downloadAsync(peer.url("/files/a.bin"), folder + "/single", "single");
  runMainThreadUntil([&] { return !record.errors.empty() || !record.successes.empty(); });
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].code, Downloader::ErrorCode::EASY_INTERFACE_FAILED);
  EXPECT_EQ(record.errors[0].easyCode, 23);  // CURLE_WRITE_ERROR
  EXPECT_FALSE(fs::exists(folder + "/single.temp"));

  record = Record{};
  downloader->batchDownloadAsync({{"u", {peer.url("/files/a.bin"), folder + "/unit", "u", true}}}, "batch");
  runMainThreadUntil([&] { return record.batchDone; });
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_EQ(record.errors[0].code, Downloader::ErrorCode::TRANSFER_INCOMPLETE);
  EXPECT_EQ(record.successes, std::vector<std::string>{"batch"});  // no success for the unit
  EXPECT_TRUE(fs::exists(folder + "/unit.temp"));
}

TEST_F(DownloaderTest, AnOwnerThatLetsGoMidBatchGetsNoCallbackAndTheWorkerFreesTheDownloader) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  gxtest::writeRandomFile(peer.root() + "/slow.bin", 20000, 8);
  Record record;
  auto downloader = makeDownloader(&record);
  std::weak_ptr<Downloader> watch = downloader;
  downloader->batchDownloadAsync(
      {{"u", {peer.url("/files/slow.bin?throttle=2000:100"), folder + "/slow.bin", "u", true}}}, "batch");
  // The worker is in the transfer once the peer has the request.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (peer.requestLog().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(peer.requestLog().empty());
  downloader->errorCallback = nullptr;
  downloader->progressCallback = nullptr;
  downloader->successCallback = nullptr;
  downloader.reset();
  EXPECT_FALSE(watch.expired());  // the worker still holds it
  settle();
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(fs::exists(folder + "/slow.bin"));  // the worker finished the batch
  EXPECT_TRUE(record.successes.empty());
  EXPECT_TRUE(record.errors.empty());
  EXPECT_EQ(record.progressCalls, 0);
}

}  // namespace
