// .csb node files: verified and built into a node tree by the loader, then shown on the stage
// with the file's timeline playing, drawn and touched, as a game shows a scene it loaded.
// Sprites and their "missed" labels are made for real. File look-ups are answered from a
// small fixed set in a scratch folder (StudioFuzz.h), and the input itself as "input.csb" and
// "inner.csb" (so an input can embed itself or another copy); every other name is missing.
#include <algorithm>
#include <string>
#include <vector>

#include "2d/SpriteFrameCache.h"
#include "StudioFuzz.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "platform/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = gxfuzz::setUpStudioFolder();
  gxfuzz::scratchFile("input.csb", data, size);
  gxfuzz::scratchFile("inner.csb", data, size);
  gx::Node* node = gx::CSLoader::getInstance()->createNodeWithFlatBuffersFile("input.csb");
  if (node != nullptr) gxfuzz::playNodeFile(node, gx::CSLoader::createTimeline("input.csb"));
  gx::SpriteFrameCache::getInstance()->removeSpriteFrames();
  gx::FileUtils::getInstance()->purgeCachedEntries();
  gxfuzz::endFrame();
  return 0;
}

#ifdef GX_LIBFUZZER
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Byte mutations mostly break a FlatBuffer's offsets, and the verifier stops such a file before
// the loader sees it. Mutants are therefore tried until one still verifies (a few attempts),
// so that the fuzzer's time goes to the loader, the tree and its timeline; one in eight is
// kept as it comes, for the verifier itself.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  const std::vector<uint8_t> original(data, data + size);
  size_t mutated = size;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::copy(original.begin(), original.end(), data);
    mutated = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 8 == 0 || gx::CSLoader::verifyBuffer(data, mutated)) break;
  }
  return mutated;
}
#endif
