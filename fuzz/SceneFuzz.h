// What the two scene targets share: the stage (FuzzStage.h; render components make sprites,
// maps and layouts), trigger condition and action classes that read their data items, a small
// set of resource files the input's components may name, and one input read through the scene
// reader, shown on the stage (drawn, its components updated, touched), its triggers' events
// dispatched, and everything dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzStage.h"
#include "FuzzSupport.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/ObjectFactory.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/SceneReader.h"
#include "editor-support/studio/components/TriggerObj.h"
#include "platform/FileUtils.h"
#include "2d/SpriteFrameCache.h"

namespace gxfuzz {

// A condition and an action that read their whole record, in either form.
class FuzzCondition : public studio::BaseTriggerCondition {
 public:
  static gx::Ref* createInstance() { return (new FuzzCondition())->autorelease(); }
  bool detect() override { return answer_; }
  void serialize(const rapidjson::Value& record) override { answer_ = record.IsObject() && record.MemberCount() % 2 == 0; }
  void serialize(studio::CocoLoader* loader, studio::stExpCocoNode* items) override {
    answer_ = items != nullptr && items->GetChildNum() % 2 == 0 && items->GetValue(loader) != nullptr;
  }

 private:
  bool answer_ = false;
};

class FuzzAction : public studio::BaseTriggerAction {
 public:
  static gx::Ref* createInstance() { return (new FuzzAction())->autorelease(); }
};

// The files a scene's components may name: "a.json" (attributes) and "s.png" (a 1x1 image),
// in the folder the input is written to.
inline void writeResourceSet() {
  static const bool written = [] {
    static const char kAttributes[] = R"({"hp": 9, "speed": 2.5, "title": "x"})";
    static const uint8_t kPixel[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00,
        0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0x0f, 0x04, 0x00, 0x09, 0xfb, 0x03,
        0xfd, 0xfb, 0x5e, 0x6b, 0x2b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    const std::string attributes = scratchFile("a.json", reinterpret_cast<const uint8_t*>(kAttributes),
                                               sizeof(kAttributes) - 1);
    scratchFile("s.png", kPixel, sizeof(kPixel));
    gx::FileUtils::getInstance()->addSearchPath(attributes.substr(0, attributes.rfind('/')));
    return true;
  }();
  (void)written;
}

inline void setUpScenes() {
  static const bool done = [] {
    // Music components start the audio engine: OpenAL's null output.
    setenv("ALSOFT_DRIVERS", "null", 1);
    stage();
    writeResourceSet();
    return true;
  }();
  (void)done;
  gx::ObjectFactory::TInfo condition("FuzzCondition", &FuzzCondition::createInstance);
  gx::ObjectFactory::TInfo action("FuzzAction", &FuzzAction::createInstance);
}

// Reads the input saved under `name` (".json" or ".csb") with both attach types, fires the
// events a scene most likely names, and drops everything.
inline void readScene(const std::string& name, const uint8_t* data, size_t size) {
  setUpScenes();
  const std::string path = scratchFile(name, data, size);
  studio::SceneReader* reader = studio::SceneReader::getInstance();
  for (auto attach : {studio::SceneReader::EMPTY_NODE, studio::SceneReader::RENDER_NODE}) {
    gx::Node* root = reader->createNodeWithSceneFile(path, attach);
    if (root == nullptr) continue;
    reader->getNodeByTag(1);
    showOnStage(root, 10, true);
  }
  for (const char* event : {"0", "1", "2", "3"}) {
    gx::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(event);
  }
  studio::SceneReader::destroyInstance();
  gx::SpriteFrameCache::getInstance()->removeSpriteFrames();
  gx::FileUtils::getInstance()->purgeCachedEntries();
  endFrame();
}

}  // namespace gxfuzz
