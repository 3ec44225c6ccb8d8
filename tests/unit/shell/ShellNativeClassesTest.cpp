/*
 * Registers the shell's native classes and calls them by class name and selector, the way a
 * script's request would name them. Results are read from the returned value or from the shared
 * services behind the classes, which live as long as the process and so are reset before use.
 */
#include <gtest/gtest.h>

#include "host/NativeClassRegistry.h"
#include "host/Services.h"
#include "shell/ShellNativeClasses.h"

namespace {

host::NativeCallResult callShellClass(const std::string& className, const std::string& selector,
                                      const host::NativeDictionary& argument = {}) {
  const host::NativeClass* nativeClass = host::NativeClassRegistry::shared().findClass(className);
  // ADD_FAILURE records the failure without leaving the function, so the empty result is returned
  // to keep the caller from going through a null method.
  if (nativeClass == nullptr || nativeClass->findMethod(selector) == nullptr) {
    ADD_FAILURE() << className << " " << selector << " is not registered";
    return {};
  }
  return host::NativeClassRegistry::invoke(*nativeClass->findMethod(selector), argument);
}

TEST(ShellNativeClasses, TheStandInsAnswerScripts) {
  gx::ShellSettings settings;
  settings.channelWrapperClass = "TestChannel";
  host::ChannelPlatform::shared().reset();
  host::ChannelPlatform::shared().setClassName("TestChannel");
  host::ChatService::shared().reset();
  gx::registerShellNativeClasses(settings);

  EXPECT_TRUE(callShellClass("TestChannel", "application:", {{"openURL", "game://back"}}).value.asBoolean());
  ASSERT_EQ(host::ChannelPlatform::shared().handled().size(), 1u);
  EXPECT_EQ(host::ChannelPlatform::shared().handled()[0].at("openURL"), "game://back");

  EXPECT_EQ(callShellClass("AgentManager", "getChannelId").value.asString(), "000000");

  callShellClass("ChatService", "showChat:", {{"player", "p1"}, {"level", 3}});
  ASSERT_FALSE(host::ChatService::shared().calls().empty());
  EXPECT_EQ(host::ChatService::shared().calls().back(), "showChat");

  // The registry outlives the test, so the made-up class name is taken out again for the tests
  // that follow.
  host::NativeClassRegistry::shared().unregisterClass("TestChannel");
  host::ChannelPlatform::shared().reset();
}

}  // namespace
