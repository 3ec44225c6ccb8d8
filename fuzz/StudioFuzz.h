// What the node-file fuzz targets share: the stage (FuzzStage.h), so that sprites and labels
// are made for real and the trees drawn, and a scratch folder, the only search path, holding
// an image "red.png" and a sheet "cells.plist" (one frame, "green_cell.png") with its image
// "cells.png". Every other name is missing unless the target writes it there.
#pragma once

#include <string>
#include <vector>

#include "FuzzStage.h"
#include "FuzzSupport.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "host/ImageWriter.h"
#include "platform/FileUtils.h"

namespace gxfuzz {

// Sets everything up and returns the scratch folder; call it once per process.
inline std::string setUpStudioFolder() {
  static const char kSheet[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>frames</key><dict>
<key>green_cell.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key><string>{0,0}</string>
<key>rotated</key><false/><key>sourceColorRect</key><string>{{0,0},{4,4}}</string><key>sourceSize</key><string>{4,4}</string></dict>
</dict>
<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>cells.png</string></dict>
</dict></plist>
)";
  stage();
  const std::string sheetPath =
      scratchFile("cells.plist", reinterpret_cast<const uint8_t*>(kSheet), sizeof(kSheet) - 1);
  const std::string folder = sheetPath.substr(0, sheetPath.size() - std::string("cells.plist").size());
  const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
  host::writePngFile(folder + "red.png", pixels.data(), 4, 4, true);
  host::writePngFile(folder + "cells.png", pixels.data(), 4, 4, true);
  gx::FileUtils::getInstance()->setSearchPaths({folder});
  return folder;
}

// Shows a tree read from a node file on the stage, its timeline (when the file has one)
// playing from the first frame in a loop, and touches it.
inline void playNodeFile(gx::Node* node, studio::timeline::ActionTimeline* timeline) {
  if (node == nullptr) return;
  node->retain();
  if (timeline != nullptr) {
    node->runAction(timeline);
    timeline->gotoFrameAndPlay(0, true);
  }
  showOnStage(node, 20, true);
  node->release();
}

}  // namespace gxfuzz
