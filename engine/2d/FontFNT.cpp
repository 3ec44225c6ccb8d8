/*
 * Reads bitmap-font descriptions, text or binary, and builds atlases from them. FontFNT::create
 * gets a configuration through FNTConfigLoadFile, which parses a file on the first request and
 * keeps the result in s_configurations under its name. parseConfigData picks the parser by the
 * first bytes; both parsers fill the same letter list, kerning table, line height and image name,
 * and return the set of character codes, or null on failure. createFontAtlas then converts the
 * letters, and the kerning functions look pairs up in the same configuration.
 */
#include "2d/FontFNT.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "2d/FontAtlas.h"
#include "base/ByteReader.h"
#include "base/Data.h"
#include "base/Director.h"
#include "base/Map.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"

namespace gx {

namespace {

// The longest line of a text description that is read; longer lines are cut.
constexpr size_t kMaxLineLength = 511;
// The longest page image name that is read; longer names are cut.
constexpr size_t kMaxPageNameLength = 254;

// Created by the first FNTConfigLoadFile and null again after FontFNT::purgeCachedData, so it must
// be tested before use.
Map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

// Reads the keys of one text line in order: each key is looked for from where the value of
// the previous one began, and a missing key leaves its value alone.
class LineReader {
 public:
  // Keeps a reference to the line and not a copy, so the string must outlive the reader.
  explicit LineReader(const std::string& line) : _line(line) {}

  // Moves to the value of `key`; false when the key is not there.
  bool find(const char* key) {
    // The search only goes forward, so keys must be asked for in the order in which they stand in
    // the line. If "y=" stood before "x=", reading x first would leave y unfound. A failed search
    // does not move the position, so the keys after it can still be read.
    const size_t at = _line.find(key, _position);
    if (at == std::string::npos) return false;
    _position = at + std::strlen(key);
    return true;
  }
  const char* value() const { return _line.c_str() + _position; }

  void readInt(const char* key, int& out) {
    if (find(key)) out = static_cast<int>(std::strtol(value(), nullptr, 10));
  }
  void readShort(const char* key, short& out) {
    if (find(key)) out = static_cast<short>(std::strtol(value(), nullptr, 10));
  }
  void readUnsigned(const char* key, unsigned int& out) {
    // Parsed as a 64-bit number, since a 32-bit long would stop at 2147483647. The cast then keeps
    // ids up to 4294967295 and turns -1 into that same value.
    if (find(key)) out = static_cast<unsigned int>(std::strtoll(value(), nullptr, 10));
  }
  void readFloat(const char* key, float& out) {
    if (find(key)) out = std::strtof(value(), nullptr);
  }

 private:
  const std::string& _line;
  size_t _position = 0;
};

bool startsWith(const std::string& line, const char* prefix) {
  // A line shorter than the prefix compares unequal, so no length check is needed.
  return line.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Configuration cache
// ---------------------------------------------------------------------------

BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile) {
  if (s_configurations == nullptr) s_configurations = new Map<std::string, BMFontConfiguration*>();
  if (BMFontConfiguration* cached = s_configurations->at(fntFile)) return cached;
  BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
  if (configuration != nullptr) s_configurations->insert(fntFile, configuration);
  return configuration;
}

// Fonts already made go on working, because each holds its own reference to its configuration. The
// next load starts a new map and parses the file afresh.
void FontFNT::purgeCachedData() {
  delete s_configurations;
  s_configurations = nullptr;
}

// ---------------------------------------------------------------------------
// BMFontConfiguration
// ---------------------------------------------------------------------------

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
  auto* configuration = new (std::nothrow) BMFontConfiguration();
  if (configuration == nullptr) return nullptr;
  configuration->_characterSet = configuration->parseConfigFile(fntFile);
  if (!configuration->_characterSet) {
    delete configuration;
    return nullptr;
  }
  configuration->autorelease();
  return configuration;
}

// Does the work of create on bytes already in memory. fntFile is not opened here; it serves as the
// base against which the page image's relative name is resolved.
BMFontConfiguration* BMFontConfiguration::createWithData(const unsigned char* bytes, size_t size,
                                                         const std::string& fntFile) {
  auto* configuration = new (std::nothrow) BMFontConfiguration();
  if (configuration == nullptr) return nullptr;
  configuration->_characterSet = configuration->parseConfigData(bytes, size, fntFile);
  if (!configuration->_characterSet) {
    delete configuration;
    return nullptr;
  }
  configuration->autorelease();
  return configuration;
}

BMFontConfiguration::~BMFontConfiguration() {
  purgeFontDefDictionary();
  purgeKerningDictionary();
}

std::string BMFontConfiguration::getDescription() const {
  return StringUtils::format("<BMFontConfiguration | Glphys:%d Kernings:%d | Image = %s>",
                             static_cast<int>(_fontDefinitions.size()),
                             static_cast<int>(_kerningPairs.size()), _atlasName.c_str());
}

std::unique_ptr<std::set<unsigned int>> BMFontConfiguration::parseConfigFile(const std::string& controlFile) {
  const Data data = FileUtils::getInstance()->getDataFromFile(controlFile);
  if (data.isNull()) return nullptr;
  return parseConfigData(data.getBytes(), static_cast<size_t>(data.getSize()), controlFile);
}

std::unique_ptr<std::set<unsigned int>> BMFontConfiguration::parseConfigData(const unsigned char* bytes,
                                                                             size_t size,
                                                                             const std::string& controlFile) {
  if (bytes == nullptr || size == 0) return nullptr;
  // The length is tested before the comparison, so a file of one or two bytes is not read past its
  // end and falls through to the text branch.
  if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0) return parseBinaryConfigFile(bytes, size, controlFile);
  if (bytes[0] == 0) return nullptr;
  return parseTextConfigFile(bytes, size, controlFile);
}

