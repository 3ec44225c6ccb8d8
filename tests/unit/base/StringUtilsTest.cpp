#include "base/StringUtils.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(StringUtilsFormat, FormatsLikePrintf) {
  EXPECT_EQ(gx::StringUtils::format("<Action | Tag = %d", 7), "<Action | Tag = 7");
  EXPECT_EQ(gx::StringUtils::format("%s-%05.2f-%x", "a", 3.14159, 255u), "a-03.14-ff");
  EXPECT_EQ(gx::StringUtils::format("%s", ""), "");
}

TEST(StringUtilsFormat, LongResultsAreNotCut) {
  std::string longText(200000, 'x');
  std::string result = gx::StringUtils::format("[%s]", longText.c_str());
  ASSERT_EQ(result.size(), longText.size() + 2);
  EXPECT_EQ(result.front(), '[');
  EXPECT_EQ(result.back(), ']');
}

}  // namespace
