/*
 * Turns sprite-sheet dictionaries into frames that can be fetched by name. A sheet comes from a
 * file or from text, and either way it ends in addSpriteFramesWithDictionary, which chooses a
 * reader by format number, parses the whole sheet into FrameSpec values and only then creates
 * frames. Lookups try the frame map first and the alias map second. Removals by sheet, by texture
 * or for lack of use first gather names and then erase them. The frame map, the alias map and the
 * set of loaded list names are shared by all these calls and have no locking.
 */
#include "2d/SpriteFrameCache.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "2d/SpriteFrame.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/ValueReader.h"
#include "math/Geometry.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace gx {

SpriteFrameCache* SpriteFrameCache::s_sharedSpriteFrameCache = nullptr;

// ---------------------------------------------------------------------------
// Reading one frame dictionary
// ---------------------------------------------------------------------------

namespace {

// What a frame dictionary says, in pixels.
struct FrameSpec {
  Rect rect;
  // Stays false for formats 0 and 1, whose readers never set it; likewise only format 3 fills the
  // aliases.
  bool rotated = false;
  Vec2 offset;
  Size originalSize;
  std::vector<std::string> aliases;
};

// Format 0: plain numbers; the untrimmed size may be written negative.
void readFormat0(ValueReader& in, FrameSpec& out) {
  // The second argument tells the reader whether the key is required. A failed read does not leave
  // this function: the reader keeps the error, and addSpriteFramesWithDictionary checks it once
  // after the whole frame has been read.
  const float x = in.number("x", true);
  const float y = in.number("y", true);
  const float width = in.number("width", true);
  const float height = in.number("height", true);
  out.rect = Rect(x, y, width, height);
  out.offset = Vec2(in.number("offsetX", false), in.number("offsetY", false));
  // The sign and the fraction are both dropped below: -64.7 is cut to -64 and then becomes 64.
  const float originalWidth = in.number("originalWidth", true);
  const float originalHeight = in.number("originalHeight", true);
  // Whole pixels: the sheet stores them as integers.
  out.originalSize = Size(std::fabs(std::trunc(originalWidth)), std::fabs(std::trunc(originalHeight)));
}

// Format 1: brace texts.
void readFormat1(ValueReader& in, FrameSpec& out) {
  out.rect = RectFromString(in.text("frame", true));
  out.offset = PointFromString(in.text("offset", false));
  out.originalSize = SizeFromString(in.text("sourceSize", true));
}

// Format 2: format 1 and the rotated flag.
void readFormat2(ValueReader& in, FrameSpec& out) {
  readFormat1(in, out);
  out.rotated = in.flag("rotated", false);
}

// Format 3: the texture rectangle's origin with the sprite size, and aliases.
void readFormat3(ValueReader& in, FrameSpec& out) {
  const Size spriteSize = SizeFromString(in.text("spriteSize", true));
  const Rect textureRect = RectFromString(in.text("textureRect", true));
  // Only the origin of textureRect is used; its own size is ignored. With textureRect
  // {{10,20},{48,32}} and spriteSize {32,48} the result is the rectangle 10, 20, 32, 48.
  out.rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
  out.offset = PointFromString(in.text("spriteOffset", false));
  out.originalSize = SizeFromString(in.text("spriteSourceSize", true));
  out.rotated = in.flag("textureRotated", false);
  out.aliases = in.strings("aliases", false);
}

using FormatReader = void (*)(ValueReader&, FrameSpec&);
// Indexed by the sheet's format number.
const FormatReader FORMAT_READERS[] = {readFormat0, readFormat1, readFormat2, readFormat3};
// Derived from the table, so a reader added there also widens the range that sheetFormat accepts.
constexpr int FORMAT_COUNT = static_cast<int>(sizeof(FORMAT_READERS) / sizeof(FORMAT_READERS[0]));

// The sheet's format number: 0 without metadata; -1 (logged) when it cannot be read.
int sheetFormat(const ValueMap& dictionary, const std::string& source) {
  ValueReader sheet(dictionary);
  const ValueMap* metadata = sheet.map("metadata", false);
  // A null map has two meanings, told apart by the reader's state: without an error the key is
  // simply absent and the sheet counts as format 0, with an error the value is not usable as a
  // dictionary.
  if (metadata == nullptr) {
    if (sheet.ok()) return 0;
    log("SpriteFrameCache: %s: %s", source.c_str(), sheet.error().c_str());
    return -1;
  }
  ValueReader values(*metadata);
  const int format = values.integer("format", false);
  if (!values.ok()) {
    log("SpriteFrameCache: %s: metadata %s", source.c_str(), values.error().c_str());
    return -1;
  }
  // The result is used directly as an index into FORMAT_READERS, so this range check is what keeps
  // that access inside the table.
  if (format < 0 || format >= FORMAT_COUNT) {
    log("SpriteFrameCache: %s: unknown sheet format %d", source.c_str(), format);
    return -1;
  }
  return format;
}

// The sheet's "frames" dictionary, or null (logged).
const ValueMap* sheetFrames(const ValueMap& dictionary, const std::string& source) {
  ValueReader sheet(dictionary);
  // Read as a required key, so a missing dictionary leaves an error text in the reader for the log
  // line below.
  const ValueMap* frames = sheet.map("frames", true);
  if (frames == nullptr) log("SpriteFrameCache: %s: %s", source.c_str(), sheet.error().c_str());
  return frames;
}

// The texture of a list read by name alone: the metadata's file name relative to the list,
// else the list's name with its extension replaced by ".png" (appended when it has none).
std::string texturePathForList(const ValueMap& dictionary, const std::string& plist) {
  auto metadata = dictionary.find("metadata");
  if (metadata != dictionary.end()) {
    const ValueMap& values = metadata->second.asValueMap();
    auto name = values.find("textureFileName");
    if (name != values.end() && name->second.getType() == Value::Type::STRING &&
        !name->second.asString().empty()) {
      return FileUtils::getInstance()->fullPathFromRelativeFile(name->second.asString(), plist);
    }
  }
  // A dot counts as the start of an extension only after the last slash. "ui/hero.plist" gives
  // "ui/hero.png", while "sheets.v2/hero" has its dot in the folder name and gives
  // "sheets.v2/hero.png".
  const size_t dot = plist.find_last_of('.');
  const size_t slash = plist.find_last_of('/');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? plist.substr(0, dot) : plist) + ".png";
}

