#include "base/Utils.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(NextPOT, SmallestPowerOfTwoNotBelow) {
  struct Case {
    int input;
    int expected;
  };
  const Case cases[] = {{1, 1},       {2, 2},       {3, 4}, {64, 64},           {65, 128},
                        {1000, 1024}, {1024, 1024}, {0, 0}, {1 << 30, 1 << 30}, {(1 << 29) + 1, 1 << 30}};
  for (const Case& c : cases) EXPECT_EQ(gx::ccNextPOT(c.input), c.expected) << "input " << c.input;
}

TEST(NextPOT, NoPowerOfTwoFitsGivesZero) {
  // Negative sizes and sizes past 2^30 have no int power of two; they must not overflow.
  for (int input : {-1, -1000, INT_MIN, (1 << 30) + 1, INT_MAX}) EXPECT_EQ(gx::ccNextPOT(input), 0) << input;
}

TEST(UtilsAtof, KeepsSevenDigitsAfterThePoint) {
  EXPECT_DOUBLE_EQ(gx::utils::atof("1.123456789"), 1.1234567);
  EXPECT_DOUBLE_EQ(gx::utils::atof("-0.99999999"), -0.9999999);
  EXPECT_DOUBLE_EQ(gx::utils::atof("12"), 12.0);
  EXPECT_DOUBLE_EQ(gx::utils::atof("3.5"), 3.5);
  EXPECT_DOUBLE_EQ(gx::utils::atof(""), 0.0);
  EXPECT_DOUBLE_EQ(gx::utils::atof("abc"), 0.0);
  EXPECT_DOUBLE_EQ(gx::utils::atof(nullptr), 0.0);
}

TEST(UtilsAtof, ReadsOnlyTheFirst255Characters) {
  // 300 digits: only the first 255 count, so the value is 1e254-ish, not 1e299.
  std::string digits = "1" + std::string(299, '0');
  EXPECT_DOUBLE_EQ(gx::utils::atof(digits.c_str()), 1e254);

  // A point near the end of the buffer leaves fewer than seven digits; nothing runs past it.
  std::string late = std::string(250, '1') + ".123456789";
  EXPECT_DOUBLE_EQ(gx::utils::atof(late.c_str()), std::atof(late.substr(0, 255).c_str()));
}

TEST(UtilsGettime, IsWallClockSeconds) {
  double first = gx::utils::gettime();
  double second = gx::utils::gettime();
  EXPECT_GT(first, 1.5e9);  // after 2017
  EXPECT_GE(second, first);
}

}  // namespace
