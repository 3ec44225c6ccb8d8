/*
 * Connects class and method names that scripts use to the host's service objects. Each handler
 * turns the script's dictionary into what its service takes, and the service's answer, if it has
 * one, into a NativeValue.
 */
#include "shell/ShellNativeClasses.h"

#include "host/NativeClassRegistry.h"
#include "host/Services.h"

namespace gx {

namespace {

// The services take plain text pairs: each value as its text.
host::Dictionary textPairs(const host::NativeDictionary& dictionary) {
  host::Dictionary pairs;
  for (const auto& [key, value] : dictionary) pairs[key] = value.description();
  return pairs;
}

}  // namespace

void registerShellNativeClasses(const ShellSettings& settings) {
  host::NativeClassRegistry& registry = host::NativeClassRegistry::shared();
  // The handler below captures this copy, so it does not depend on `settings` living on after
  // registration.
  const std::string channelClass = settings.channelWrapperClass;
  registry.registerClass(channelClass)
      .addMethod("application:", [channelClass](const host::NativeDictionary& arguments) {
        return host::NativeValue(
            host::ChannelPlatform::shared().perform(channelClass, "application", textPairs(arguments)));
      });
  registry.registerClass("AgentManager").addMethod("getChannelId", [](const host::NativeDictionary&) {
    return host::NativeValue(agentsdk::framework::AgentManager::getInstance()->getChannelId());
  });
  registry.registerClass("ChatService").addMethod("showChat:", [](const host::NativeDictionary& player) {
    host::ChatService::shared().showChat(textPairs(player));
    // showChat gives nothing back, so the script receives an empty value.
    return host::NativeValue();
  });
}

}  // namespace gx
