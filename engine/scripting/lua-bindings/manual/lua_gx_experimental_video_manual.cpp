/*
 * Delivers a video player's events to a Lua function: the function is stored as an id, the
 * player's listener calls it by that id, and the id is recorded against the player.
 */
#include "scripting/lua-bindings/manual/lua_gx_experimental_video_manual.h"

#include <lua.hpp>

#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "ui/VideoPlayer.h"

namespace gx::lua_experimental_video {

namespace {
constexpr const char* kPlayerType = "ccexp.VideoPlayer";
}  // namespace

int VideoPlayer_addEventListener(lua_State* L) {
  if (L == nullptr) return 0;
  static const char* const kName = "ccexp.VideoPlayer:addEventListener";
  auto* player = lua_manual::self<experimental::ui::VideoPlayer>(
      L, kPlayerType, "lua_gx_experimental_video_VideoPlayer_addEventListener");
  lua::requireArgumentCount(L, lua::CountEnding::LineFeedBlank, kName, {1}, 1);
  const int handler = lua_manual::storeFunction(L, 2);
  player->addEventListener([handler](Ref* sender, experimental::ui::VideoPlayer::EventType event) {
    // The engine's stack is looked up at each event and not captured at registration; with no
    // stack the event is dropped.
    LuaStack* stack = lua_manual::engineStack();
    if (handler == 0 || stack == nullptr) return;
    stack->callHandler(handler, {"video player event"}, [sender, event](lua_State* L) {
      object_to_luaval<Ref>(L, kPlayerType, sender);
      lua_pushinteger(L, static_cast<int>(event));
      // The count must match the values pushed above, the player first and then the event number.
      return 2;
    });
  });
  // Released with the player, not left referenced after it.
  ScriptHandlerMgr::getInstance()->addCustomHandler(player, handler);
  return 0;
}

}  // namespace gx::lua_experimental_video
