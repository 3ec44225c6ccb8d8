/*
 * Lets Lua scripts create skeleton animation nodes, queue or set animations on them, set their
 * blend factors and receive their notifications. Registering a handler turns a Lua function into
 * an integer id, stores it in a listener closure on the node and records the same id with
 * ScriptHandlerMgr under the node and kind. When the animation notifies, the closure builds one
 * table and calls the function through the engine's LuaStack. Kind numbers 0 to 3 tie the listener
 * switch, both lookup tables and the script's argument together. The module entry point runs
 * generated registration before adding type names.
 */
#include "scripting/lua-bindings/manual/lua_gx_skel_manual.h"

#include <string>
#include <typeinfo>

#include <lua.hpp>

#include "base/StringUtils.h"
#include "scripting/lua-bindings/GeneratedBindings.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua-bindings/manual/LuaSkeletonAnimation.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/LuaValue.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"
#include "math/NumberCasts.h"

// The generated setter that "setBlendFunc" hands other argument counts to.
int lua_gx_skel_SkeletonRenderer_setBlendFunc(lua_State* L);

namespace {

using gx::LuaSkeletonAnimation;
using gx::LuaValue;
using gx::LuaValueDict;
using gx::ScriptHandlerMgr;
using skel::SkeletonAnimation;
using skel::spEvent;
using skel::spEventType;
namespace manual = gx::lua_manual;

// The Lua class name that receivers are checked against and new nodes are pushed as;
// register_all_gx_skel_manual ties it to the C++ class.
constexpr const char* kSkeletonType = "sp.SkeletonAnimation";

// Notification kinds 0-3 and the handler types they are kept under.
constexpr ScriptHandlerMgr::HandlerType kHandlerTypes[] = {
    ScriptHandlerMgr::HandlerType::SKEL_START_LISTENER, ScriptHandlerMgr::HandlerType::SKEL_END_LISTENER,
    ScriptHandlerMgr::HandlerType::SKEL_COMPLETE_LISTENER,
    ScriptHandlerMgr::HandlerType::SKEL_EVENT_LISTENER};
// Indexed by the same kind as kHandlerTypes, so the two must keep one order: kind 2 is stored
// under SKEL_COMPLETE_LISTENER and reaches the script as "complete".
constexpr const char* kTypeNames[] = {"start", "end", "complete", "event"};

// Calls the script function `handler` with the table describing one notification.
int executeSkelEvent(SkeletonAnimation* node, int handler, spEventType type, int trackIndex, int loopCount,
                     const spEvent* event) {
  // A handler id of 0 stands for no function, so there is nothing to call.
  if (node == nullptr || handler == 0) return 0;
  gx::LuaStack* stack = manual::engineStack();
  if (stack == nullptr || stack->getLuaState() == nullptr) return 0;
  // A track without a current entry still notifies: its "animation" field is then an empty string
  // rather than missing.
  const skel::spTrackEntry* entry = node->getCurrent(trackIndex);
  LuaValueDict notification;
  notification["type"] = LuaValue::stringValue(kTypeNames[type]);
  notification["trackIndex"] = LuaValue::intValue(trackIndex);
  notification["animation"] = LuaValue::stringValue(entry != nullptr ? entry->animation->name : "");
  notification["loopCount"] = LuaValue::intValue(loopCount);
  // Only the event listener passes an event, so "eventData" is absent from start, end and complete
  // notifications and a script must test for it before reading its fields.
  if (event != nullptr) {
    LuaValueDict eventData;
    eventData["name"] = LuaValue::stringValue(event->data->name);
    eventData["intValue"] = LuaValue::intValue(event->intValue);
    eventData["floatValue"] = LuaValue::floatValue(event->floatValue);
    eventData["stringValue"] = LuaValue::stringValue(event->stringValue);
    notification["eventData"] = LuaValue::dictValue(eventData);
  }
  // The names and values come from the skeleton's data file.
  return stack->callHandler(handler, {"skeleton event", kTypeNames[type]},
                            [stack, &notification](lua_State*) {
                              stack->pushLuaValueDict(notification);
                              return 1;
                            });
}

// Installs the node's listener of `kind` so that it calls `handler`.
void installListener(SkeletonAnimation* node, int kind, int handler) {
  switch (kind) {
    case skel::SP_ANIMATION_START:
      // Start, end and event notifications carry no loop number, so they report a loopCount of 0;
      // only the complete listener passes on a real one.
      node->setStartListener([node, handler](int track) {
        executeSkelEvent(node, handler, skel::SP_ANIMATION_START, track, 0, nullptr);
      });
      break;
    case skel::SP_ANIMATION_END:
      node->setEndListener([node, handler](int track) {
        executeSkelEvent(node, handler, skel::SP_ANIMATION_END, track, 0, nullptr);
      });
      break;
    case skel::SP_ANIMATION_COMPLETE:
      node->setCompleteListener([node, handler](int track, int loopCount) {
        executeSkelEvent(node, handler, skel::SP_ANIMATION_COMPLETE, track, loopCount, nullptr);
      });
      break;
    // Reached for kind 3 alone, because registerSkelEventHandler turns away numbers outside 0 to 3
    // before calling this.
    default:
      node->setEventListener([node, handler](int track, spEvent* event) {
        executeSkelEvent(node, handler, skel::SP_ANIMATION_EVENT, track, 0, event);
      });
      break;
  }
}

}  // namespace

