/*
 * Exercises three small host services: clocks that move by fixed steps, files replaced as a whole,
 * and image helpers. The tests share no fixture, so each one that installs something global, a
 * clock or a log sink, puts it back itself, since what it installs points at its own locals.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/AtomicFile.h"
#include "host/Clock.h"
#include "host/ImageWriter.h"
#include "host/Log.h"
#include "support/TestData.h"

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(Clock, FixedStepClockMovesOnlyWhenTold) {
  host::FixedStepClock manual(16'000);
  const int64_t start = manual.nowMicros();
  EXPECT_EQ(manual.nowMicros(), start);
  manual.advance();
  EXPECT_EQ(manual.nowMicros(), start + 16'000);

  // With true, each reading moves the clock one step on, so two readings are 1'000 apart.
  host::FixedStepClock automatic(1'000, true);
  const int64_t first = automatic.nowMicros();
  EXPECT_EQ(automatic.nowMicros(), first + 1'000);

  host::setClock(&manual);
  EXPECT_EQ(host::clock().nowMicros(), start + 16'000);
  // Null takes the clock out before manual goes out of scope.
  host::setClock(nullptr);
  EXPECT_NE(&host::clock(), static_cast<host::Clock*>(&manual));
}

TEST(AtomicFile, ReplacesWholeAndLeavesNoTemporaryBehind) {
  const std::string dir = gxtest::scratchDir("atomic");
  const std::string path = dir + "/state.txt";
  ASSERT_TRUE(host::writeFileAtomically(path, "first", 5));
  ASSERT_TRUE(host::writeFileAtomically(path, "second", 6));
  EXPECT_EQ(readText(path), "second");
  // A temporary file left by either write would make the count 2 or more.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);
}

TEST(AtomicFile, FailureLeavesTargetUntouchedAndSaysWhy) {
  std::string logged;
  auto previous = host::setLogSink([&](std::string_view line) { logged += std::string(line) + "\n"; });
  EXPECT_FALSE(host::writeFileAtomically("/nonexistent-folder/x.txt", "data", 4));
  host::setLogSink(previous);
  EXPECT_NE(logged.find("/nonexistent-folder/x.txt"), std::string::npos);
}

TEST(ImageWriter, FlipsRowsAndEncodesPng) {
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 1 wide, 3 high, RGBA
  std::vector<uint8_t> flipped = host::flipRowsVertically(pixels, 1, 3, 4);
  // Rows of 1 * 4 bytes change places; the order within a row stays, so the last row, 9 to 12,
  // comes first.
  const std::vector<uint8_t> expected = {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4};
  EXPECT_EQ(flipped, expected);
  std::vector<uint8_t> png = host::encodePng(pixels, 1, 3, true);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  EXPECT_TRUE(host::encodePng(nullptr, 1, 1, true).empty());
}
