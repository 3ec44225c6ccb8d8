/*
 * Turns Lua calls on armature players, the data manager, bones and action timelines into engine
 * calls, and engine callbacks back into Lua calls. Entry points on an object read it from stack
 * index 1 and their arguments from index 2 on, after checking the argument count. Movement, frame
 * and load-progress events are packed into a payload and sent through the script engine,
 * identified by the wrapper object their function was registered for. The timeline's frame event
 * calls its function by id on the Lua stack instead. Functions are stored and registered before
 * the engine receives the callback that needs them.
 */
#include "scripting/lua-bindings/manual/lua_gx_armature_manual.h"

#include <new>
#include <string>

#include <lua.hpp>

#include "base/Vector.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace gx::lua_armature {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
// One half of the key under which functions are recorded in ScriptHandlerMgr; the other half is
// the object, either a wrapper or an ActionTimeline.
constexpr HandlerType kWrapperHandler = HandlerType::ARMATURE_WRAPPER_CALLBACK;

// These are printf formats filled with the function name, the count received and the count
// expected, so each must keep one %s followed by two %d. Their spacing differs, as in the two
// blanks after "Bone", and scripts see the text as it stands.
constexpr const char* kAnimationCount =
    "'%s' function of ArmatureAnimation has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kManagerCount =
    "'%s' function of ArmatureDataManager has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kBoneCount = "'%s' function of Bone  has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kTimelineCount =
    "'%s' function of ActionTimeline has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kStaticCount = "%s has wrong number of arguments: %d, was expecting %d\n ";
// The Lua type of a bone's collider detector, which has no class: its userdata carry no
// functions.
constexpr const char* kDetectorType = "ccs.ColliderDetector";

// Hands one event to the wrapper's function through the script engine.
void sendToWrapper(LuaArmatureWrapper* wrapper, int kind, void* data) {
  LuaEngine* engine = LuaEngine::defaultEngine();
  if (engine == nullptr) return;
  // The payload and the event are locals, and data points at a local or parameter of the calling
  // callback, so the receiver must read them before handleEvent returns and may not keep the
  // pointers.
  ArmatureWrapperEventPayload payload{kind, data};
  ScriptHandlerEventData event(wrapper, &payload);
  engine->handleEvent(kWrapperHandler, &event);
}

// A function stored for a new wrapper that the returned vector holds (the callback's copies
// keep it alive; the script host releases the function when the last one goes).
gx::Vector<LuaArmatureWrapper*> wrapperFor(int handler) {
  gx::Vector<LuaArmatureWrapper*> holder;
  LuaArmatureWrapper* wrapper = LuaArmatureWrapper::create();
  holder.pushBack(wrapper);
  // With id 0 nothing is registered, but the holder still carries a wrapper, so callers build
  // their callback the same way and test the id inside it.
  if (handler != 0) ScriptHandlerMgr::getInstance()->addObjectHandler(wrapper, handler, kWrapperHandler);
  return holder;
}

studio::ArmatureAnimation* animationSelf(lua_State* L) {
  return lua_manual::self<studio::ArmatureAnimation>(L, "ccs.ArmatureAnimation", lua::manualEntryName(L));
}

// A path argument: a string or a number's text; anything else is refused by name.
std::string pathArgument(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) {
    // The reported number leaves out the object at index 1: a bad value at stack index 3 is named
    // argument #2.
    luaL_error(L, "'addArmatureFileInfoAsync' function of ArmatureDataManager: argument #%d is no path", index - 1);
  }
  // lua_tostring turns a number into text in place on the stack; building the string from a C
  // pointer ends the path at its first zero byte.
  return lua_tostring(L, index);
}

}  // namespace

LuaArmatureWrapper* LuaArmatureWrapper::create() {
  auto* wrapper = new (std::nothrow) LuaArmatureWrapper();
  // The caller gets no ownership: code that needs the wrapper after the autorelease pool drains
  // must retain it, as the vector in wrapperFor does.
  if (wrapper != nullptr) wrapper->autorelease();
  return wrapper;
}

void LuaArmatureWrapper::addArmatureFileInfoAsyncCallback(float percent) {
  // A load started without a function still reports progress here; it stops at this test instead
  // of sending an event nobody receives.
  if (ScriptHandlerMgr::getInstance()->getObjectHandler(this, kWrapperHandler) == 0) return;
  sendToWrapper(this, ArmatureWrapperEventPayload::ASYNC_LOAD_PROGRESS, &percent);
}

int ArmatureAnimation_setMovementEventCallFunc(lua_State* L) {
  studio::ArmatureAnimation* animation = animationSelf(L);
  lua::requireWordedCount(L, kAnimationCount, "setMovementEventCallFunc", 1, 1);
  // Stored only after the object and count checks, so a call refused by them leaves no function
  // reference behind.
  const int handler = lua_manual::storeFunction(L, 2);
  const gx::Vector<LuaArmatureWrapper*> holder = wrapperFor(handler);
  // The lambda copies the holder, so the wrapper lives as long as the engine keeps this callback;
  // capturing the bare pointer would leave it to the autorelease pool.
  animation->setMovementEventCallFunc(
      [handler, holder](studio::Armature* armature, studio::MovementEventType type, const std::string& id) {
        if (handler == 0) return;
        ArmatureMovementEventData data{armature, static_cast<int>(type), id};
        sendToWrapper(holder.at(0), ArmatureWrapperEventPayload::MOVEMENT_EVENT, &data);
      });
  return 0;
}

