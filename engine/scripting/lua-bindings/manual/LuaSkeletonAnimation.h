// The animated skeleton that scripts make: a SkeletonAnimation that drops the script handlers
// registered for it when it is destroyed. Scripts see it as "sp.SkeletonAnimation".
#pragma once

#include <string>

#include "editor-support/skel/SkeletonAnimation.h"

namespace gx {

class LuaSkeletonAnimation : public skel::SkeletonAnimation {
 public:
  // The node over the two files, autoreleased; null (logged) when they do not load.
  static LuaSkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                              float scale = 1);

 protected:
  friend class skel::SkeletonRenderer;
  LuaSkeletonAnimation() = default;
  ~LuaSkeletonAnimation() override;
};

}  // namespace gx
