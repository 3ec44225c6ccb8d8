/*
 * Keeps the shared name registries and remembers which names and sprite sheets each armature file
 * brought in. A load first restores sheets the frame cache has lost, then opens the file's record,
 * sets the auto-load flag and calls the loader. Decoded records come in through the add functions,
 * which note the name under the file's path and store the record. Unloading walks those notes and
 * finally tells the loader to forget the path. The add-data lock guards the maps, and is released
 * before this code calls the sprite-frame helper or the loader.
 */
#include "editor-support/studio/armature/ArmatureDataManager.h"

#include "2d/SpriteFrameCache.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/SpriteFrameCacheHelper.h"

namespace studio {

namespace {

// Holds the reference that `new` gave; `destroyInstance` gives it back.
ArmatureDataManager* s_sharedArmatureDataManager = nullptr;

using RegistryLock = std::lock_guard<std::recursive_mutex>;

// Stores `data` under `id`. With `displaced`, a record already there is not released but
// handed out with the registry's reference (the loader thread must not touch the counts of
// records the main thread may hold).
template <class T>
void store(gx::Map<std::string, T*>& registry, const std::string& id, T* data, std::vector<gx::Ref*>* displaced) {
  if (displaced != nullptr) {
    auto found = registry.find(id);
    if (found != registry.end()) {
      // Storing a record over itself changes nothing, so no count moves and nothing is parked.
      if (found->second == data) return;
      displaced->push_back(found->second);
      // Writing through the iterator bypasses `insert`, so the new record's reference is taken by
      // hand. The old one's count stays as it was, because its registry reference moves to
      // `displaced`.
      data->retain();
      found->second = data;
      return;
    }
  }
  // Reached for a new id, or without `displaced`; here the map itself retains the new record and
  // releases one it replaces.
  registry.insert(id, data);
}

}  // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
  if (s_sharedArmatureDataManager == nullptr) {
    auto* manager = new ArmatureDataManager();
    if (!manager->init()) {
      delete manager;
      return nullptr;
    }
    // Published only after `init` succeeded, so a failed attempt leaves null and the next call
    // tries again.
    s_sharedArmatureDataManager = manager;
  }
  return s_sharedArmatureDataManager;
}

void ArmatureDataManager::destroyInstance() {
  SpriteFrameCacheHelper::purge();
  // Ends the loader thread before the manager is released, so no hand-over can reach a manager
  // that is going away.
  DataReaderHelper::purge();
  ArmatureDataManager* manager = s_sharedArmatureDataManager;
  // Cleared before the release, so a `getInstance` call made while the old manager is being torn
  // down cannot return it.
  s_sharedArmatureDataManager = nullptr;
  if (manager != nullptr) manager->release();
}

ArmatureDataManager::~ArmatureDataManager() {
  // The maps are cleared by hand because this lock ends with the body, before the members are
  // destroyed; the records are thus released under it. The mutex must still be usable after the
  // loader is purged.
  RegistryLock lock(DataReaderHelper::addDataMutex());
  _armatureDatas.clear();
  _animationDatas.clear();
  _textureDatas.clear();
  _relativeDatas.clear();
  // Covers a manager whose last reference is dropped without `destroyInstance`.
  if (s_sharedArmatureDataManager == this) s_sharedArmatureDataManager = nullptr;
}

bool ArmatureDataManager::init() {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  _armatureDatas.clear();
  _animationDatas.clear();
  _textureDatas.clear();
  return true;
}

// Creates an empty record for an unknown path. Callers must hold the lock; the reference stays
// good while other paths are added, until this path is erased.
RelativeData& ArmatureDataManager::relativeData(const std::string& configFilePath) {
  return _relativeDatas[configFilePath];
}

void ArmatureDataManager::addRelativeData(const std::string& configFilePath) {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  // Called only for its side effect: the path gets an entry even if the file turns out to bring in
  // nothing.
  relativeData(configFilePath);
}

const RelativeData* ArmatureDataManager::getRelativeData(const std::string& configFilePath) const {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  // Uses `find` because `[]` would create an entry for an unknown path. The pointer outlives the
  // lock and is good until the file is removed.
  auto found = _relativeDatas.find(configFilePath);
  return found == _relativeDatas.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------
// The registries
// ---------------------------------------------------------------------------

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath) {
  // Null for `displaced` means a replaced record is released at once, so this overload is for the
  // main thread.
  addArmatureData(id, armatureData, configFilePath, nullptr);
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath, std::vector<gx::Ref*>* displaced) {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  // The list holds names, not records, and an id added twice is listed twice. Without a path the
  // name goes under the empty one.
  relativeData(configFilePath).armatures.push_back(id);
  store(_armatureDatas, id, armatureData, displaced);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id) {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  // The lock covers the lookup only; a caller that keeps the pointer past a removal must retain
  // the record.
  return _armatureDatas.at(id);
}

void ArmatureDataManager::removeArmatureData(const std::string& id) {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  // The name stays in its file's list, so unloading the file later asks for the same id again.
  _armatureDatas.erase(id);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath) {
  addAnimationData(id, animationData, configFilePath, nullptr);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath, std::vector<gx::Ref*>* displaced) {
  // Held across both steps, so the other thread cannot see the name listed without its record;
  // `store` takes no lock itself.
  RegistryLock lock(DataReaderHelper::addDataMutex());
  relativeData(configFilePath).animations.push_back(id);
  store(_animationDatas, id, animationData, displaced);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id) {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  return _animationDatas.at(id);
}

