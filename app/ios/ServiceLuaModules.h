// The Lua face of the closed services' local stand-ins: what a game's scripts call of the
// channel framework and of the analytics service. Like the stand-ins themselves they record
// each call (by "Class.method", with its arguments as text) and answer what a script expects:
//   agentsdk.AgentManager: getInstance(), getChannelId(), loadAllPlugins() (generated part);
//                          login(callback) -> callback(0, "local"), logout() (hand-written part)
//   GameAnalytics.onEvent(id [, label]), GameAnalyticsAccount.setAccount(id) / setLevel(n),
//   GameAnalyticsMission.onBegin(id) / onCompleted(id) / onFailed(id, cause),
//   GameAnalyticsVirtualCurrency.onChargeRequest(order, item, amount, currency) /
//                                onChargeSuccess(order) / onReward(amount, reason),
//   GameAnalyticsItem.onPurchase(item, count, price) / onUse(item, count)
#pragma once

#include <string>
#include <vector>

#include <lua.hpp>

namespace shell {

// One call a script made of a service.
struct ServiceCall {
  std::string name;                    // "GameAnalyticsMission.onBegin"
  std::vector<std::string> arguments;  // as text ("nil", "table" for values without one)
};
const std::vector<ServiceCall>& scriptServiceCalls();
void resetScriptServiceCalls();

// The channel framework's module, in two parts; each takes the global table on top of the
// Lua stack and leaves the stack as it found it.
int luaopen_agentsdk_framework(lua_State* L);
int luaopen_agentsdk_framework_manual(lua_State* L);

// The analytics service's registrations, one per class, in order: the service, account,
// mission, virtual currency, item.
using ServiceRegistration = int (*)(lua_State*);
extern const ServiceRegistration kGameAnalyticsRegistrations[5];

}  // namespace shell