std::unique_ptr<std::set<unsigned int>> BMFontConfiguration::parseTextConfigFile(
    const unsigned char* bytes, size_t size, const std::string& controlFile) {
  auto characterSet = std::make_unique<std::set<unsigned int>>();
  const char* text = reinterpret_cast<const char*>(bytes);
  size_t start = 0;
  // Only lines that end with a line feed are read.
  while (start < size) {
    const void* feed = std::memchr(text + start, '\n', size - start);
    if (feed == nullptr) break;
    const size_t end = static_cast<size_t>(static_cast<const char*>(feed) - text);
    // Only the copy is cut. The next line starts after the real line feed, so the tail of an
    // overlong line is not mistaken for a line of its own.
    std::string line(text + start, std::min(end - start, kMaxLineLength));
    start = end + 1;

    if (startsWith(line, "info face")) {
      parseInfoArguments(line);
    } else if (startsWith(line, "common lineHeight")) {
      parseCommonArguments(line);
    } else if (startsWith(line, "page id")) {
      parseImageFileName(line, controlFile);
    } else if (startsWith(line, "chars c")) {
      // The character count: nothing to keep.
    } else if (startsWith(line, "char")) {
      _BMFontDef definition;
      parseCharacterDefinition(line, definition);
      _fontDefinitions.push_back(definition);
      characterSet->insert(definition.charID);
    } else if (startsWith(line, "kerning first")) {
      parseKerningEntry(line);
    }
  }
  return characterSet;
}

void BMFontConfiguration::parseInfoArguments(const std::string& line) {
  LineReader reader(line);
  if (!reader.find("padding=")) return;
  // top, right, bottom, left, separated by commas.
  int* targets[] = {&_padding.top, &_padding.right, &_padding.bottom, &_padding.left};
  const char* cursor = reader.value();
  for (int* target : targets) {
    char* next = nullptr;
    const long value = std::strtol(cursor, &next, 10);
    if (next == cursor) return;
    *target = static_cast<int>(value);
    if (*next != ',') return;
    cursor = next + 1;
  }
}

void BMFontConfiguration::parseCommonArguments(const std::string& line) {
  LineReader(line).readInt("lineHeight=", _commonHeight);
}

// Takes the text between the first two double quotes: file="a.png" gives a.png. If either quote is
// missing, the image name stays as it was.
void BMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile) {
  const size_t open = line.find('"');
  if (open == std::string::npos) return;
  const size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return;
  const std::string name = line.substr(open + 1, std::min(close - open - 1, kMaxPageNameLength));
  _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
}

