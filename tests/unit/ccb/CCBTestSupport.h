// What the CCB tests share: a running director over a 480 x 320 surface (so the window size,
// and the root container of a read, is 480 x 320), the fixtures of tests/data/ccb (written by
// make_ccbi.py) on the search path, a clock stepped one 1/60 s frame at a time, and the
// process-wide resolution scale put back after each case.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Data.h"
#include "editor-support/ccb/CCBReader.h"
#include "editor-support/ccb/NodeLoaderLibrary.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace ccbtest {

class CCBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    engine_.drawFrame();  // the scene enters: what is added from here on runs at once
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("ccb"), true);
  }
  void TearDown() override { ccb::CCBReader::setResolutionScale(1.0f); }

  // A reader over the process-wide library, released with the test's autorelease pool.
  static ccb::CCBReader* newReader(ccb::NodeLoaderLibrary* library = ccb::NodeLoaderLibrary::getInstance()) {
    auto* reader = new ccb::CCBReader(library);
    reader->autorelease();
    return reader;
  }

  // Reads a fixture and keeps its root in the running scene, so that its actions run.
  gx::Node* load(const std::string& name, gx::Ref* owner = nullptr, ccb::CCBReader* reader = nullptr) {
    if (reader == nullptr) reader = newReader();
    gx::Node* root = reader->readNodeGraphFromFile(name.c_str(), owner);
    if (root != nullptr) engine_.scene()->addChild(root);
    return root;
  }

  static std::shared_ptr<gx::Data> bytes(const std::vector<unsigned char>& content) {
    auto data = std::make_shared<gx::Data>();
    data->copy(content.data(), static_cast<ssize_t>(content.size()));
    return data;
  }

  static std::vector<unsigned char> fileBytes(const std::string& name) {
    gx::Data data = gx::FileUtils::getInstance()->getDataFromFile(gxtest::dataPath("ccb/" + name));
    return std::vector<unsigned char>(data.getBytes(), data.getBytes() + data.getSize());
  }

  // Runs the director for `seconds` of the fixed clock.
  void runFor(float seconds) {
    const int frames = static_cast<int>(std::lround(seconds * 60.0f));
    for (int i = 0; i < frames; ++i) engine_.drawFrame();
  }

  gxtest::SceneHarness engine_{480, 320, gxtest::SceneHarness::View::Flat2D};
};

}  // namespace ccbtest
