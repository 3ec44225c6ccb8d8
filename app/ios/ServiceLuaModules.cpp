#include "ios/ServiceLuaModules.h"

#include "host/Services.h"
#include "scripting/lua/LuaStack.h"

namespace shell {

namespace {

std::vector<ServiceCall>& calls() {
  static std::vector<ServiceCall> recorded;
  return recorded;
}

// Records a call under the name in upvalue 1, every argument as text.
void record(lua_State* L) {
  ServiceCall call{lua_tostring(L, lua_upvalueindex(1)), {}};
  for (int i = 1; i <= lua_gettop(L); ++i) {
    const int type = lua_type(L, i);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
      size_t length = 0;
      lua_pushvalue(L, i);  // converting a number in place would change the argument
      const char* text = lua_tolstring(L, -1, &length);
      call.arguments.emplace_back(text, length);
      lua_pop(L, 1);
    } else if (type == LUA_TBOOLEAN) {
      call.arguments.emplace_back(lua_toboolean(L, i) ? "true" : "false");
    } else {
      call.arguments.emplace_back(lua_typename(L, type));
    }
  }
  calls().push_back(std::move(call));
}

int recordOnly(lua_State* L) {
  record(L);
  return 0;
}

// The manager is the class table itself: there is one.
int getInstance(lua_State* L) {
  record(L);
  lua_pushvalue(L, lua_upvalueindex(2));
  return 1;
}

int getChannelId(lua_State* L) {
  record(L);
  const std::string channel = agentsdk::framework::AgentManager::getInstance()->getChannelId();
  lua_pushlstring(L, channel.data(), channel.size());
  return 1;
}

// The stand-in logs every player in at once, as the local player.
int login(lua_State* L) {
  record(L);
  const int callback = lua_isfunction(L, 1) ? 1 : 2;  // agent.login(f) or agent:login(f)
  if (!lua_isfunction(L, callback)) return 0;
  auto answer = [](lua_State* state) {
    lua_pushinteger(state, 0);
    lua_pushliteral(state, "local");
    return 2;
  };
  lua_pushvalue(L, callback);
  gx::LuaStack* stack = gx::LuaStack::fromState(L);
  if (stack == nullptr) {
    // A state without the script host (a test's own): inside the script's call.
    gx::LuaStack::callInScript(L, answer(L), 0);
    return 0;
  }
  // Called from a coroutine, the function moves to the state's own stack, where the call runs.
  if (L != stack->getLuaState()) lua_xmove(L, stack->getLuaState(), 1);
  stack->dispatch({{"login callback"}, gx::ScriptCallee::pushed(), answer, 0});
  return 0;
}

struct Method {
  const char* name;
  lua_CFunction function;
};

// Adds the methods to the class table on top of the stack, each a closure over its recorded
// name and the class table.
void addMethods(lua_State* L, const char* className, const Method* methods, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    lua_pushfstring(L, "%s.%s", className, methods[i].name);
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, methods[i].function, 2);
    lua_setfield(L, -2, methods[i].name);
  }
}

// Pushes the class table `name` of the table on top, making it when it is missing.
void pushClassTable(lua_State* L, const char* name) {
  lua_getfield(L, -1, name);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setfield(L, -3, name);
}

// Adds the methods to agentsdk.AgentManager, under the global table on top of the stack.
void addAgentMethods(lua_State* L, const Method* methods, size_t count) {
  const int top = lua_gettop(L);
  pushClassTable(L, "agentsdk");
  pushClassTable(L, "AgentManager");
  addMethods(L, "AgentManager", methods, count);
  lua_settop(L, top);
}

template <size_t N>
int registerAnalyticsClass(lua_State* L, const char* className, const Method (&methods)[N]) {
  const int top = lua_gettop(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  pushClassTable(L, className);
  addMethods(L, className, methods, N);
  lua_settop(L, top);
  return 0;
}

int registerGameAnalytics(lua_State* L) {
  static const Method kMethods[] = {{"onEvent", recordOnly}};
  return registerAnalyticsClass(L, "GameAnalytics", kMethods);
}

int registerAccount(lua_State* L) {
  static const Method kMethods[] = {{"setAccount", recordOnly}, {"setLevel", recordOnly}};
  return registerAnalyticsClass(L, "GameAnalyticsAccount", kMethods);
}

int registerMission(lua_State* L) {
  static const Method kMethods[] = {
      {"onBegin", recordOnly}, {"onCompleted", recordOnly}, {"onFailed", recordOnly}};
  return registerAnalyticsClass(L, "GameAnalyticsMission", kMethods);
}

int registerVirtualCurrency(lua_State* L) {
  static const Method kMethods[] = {
      {"onChargeRequest", recordOnly}, {"onChargeSuccess", recordOnly}, {"onReward", recordOnly}};
  return registerAnalyticsClass(L, "GameAnalyticsVirtualCurrency", kMethods);
}

int registerItem(lua_State* L) {
  static const Method kMethods[] = {{"onPurchase", recordOnly}, {"onUse", recordOnly}};
  return registerAnalyticsClass(L, "GameAnalyticsItem", kMethods);
}

}  // namespace

const std::vector<ServiceCall>& scriptServiceCalls() {
  return calls();
}

void resetScriptServiceCalls() {
  calls().clear();
}

int luaopen_agentsdk_framework(lua_State* L) {
  static const Method kMethods[] = {
      {"getInstance", getInstance}, {"getChannelId", getChannelId}, {"loadAllPlugins", recordOnly}};
  addAgentMethods(L, kMethods, sizeof(kMethods) / sizeof(kMethods[0]));
  return 0;
}

int luaopen_agentsdk_framework_manual(lua_State* L) {
  static const Method kMethods[] = {{"login", login}, {"logout", recordOnly}};
  addAgentMethods(L, kMethods, sizeof(kMethods) / sizeof(kMethods[0]));
  return 0;
}

const ServiceRegistration kGameAnalyticsRegistrations[5] = {
    registerGameAnalytics, registerAccount, registerMission, registerVirtualCurrency, registerItem,
};

}  // namespace shell
