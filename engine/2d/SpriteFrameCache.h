// The process-wide dictionary of sprite frames by name. It reads sprite-sheet property lists
// in the four formats that sheet packers write (0 to 3: the keys differ, the meaning is the
// same), records the aliases of format 3, remembers which lists it has read so that a list
// is read once, and removes frames by name, by list, by texture or when nothing else uses
// them. A sheet that does not have the shape of its format (a missing key, a value of the
// wrong kind, an unknown format number) is refused whole: nothing of it is added and the
// reason is logged. Main thread only.
#pragma once

#include <string>
#include <unordered_set>

#include "2d/SpriteFrame.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"

namespace gx {

class Texture2D;

class SpriteFrameCache : public Ref {
 public:
  // The cache, made on first use.
  static SpriteFrameCache* getInstance();
  // Releases the cache and forgets it; the next getInstance makes a new one.
  static void destroyInstance();

  ~SpriteFrameCache() override;
  bool init();

  // Reads a list once: its texture is "metadata"/"textureFileName" relative to the list,
  // else the list's name with ".png" in place of its extension.
  void addSpriteFramesWithFile(const std::string& plist);
  // Reads a list once, with the given texture (or the texture of the given image file).
  void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
  void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
  // Reads a list from its text (XML or binary property list); the loaded set is not touched.
  void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
  // Stores the frame under the name, replacing one already there.
  void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);

  // Whether the list has been read (by the name it was read with).
  bool isPlistLoaded(const std::string& plist) const { return _loadedFileNames.count(plist) != 0; }

  void removeSpriteFrames();
  // Removes the frames that only the cache holds.
  void removeUnusedSpriteFrames();
  // Removes a frame by its name or by one of its aliases.
  void removeSpriteFrameByName(const std::string& name);
  void removeSpriteFramesFromFile(const std::string& plist);
  void removeSpriteFramesFromFileContent(const std::string& plistContent);
  void removeSpriteFramesFromTexture(Texture2D* texture);

  // The frame under the name, else under the frame name the alias stands for, else null.
  SpriteFrame* getSpriteFrameByName(const std::string& name);

 protected:
  SpriteFrameCache() = default;

  // Adds every frame of a sheet dictionary with the texture; false (logged, nothing added)
  // when the sheet does not have the shape of its format. `source` names it in messages.
  bool addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture,
                                     const std::string& source);
  void removeSpriteFramesFromDictionary(const ValueMap& dictionary);
  // Reads a list from its full path and adds it once under the name as given.
  void addSpriteFramesFromList(const std::string& plist, const std::string& fullPath, Texture2D* texture);

  static SpriteFrameCache* s_sharedSpriteFrameCache;  // the instance, one reference; null until first use

  Map<std::string, SpriteFrame*> _spriteFrames;      // frame name → frame (retained)
  ValueMap _spriteFramesAliases;                     // alias → frame name (string value)
  std::unordered_set<std::string> _loadedFileNames;  // list names already read, as passed in
};

}  // namespace gx