namespace gx::lua_skel {

// sp.SkeletonAnimation:create(skeletonFile, atlasFile [, scale]); nil when the files do not load.
int create(lua_State* L) {
  // The optional span admits two or three arguments after the class; the scale is the only one
  // that may be left out.
  return lua::bind<void>(
      L,
      lua::manualEntry(
          nullptr, 2,
          "'createWithFile' function of SkeletonAnimation has wrong number of arguments: %d, was "
          "expecting %d\n"),
      [&](lua::Arg skeleton, lua::Arg atlas, lua::Span<0, 1> scale) {
        const std::string skeletonFile = tolua_tostring(L, skeleton.index, "");
        const std::string atlasFile = tolua_tostring(L, atlas.index, "");
        const float scaleValue =
            scale.count == 1 ? static_cast<float>(tolua_tonumber(L, scale.first, 1)) : 1.0f;
        LuaSkeletonAnimation* node =
            LuaSkeletonAnimation::createWithFile(skeletonFile, atlasFile, scaleValue);
        // A failed load gives the script nil instead of an error, so callers have to check the
        // result before using the node.
        if (node == nullptr) {
          lua_pushnil(L);
        } else {
          toluafix_pushusertype_ccobject(L, static_cast<int>(node->_ID), &node->_luaID, node, kSkeletonType);
        }
        return lua::Pushed{1};
      });
}

int registerSkelEventHandler(lua_State* L) {
  tolua_Error err;
  // Slot 1 is the node, slot 2 the function and slot 3 the kind; requiring nothing in slot 4
  // rejects calls with extra arguments.
  if (!tolua_isusertype(L, 1, kSkeletonType, 0, &err) ||
      !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 3, 0, &err) ||
      !tolua_isnoobj(L, 4, &err)) {
    tolua_error(L, "#ferror in function 'registerSkelEventHandler'.", &err);
    return 0;
  }
  auto* node = static_cast<SkeletonAnimation*>(tolua_tousertype(L, 1, nullptr));
  // Tested before the function is referenced, so this exit has no id to release.
  if (node == nullptr) return 0;
  // From here on the id keeps the Lua function referenced, so each way out must either record it
  // with ScriptHandlerMgr or release it.
  const int handler = toluafix_ref_function(L, 2, 0);
  const int kind = gx::saturatingCast<int>(tolua_tonumber(L, 3, 0));
  if (kind < 0 || kind > 3) {
    // No listener of that kind: the function is not kept.
    manual::releaseFunction(handler);
    return 0;
  }
  installListener(node, kind, handler);
  // Recording the id under the node and the kind's handler type is what lets
  // unregisterSkelEventHandler find it again without being given the function.
  ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, kHandlerTypes[kind]);
  return 0;
}

