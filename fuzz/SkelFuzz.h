// What the two skeleton targets share: a scratch folder on the search path with the page image
// "parts.png" (128 x 32) of the fixed atlas "parts.atlas" and a fixed skeleton "fixed.json"
// over it, and a skeleton node made from files, played and drawn on the stage as a game
// shows it (every animation in turn on two tracks, the debug drawing on, every skin tried).
#pragma once

#include <string>
#include <vector>

#include "FuzzStage.h"
#include "FuzzSupport.h"
#include "editor-support/skel/SkeletonAnimation.h"
#include "editor-support/skel/SkeletonData.h"
#include "host/ImageWriter.h"
#include "platform/FileUtils.h"

namespace gxfuzz {

// The regions of the test fixtures' page.
inline constexpr char kSkelAtlas[] =
    "parts.png\nsize: 128,32\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
    "red\n rotate: false\n xy: 0, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n"
    "green\n rotate: false\n xy: 16, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n"
    "blue\n rotate: true\n xy: 32, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n"
    "white\n rotate: false\n xy: 48, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n"
    "glow\n rotate: false\n xy: 64, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n"
    "yellow\n rotate: false\n xy: 80, 0\n size: 16, 16\n orig: 16, 16\n offset: 0, 0\n index: -1\n";

// Two bones, a region on each and a mesh, one animation: enough for an atlas to be drawn.
inline constexpr char kSkelFixed[] = R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10, "rotation": 30}],
"slots": [{"name": "a", "bone": "root", "attachment": "red"}, {"name": "b", "bone": "arm", "attachment": "green"},
          {"name": "c", "bone": "arm", "attachment": "blue"}],
"skins": {"default": {"a": {"red": {"width": 16, "height": 16}}, "b": {"green": {"width": 16, "height": 16, "rotation": 45}},
  "c": {"blue": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1, 0, 1], "triangles": [0, 1, 2, 2, 3, 0],
                 "vertices": [0, 0, 16, 0, 16, 16, 0, 16], "hull": 4}}}},
"animations": {"turn": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}}}})";

// The scratch folder, with its files written, on the search path.
inline std::string skelFolder() {
  static const std::string folder = [] {
    stage();
    const std::string atlas = scratchFile("parts.atlas", reinterpret_cast<const uint8_t*>(kSkelAtlas), sizeof(kSkelAtlas) - 1);
    scratchFile("fixed.json", reinterpret_cast<const uint8_t*>(kSkelFixed), sizeof(kSkelFixed) - 1);
    const std::string path = atlas.substr(0, atlas.size() - std::string("parts.atlas").size());
    const std::vector<uint8_t> pixels(128 * 32 * 4, 180);
    host::writePngFile(path + "parts.png", pixels.data(), 128, 32, true);
    gx::FileUtils::getInstance()->setSearchPaths({path});
    return path;
  }();
  return folder;
}

inline void showSkeleton(const std::string& skeletonFile, const std::string& atlasFile) {
  constexpr int kAnimations = 6;
  constexpr int kFramesPerAnimation = 6;
  skel::SkeletonAnimation* node = skel::SkeletonAnimation::createWithFile(skeletonFile, atlasFile, 1.0f);
  if (node == nullptr) return;
  node->retain();
  node->setDebugSlotsEnabled(true);
  node->setDebugBonesEnabled(true);
  node->setPosition(32, 16);
  const skel::spSkeletonData* data = node->getSkeleton()->data;
  showOnStage(node, 1, false);
  // A file may give animations and skins without names (a list where a map belongs); a game
  // picks them by name, so it can never pick those.
  for (int i = 0; i < data->animationsCount && i < kAnimations; ++i) {
    if (data->animations[i]->name == nullptr) continue;
    node->setAnimation(i % 2, data->animations[i]->name, i % 3 == 0);
    showOnStage(node, kFramesPerAnimation, false);
  }
  for (int i = 0; i < data->skinsCount && i < kAnimations; ++i) {
    if (data->skins[i]->name == nullptr) continue;
    node->setSkin(data->skins[i]->name);
    showOnStage(node, 1, false);
  }
  node->release();
}

}  // namespace gxfuzz
