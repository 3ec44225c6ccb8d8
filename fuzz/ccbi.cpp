// .ccbi documents: read into node trees by the CCB reader over the standard loaders, then shown
// on the stage as a game shows them: the auto-play sequence runs, then each sequence of the
// document in turn (chains and callbacks included) for a few frames, drawn and touched. The
// input is also readable as "input.ccbi" and "inner.ccbi" in a scratch folder, so that an
// input can embed itself or another copy; an image "red.png" is there too.
#include <string>
#include <vector>

#include "2d/Node.h"
#include "FuzzStage.h"
#include "FuzzSupport.h"
#include "base/RefPtr.h"
#include "editor-support/ccb/CCBAnimationManager.h"
#include "editor-support/ccb/CCBReader.h"
#include "editor-support/ccb/NodeLoaderLibrary.h"
#include "platform/FileUtils.h"

namespace {

constexpr int kSequencesRun = 8;
constexpr int kFramesPerSequence = 12;

std::string setUp() {
  gxfuzz::stage();
  return gxfuzz::searchScratchFolderWithImage();
}

void playSequences(gx::Node* root, ccb::CCBAnimationManager* manager) {
  std::vector<int> ids;
  for (ccb::CCBSequence* sequence : manager->getSequences()) {
    if (static_cast<int>(ids.size()) == kSequencesRun) break;
    ids.push_back(sequence->getSequenceId());
  }
  gxfuzz::showOnStage(root, kFramesPerSequence, true);
  for (int id : ids) {
    manager->runAnimationsForSequenceIdTweenDuration(id, 0.1f);
    gxfuzz::showOnStage(root, kFramesPerSequence, false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = setUp();
  if (!gxfuzz::writeDocumentInput(data, size, ".ccbi")) return -1;
  auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance());
  gx::Node* root = reader->readNodeGraphFromFile("input.ccbi", nullptr, gx::Size(64, 64));
  if (root != nullptr) {
    root->retain();
    // Held past the reader, as the root's user object holds it in a game.
    gx::RefPtr<ccb::CCBAnimationManager> manager(reader->getAnimationManager());
    reader->release();
    reader = nullptr;
    playSequences(root, manager.get());
    root->release();
  }
  if (reader != nullptr) reader->release();
  gxfuzz::endFrame();
  return 0;
}