// Takes the node and the kind number only; the handler is looked up by that pair, the same key
// registration stored it under.
int unregisterSkelEventHandler(lua_State* L) {
  tolua_Error err;
  if (!tolua_isusertype(L, 1, kSkeletonType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
      !tolua_isnoobj(L, 3, &err)) {
    tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
    return 0;
  }
  auto* node = static_cast<SkeletonAnimation*>(tolua_tousertype(L, 1, nullptr));
  if (node == nullptr) return 0;
  const int kind = gx::saturatingCast<int>(tolua_tonumber(L, 2, 0));
  ScriptHandlerMgr::getInstance()->removeObjectHandler(node,
                                                       kHandlerTypes[kind >= 0 && kind <= 3 ? kind : 0]);
  return 0;
}

// node:setBlendFunc(src, dst); any other count is the renderer's setBlendFunc(BlendFunc).
int setBlendFunc(lua_State* L) {
  // Every count is taken: the renderer's wrapper words the errors of the counts it refuses.
  return lua::bind<void>(
      L, lua::manualEntry("setBlendFunc", 1, lua::CountEnding::BlankLineFeed),
      [&](lua::Arg sourceArg, lua::Arg destinationArg) {
        auto* node =
            manual::self<SkeletonAnimation>(L, kSkeletonType, "tolua_skel_SkeletoneAnimation_setBlendFunc");
        const std::string name = gx::StringUtils::format("%s%s", kSkeletonType, ":setBlendFunc");
        int source = 0, destination = 0;
        // The two conversions are separate statements, so the second runs even when the first
        // fails; the blend function changes only if both succeed.
        const bool sourceOk = luaval_to_int32(L, sourceArg.index, &source, name.c_str());
        const bool destinationOk = luaval_to_int32(L, destinationArg.index, &destination, name.c_str());
        if (sourceOk && destinationOk) {
          node->setBlendFunc({static_cast<GLenum>(source), static_cast<GLenum>(destination)});
        }
        return lua::Pushed{0};
      },
      [&](lua::AnyCount) { return lua::Pushed{lua_gx_skel_SkeletonRenderer_setBlendFunc(L)}; });
}

// node:addAnimation(trackIndex, name, loop [, delay]): the node, or nothing when an argument
// does not convert.
int addAnimation(lua_State* L) {
  return lua::bind<void>(
      L, lua::manualEntry("addAnimation", 3, manual::kWrongCountBlank),
      [&](lua::Arg track, lua::Arg animation, lua::Arg loops, lua::Span<0, 1> delayArg) {
        auto* node =
            manual::self<SkeletonAnimation>(L, kSkeletonType, "lua_gx_skel_SkeletonAnimation_addAnimation");
        int trackIndex = 0;
        std::string name;
        bool loop = false;
        double delay = 0;
        const char* qualified = "sp.SkeletonAnimation:addAnimation";
        // The checks stop at the first failure and come before any engine call, so a bad argument
        // leaves the node's animations as they were. The delay is converted only when given and
        // otherwise stays 0.
        if (!luaval_to_int32(L, track.index, &trackIndex, qualified) ||
            !luaval_to_std_string(L, animation.index, &name, qualified) ||
            !luaval_to_boolean(L, loops.index, &loop, qualified) ||
            (delayArg.count == 1 && !luaval_to_number(L, delayArg.first, &delay, qualified))) {
          return lua::Pushed{0};
        }
        node->addAnimation(trackIndex, name, loop, static_cast<float>(delay));
        // Cutting the stack to slot 1 leaves the receiver on top as the result, which lets scripts
        // chain calls. With a delay given, five slots (node, track, name, loop, delay) shrink to
        // one.
        lua_settop(L, 1);
        return lua::Pushed{1};
      });
}

// node:setAnimation(trackIndex, name, loop): the node, or nothing when an argument does not
// convert. The track entry stays with the engine.
int setAnimation(lua_State* L) {
  manual::requireArgumentCount(L, manual::kWrongCountBlank, "setAnimation", {3}, 3);
  auto* node =
      manual::self<SkeletonAnimation>(L, kSkeletonType, "lua_gx_skel_SkeletonAnimation_setAnimation");
  int trackIndex = 0;
  std::string name;
  bool loop = false;
  const char* qualified = "sp.SkeletonAnimation:setAnimation";
  // Slot 1 holds the node, so the three counted arguments sit in slots 2 to 4. Nothing is set on
  // the node unless all of them convert.
  if (!luaval_to_int32(L, 2, &trackIndex, qualified) || !luaval_to_std_string(L, 3, &name, qualified) ||
      !luaval_to_boolean(L, 4, &loop, qualified)) {
    return 0;
  }
  node->setAnimation(trackIndex, name, loop);
  lua_settop(L, 1);
  return 1;
}

}  // namespace gx::lua_skel

// The hand-written entries are rows of tables/skel.toml; what is left is the node class the
// script-facing animation is pushed as.
int register_all_gx_skel_manual(lua_State* L) {
  if (L == nullptr) return 0;
  // Keyed by the C++ runtime type name, so a push that looks up an object's actual class finds the
  // script class for LuaSkeletonAnimation, the type that create makes.
  g_luaType[typeid(LuaSkeletonAnimation).name()] = kSkeletonType;
  g_typeCast["SkeletonAnimation"] = kSkeletonType;
  return 0;
}

int register_skel_module(lua_State* L) {
  // This pushes one value whatever the global holds, even nil, so the pop below stands outside the
  // table check and runs on both paths.
  lua_getglobal(L, "_G");
  if (lua_istable(L, -1)) {
    register_all_gx_skel(L);
    register_all_gx_skel_manual(L);
  }
  lua_pop(L, 1);
  return 1;
}
