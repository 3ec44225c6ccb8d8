// .csb node files: verified and built into a node tree by the loader, over a headless GL view
// so that sprites and their "missed" labels are made for real. File look-ups are answered from
// a small fixed set in a scratch folder: the input itself as "input.csb" and "inner.csb" (so an
// input can embed itself or another copy), an image "red.png" and a sheet "cells.plist" with
// its image; every other name is missing.
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "FuzzSupport.h"
#include "base/Director.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "host/ImageWriter.h"
#include "platform/FileUtils.h"
#include "platform/ios/GLViewImpl.h"

namespace {

const char kSheet[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>frames</key><dict>
<key>green_cell.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key><string>{0,0}</string>
<key>rotated</key><false/><key>sourceColorRect</key><string>{{0,0},{4,4}}</string><key>sourceSize</key><string>{4,4}</string></dict>
</dict>
<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>cells.png</string></dict>
</dict></plist>
)";

// The director over a headless view, and the fixed files; once per process.
std::string setUp() {
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
  gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("csb_node", gx::Rect(0, 0, 64, 64));
  gx::Director::getInstance()->setOpenGLView(view);
  const std::string sheetPath = gxfuzz::scratchFile("cells.plist", reinterpret_cast<const uint8_t*>(kSheet),
                                                    sizeof(kSheet) - 1);
  const std::string folder = sheetPath.substr(0, sheetPath.size() - std::string("cells.plist").size());
  const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
  host::writePngFile(folder + "red.png", pixels.data(), 4, 4, true);
  host::writePngFile(folder + "cells.png", pixels.data(), 4, 4, true);
  gx::FileUtils::getInstance()->setSearchPaths({folder});
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = setUp();
  gxfuzz::scratchFile("input.csb", data, size);
  gxfuzz::scratchFile("inner.csb", data, size);
  gx::Node* node = gx::CSLoader::getInstance()->createNodeWithFlatBuffersFile("input.csb");
  if (node != nullptr) node->getChildrenCount();
  gx::SpriteFrameCache::getInstance()->removeSpriteFrames();
  gx::FileUtils::getInstance()->purgeCachedEntries();
  gxfuzz::endFrame();
  return 0;
}
