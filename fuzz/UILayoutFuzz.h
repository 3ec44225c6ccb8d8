// What the two UI layout targets share: a director over a headless view (the actions of a
// layout schedule on it), a plain widget class "Plain" read by the base widget reader, and
// one input read through the layout reader, its actions played for a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/SpriteFrameCache.h"
#include "FuzzSupport.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "editor-support/studio/ActionManagerEx.h"
#include "editor-support/studio/GUIReader.h"
#include "platform/FileUtils.h"
#include "platform/ios/GLViewImpl.h"
#include "ui/Widget.h"

namespace gxfuzz {

inline void setUpUILayouts() {
  static const bool done = [] {
    quietLog();
    emptyBundle();
    gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("ui_layout", gx::Rect(0, 0, 64, 64));
    gx::Director::getInstance()->setOpenGLView(view);
    return true;
  }();
  (void)done;
  // The layout reader is destroyed after each input, and its custom classes with it.
  studio::GUIReader::getInstance()->registerCustomClass(
      "Plain", [] { return static_cast<gx::Ref*>(gx::ui::Widget::create()); }, nullptr, nullptr);
}

// Reads the input saved under `name` (".json" or ".csb"), plays the actions the fuzzer's
// dictionary names for a frame, and drops everything.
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
    gx::Director::getInstance()->getScheduler()->update(1.0f / 60);
    root->release();
  }
  studio::ActionManagerEx::destroyInstance();
  studio::GUIReader::destroyInstance();
  gx::SpriteFrameCache::getInstance()->removeSpriteFrames();
  gx::FileUtils::getInstance()->purgeCachedEntries();
  endFrame();
}

}  // namespace gxfuzz
