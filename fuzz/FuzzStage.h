// The stage a game puts what it read on: a running scene over a headless view, with a clock
// that moves one 1/60 s frame per draw. Targets that build nodes from their input show them
// here for a few frames (actions stepped, schedulers run, everything drawn) and touch them,
// so that a file is taken as far as a game takes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "FuzzSupport.h"
#include "base/Director.h"
#include "host/Clock.h"
#include "host/ImageWriter.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/ios/GLViewImpl.h"

namespace gxfuzz {

constexpr int kStageSide = 64;

inline host::FixedStepClock& stageClock() {
  static host::FixedStepClock clock(16'667, false);
  return clock;
}

// The running scene, made at the first call (with the view and the clock).
inline gx::Scene* stage() {
  static gx::Scene* const scene = [] {
    quietLog();
    emptyBundle();
    host::setClock(&stageClock());
    gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("stage", gx::Rect(0, 0, kStageSide, kStageSide));
    gx::Director* director = gx::Director::getInstance();
    director->setOpenGLView(view);
    gx::Scene* running = gx::Scene::create();
    running->retain();  // kept for the process
    director->runWithScene(running);
    director->mainLoop();  // the scene enters
    return running;
  }();
  return scene;
}

// One frame: the clock moves a frame, then the director updates and draws.
inline void drawStageFrame() {
  stageClock().advance();
  gx::Director::getInstance()->mainLoop();
}

// A finger pressed at the middle of the stage, dragged to a corner and lifted, then a tap at
// the other corner, as the view hands touches to the dispatcher (view pixels, y down).
inline void touchStage() {
  gx::GLView* view = gx::Director::getInstance()->getOpenGLView();
  if (view == nullptr) return;
  intptr_t ids[] = {1};
  const float half = kStageSide / 2.0f;
  float xs[] = {half};
  float ys[] = {half};
  view->handleTouchesBegin(1, ids, xs, ys);
  for (int step = 1; step <= 4; ++step) {
    xs[0] = half + step * 6.0f;
    ys[0] = half - step * 6.0f;
    view->handleTouchesMove(1, ids, xs, ys);
  }
  view->handleTouchesEnd(1, ids, xs, ys);
  xs[0] = 4;
  ys[0] = kStageSide - 4.0f;
  view->handleTouchesBegin(1, ids, xs, ys);
  view->handleTouchesEnd(1, ids, xs, ys);
}

// Shows `root` on the stage for `frames` frames, touched after the first when `touch` is set,
// then takes it off again.
inline void showOnStage(gx::Node* root, int frames, bool touch) {
  if (root == nullptr) return;
  gx::Scene* scene = stage();
  root->retain();
  scene->addChild(root);
  for (int frame = 0; frame < frames; ++frame) {
    drawStageFrame();
    if (touch && frame == 0) touchStage();
  }
  root->removeFromParent();
  root->release();
  drawStageFrame();
}

// The scratch folder as the only search path, holding a 4 x 4 image "red.png" that inputs may
// name; gives the folder.
inline std::string searchScratchFolderWithImage() {
  const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
  const std::string folder = scratchFolder();
  host::writePngFile(folder + "red.png", pixels.data(), 4, 4, true);
  gx::FileUtils::getInstance()->setSearchPaths({folder});
  return folder;
}

// Writes a document input as "input<extension>" and "inner<extension>" in the scratch folder
// (so that it can embed itself or another copy) and forgets cached look-ups; false for inputs
// above 1 MiB, which are left out.
inline bool writeDocumentInput(const uint8_t* data, size_t size, const std::string& extension) {
  if (size > (1u << 20)) return false;
  scratchFile("input" + extension, data, size);
  scratchFile("inner" + extension, data, size);
  gx::FileUtils::getInstance()->purgeCachedEntries();
  return true;
}

}  // namespace gxfuzz
