/*
 * Keeps animations by name and fills itself from property lists. Reading a list runs in two
 * stages: the properties choose a version reader, which turns each dictionary into an
 * AnimationEntry, and only when all entries have passed are the sprite sheets loaded and the
 * entries built into animations. The split is what lets a malformed list be refused before it
 * changes either cache. Missing sprite frames are found only in the second stage, where they cost
 * a frame or an animation but not the list.
 */
#include "2d/AnimationCache.h"

#include <new>
#include <utility>
#include <vector>

#include "2d/Animation.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Console.h"
#include "base/ValueReader.h"
#include "platform/FileUtils.h"

namespace gx {

AnimationCache* AnimationCache::s_sharedAnimationCache = nullptr;

// ---------------------------------------------------------------------------
// Reading animation lists
// ---------------------------------------------------------------------------

namespace {

// One frame of a list: a sprite-frame name, its delay units and its user info.
struct FrameEntry {
  std::string spriteFrameName;
  float delayUnits = 1.0f;
  ValueMap userInfo;
};

// One animation of a list, checked but not yet resolved against the sprite-frame cache.
struct AnimationEntry {
  // Points at the key inside the dictionary being read, so an entry must not outlive that
  // dictionary.
  const std::string* name = nullptr;  // the list's key
  std::vector<FrameEntry> frames;
  float delayPerUnit = 0.0f;
  unsigned int loops = 1;
  bool restoreOriginalFrame = false;
  bool keepWithoutFrames = false;  // version 2 stores an animation none of whose frames was found
};

// Version 1: frame names, one delay; every frame one unit.
void readVersion1(ValueReader& in, AnimationEntry& out) {
  // Loops, the restore flag and keepWithoutFrames stay at their defaults: one loop, no restore,
  // and nothing stored if no frame is found. Problems stay in the reader for the caller to check.
  for (std::string& name : in.strings("frames", true)) out.frames.push_back({std::move(name), 1.0f, {}});
  out.delayPerUnit = in.number("delay", true);
}

// Version 2: frame dictionaries, delay per unit, loops and the restore flag.
void readVersion2(ValueReader& in, AnimationEntry& out) {
  const ValueVector* frames = in.vector("frames", true);
  out.delayPerUnit = in.number("delayPerUnit", true);
  const int loops = in.has("loops") ? in.integer("loops", true) : 1;
  // The failure makes the caller refuse the list; the clamp below only keeps the cast from turning
  // -1 into a huge loop count.
  if (loops < 0) in.fail("loops", "is negative");
  out.loops = static_cast<unsigned int>(loops < 0 ? 0 : loops);
  out.restoreOriginalFrame = in.flag("restoreOriginalFrame", false);
  out.keepWithoutFrames = true;
  if (frames == nullptr) return;
  for (const Value& item : *frames) {
    if (item.getType() != Value::Type::MAP) {
      in.fail("frames", "holds something that is not a dictionary");
      return;
    }
    // Each frame has its own reader, whose error is folded into the outer one below, since the
    // caller checks only that.
    ValueReader frame(item.asValueMap());
    FrameEntry entry;
    entry.spriteFrameName = frame.text("spriteframe", true);
    entry.delayUnits = frame.number("delayUnits", true);
    // A notification of another kind is no user info, as older lists have it.
    auto notification = item.asValueMap().find("notification");
    if (notification != item.asValueMap().end() && notification->second.getType() == Value::Type::MAP) {
      entry.userInfo = notification->second.asValueMap();
    }
    if (!frame.ok()) {
      in.fail("frames", ("holds a frame whose " + frame.error()).c_str());
      return;
    }
    out.frames.push_back(std::move(entry));
  }
}

using VersionReader = void (*)(ValueReader&, AnimationEntry&);
// Indexed by the list's format number; 0 is no version.
const VersionReader VERSION_READERS[] = {nullptr, readVersion1, readVersion2};
// The count is 3, so formats 1 and 2 are accepted. A further version needs just its reader
// appended to the table.
constexpr int VERSION_COUNT = static_cast<int>(sizeof(VERSION_READERS) / sizeof(VERSION_READERS[0]));

// The list's format number and sprite sheets; false (logged) when "properties" is malformed.
bool readProperties(const ValueMap& dictionary, const std::string& plist, int* format,
                    std::vector<std::string>* sheets) {
  ValueReader list(dictionary);
  // Properties are optional: a list without them counts as format 1 and names no sheets.
  const ValueMap* properties = list.map("properties", false);
  *format = 1;
  if (properties != nullptr) {
    ValueReader values(*properties);
    *format = values.integer("format", true);
    *sheets = values.strings("spritesheets", false);
    if (!values.ok()) {
      log("AnimationCache: %s: properties %s", plist.c_str(), values.error().c_str());
      return false;
    }
  } else if (!list.ok()) {
    log("AnimationCache: %s: %s", plist.c_str(), list.error().c_str());
    return false;
  }
  // Must hold before the format indexes VERSION_READERS: 0 would call a null pointer and 3 would
  // read past the end.
  if (*format < 1 || *format >= VERSION_COUNT) {
    log("AnimationCache: %s: unknown animation list format %d", plist.c_str(), *format);
    return false;
  }
  return true;
}

// The animation, or null when it is to be left out.
Animation* buildAnimation(const AnimationEntry& entry, const std::string& plist) {
  // An animation that lists no frames is left out in both versions; keepWithoutFrames matters only
  // when frames were listed but none was found.
  if (entry.frames.empty()) return nullptr;
  SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
  Vector<AnimationFrame*> frames(static_cast<ssize_t>(entry.frames.size()));
  for (const FrameEntry& frameEntry : entry.frames) {
    SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(frameEntry.spriteFrameName);
    if (spriteFrame == nullptr) {
      log("AnimationCache: %s: animation \"%s\" uses frame \"%s\", which the sprite-frame cache does not "
          "hold",
          plist.c_str(), entry.name->c_str(), frameEntry.spriteFrameName.c_str());
      // The other frames still play, and the loop gets shorter: three one-unit frames at 0.2 s
      // with one missing last 0.4 s instead of 0.6 s.
      continue;
    }
    AnimationFrame* frame = AnimationFrame::create(spriteFrame, frameEntry.delayUnits, frameEntry.userInfo);
    if (frame != nullptr) frames.pushBack(frame);
  }
  if (frames.empty() && !entry.keepWithoutFrames) return nullptr;
  Animation* animation = Animation::create(frames, entry.delayPerUnit, entry.loops);
  if (animation != nullptr) animation->setRestoreOriginalFrame(entry.restoreOriginalFrame);
  return animation;
}

}  // namespace

// ---------------------------------------------------------------------------
// The instance
// ---------------------------------------------------------------------------

AnimationCache* AnimationCache::getInstance() {
  if (s_sharedAnimationCache == nullptr) {
    s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    if (s_sharedAnimationCache != nullptr) s_sharedAnimationCache->init();
  }
  return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
  // The pointer is also set to null, so the next getInstance makes a new, empty cache.
  GX_SAFE_RELEASE_NULL(s_sharedAnimationCache);
}

AnimationCache::~AnimationCache() = default;

bool AnimationCache::init() {
  return true;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
  if (animation == nullptr) return;
  _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) {
  if (name.empty()) return;
  _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) {
  // This is the stored object itself, not a copy: changing its loops or delay changes it for
  // everyone who uses that name. Clone it first to vary it.
  return _animations.at(name);
}

void AnimationCache::addAnimationsWithFile(const std::string& plist) {
  const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
  if (fullPath.empty()) {
    log("AnimationCache: cannot find animation list \"%s\"", plist.c_str());
    return;
  }
  // The file is read by its full path, but the name as given is passed on for log messages and for
  // locating the sheets.
  addAnimationsWithDictionary(FileUtils::getInstance()->getValueMapFromFile(fullPath), plist);
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist) {
  ValueReader list(dictionary);
  const ValueMap* animations = list.map("animations", true);
  if (animations == nullptr) {
    log("AnimationCache: %s: %s", plist.c_str(), list.error().c_str());
    return;
  }
  int format = 0;
  std::vector<std::string> sheets;
  // The format has to be known before any animation is read, because it selects the reader.
  if (!readProperties(dictionary, plist, &format, &sheets)) return;

  // Check every animation before anything is loaded or added.
  std::vector<AnimationEntry> entries;
  entries.reserve(animations->size());
  for (const auto& [name, value] : *animations) {
    if (value.getType() != Value::Type::MAP) {
      log("AnimationCache: %s: animation \"%s\" is not a dictionary", plist.c_str(), name.c_str());
      return;
    }
    ValueReader reader(value.asValueMap());
    AnimationEntry entry;
    // The loop binds by reference, so this is the address of the map's own key and stays valid
    // after the iteration ends.
    entry.name = &name;
    VERSION_READERS[format](reader, entry);
    if (!reader.ok()) {
      log("AnimationCache: %s: animation \"%s\": %s", plist.c_str(), name.c_str(), reader.error().c_str());
      // Returning here drops the entries collected so far as well, so one bad animation refuses
      // the whole list.
      return;
    }
    entries.push_back(std::move(entry));
  }

  FileUtils* files = FileUtils::getInstance();
  for (const std::string& sheet : sheets) {
    // Sheets go first because buildAnimation looks frames up by name in the sprite-frame cache. A
    // sheet is found from the list's place: "hero.plist" named in "anim/walk.plist" means
    // "anim/hero.plist".
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(files->fullPathFromRelativeFile(sheet, plist));
  }
  for (const AnimationEntry& entry : entries) {
    Animation* animation = buildAnimation(entry, plist);
    // An animation already cached under this name is replaced, but it stays when the new one was
    // left out.
    if (animation != nullptr) _animations.insert(*entry.name, animation);
  }
}

}  // namespace gx
