// Parameterised cases are named when instantiated, so their source is always compiled.
#include <gtest/gtest.h>

class Param : public testing::TestWithParam<int> {};
TEST_P(Param, IsPositive) { EXPECT_GT(GetParam(), 0); }
INSTANTIATE_TEST_SUITE_P(Small, Param, testing::Values(1, 2));
