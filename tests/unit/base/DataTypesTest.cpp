// The byte buffer and the colour and blend records.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <gtest/gtest.h>

#include "base/Data.h"
#include "base/Types.h"

using gx::BlendFunc;
using gx::Color3B;
using gx::Color4B;
using gx::Color4F;
using gx::Data;

namespace {

const unsigned char kFourBytes[] = {1, 2, 3, 4};

TEST(Data, EmptyCopiesAndZeroSizesAreNull) {
  Data data;
  EXPECT_TRUE(data.isNull());
  data.copy(kFourBytes, 0);
  EXPECT_TRUE(data.isNull());
  EXPECT_EQ(data.getBytes(), nullptr);
  // Sizes are signed, so a negative one can arrive; it is treated like zero and copies nothing.
  data.copy(kFourBytes, -5);
  EXPECT_TRUE(data.isNull());

  // A buffer with no bytes counts as nothing read.
  Data adopted;
  adopted.fastSet(static_cast<unsigned char*>(std::malloc(8)), 0);
  // The adopted block is real memory, but its stated size of 0 is what decides.
  EXPECT_TRUE(adopted.isNull());
  EXPECT_TRUE(Data::Null.isNull());
}

TEST(Data, CopyConstructionGivesADistinctEqualBuffer) {
  Data original;
  original.copy(kFourBytes, sizeof(kFourBytes));
  Data copy(original);
  ASSERT_EQ(copy.getSize(), 4);
  // Different addresses matter because each Data frees its own buffer; a shared one would be freed
  // twice.
  EXPECT_NE(copy.getBytes(), original.getBytes());
  EXPECT_EQ(std::memcmp(copy.getBytes(), kFourBytes, 4), 0);

  Data assigned;
  assigned = original;
  EXPECT_NE(assigned.getBytes(), original.getBytes());
  EXPECT_EQ(assigned.getSize(), 4);
}

TEST(Data, MovingLeavesTheSourceEmptyAndFreesTheTargetsBuffer) {
  Data source;
  source.copy(kFourBytes, sizeof(kFourBytes));
  // The address serves as the buffer's identity: finding it again in the target shows that the
  // move handed the buffer over without copying.
  unsigned char* bytes = source.getBytes();
  Data moved(std::move(source));
  EXPECT_TRUE(source.isNull());
  EXPECT_EQ(source.getSize(), 0);
  EXPECT_EQ(moved.getBytes(), bytes);

  Data target;
  target.copy(kFourBytes, 2);  // freed by the move assignment (LeakSanitizer checks)
  target = std::move(moved);
  EXPECT_EQ(target.getBytes(), bytes);
  EXPECT_TRUE(moved.isNull());
  auto& alias = target;
  // Moving onto itself must keep the buffer. Freeing the target's old bytes first would destroy
  // the very bytes being moved.
  target = std::move(alias);
  EXPECT_EQ(target.getBytes(), bytes);
}

TEST(Data, FastSetAdoptsAndTakeBufferGivesUp) {
  // The buffer comes from malloc because ownership passes through Data and ends in a call to free.
  auto* buffer = static_cast<unsigned char*>(std::malloc(3));
  Data data;
  data.fastSet(buffer, 3);
  EXPECT_EQ(data.getBytes(), buffer);
  ssize_t size = 0;
  unsigned char* taken = data.takeBuffer(&size);
  EXPECT_EQ(taken, buffer);
  EXPECT_EQ(size, 3);
  // Having given the buffer up, Data no longer refers to it, so the caller's free is the only one.
  EXPECT_TRUE(data.isNull());
  std::free(taken);
}

TEST(Colors, ConversionsBetweenRecords) {
  // Channels are scaled by 255 and truncated: 0.5 gives 127.5, which becomes 127. A colour without
  // alpha, as in the next line, becomes opaque.
  EXPECT_EQ(Color4B(Color4F(1, 0.5f, 0, 1)), Color4B(255, 127, 0, 255));
  EXPECT_EQ(Color4B(Color3B::ORANGE), Color4B(255, 127, 0, 255));
  EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
  // Out-of-range channels wrap instead of clamping; NaN and huge values stay defined.
  Color4B wrapped(Color4F(1.5f, -0.1f, 0.0f, 1e30f));
  // 1.5 scales to 382, and 382 - 256 = 126. Likewise -0.1 scales to -25, and 256 - 25 = 231.
  EXPECT_EQ(wrapped.r, 126);
  EXPECT_EQ(wrapped.g, 231);
  EXPECT_EQ(wrapped.a, 255);
  EXPECT_EQ(Color4B(Color4F(std::nanf(""), 0, 0, 0)).r, 0);
  EXPECT_EQ(Color4F(Color4B::WHITE), Color4F::WHITE);
}

TEST(Colors, DefaultsAreZeroAndNamedConstantsHoldTheirValues) {
  EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
  EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
  EXPECT_EQ(Color4F(), Color4F(0, 0, 0, 0));
  EXPECT_EQ(Color3B::GRAY, Color3B(166, 166, 166));
  // Black is opaque, so it differs from a default Color4B, whose alpha is 0.
  EXPECT_EQ(Color4B::BLACK, Color4B(0, 0, 0, 255));
  EXPECT_EQ(Color4F::ORANGE, Color4F(1, 0.5f, 0, 1));
  // Converting this grey to bytes would truncate 165.75 to 165, so it does not match the 166 of
  // Color3B::GRAY.
  EXPECT_EQ(Color4F::GRAY, Color4F(0.65f, 0.65f, 0.65f, 1));
}

TEST(BlendFunc, ConstantsAreTheGlFactorPairs) {
  // The pairs are source factor first, then destination. The premultiplied pair has 1 as its
  // source factor because such colours already contain their alpha.
  EXPECT_EQ(BlendFunc::DISABLE, (BlendFunc{1, 0}));
  EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, (BlendFunc{1, 0x303}));
  EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, (BlendFunc{0x302, 0x303}));
  EXPECT_EQ(BlendFunc::ADDITIVE, (BlendFunc{0x302, 1}));
}

}  // namespace
