// The process-wide dictionary of frame animations by name. Besides animations added by
// code it reads animation property lists in their two versions: version 1 names sprite
// frames with one delay per animation, version 2 gives every frame its delay units and user
// info and adds loops and the restore flag, and names the sprite sheets to load into the
// sprite-frame cache first. A list that does not have the shape of its version is refused
// whole (logged, nothing added); frame names the sprite-frame cache does not know are left
// out of their animations. Main thread only.
#pragma once

#include <string>

#include "2d/Animation.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"

namespace gx {

class AnimationCache : public Ref {
 public:
  // The cache, made on first use.
  static AnimationCache* getInstance();
  // Releases the cache and forgets it.
  static void destroyInstance();

  // A cache of its own, empty; scripts may make one beside the shared one.
  AnimationCache() = default;
  ~AnimationCache() override;
  bool init();

  // Stores the animation under the name, replacing (and releasing) one already there.
  void addAnimation(Animation* animation, const std::string& name);
  void removeAnimation(const std::string& name);
  Animation* getAnimation(const std::string& name);

  // Reads an animation list; sprite sheets it names are found relative to it.
  void addAnimationsWithFile(const std::string& plist);
  // Adds the animations of a list already read; `plist` is the list's name, for the sheets.
  void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

  static AnimationCache* s_sharedAnimationCache;  // the instance, one reference; null until first use

 protected:
  Map<std::string, Animation*> _animations;  // name → animation (retained)
};

}  // namespace gx
