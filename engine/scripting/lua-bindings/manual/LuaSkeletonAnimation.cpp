/*
 * Delegates loading to createLoaded and ties script handler registrations to the node's lifetime.
 */
#include "scripting/lua-bindings/manual/LuaSkeletonAnimation.h"

#include "scripting/lua/ScriptHandlerMgr.h"

namespace gx {

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                           const std::string& atlasFile, float scale) {
  return createLoaded<LuaSkeletonAnimation>(skeletonDataFile, atlasFile, scale);
}

// Runs before the base destructors, so handlers go while the base is whole.
LuaSkeletonAnimation::~LuaSkeletonAnimation() { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this); }

}  // namespace gx
