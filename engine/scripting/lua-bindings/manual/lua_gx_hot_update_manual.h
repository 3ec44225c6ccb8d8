// The hand-written rows of the hot updaters' script classes (tables/hot_update.toml): the
// single-package updater's script delegate, a bridge that calls the functions a script
// registers for it under handler types 31 (progress), 32 (success) and 33 (error), and the
// create of "cc.EventListenerAssetsManagerEx", whose listener calls a script function with
// each "cc.EventAssetsManagerEx".
#pragma once

#include "base/Ref.h"
#include "network/AssetsManager.h"

struct lua_State;

namespace gx {

// The updater's user object and delegate: forwards each delivery to the function registered
// for the bridge under its type.
class LuaAssetsManagerDelegateProtocol : public Ref, public extension::AssetsManagerDelegateProtocol {
 public:
  void onError(extension::AssetsManager::ErrorCode errorCode) override;
  void onProgress(int percent) override;
  void onSuccess() override;
};

}  // namespace gx

namespace gx::lua_extension {
int AssetsManager_setDelegate(lua_State* L);
int EventListenerAssetsManagerEx_create(lua_State* L);
}  // namespace gx::lua_extension
