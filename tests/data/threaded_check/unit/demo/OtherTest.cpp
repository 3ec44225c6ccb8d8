// A source whose cases the demo filter never takes: the ThreadSanitizer build leaves it out.
#include <gtest/gtest.h>

TEST(Other, CountsWithoutThreads) { EXPECT_EQ(2, 1 + 1); }
