// The hand-written functions of the armature classes and of the timeline action in module
// "ccs": the movement and frame callbacks of an armature's player, the asynchronous load of
// armature files with a progress function, the bone's ignore flag and collider detector, the
// timeline cache's singleton getter and the timeline's frame-event callback.
//
// Armature callbacks reach scripts through the handler type ARMATURE_WRAPPER_CALLBACK, kept for
// a small carrier object, LuaArmatureWrapper, that the callback holds: replacing the callback or
// destroying the player destroys the last holder, and the script host releases the function.
#pragma once

#include "base/Ref.h"

struct lua_State;

namespace gx::lua_armature {

class LuaArmatureWrapper : public gx::Ref {
 public:
  static LuaArmatureWrapper* create();
  ~LuaArmatureWrapper() override = default;

  // The data manager's progress selector: hands the percent to the wrapper's function.
  virtual void addArmatureFileInfoAsyncCallback(float percent);
};

int ArmatureAnimation_setMovementEventCallFunc(lua_State* L);
int ArmatureAnimation_setFrameEventCallFunc(lua_State* L);
int ArmatureDataManager_addArmatureFileInfoAsync(lua_State* L);
int Bone_setIgnoreMovementBoneData(lua_State* L);
int Bone_getIgnoreMovementBoneData(lua_State* L);
// Nil without a detector; a tracked userdata without functions for a bone that has one.
int Bone_getColliderDetector(lua_State* L);
int ActionTimelineCache_getInstance(lua_State* L);
int ActionTimeline_setFrameEventCallFunc(lua_State* L);

}  // namespace gx::lua_armature
