// Encrypted script files: every input is loaded as a chunk that carries the sign, so the
// decryption and its length checks see it whole; a chunk that decrypts is compiled, never run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scripting/lua/LuaStack.h"

namespace {

const std::string kSign = "FZSG";

gx::LuaStack* fuzzStack() {
  static gx::LuaStack* stack = [] {
    gx::LuaStack* created = gx::LuaStack::create();
    created->retain();
    created->setXXTEAKeyAndSign("fuzkey", 6, kSign.data(), static_cast<int>(kSign.size()));
    return created;
  }();
  return stack;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gx::LuaStack* stack = fuzzStack();
  lua_State* L = stack->getLuaState();
  const std::string chunk = kSign + std::string(reinterpret_cast<const char*>(data), size);
  stack->luaLoadBuffer(L, chunk.data(), static_cast<int>(chunk.size()), "fuzz.lua");
  lua_settop(L, 0);
  return 0;
}