// The calls follow the order of the keys in a "char" line, as LineReader needs. A key that is not
// found leaves its field at the value the caller passed in.
void BMFontConfiguration::parseCharacterDefinition(const std::string& line, _BMFontDef& characterDefinition) {
  LineReader reader(line);
  reader.readUnsigned("id=", characterDefinition.charID);
  reader.readFloat("x=", characterDefinition.rect.origin.x);
  reader.readFloat("y=", characterDefinition.rect.origin.y);
  reader.readFloat("width=", characterDefinition.rect.size.width);
  reader.readFloat("height=", characterDefinition.rect.size.height);
  reader.readShort("xoffset=", characterDefinition.xOffset);
  reader.readShort("yoffset=", characterDefinition.yOffset);
  reader.readShort("xadvance=", characterDefinition.xAdvance);
}

// Missing keys count as 0. A later entry for the same pair replaces the earlier amount.
void BMFontConfiguration::parseKerningEntry(const std::string& line) {
  int first = 0;
  int second = 0;
  int amount = 0;
  LineReader reader(line);
  reader.readInt("first=", first);
  reader.readInt("second=", second);
  reader.readInt("amount=", amount);
  _kerningPairs[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
}

// Walks a chain of blocks, each with a type byte, a 4-byte little-endian size and that many bytes
// of content. On null, fields filled by earlier blocks remain set, so the caller has to discard
// the object, as create and createWithData do.
std::unique_ptr<std::set<unsigned int>> BMFontConfiguration::parseBinaryConfigFile(
    const unsigned char* bytes, size_t size, const std::string& controlFile) {
  // The header is "BMF" and a version byte; anything shorter is not a description.
  if (size < 4) return nullptr;
  auto characterSet = std::make_unique<std::set<unsigned int>>();
  ByteReader file(bytes, size);
  file.seek(4);
  // A block header takes 5 bytes. Fewer than that at the end are ignored and do not count as an
  // error.
  while (file.remaining() >= 5) {
    const uint8_t blockType = file.readU8();
    const uint32_t blockSize = file.readU32LE();
    // A block that claims more than the file holds means a cut or damaged file: refused whole.
    if (blockSize > file.remaining()) return nullptr;
    // Taking the content moves the outer reader to the next header, whatever the switch does with
    // the block. Unknown types and unread tails are thus passed over, and reads through the inner
    // reader are confined to this block.
    ByteReader block(file.take(blockSize), blockSize);

    switch (blockType) {
      case 1:  // info: the padding bytes (top, right, bottom, left) at offset 7
        // The block needs at least 11 bytes; a shorter one leaves the padding unchanged.
        if (block.skip(7) && block.remaining() >= 4) {
          _padding.top = block.readU8();
          _padding.right = block.readU8();
          _padding.bottom = block.readU8();
          _padding.left = block.readU8();
        }
        break;
      case 2:  // common: the line height first
        if (block.remaining() >= 2) _commonHeight = block.readU16LE();
        break;
      case 3: {  // pages: the first zero-terminated name
        // The terminator is looked for inside the block first, because building the string from a
        // bare pointer reads on until it meets a zero byte.
        const void* end = std::memchr(block.data(), 0, blockSize);
        if (end != nullptr) {
          const std::string name(reinterpret_cast<const char*>(block.data()));
          _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, controlFile);
        }
        break;
      }
      case 4:  // chars, 20 bytes each
        // Whole records only: a block of 50 bytes gives 2 letters, and the last 10 bytes are
        // dropped. The reads in one round must add up to 20 bytes, 4 for the code, 14 for seven
        // 16-bit values and 2 skipped, or later letters would be read out of step.
        for (uint32_t i = 0; i < blockSize / 20; ++i) {
          _BMFontDef definition;
          definition.charID = block.readU32LE();
          definition.rect.origin.x = block.readU16LE();
          definition.rect.origin.y = block.readU16LE();
          definition.rect.size.width = block.readU16LE();
          definition.rect.size.height = block.readU16LE();
          // Offsets may be negative. They are read as unsigned 16-bit values and reinterpreted, so
          // 0xFFFE becomes -2.
          definition.xOffset = static_cast<short>(block.readU16LE());
          definition.yOffset = static_cast<short>(block.readU16LE());
          definition.xAdvance = static_cast<short>(block.readU16LE());
          block.skip(2);  // page and channel
          _fontDefinitions.push_back(definition);
          characterSet->insert(definition.charID);
        }
        break;
      case 5:  // kerning pairs, 10 bytes each
        for (uint32_t i = 0; i < blockSize / 10; ++i) {
          const uint32_t first = block.readU32LE();
          const uint32_t second = block.readU32LE();
          // Going through int16_t keeps the sign: 0xFFFF becomes -1 and not 65535.
          const auto amount = static_cast<int16_t>(block.readU16LE());
          _kerningPairs[kerningKey(first, second)] = amount;
        }
        break;
      default:
        break;
    }
  }
  return characterSet;
}

