// The sizes the GL bindings check script buffers against, and the split of the extension list.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "scripting/lua-bindings/manual/GLTransferSizes.h"
#include "scripting/lua-bindings/manual/lua_gx_opengl_manual.h"

namespace {

using gx::gltransfer::imageBytes;
using gx::gltransfer::PixelStore;

constexpr GLenum kRed = 0x1903;
constexpr GLenum kHalfFloat = 0x8D61;

// Expected sizes follow one sum. A row is the row length, or the width when that is 0, times the
// pixel size, rounded up to the alignment. Skipped rows and all rows but the last count in full;
// the last ends at its final pixel. With one row and one pixel skipped, 2 × 2 RGBA gives 2 · 8 +
// (1 + 2) · 4 = 28.
TEST(GLTransferSizesTest, ImageBytesFollowFormatTypeAndRowLayout) {
  struct Case {
    GLenum format;
    GLenum type;
    GLsizei width;
    GLsizei height;
    // The first value is the alignment and the second the row length. The empty form acts as
    // alignment 4 with no row length and nothing skipped.
    PixelStore store;
    // Refused input gives −1, which stays apart from 0, the valid size of an image without width.
    // The type is 64 bits wide because 65536 · 65536 · 4 is 2^34.
    int64_t bytes;
    const char* what;
  };
  const Case cases[] = {
      {GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, {}, 16, "rows of 8 bytes need no padding"},
      {GL_RGB, GL_UNSIGNED_BYTE, 3, 2, {}, 21, "a row of 9 bytes padded to 12, the last row unpadded"},
      {GL_RGB, GL_UNSIGNED_BYTE, 3, 2, {1, 0, 0, 0}, 18, "alignment 1"},
      {GL_RGBA, GL_UNSIGNED_BYTE, 3, 2, {8, 0, 0, 0}, 28, "alignment 8"},
      {GL_ALPHA, GL_UNSIGNED_BYTE, 5, 1, {}, 5, "one row"},
      {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, 2, {}, 8, "two components"},
      {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 3, 2, {}, 14, "packed: two bytes a pixel, rows of 6 padded to 8"},
      {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, 2, {}, 8, "packed 4444"},
      {GL_RGBA, GL_FLOAT, 1, 1, {}, 16, "floats"},
      {kRed, kHalfFloat, 3, 1, {}, 6, "half floats"},
      {GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, {4, 4, 0, 0}, 24, "a row length longer than the width"},
      {GL_RGBA,
       GL_UNSIGNED_BYTE,
       2,
       2,
       {4, 0, 1, 1},
       28,
       "a skipped row of 8 bytes, then two rows one pixel in"},
      {GL_RGBA, GL_UNSIGNED_BYTE, 0, 5, {}, 0, "no width, no bytes"},
      {GL_RGBA, GL_UNSIGNED_BYTE, 65536, 65536, {}, int64_t{1} << 34, "sizes beyond 32 bits"},
      {0x1234, GL_UNSIGNED_BYTE, 1, 1, {}, -1, "an unknown format"},
      {GL_RGBA, 0x1234, 1, 1, {}, -1, "an unknown type"},
      {GL_RGBA, GL_UNSIGNED_BYTE, -1, 1, {}, -1, "a negative width"},
      {GL_RGBA, GL_UNSIGNED_BYTE, 1, 1, {0, 0, 0, 0}, -1, "no alignment"},
      {GL_RGBA, GL_UNSIGNED_BYTE, 1, 1, {4, -1, 0, 0}, -1, "a negative row length"},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(imageBytes(entry.format, entry.type, entry.width, entry.height, entry.store), entry.bytes)
        << entry.what;
  }
}

// A type that cannot index gives 0 here, not the −1 that imageBytes uses for refused input.
TEST(GLTransferSizesTest, IndexBytes) {
  EXPECT_EQ(gx::gltransfer::indexBytes(GL_UNSIGNED_BYTE), 1);
  EXPECT_EQ(gx::gltransfer::indexBytes(GL_UNSIGNED_SHORT), 2);
  EXPECT_EQ(gx::gltransfer::indexBytes(GL_UNSIGNED_INT), 4);
  EXPECT_EQ(gx::gltransfer::indexBytes(GL_FLOAT), 0);
}

// A separator at the very start yields an empty first piece, while the second of two in a row
// stays as the first character of the following piece.
TEST(GLTransferSizesTest, ExtensionListSplitsAtSpacesAndCommas) {
  struct Case {
    std::string_view text;
    // The views compare by their characters, so it does not matter that the expected pieces point
    // at other literals than the text.
    std::vector<std::string_view> pieces;
  };
  const Case cases[] = {
      {"GL_A GL_B,", {"GL_A", "GL_B"}},  // a trailing separator adds nothing
      {"GL_A GL_B", {"GL_A", "GL_B"}},
      {"GL_A,GL_B GL_C", {"GL_A", "GL_B", "GL_C"}},
      {"GL_A  GL_B", {"GL_A", " GL_B"}},  // the second separator starts the next piece
      {"GL_A ", {"GL_A"}},
      {"", {""}},  // an empty string is one empty piece
      {"G", {"G"}},
      {" G", {"", "G"}},
  };
  for (const Case& entry : cases) {
    EXPECT_EQ(gx::splitExtensionList(entry.text), entry.pieces) << '"' << entry.text << '"';
  }
}

}  // namespace
