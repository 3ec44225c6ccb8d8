// The configuration reads this machine's GL.
#include <gtest/gtest.h>

#include "RendererFixture.h"

// Brings up a GL fixture, then checks the limits and capabilities that the configuration singleton
// reports, and that a typed getter and the value stored under its string key agree on the maximum
// texture size.
TEST(Configuration, GathersTheGPUInformation) {
  gxtest::RendererFixture fixture;
  ASSERT_TRUE(fixture.ok());
  gx::Configuration* configuration = gx::Configuration::getInstance();
  EXPECT_GT(configuration->getMaxTextureSize(), 0);
  EXPECT_GT(configuration->getMaxTextureUnits(), 0);
  EXPECT_TRUE(configuration->supportsNPOT());
  EXPECT_TRUE(configuration->supportsShareableVAO());  // Mesa lists GL_OES_vertex_array_object
  EXPECT_FALSE(configuration->supportsETC());
  EXPECT_FALSE(configuration->getValue("gl.renderer").asString().empty());
  EXPECT_EQ(configuration->getValue("gl.max_texture_size").asInt(), configuration->getMaxTextureSize());
  EXPECT_TRUE(configuration->getValue("gl.supports_vertex_array_object").asBool());
}
