// What the two UI layout targets share: the stage (FuzzStage.h; the actions of a layout
// schedule on its director), a plain widget class "Plain" read by the base widget reader, and
// one input read through the layout reader, its actions played while the layout is shown on
// the stage, drawn and touched, as a game shows a screen it loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/SpriteFrameCache.h"
#include "FuzzStage.h"
#include "FuzzSupport.h"
#include "editor-support/studio/ActionManagerEx.h"
#include "editor-support/studio/GUIReader.h"
#include "platform/FileUtils.h"
#include "ui/Widget.h"

namespace gxfuzz {

inline void setUpUILayouts() {
  stage();
  // The layout reader is destroyed after each input, and its custom classes with it.
  studio::GUIReader::getInstance()->registerCustomClass(
      "Plain", [] { return static_cast<gx::Ref*>(gx::ui::Widget::create()); }, nullptr, nullptr);
}

// Reads the input saved under `name` (".json" or ".csb"), plays the actions the fuzzer's
// dictionary names while the layout is on the stage, and drops everything.
inline void readUILayout(const std::string& name, const uint8_t* data, size_t size) {
  setUpUILayouts();
  const std::string path = scratchFile(name, data, size);
  studio::GUIReader* reader = studio::GUIReader::getInstance();
  gx::ui::Widget* root = name.size() > 4 && name.compare(name.size() - 4, 4, ".csb") == 0
                             ? reader->widgetFromBinaryFile(path.c_str())
                             : reader->widgetFromJsonFile(path.c_str());
  if (root != nullptr) {
    root->retain();
    studio::ActionManagerEx* actions = studio::ActionManagerEx::getInstance();
    for (const char* action : {"a", "move"}) actions->playActionByName(name.c_str(), action);
    showOnStage(root, 10, true);
    root->release();
  }
  studio::ActionManagerEx::destroyInstance();
  studio::GUIReader::destroyInstance();
  gx::SpriteFrameCache::getInstance()->removeSpriteFrames();
  gx::FileUtils::getInstance()->purgeCachedEntries();
  endFrame();
}

}  // namespace gxfuzz