// A property list given as text; empty (logged) when it is too long for the reader.
ValueMap dictionaryFromText(const std::string& text) {
  // The length is passed on as an int, so a larger size would not survive the cast below.
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    log("SpriteFrameCache: sheet text of %zu bytes is too long", text.size());
    return ValueMap();
  }
  return FileUtils::getInstance()->getValueMapFromData(text.data(), static_cast<int>(text.size()));
}

TextureCache* textureCache() {
  return Director::getInstance()->getTextureCache();
}

}  // namespace

// ---------------------------------------------------------------------------
// The instance
// ---------------------------------------------------------------------------

SpriteFrameCache* SpriteFrameCache::getInstance() {
  // The allocation does not throw, so a failed one leaves the pointer null. The caller then gets
  // null, and the next call tries again.
  if (s_sharedSpriteFrameCache == nullptr) {
    s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
    if (s_sharedSpriteFrameCache != nullptr) s_sharedSpriteFrameCache->init();
  }
  return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() {
  GX_SAFE_RELEASE_NULL(s_sharedSpriteFrameCache);
}

SpriteFrameCache::~SpriteFrameCache() = default;

bool SpriteFrameCache::init() {
  // Room for a first few frames and aliases; both maps can grow past it.
  _spriteFrames.reserve(20);
  _spriteFramesAliases.reserve(20);
  _loadedFileNames.clear();
  return true;
}

// ---------------------------------------------------------------------------
// Adding
// ---------------------------------------------------------------------------

bool SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture,
                                                     const std::string& source) {
  // Both checks run before either result is tested, so a sheet with a bad format and no frames has
  // both problems logged in one attempt.
  const ValueMap* frames = sheetFrames(dictionary, source);
  const int format = sheetFormat(dictionary, source);
  if (frames == nullptr || format < 0) return false;

  // Read every frame first, so that a sheet with one broken frame adds nothing.
  std::vector<std::pair<const std::string*, FrameSpec>> specs;
  // The specs point at the names inside the dictionary instead of copying them. This holds because
  // the dictionary is only read here and outlives the vector.
  specs.reserve(frames->size());
  for (const auto& entry : *frames) {
    if (entry.second.getType() != Value::Type::MAP) {
      log("SpriteFrameCache: %s: frame \"%s\" is not a dictionary", source.c_str(), entry.first.c_str());
      return false;
    }
    ValueReader reader(entry.second.asValueMap());
    FrameSpec spec;
    FORMAT_READERS[format](reader, spec);
    // One check covers every key the format reader asked for. Returning here is still free of side
    // effects, since the cache is first changed in the loop below.
    if (!reader.error().empty()) {
      log("SpriteFrameCache: %s: frame \"%s\": %s", source.c_str(), entry.first.c_str(),
          reader.error().c_str());
      return false;
    }
    specs.emplace_back(&entry.first, std::move(spec));
  }

  for (const auto& [name, spec] : specs) {
    // A name already in the cache keeps its old frame, and the aliases listed with the new one are
    // skipped too. addSpriteFrame, in contrast, replaces the old frame.
    if (_spriteFrames.at(*name) != nullptr) continue;
    for (const std::string& alias : spec.aliases) _spriteFramesAliases[alias] = Value(*name);
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, spec.rect, spec.rotated, spec.offset, spec.originalSize);
    if (frame != nullptr) _spriteFrames.insert(*name, frame);
  }
  return true;
}