void ArmatureDataManager::removeAnimationData(const std::string& id) {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  _animationDatas.erase(id);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath) {
  addTextureData(id, textureData, configFilePath, nullptr);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath, std::vector<gx::Ref*>* displaced) {
  // Texture records follow the same path as armatures and animations, with their names in a list
  // of their own.
  RegistryLock lock(DataReaderHelper::addDataMutex());
  relativeData(configFilePath).textures.push_back(id);
  store(_textureDatas, id, textureData, displaced);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id) {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  return _textureDatas.at(id);
}

void ArmatureDataManager::removeTextureData(const std::string& id) {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  _textureDatas.erase(id);
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

bool ArmatureDataManager::isAutoLoadSpriteFile() {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  return _autoLoadSpriteFile;
}

// One flag serves all loads, so the four file entry points each set it before they call the
// loader.
void ArmatureDataManager::setAutoLoadSpriteFile(bool autoLoad) {
  RegistryLock lock(DataReaderHelper::addDataMutex());
  _autoLoadSpriteFile = autoLoad;
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
  // A path seen for the first time has no record yet, so this returns at once; it matters when a
  // loaded file is asked for again.
  restoreSpriteSheets(configFilePath);
  addRelativeData(configFilePath);
  setAutoLoadSpriteFile(true);
  DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath) {
  restoreSpriteSheets(configFilePath);
  addRelativeData(configFilePath);
  // The caller names the sheet, so the ones listed inside the file are not to be loaded as well.
  setAutoLoadSpriteFile(false);
  DataReaderHelper::getInstance()->addDataFromFile(configFilePath);
  addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, gx::Ref* target,
                                                   gx::SEL_SCHEDULE selector) {
  restoreSpriteSheets(configFilePath);
  addRelativeData(configFilePath);
  setAutoLoadSpriteFile(true);
  // Returns before the file is delivered; the caller should wait for `selector` before relying on
  // its records.
  DataReaderHelper::getInstance()->addDataFromFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, gx::Ref* target,
                                                   gx::SEL_SCHEDULE selector) {
  restoreSpriteSheets(configFilePath);
  addRelativeData(configFilePath);
  setAutoLoadSpriteFile(false);
  DataReaderHelper::getInstance()->addDataFromFileAsync(imagePath, plistPath, configFilePath, target, selector);
  // Runs on the calling thread without waiting for the loader, so the sheet can be added before
  // the armature data arrives.
  addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath) {
  {
    // The block keeps the lock to the bookkeeping, so the loader thread is not held up while the
    // sheet is loaded below.
    RegistryLock lock(DataReaderHelper::addDataMutex());
    relativeData(configFilePath).plistFiles.push_back(plistPath);
    // Keyed by list path: adding the same list with another image replaces the image that a later
    // restore will use.
    _sheetImages[plistPath] = imagePath;
  }
  SpriteFrameCacheHelper::getInstance()->addSpriteFrameFromFile(plistPath, imagePath);
}

void ArmatureDataManager::restoreSpriteSheets(const std::string& configFilePath) {
  std::vector<std::pair<std::string, std::string>> sheets;  // list and image
  {
    RegistryLock lock(DataReaderHelper::addDataMutex());
    auto found = _relativeDatas.find(configFilePath);
    if (found == _relativeDatas.end()) return;
    // Copies the pairs so the cache work can run unlocked. List and image are recorded together
    // under the lock, so each list here has its image.
    for (const std::string& plist : found->second.plistFiles) sheets.emplace_back(plist, _sheetImages[plist]);
  }
  gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
  SpriteFrameCacheHelper* helper = SpriteFrameCacheHelper::getInstance();
  for (const auto& [plist, image] : sheets) {
    // Calls the helper directly, since this class's own `addSpriteFrameFromFile` would record the
    // sheet for the file a second time.
    if (!cache->isPlistLoaded(plist)) helper->addSpriteFrameFromFile(plist, image);
  }
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath) {
  RelativeData data;
  {
    // The remove functions below take the same lock again, which works only because the mutex is
    // recursive. Holding it throughout makes the file's records vanish in one step for the loader
    // thread.
    RegistryLock lock(DataReaderHelper::addDataMutex());
    auto found = _relativeDatas.find(configFilePath);
    // Copied because the sheets are removed after the lock is released. An unknown path leaves the
    // copy empty and the loops do nothing.
    if (found != _relativeDatas.end()) data = found->second;
    for (const std::string& name : data.armatures) removeArmatureData(name);
    for (const std::string& name : data.animations) removeAnimationData(name);
    for (const std::string& name : data.textures) removeTextureData(name);
  }
  // Runs once per recorded entry, so a sheet added twice for the file is also removed twice. Its
  // image stays in `_sheetImages`, where another file using the same list may need it.
  for (const std::string& plist : data.plistFiles) SpriteFrameCacheHelper::getInstance()->removeSpriteFrameFromFile(plist);
  {
    RegistryLock lock(DataReaderHelper::addDataMutex());
    _relativeDatas.erase(configFilePath);
  }
  // Done even for a path without a record, and last, so the path becomes loadable only after its
  // old contents are gone.
  DataReaderHelper::getInstance()->removeConfigFile(configFilePath);
}

}  // namespace studio
