// The bounds-checked cursor under the binary readers: every width and byte order over one
// buffer, and what a read past the end does to the reads after it.
#include "base/ByteReader.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

// Each byte holds its own position counted from one, so a wrong result shows which bytes were read
// and in what order. Nine bytes leave room for an 8-byte read after skipping one.
constexpr unsigned char kBytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

TEST(ByteReader, ReadsEachWidthInEachByteOrderFromWhereItStands) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this pointer type, and widening each result to 64 bits
    // lets one table hold all the widths.
    uint64_t (*read)(gx::ByteReader&);
    uint64_t expected;
    size_t width;
  };
  const Case cases[] = {
      {"u8", [](gx::ByteReader& r) -> uint64_t { return r.readU8(); }, 0x02, 1},
      {"u16 LE", [](gx::ByteReader& r) -> uint64_t { return r.readU16LE(); }, 0x0302, 2},
      {"u16 BE", [](gx::ByteReader& r) -> uint64_t { return r.readU16BE(); }, 0x0203, 2},
      {"u32 LE", [](gx::ByteReader& r) -> uint64_t { return r.readU32LE(); }, 0x05040302, 4},
      {"u32 BE", [](gx::ByteReader& r) -> uint64_t { return r.readU32BE(); }, 0x02030405, 4},
      {"u64 LE", [](gx::ByteReader& r) -> uint64_t { return r.readU64LE(); }, 0x0908070605040302, 8},
      {"3-byte BE", [](gx::ByteReader& r) -> uint64_t { return r.readUBE(3); }, 0x020304, 3},
      {"8-byte BE", [](gx::ByteReader& r) -> uint64_t { return r.readUBE(8); }, 0x0203040506070809, 8},
  };
  for (const Case& c : cases) {
    gx::ByteReader reader(kBytes, sizeof(kBytes));
    // Starting at offset 1 exposes a read that ignores the cursor. From there "u16 LE" takes 02 03
    // and gives 0x0302, leaving position 3 and six bytes remaining.
    ASSERT_TRUE(reader.skip(1)) << c.name;
    EXPECT_EQ(c.read(reader), c.expected) << c.name;
    EXPECT_EQ(reader.position(), 1 + c.width) << c.name;
    EXPECT_EQ(reader.remaining(), sizeof(kBytes) - 1 - c.width) << c.name;
    // The 8-byte reads end exactly at the end of the buffer, which must not count as a failure.
    EXPECT_TRUE(reader.ok()) << c.name;
  }
}

TEST(ByteReader, AShortReadGivesZeroStaysPutAndFailsEveryReadAfterIt) {
  gx::ByteReader reader(kBytes, sizeof(kBytes));
  ASSERT_TRUE(reader.seek(6));
  EXPECT_EQ(reader.readU32BE(), 0u) << "three bytes left";
  // A refused read consumes nothing, not even the three bytes that were there.
  EXPECT_EQ(reader.position(), 6u);
  EXPECT_FALSE(reader.ok());
  // Failed for good: even a read that would fit gives nothing now.
  EXPECT_EQ(reader.readU8(), 0u);
  EXPECT_EQ(reader.take(1), nullptr);
  // Seeking back does not clear the failure, so a caller can do a run of reads and check ok() once
  // at the end.
  EXPECT_FALSE(reader.seek(0));
}

TEST(ByteReader, SeeksSkipsAndTakesStayInsideTheBuffer) {
  gx::ByteReader reader(kBytes, sizeof(kBytes));
  EXPECT_TRUE(reader.seek(sizeof(kBytes))) << "the end itself is a place";
  EXPECT_EQ(reader.remaining(), 0u);
  EXPECT_TRUE(reader.seek(2));
  const unsigned char* taken = reader.take(3);
  ASSERT_NE(taken, nullptr);
  // The result points into the caller's buffer and is not a copy, so it is valid only as long as
  // that buffer is.
  EXPECT_EQ(taken, kBytes + 2);
  EXPECT_EQ(reader.position(), 5u);

  // Failure is permanent, so each bad request gets its own reader. On a shared one, the later
  // checks would pass merely because the first had failed.
  gx::ByteReader past(kBytes, sizeof(kBytes));
  EXPECT_FALSE(past.seek(sizeof(kBytes) + 1));
  gx::ByteReader skipping(kBytes, sizeof(kBytes));
  EXPECT_FALSE(skipping.skip(SIZE_MAX)) << "no wrap-around past the end";
  gx::ByteReader taking(kBytes, sizeof(kBytes));
  EXPECT_EQ(taking.take(sizeof(kBytes) + 1), nullptr);
}

TEST(ByteReader, AWidthThatIsDataMustBeOneToEightBytes) {
  // Width 9 would fit this buffer exactly, so it is the limit of eight bytes that refuses it, not
  // the bounds check.
  for (size_t width : {size_t{0}, size_t{9}, SIZE_MAX}) {
    gx::ByteReader reader(kBytes, sizeof(kBytes));
    EXPECT_EQ(reader.readUBE(width), 0u) << width;
    EXPECT_FALSE(reader.ok()) << width;
    EXPECT_EQ(reader.position(), 0u) << width;
  }
}

TEST(ByteReader, NullDataIsAnEmptyBuffer) {
  // The stated length of 16 is ignored when the pointer is null, so the read fails on its bounds
  // without touching memory.
  gx::ByteReader reader(nullptr, 16);
  EXPECT_EQ(reader.size(), 0u);
  EXPECT_EQ(reader.readU8(), 0u);
  EXPECT_FALSE(reader.ok());
}

}  // namespace
