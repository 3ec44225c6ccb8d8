// What the value-control tests share: the fixtures of tests/data/ui/extensions as sprites, a
// counter of VALUE_CHANGED, and a harness with touches over a black 300 x 300 scene.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "extensions/Control.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "support/TouchInjector.h"

namespace gxtest {

inline std::string controlFixture(const std::string& name) { return dataPath("ui/extensions/" + name); }
inline gx::Sprite* controlSprite(const std::string& name) { return gx::Sprite::create(controlFixture(name)); }

// Counts the VALUE_CHANGED events of the controls it is added to.
class ValueChanges : public gx::Ref {
 public:
  void heard(gx::Ref*, gx::extension::Control::EventType) { ++count; }
  void listenTo(gx::extension::Control* control) {
    control->addTargetWithActionForControlEvents(this, static_cast<gx::extension::Control::Handler>(
                                                           &ValueChanges::heard),
                                                 gx::extension::Control::EventType::VALUE_CHANGED);
  }
  int count = 0;
};

class ValueControlTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

  // Adds the control to the scene and draws a frame, so the dispatcher knows its order.
  template <class C>
  C* placed(C* control, float x, float y) {
    EXPECT_NE(control, nullptr);
    if (control == nullptr) return nullptr;
    control->setPosition(gx::Vec2(x, y));
    changes.listenTo(control);
    harness.scene()->addChild(control);
    harness.drawFrame();
    return control;
  }

  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.drawFrame();
  }

  SceneHarness harness{300, 300, SceneHarness::View::Flat2D};
  TouchInjector touches{harness};
  ValueChanges changes;
};

}  // namespace gxtest
