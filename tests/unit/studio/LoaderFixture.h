// What the loader's tests share: a headless scene that holds what they load past the frame,
// the test data folder searched first, and the loader, the armature data and the search
// paths put back after each case.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace gxtest {

class LoaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    searchPaths_ = gx::FileUtils::getInstance()->getSearchPaths();
    gx::FileUtils::getInstance()->addSearchPath(dataPath(""), true);
    studio::ArmatureDataManager::destroyInstance();
  }
  void TearDown() override {
    gx::CSLoader::destroyInstance();
    studio::ArmatureDataManager::destroyInstance();
    gx::SpriteFrameCache::getInstance()->removeSpriteFrames();
    gx::FileUtils::getInstance()->setSearchPaths(searchPaths_);
  }

  // The tree of an export (named from the test data folder), held by the scene.
  gx::Node* load(const std::string& name) {
    gx::Node* node = gx::CSLoader::createNode(name);
    if (node != nullptr) engine_.scene()->addChild(node);
    return node;
  }

  std::vector<std::string> searchPaths_;
  SceneHarness engine_{160, 120, SceneHarness::View::Flat2D};
};

}  // namespace gxtest
