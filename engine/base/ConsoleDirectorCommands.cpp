// The console's commands that read or steer the director, its view and its scene: director,
// fps, projection, resolution, scenegraph, texture, and the touches the console simulates.
// They live apart from the console's server so that the console itself needs nothing of the
// director, which owns it.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/StringUtils.h"
#include "platform/GLView.h"
#include "renderer/TextureCache.h"

namespace gx {

// ---------------------------------------------------------------------------
// Commands that read or change the engine: their work runs on the main thread, and what they
// print is read there too, so it follows the prompt of its line and ends with a prompt.
// ---------------------------------------------------------------------------

namespace {

// The names for 2D and 3D are the words commandProjection accepts as arguments; "custom" can be
// reported but not set from the console. All results are string literals, so callers may hand them
// to a "%s" without owning anything.
const char* projectionName(Director::Projection projection) {
  switch (projection) {
    case Director::PROJECTION_2D:
      return "2d";
    case Director::PROJECTION_3D:
      return "3d";
    case Director::PROJECTION_CUSTOM:
      return "custom";
    default:
      return "unknown";
  }
}

// A whole decimal integer, or 0 for a value that cannot be read.
int readInteger(const std::string& piece) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would turn a good number into 0.
  errno = 0;
  const long value = std::strtol(piece.c_str(), &end, 10);
  // With no digits to read, `end` stays at the start of the text, which also covers an empty
  // piece. The INT32 bounds matter where long has 64 bits: 3000000000 fits there without ERANGE,
  // yet would not survive the cast to int.
  if (end == piece.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

// Walks the tree depth first, writing a node before its children with one dash per level, and
// returns the size of the subtree including `node`. A root with children A and B, where A has a
// child C, gives the lines root, A (one dash), C (two dashes), B and returns 4. `node` must not be
// null.
int printSceneGraph(std::string& text, Node* node, int depth) {
  text += std::string(static_cast<size_t>(depth), '-') + " " + node->getDescription() + "\n";
  int total = 1;
  for (Node* child : node->getChildren()) total += printSceneGraph(text, child, depth + 1);
  return total;
}

}  // namespace

// Passes on one touch per call. The view's handlers take a count and pointers to ids and
// coordinates, so the fields of the const touch are copied to locals whose addresses serve as
// arrays of one.
void Console::dispatchToGLView(const SimulatedTouch& touch) {
  GLView* glView = Director::getInstance()->getOpenGLView();
  if (!glView) return;
  intptr_t id = touch.id;
  float x = touch.x;
  float y = touch.y;
  switch (touch.phase) {
    case SimulatedTouch::Phase::Began:
      glView->handleTouchesBegin(1, &id, &x, &y);
      break;
    case SimulatedTouch::Phase::Moved:
      glView->handleTouchesMove(1, &id, &x, &y);
      break;
    case SimulatedTouch::Phase::Ended:
      glView->handleTouchesEnd(1, &id, &x, &y);
      break;
  }
}

// Help is answered directly; a directive is matched by its exact text and queued for the main
// thread without a reply. Text that matches no entry queues nothing.
void Console::commandDirector(int fd, const std::string& args) {
  if (args == "help" || args == "-h") {
    reply(
        fd,
        "available director directives:\n\tpause, pause all scheduled timers, the draw rate will be 4 FPS to "
        "reduce "
        "CPU consumption\n\tend, exit this app.\n\tresume, resume all scheduled timers\n\tstop, Stops the "
        "animation. Nothing will be drawn.\n\tstart, Restart the animation again, Call this function only if "
        "[director stop] was called earlier\n");
    return;
  }
  using Directive = void (*)(Director*);
  // Lambdas that capture nothing convert to plain function pointers, so the table holds no state
  // and one static copy serves every call.
  static const std::pair<const char*, Directive> kDirectives[] = {
      {"pause", [](Director* d) { d->pause(); }},
      {"resume", [](Director* d) { d->resume(); }},
      {"stop", [](Director* d) { d->stopAnimation(); }},
      {"start", [](Director* d) { d->startAnimation(); }},
      {"end", [](Director* d) { d->end(); }},
  };
  for (const auto& [name, directive] : kDirectives) {
    if (args == name) {
      // The init capture copies the function pointer out of the structured binding, so the queued
      // function does not depend on the loop. The director is looked up only when that function
      // runs.
      runOnMainThread([directive = directive] { directive(Director::getInstance()); });
      return;
    }
  }
}

// Only the exact words "on" and "off" change the display; any other argument, or none, reports the
// current state.
void Console::commandFps(int fd, const std::string& args) {
  if (args == "on" || args == "off") {
    const bool on = args == "on";
    runOnMainThread([on] { Director::getInstance()->setDisplayStats(on); });
    return;
  }
  replyFromMainThread(fd, [] {
    return StringUtils::format("FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off") + kPrompt;
  });
}

void Console::commandProjection(int fd, const std::string& args) {
  if (args.empty()) {
    replyFromMainThread(fd, [] {
      return StringUtils::format("Current projection: %s\n", projectionName(Director::getInstance()->getProjection())) +
             kPrompt;
    });
    return;
  }
  if (args == "2d" || args == "3d") {
    // Only "2d" and "3d" get here, so a failed comparison with "2d" means 3D.
    const Director::Projection projection = args == "2d" ? Director::PROJECTION_2D : Director::PROJECTION_3D;
    runOnMainThread([projection] { Director::getInstance()->setProjection(projection); });
    return;
  }
  reply(fd, StringUtils::format("Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str()));
}

void Console::commandResolution(int fd, const std::string& args) {
  if (args.empty()) {
    replyFromMainThread(fd, [] {
      Director* director = Director::getInstance();
      GLView* glView = director->getOpenGLView();
      // The explicit std::string makes the concatenation with kPrompt possible and gives both
      // returns of the lambda the same type.
      if (!glView) return std::string("no GL view\n") + kPrompt;
      const Size points = director->getWinSize();
      const Size pixels = director->getWinSizeInPixels();
      const Size design = glView->getDesignResolutionSize();
      const Rect visible = glView->getVisibleRect();
      // Each "%d" needs an int, hence the casts; they drop fractions, so a width of 1136.5 would
      // print as 1136.
      return StringUtils::format(
                 "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                 "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                 static_cast<int>(points.width), static_cast<int>(points.height),
                 static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                 static_cast<int>(design.width), static_cast<int>(design.height),
                 static_cast<int>(glView->getResolutionPolicy()), static_cast<int>(visible.origin.x),
                 static_cast<int>(visible.origin.y), static_cast<int>(visible.size.width),
                 static_cast<int>(visible.size.height)) +
             kPrompt;
    });
    return;
  }
  const std::vector<std::string> pieces = splitAtSpaces(args);
  // Pieces that are absent keep the value 0 and pieces after the third are ignored: "960 640 2"
  // fills all three, "960 640" leaves the policy at 0.
  int values[3] = {};
  for (size_t i = 0; i < 3 && i < pieces.size(); ++i) values[i] = readInteger(pieces[i]);
  const int width = values[0];
  const int height = values[1];
  // A policy the view does not know behaves as exact fit, as the unknown policy does.
  const auto policy = values[2] >= RESOLUTION_EXACT_FIT && values[2] <= RESOLUTION_UNKNOWN
                          ? static_cast<ResolutionPolicy>(values[2])
                          : RESOLUTION_UNKNOWN;
  if (width < 0 || height < 0) return;  // the view refuses 0 itself; negative sizes go nowhere
  // Captured by value, because this method has returned by the time a queued function runs later.
  // The view is fetched inside for the same reason and may be absent.
  runOnMainThread([width, height, policy] {
    if (GLView* glView = Director::getInstance()->getOpenGLView()) {
      glView->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height), policy);
    }
  });
}

// The whole text is built on the main thread in one go, so the tree is not read from the console
// thread. The leading newline moves the first node off the line of the prompt already shown.
// Without a running scene the total is 0.
void Console::commandSceneGraph(int fd, const std::string&) {
  replyFromMainThread(fd, [] {
    std::string text = "\n";
    int total = 0;
    // Depth 0 gives the scene no dashes, and the total counts the scene itself.
    if (Scene* scene = Director::getInstance()->getRunningScene()) total = printSceneGraph(text, scene, 0);
    return text + StringUtils::format("Total Nodes: %d\n", total) + kPrompt;
  });
}

void Console::commandTexture(int fd, const std::string& args) {
  if (args == "flush") {
    runOnMainThread([] {
      // The cache is looked up when the flush runs, and without one nothing happens.
      if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->removeAllTextures();
    });
    return;
  }
  if (!args.empty()) {
    reply(fd, StringUtils::format("Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str()));
    return;
  }
  replyFromMainThread(fd, [] {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // Without a cache the reply is the prompt alone, so the client still gets its cue.
    return (cache ? cache->getCachedTextureInfo() : std::string()) + kPrompt;
  });
}

}  // namespace gx
