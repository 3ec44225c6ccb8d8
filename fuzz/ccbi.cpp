// .ccbi documents: read into node trees by the CCB reader over the standard loaders, with a
// headless view so that sprites, labels and controls are made for real. The input is also
// readable as "input.ccbi" and "inner.ccbi" in a scratch folder, so that an input can embed
// itself or another copy; an image "red.png" is there too. The auto-play sequence runs a few
// frames' worth of steps.
#include <string>
#include <vector>

#include "2d/Node.h"
#include "FuzzSupport.h"
#include "base/Director.h"
#include "editor-support/ccb/CCBReader.h"
#include "editor-support/ccb/NodeLoaderLibrary.h"
#include "host/ImageWriter.h"
#include "platform/FileUtils.h"
#include "platform/ios/GLViewImpl.h"

namespace {

std::string setUp() {
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
  gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("ccbi", gx::Rect(0, 0, 64, 64));
  gx::Director::getInstance()->setOpenGLView(view);
  const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
  const std::string probe = gxfuzz::scratchFile("probe", pixels.data(), 1);
  const std::string folder = probe.substr(0, probe.size() - std::string("probe").size());
  host::writePngFile(folder + "red.png", pixels.data(), 4, 4, true);
  gx::FileUtils::getInstance()->setSearchPaths({folder});
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = setUp();
  if (size > (1u << 20)) return -1;
  gxfuzz::scratchFile("input.ccbi", data, size);
  gxfuzz::scratchFile("inner.ccbi", data, size);
  gx::FileUtils::getInstance()->purgeCachedEntries();
  auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance());
  gx::Node* root = reader->readNodeGraphFromFile("input.ccbi", nullptr, gx::Size(64, 64));
  if (root != nullptr) {
    root->retain();
    root->getChildrenCount();
    root->release();
  }
  reader->release();
  gxfuzz::endFrame();
  return 0;
}
