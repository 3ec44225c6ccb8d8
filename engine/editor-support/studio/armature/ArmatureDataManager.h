// The process-wide registry of armature data: armatures, animations and texture records by
// name, what each armature file brought in (so a file can be unloaded whole), and the entry
// points that load armature files on the calling thread or on the loader thread.
//
// Threads: the loader thread hands decoded records to the registries. Every registry and file
// record operation therefore runs under the loader's add-data lock (recursive, so a hand-over
// may nest registry calls), on either thread. A record that the loader thread displaces from a
// registry is not released there: reference counts belong to the main thread, so it is parked
// in the file's reading context and released when the file is delivered. Pointers returned by
// the getters stay valid until the main thread itself removes or replaces the record.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Scheduler.h"
#include "editor-support/studio/armature/ArmatureData.h"

namespace studio {

// What one armature file brought in, by name.
struct RelativeData {
  std::vector<std::string> plistFiles;  // sprite sheets added for the file, repeats possible
  std::vector<std::string> armatures;
  std::vector<std::string> animations;
  std::vector<std::string> textures;
};

class ArmatureDataManager : public gx::Ref {
 public:
  static ArmatureDataManager* getInstance();
  // Purges the sprite-frame helper and the file loader (ending its thread), then releases the
  // manager; the next getInstance makes a new, empty one.
  static void destroyInstance();

  ~ArmatureDataManager() override;
  virtual bool init();

  void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
  ArmatureData* getArmatureData(const std::string& id);
  void removeArmatureData(const std::string& id);

  void addAnimationData(const std::string& id, AnimationData* animationData, const std::string& configFilePath = "");
  AnimationData* getAnimationData(const std::string& id);
  void removeAnimationData(const std::string& id);

  void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");
  TextureData* getTextureData(const std::string& id);
  void removeTextureData(const std::string& id);

  // The registries themselves, for the main thread while no asynchronous load is pending.
  const gx::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
  const gx::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
  const gx::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

  bool isAutoLoadSpriteFile();

  // Loads a file whose own "config_file_path" list names its sprite sheets.
  void addArmatureFileInfo(const std::string& configFilePath);
  // Loads a file and one sprite sheet the caller names.
  void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                           const std::string& configFilePath);
  // The same on the loader thread; `selector` is called on `target` with the progress (0 to 1)
  // as each file is delivered on the main thread.
  void addArmatureFileInfoAsync(const std::string& configFilePath, gx::Ref* target, gx::SEL_SCHEDULE selector);
  void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                const std::string& configFilePath, gx::Ref* target, gx::SEL_SCHEDULE selector);

  // Adds a sprite sheet and records it for the file.
  void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                              const std::string& configFilePath = "");
  // Unloads what the file brought in and lets it be loaded again.
  virtual void removeArmatureFileInfo(const std::string& configFilePath);

  // The loader thread's hand-over: like the add operations, but a record displaced from the
  // registry keeps its reference and goes to `displaced`, for the main thread to release.
  void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath,
                       std::vector<gx::Ref*>* displaced);
  void addAnimationData(const std::string& id, AnimationData* animationData, const std::string& configFilePath,
                        std::vector<gx::Ref*>* displaced);
  void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath,
                      std::vector<gx::Ref*>* displaced);

  // What a file brought in, or null (main thread, for inspection).
  const RelativeData* getRelativeData(const std::string& configFilePath) const;

 protected:
  ArmatureDataManager() = default;

 private:
  void addRelativeData(const std::string& configFilePath);
  // Adds again the sheets a file brought in whose frames the sprite-frame cache dropped since
  // (a director reset drops the cache): a file already loaded is not read again, and its armatures
  // would otherwise find no frames.
  void restoreSpriteSheets(const std::string& configFilePath);
  RelativeData& relativeData(const std::string& configFilePath);
  void setAutoLoadSpriteFile(bool autoLoad);

  gx::Map<std::string, ArmatureData*> _armatureDatas;
  gx::Map<std::string, AnimationData*> _animationDatas;
  gx::Map<std::string, TextureData*> _textureDatas;
  bool _autoLoadSpriteFile = false;  // whether the sheets listed inside armature files are loaded
  std::unordered_map<std::string, RelativeData> _relativeDatas;  // by config file path
  std::unordered_map<std::string, std::string> _sheetImages;     // image of each sheet added, by list path
};

}  // namespace studio
