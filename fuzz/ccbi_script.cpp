// .ccbi documents with script controllers, read as a Lua game reads them: through cc.CCBProxy
// under the Lua engine, every document and owner callback bound to a Lua function, every
// outlet typed for the script, every timeline callback the document names given a Lua call.
// The root is then shown on the stage: the auto-play sequence and each sequence in turn run
// for a few frames (by the ids 0 to 7), drawn and touched. The input is readable as "input.ccbi" and "inner.ccbi"
// in a scratch folder (a document may embed itself), beside an image "red.png".
#include <string>
#include <vector>

#include "2d/Node.h"
#include "FuzzLua.h"
#include "FuzzStage.h"
#include "FuzzSupport.h"
#include "platform/FileUtils.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace {

const char* const kLoad = R"lua(
function __fzCcbLoad(name)
  __fzCcb = nil
  local proxy = cc.CCBProxy:create()
  local reader = proxy:createCCBReader()
  local root = proxy:readCCBFromFile(name, reader, false)
  if root == nil then return nil end
  local manager = reader:getActionManager()
  local noop = function() end
  local function bind(nodes, events)
    for i, node in ipairs(nodes or {}) do proxy:setCallback(node, noop, (events or {})[i] or 1) end
  end
  bind(manager:getDocumentCallbackNodes(), manager:getDocumentCallbackControlEvents())
  bind(reader:getOwnerCallbackNodes(), reader:getOwnerCallbackControlEvents())
  for _, node in ipairs(manager:getDocumentOutletNodes() or {}) do proxy:getNodeTypeName(node) end
  for _, node in ipairs(reader:getOwnerOutletNodes() or {}) do proxy:getNodeTypeName(node) end
  for _, callback in ipairs(manager:getKeyframeCallbacks() or {}) do
    manager:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(noop), callback)
  end
  root:retain()
  manager:retain()
  __fzCcb = { root = root, manager = manager }
  return root
end
-- Sequence ids of a document are small; an id that no sequence has runs nothing.
function __fzCcbSequence(index)
  __fzCcb.manager:runAnimationsForSequenceIdTweenDuration(index - 1, 0.1)
  return true
end
function __fzCcbDrop()
  if __fzCcb == nil then return end
  __fzCcb.root:release()
  __fzCcb.manager:release()
  __fzCcb = nil
end
)lua";

std::string setUpScriptStage() {
  gxfuzz::luaStage();
  gxfuzz::runLua(kLoad);
  return gxfuzz::searchScratchFolderWithImage();
}

gx::Node* loadRoot() {
  lua_State* state = gxfuzz::luaStage();
  lua_getglobal(state, "__fzCcbLoad");
  lua_pushstring(state, "input.ccbi");
  if (lua_pcall(state, 1, 1, 0) != 0) {
    // A script error from a binding is an answer about this input, not a finding.
    lua_settop(state, 0);
    return nullptr;
  }
  gx::Node* root = nullptr;
  if (!lua_isnil(state, -1)) luaval_to_object<gx::Node>(state, -1, "cc.Node", &root);
  lua_settop(state, 0);
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = setUpScriptStage();
  if (!gxfuzz::writeDocumentInput(data, size, ".ccbi")) return -1;
  if (gx::Node* root = loadRoot()) {
    gxfuzz::showOnStage(root, 12, true);
    for (int index = 1; index <= 8; ++index) {
      lua_State* state = gxfuzz::luaStage();
      lua_getglobal(state, "__fzCcbSequence");
      lua_pushinteger(state, index);
      const bool ran = lua_pcall(state, 1, 1, 0) == 0 && lua_toboolean(state, -1);
      lua_settop(state, 0);
      if (!ran) break;
      gxfuzz::showOnStage(root, 12, false);
    }
  }
  gxfuzz::runLua("__fzCcbDrop()");
  gxfuzz::endFrame();
  return 0;
}