// ---------------------------------------------------------------------------
// FontFNT
// ---------------------------------------------------------------------------

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
  BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
  if (configuration == nullptr) return nullptr;
  if (Director::getInstance()->getTextureCache()->addImage(configuration->getAtlasName()) == nullptr) {
    return nullptr;
  }
  auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
  if (font == nullptr) return nullptr;
  font->autorelease();
  return font;
}

// The reference taken here is given back in the destructor and keeps the configuration alive after
// the cache is purged. The offset arrives in pixels and is stored in points: 64 at scale 2 becomes
// 32.
FontFNT::FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset) : _configuration(theContfig) {
  _configuration->retain();
  const float scale = Director::getInstance()->getContentScaleFactor();
  _imageOffset = Vec2(imageOffset.x / scale, imageOffset.y / scale);
}

FontFNT::~FontFNT() {
  _configuration->release();
}

// The result is a new atlas with a single page, or null. Failures after the atlas is created must
// release it, since nothing else refers to it yet.
FontAtlas* FontFNT::createFontAtlas() {
  auto* atlas = new (std::nothrow) FontAtlas(*this);
  if (atlas == nullptr) return nullptr;
  const std::set<unsigned int>* characterSet = _configuration->getCharacterSet();
  if (_configuration->getFontDefinitions().empty() || characterSet == nullptr || characterSet->empty() ||
      _configuration->getCommonHeight() == 0) {
    // A description without letters or line height makes no atlas; the one begun goes.
    atlas->release();
    return nullptr;
  }
  atlas->setCommonLineHeight(static_cast<float>(_configuration->getCommonHeight()));

  const float scale = Director::getInstance()->getContentScaleFactor();
  for (const _BMFontDef& fontDef : _configuration->getFontDefinitions()) {
    FontLetterDefinition letter;
    letter.utf16Char = static_cast<unsigned short>(fontDef.charID & 0xFFFF);
    // Position and size are converted to points, and the image offset, already in points, is added
    // after the division. At scale 2, x = 100 with an offset of 32 gives 82. The drawing offsets
    // and the advance are copied undivided.
    letter.atlasX = fontDef.rect.origin.x / scale + _imageOffset.x;
    letter.atlasY = fontDef.rect.origin.y / scale + _imageOffset.y;
    letter.width = fontDef.rect.size.width / scale;
    letter.height = fontDef.rect.size.height / scale;
    letter.offsetX = fontDef.xOffset;
    letter.offsetY = fontDef.yOffset;
    letter.pageIndex = 0;
    letter.valid = true;
    letter.xAdvance = fontDef.xAdvance;
    letter.bottomClip = 0;
    atlas->addLetterDefinition(letter);
  }

  Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(_configuration->getAtlasName());
  if (texture == nullptr) {
    atlas->release();
    return nullptr;
  }
  atlas->addTexture(texture, 0);
  return atlas;
}

// The order of the pair matters: the key must be built first letter first, as the parsers do. An
// unlisted pair has no kerning and gives 0.
int FontFNT::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const {
  const auto& pairs = _configuration->getKerningPairs();
  auto found = pairs.find(BMFontConfiguration::kerningKey(firstChar, secondChar));
  return found == pairs.end() ? 0 : found->second;
}

// Writes one entry fewer than there are letters and leaves the last as it was. For "AVA" that is
// A-V at 0 and V-A at 1. Comparing i + 1 with the size, and not i with size - 1, keeps an empty
// text from wrapping round to a huge bound.
void FontFNT::fillHorizontalKerning(const std::u16string& text, int* kernings) const {
  // The kerning of a pair sits at its first letter.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    kernings[i] = getHorizontalKerningForChars(text[i], text[i + 1]);
}

}  // namespace gx
