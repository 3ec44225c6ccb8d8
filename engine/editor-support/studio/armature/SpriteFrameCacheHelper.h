// Keeps one extra reference on every sprite frame that a sprite sheet added for armatures, per
// sheet, so those frames stay alive until the sheet is unloaded through the armature data
// manager. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gx {
class SpriteFrame;
}

namespace studio {

class SpriteFrameCacheHelper {
 public:
  static SpriteFrameCacheHelper* getInstance();
  // Releases the frames still held and deletes the helper.
  static void purge();

  void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);
  void removeSpriteFrameFromFile(const std::string& plistPath);
  // Retains the frames the sheet names, once per sheet.
  void retainSpriteFrames(const std::string& plistPath);
  void releaseSpriteFrames(const std::string& plistPath);

  ~SpriteFrameCacheHelper();

 private:
  SpriteFrameCacheHelper() = default;

  static SpriteFrameCacheHelper* _spriteFrameCacheHelper;
  // Per sheet, its frames in the sheet's order; each non-null entry holds one reference.
  std::map<std::string, std::vector<gx::SpriteFrame*>> _usedFrames;
};

}  // namespace studio