void SpriteFrameCache::addSpriteFramesFromList(const std::string& plist, const std::string& fullPath,
                                               Texture2D* texture) {
  // The file is opened by its full path, but the list is remembered under the name the caller
  // used, because isPlistLoaded is asked with that name. A refused sheet is not remembered, so it
  // can be tried again.
  const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
  if (addSpriteFramesWithDictionary(dictionary, texture, plist)) _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
  const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
  if (fullPath.empty()) {
    log("SpriteFrameCache: cannot find sprite sheet \"%s\"", plist.c_str());
    return;
  }
  // Tested before the file is parsed, so a repeated call costs only the path lookup.
  if (isPlistLoaded(plist)) return;

  // The dictionary has to be read before the texture, because its metadata may name the image.
  const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
  const std::string texturePath = texturePathForList(dictionary, plist);
  Texture2D* texture = textureCache()->addImage(texturePath);
  if (texture == nullptr) {
    log("SpriteFrameCache: cannot load texture \"%s\" of sprite sheet \"%s\"", texturePath.c_str(),
        plist.c_str());
    return;
  }
  if (addSpriteFramesWithDictionary(dictionary, texture, plist)) _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
  if (isPlistLoaded(plist)) return;
  addSpriteFramesFromList(plist, FileUtils::getInstance()->fullPathForFilename(plist), texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
  Texture2D* texture = textureCache()->addImage(textureFileName);
  if (texture == nullptr) {
    log("SpriteFrameCache: cannot load texture \"%s\" of sprite sheet \"%s\"", textureFileName.c_str(),
        plist.c_str());
    return;
  }
  // The overload taking a texture makes the check for an already loaded list.
  addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture) {
  // Text has no file name, so a fixed label stands in its place in the log messages.
  addSpriteFramesWithDictionary(dictionaryFromText(plistContent), texture, "(sheet text)");
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
  if (frame == nullptr) return;
  _spriteFrames.insert(frameName, frame);
}

// ---------------------------------------------------------------------------
// Looking up and removing
// ---------------------------------------------------------------------------

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
  // A real frame name wins over an alias spelled the same way.
  SpriteFrame* frame = _spriteFrames.at(name);
  if (frame != nullptr) return frame;
  auto alias = _spriteFramesAliases.find(name);
  if (alias == _spriteFramesAliases.end()) return nullptr;
  const std::string key = alias->second.asString();
  // An alias is followed one step only, to a frame name. If that frame has been removed in the
  // meantime, the alias entry may still exist and the lookup gives null.
  return key.empty() ? nullptr : _spriteFrames.at(key);
}

void SpriteFrameCache::removeSpriteFrames() {
  _spriteFrames.clear();
  _spriteFramesAliases.clear();
  _loadedFileNames.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
  std::vector<std::string> unused;
  for (const auto& entry : _spriteFrames) {
    // The map retains its frames, so a count of 1 means that the cache is the only holder. Names
    // are gathered first because erasing during the loop would disturb the iteration.
    if (entry.second->getReferenceCount() == 1) unused.push_back(entry.first);
  }
  _spriteFrames.erase(unused);
  // Forgetting the lists lets a later add call read them again and bring the dropped frames back.
  // When nothing was dropped, the set stays as it is.
  if (!unused.empty()) _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
  if (name.empty()) return;
  auto alias = _spriteFramesAliases.find(name);
  if (alias != _spriteFramesAliases.end()) {
    // The frame name is copied out before the alias entry that holds it is erased. Other aliases
    // of the same frame stay in the map and then resolve to null.
    const std::string key = alias->second.asString();
    _spriteFramesAliases.erase(alias);
    _spriteFrames.erase(key);
  } else {
    _spriteFrames.erase(name);
  }
  // The list a frame came from is not recorded, so every list may be read again.
  _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(const ValueMap& dictionary) {
  auto frames = dictionary.find("frames");
  if (frames == dictionary.end()) return;
  std::vector<std::string> names;
  for (const auto& entry : frames->second.asValueMap()) {
    // Only names now in the cache are gathered. A frame is matched by name alone, so one stored
    // under the same name from elsewhere is removed as well.
    if (_spriteFrames.at(entry.first) != nullptr) names.push_back(entry.first);
  }
  _spriteFrames.erase(names);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
  const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
  const ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(fullPath);
  // An unreadable or empty list changes nothing, and its name stays in the loaded set.
  if (dictionary.empty()) return;
  removeSpriteFramesFromDictionary(dictionary);
  // Here the source is known, so just this one name is forgotten, where removal by frame name has
  // to clear the whole set.
  _loadedFileNames.erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent) {
  const ValueMap dictionary = dictionaryFromText(plistContent);
  if (dictionary.empty()) return;
  removeSpriteFramesFromDictionary(dictionary);
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
  std::vector<std::string> names;
  for (const auto& entry : _spriteFrames) {
    // Textures are compared by pointer, so a second texture object made from the same image does
    // not match.
    if (entry.second->getTexture() == texture) names.push_back(entry.first);
  }
  _spriteFrames.erase(names);
}

}  // namespace gx
