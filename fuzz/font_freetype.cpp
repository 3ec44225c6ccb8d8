// Font files through FreeType into atlas pages: open the face, render the printable ASCII
// glyphs (plain, or outlined when the first byte is odd) and copy each into a page buffer,
// and ask for kerning.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "2d/FontAtlas.h"
#include "2d/FontFreeType.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string path = "/tmp/gx_fuzz_font_" + std::to_string(getpid()) + ".ttf";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  const int outline = (data[0] & 1) != 0 ? 1 : 0;
  gx::FontFreeType* font =
      gx::FontFreeType::create(path, 16, gx::GlyphCollection::DYNAMIC, nullptr, false, outline);
  if (font != nullptr) {
    const int side = gx::FontAtlas::CacheTextureWidth;
    std::vector<unsigned char> page(static_cast<size_t>(side) * side * 2);
    for (unsigned short c = 0x20; c < 0x7F; ++c) {
      long width = 0;
      long height = 0;
      gx::Rect rect;
      int advance = 0;
      const unsigned char* bitmap = font->getGlyphBitmap(c, width, height, rect, advance);
      if (bitmap != nullptr) {
        font->renderCharAt(page.data(), c % 32 * 16, c / 32 * 100, bitmap, width, height,
                           static_cast<int>(rect.size.width), static_cast<int>(rect.size.height));
      }
    }
    int letters = 0;
    delete[] font->getHorizontalKerningForTextUTF16(u"AVTo", letters);
    font->release();
  }
  std::remove(path.c_str());
  return 0;
}
