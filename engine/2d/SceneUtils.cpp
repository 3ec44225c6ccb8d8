#include "2d/SceneUtils.h"

#include <cfloat>
#include <cstdint>
#include <exception>
#include <new>

#include "2d/Node.h"
#include "base/Director.h"
#include "host/GLES.h"
#include "host/ImageWriter.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"

namespace gx {
namespace utils {

// ---------------------------------------------------------------------------
// Screen capture
// ---------------------------------------------------------------------------

namespace {

// The largest frame side a capture reads.
constexpr int kMaxCaptureSide = 16384;

// The one capture command of the process and the requests it serves. Requests made before a
// pass are all served by the first run of the command in that pass; further runs of the
// same command find nothing left.
struct CaptureQueue {
  CustomCommand command;
  std::vector<std::pair<CaptureCallback, std::string>> pending;
};

CaptureQueue& captureQueue() {
  static CaptureQueue queue;  // made on the first request, thread-safely
  return queue;
}

void runPendingCaptures() {
  std::vector<std::pair<CaptureCallback, std::string>> requests;
  requests.swap(captureQueue().pending);
  for (const auto& request : requests) onCaptureScreen(request.first, request.second);
}

}  // namespace

void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
  CaptureQueue& queue = captureQueue();
  queue.pending.emplace_back(afterCaptured, filename);
  // The largest order: after every other command of the pass.
  queue.command.init(FLT_MAX);
  queue.command.func = runPendingCaptures;
  Director::getInstance()->getRenderer()->addCommand(&queue.command);
}

void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
  auto fail = [&afterCaptured] {
    if (afterCaptured) afterCaptured(false, std::string());
  };
  GLView* view = Director::getInstance()->getOpenGLView();
  if (view == nullptr) return fail();
  const Size frame = view->getFrameSize();
  const int width = static_cast<int>(frame.width);
  const int height = static_cast<int>(frame.height);
  if (width <= 0 || height <= 0 || width > kMaxCaptureSide || height > kMaxCaptureSide) return fail();

  std::vector<uint8_t> pixels;
  try {
    pixels.resize(static_cast<size_t>(width) * height * 4);
  } catch (const std::exception&) {
    return fail();
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL reads bottom-up; the image runs top-down.
  const std::vector<uint8_t> flipped = host::flipRowsVertically(pixels.data(), width, height, 4);

  auto* image = new (std::nothrow) Image();
  if (image == nullptr) return fail();
  if (!image->initWithRawData(flipped.data(), static_cast<ssize_t>(flipped.size()), width, height, 8,
                              false)) {
    image->release();
    return fail();
  }
  FileUtils* files = FileUtils::getInstance();
  const std::string outputFile =
      files->isAbsolutePath(filename) ? filename : files->getWritablePath() + filename;
  const bool succeeded = image->saveToFile(outputFile, true);
  image->release();
  if (afterCaptured) afterCaptured(succeeded, outputFile);
}

// ---------------------------------------------------------------------------
// Child search
// ---------------------------------------------------------------------------

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
  std::vector<Node*> found;
  node.enumerateChildren(name, [&found](Node* child) {
    found.push_back(child);
    return false;  // keep searching
  });
  return found;
}

}  // namespace utils
}  // namespace gx
