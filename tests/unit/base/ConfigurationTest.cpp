// The configuration before any GL context: start-up values only, every capability off.
#include <gtest/gtest.h>

#include "base/Configuration.h"

TEST(Configuration, BeforeTheGLViewEveryCapabilityIsOff) {
  // The configuration is a shared instance, so one left by an earlier test is dropped first. Each
  // test here also destroys it at the end, to leave no state behind.
  gx::Configuration::destroyInstance();
  gx::Configuration* configuration = gx::Configuration::getInstance();
  EXPECT_EQ(configuration->getMaxTextureSize(), 0);
  EXPECT_FALSE(configuration->supportsNPOT());
  EXPECT_FALSE(configuration->supportsPVRTC());
  EXPECT_FALSE(configuration->supportsS3TC());
  EXPECT_FALSE(configuration->supportsATITC());
  EXPECT_FALSE(configuration->supportsETC());
  EXPECT_FALSE(configuration->supportsBGRA8888());
  EXPECT_FALSE(configuration->supportsShareableVAO());
  EXPECT_FALSE(configuration->checkForGLExtension("vertex_array_object"));
  // This is a count with a start-up value of one, unlike the texture size, which stays 0 until it
  // is known.
  EXPECT_EQ(configuration->getMaxSupportPointLightInShader(), 1);
  gx::Configuration::destroyInstance();
}

TEST(Configuration, UnstoredKeysAnswerTheCallersDefault) {
  gx::Configuration* configuration = gx::Configuration::getInstance();
  // Neither key is stored at start-up, so the passed value comes back with its type intact.
  EXPECT_EQ(configuration->getValue("gx.fps", gx::Value(60)).asInt(), 60);
  EXPECT_EQ(configuration->getValue("gx.gl.projection", gx::Value("3d")).asString(), "3d");
  // No default is passed here, and the answer is still true.
  EXPECT_TRUE(configuration->getValue("gx.compiled_with_gl_state_cache").asBool());
  gx::Configuration::destroyInstance();
}

TEST(Configuration, InfoListsTheStartUpValues) {
  std::string info = gx::Configuration::getInstance()->getInfo();
  // The newline is part of the search, so a longer value such as "gx 3.45" would not match.
  EXPECT_NE(info.find("gx.version: gx 3.4\n"), std::string::npos) << info;
  EXPECT_NE(info.find("gx.build_type: RELEASE\n"), std::string::npos) << info;
  EXPECT_STREQ(gx::gxVersion(), "gx 3.4");
  gx::Configuration::destroyInstance();
}