int ArmatureAnimation_setFrameEventCallFunc(lua_State* L) {
  studio::ArmatureAnimation* animation = animationSelf(L);
  lua::requireWordedCount(L, kAnimationCount, "setFrameEventCallFunc", 1, 1);
  const int handler = lua_manual::storeFunction(L, 2);
  const gx::Vector<LuaArmatureWrapper*> holder = wrapperFor(handler);
  animation->setFrameEventCallFunc(
      [handler, holder](studio::Bone* bone, const std::string& name, int origin, int current) {
        // The engine callback is installed even for id 0, which makes it a callback that does
        // nothing.
        if (handler == 0) return;
        ArmatureFrameEventData data{bone, name, origin, current};
        sendToWrapper(holder.at(0), ArmatureWrapperEventPayload::FRAME_EVENT, &data);
      });
  return 0;
}

int ArmatureDataManager_addArmatureFileInfoAsync(lua_State* L) {
  auto* manager = lua_manual::self<studio::ArmatureDataManager>(L, "ccs.ArmatureDataManager", lua::manualEntryName(L));
  const int argc = lua::requireWordedCount(L, kManagerCount, "addArmatureFileInfoAsync", {2, 4}, 2);
  std::string paths[3];
  const int pathCount = argc - 1;
  // Two arguments mean one path at index 2 and the function at 3; four mean paths at 2, 3 and 4
  // and the function at 5. Paths are read before the function is stored, so a refused path leaves
  // no reference behind.
  for (int i = 0; i < pathCount; ++i) paths[i] = pathArgument(L, 2 + i);
  const int handler = lua_manual::storeFunction(L, argc + 1);
  LuaArmatureWrapper* wrapper = LuaArmatureWrapper::create();
  if (handler != 0) ScriptHandlerMgr::getInstance()->addObjectHandler(wrapper, handler, kWrapperHandler);
  // The cast turns a member pointer of the derived class into the one the manager takes; it holds
  // only because the wrapper passed along with it is a LuaArmatureWrapper.
  const auto selector = static_cast<SEL_SCHEDULE>(&LuaArmatureWrapper::addArmatureFileInfoAsyncCallback);
  if (pathCount == 1) {
    manager->addArmatureFileInfoAsync(paths[0], wrapper, selector);
  } else {
    manager->addArmatureFileInfoAsync(paths[0], paths[1], paths[2], wrapper, selector);
  }
  return 0;
}

int Bone_setIgnoreMovementBoneData(lua_State* L) {
  auto* bone = lua_manual::self<studio::Bone>(L, "ccs.Bone", lua::manualEntryName(L));
  lua::requireWordedCount(L, kBoneCount, "setIgnoreMovementBoneData", 1, 1);
  // Lua truth applies: only nil and false clear the flag, while the number 0 sets it.
  bone->setIgnoreMovementBoneData(lua_toboolean(L, 2) != 0);
  return 0;
}

int Bone_getIgnoreMovementBoneData(lua_State* L) {
  auto* bone = lua_manual::self<studio::Bone>(L, "ccs.Bone", lua::manualEntryName(L));
  lua::requireWordedCount(L, kBoneCount, "getIgnoreMovementBoneData", 0, 0);
  lua_pushboolean(L, bone->getIgnoreMovementBoneData());
  return 1;
}

int Bone_getColliderDetector(lua_State* L) {
  auto* bone = lua_manual::self<studio::Bone>(L, "ccs.Bone", lua::manualEntryName(L));
  lua::requireArgumentCount(L, lua_manual::kWrongCount, "ccs.Bone:getColliderDetector", {0}, 0);
  studio::ColliderDetector* detector = bone->getColliderDetector();
  if (detector == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  tolua_usertype(L, kDetectorType);  // a type of its own, without functions
  toluafix_pushusertype_ccobject(L, static_cast<int>(detector->_ID), &detector->_luaID, detector, kDetectorType);
  return 1;
}

int ActionTimelineCache_getInstance(lua_State* L) {
  lua::requireWordedCount(L, kStaticCount, "ccs.ActionTimelineCache:getInstance", 0, 0);
  object_to_luaval<studio::timeline::ActionTimelineCache>(L, "ccs.ActionTimelineCache",
                                                          studio::timeline::ActionTimelineCache::getInstance());
  return 1;
}

int ActionTimeline_setFrameEventCallFunc(lua_State* L) {
  auto* timeline = lua_manual::self<studio::timeline::ActionTimeline>(L, "ccs.ActionTimeline", lua::manualEntryName(L));
  lua::requireWordedCount(L, kTimelineCount, "setFrameEventCallFunc", 1, 1);
  const int handler = lua_manual::storeFunction(L, 2);
  // Recorded for the timeline: released when replaced here or when the timeline dies.
  if (handler != 0) {
    ScriptHandlerMgr::getInstance()->addObjectHandler(timeline, handler, kWrapperHandler);
  } else {
    ScriptHandlerMgr::getInstance()->removeObjectHandler(timeline, kWrapperHandler);
  }
  // The lambda captures the id by value and not the timeline, so the callback does not keep its
  // own owner alive.
  timeline->setFrameEventCallFunc([handler](studio::timeline::Frame* frame) {
    LuaEngine* engine = LuaEngine::defaultEngine();
    // The engine and its stack are looked up at each event rather than captured, so a frame event
    // that arrives without a script host is dropped.
    if (engine == nullptr || engine->getLuaStack() == nullptr) return;
    engine->getLuaStack()->callHandler(handler, {"timeline frame event"}, [frame](lua_State* L) {
      object_to_luaval<Ref>(L, "ccs.Frame", frame);
      return 1;
    });
  });
  return 0;
}

}  // namespace gx::lua_armature
