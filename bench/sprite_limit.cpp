// How close the sprite path comes to the practical limit. N sprites of 32 x 32 pixels from one
// texture, all circling and turning every frame, are drawn three ways on the same headless
// surface: by the engine as plain sprites, by the engine under sprite batch nodes, and by a
// raw GLES2 program of ours that writes the same N quads into one client array, uploads it
// into one buffer and draws it. The figure is the drawing thread's CPU time per frame (the
// driver's rasteriser threads are the same work for all three and are not counted).
//
// Run without arguments it is the comparison: rounds of runs interleaved (every size and
// every way once per round, each run in a child process of its own, so no run inherits
// another's heap or caches), then a table of medians over the rounds and the ratios to the
// raw program. All three run with the engine's heap settings (host::initialize: the heap keeps
// what it frees up to 256 MB and maps nothing under 64 MB): the driver makes its drawing buffers
// anew every frame, and under the C library's defaults the heap would hand those megabytes back
// to the system and fault them in again each frame, which would make the ratio weigh the heap's
// settings instead of the drawing (the raw program ran about fifteen times slower so).
// `--run plain|batched|raw N [FRAMES]` is one run; it prints its median frame.
// With FRAMES it runs exactly that many frames after the warm-up, for instruction counts:
// under `valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes` only those
// frames are instrumented, and the drawing thread's part is the file of thread 1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HeadlessFrame.h"
#include "MovingSprites.h"
#include "SpritePeers.h"
#include "host/Host.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace {

using gxbench::median;
gxbench::RunLength runLength;
enum Way { PLAIN, BATCHED, RAW };

// ---------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------

double runEngine(int count, bool batched) {
  gxbench::DirectorSession session;
  if (!session.start(gxbench::kSceneWidth, gxbench::kSceneHeight)) return -1;
  std::vector<unsigned char> pixels = gxbench::discPixels();
  auto* image = new gx::Image();
  gx::Texture2D* texture = nullptr;
  if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), gxbench::kPeerSpriteSize,
                             gxbench::kPeerSpriteSize, 8, true)) {
    texture = session.director()->getTextureCache()->addImage(image, "sprite-limit-disc");
  }
  image->release();
  if (texture == nullptr) return -1;
  gxbench::MovingSprites scene;
  auto disc = [texture](int) { return gx::Sprite::createWithTexture(texture); };
  if (!scene.setUp(session, count, batched, disc, 0)) return -1;
  return gxbench::medianFrameSeconds(runLength, [&session] { session.frame(); });
}

// ---------------------------------------------------------------------------
// The raw GLES2 program: what any program must do to draw these sprites
// ---------------------------------------------------------------------------

// Each sprite at its place on the circle, turned clockwise about its centre.
class RawSprites {
 public:
  bool setUp(int count) {
    if (!drawer_.setUp(gxbench::kSceneWidth, gxbench::kSceneHeight)) return false;
    motions_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) motions_.push_back(gxbench::Motion::of(i));
    quads_.resize(static_cast<size_t>(count));
    return true;
  }

  void frame() {
    ++tick_;
    float dx = 0;
    float dy = 0;
    gxbench::Motion::circle(tick_, &dx, &dy);
    for (size_t i = 0; i < quads_.size(); ++i) {
      const gxbench::Motion& motion = motions_[i];
      quads_[i] = gxbench::rawQuadAt(motion.centreX + dx, motion.centreY + dy, motion.rotationAt(tick_));
    }
    drawer_.draw(quads_);
  }

 private:
  gxbench::RawQuadDrawer drawer_;
  std::vector<gxbench::Motion> motions_;
  std::vector<gxbench::RawQuad> quads_;
  int tick_ = 0;
};

double runRaw(int count) {
  host::initialize();  // the engine's heap settings, as the engine's own runs have them
  RawSprites sprites;
  if (!sprites.setUp(count)) return -1;
  return gxbench::medianFrameSeconds(runLength, [&sprites] { sprites.frame(); });
}

// ---------------------------------------------------------------------------
// The comparison
// ---------------------------------------------------------------------------

int compare(int rounds) {
  const std::vector<int> sizes = gxbench::fullOrBrief<std::vector<int>>({1000, 10000, 50000}, {100});
  gxbench::RoundSeconds seconds;
  const double loadBefore = gxbench::loadAverage();
  if (!gxbench::runInterleavedRounds("sprite-limit", rounds, sizes, {"plain", "batched", "raw"}, &seconds)) return 1;
  std::printf(
      "Drawing thread's CPU per frame, median of %d interleaved rounds (load average %.1f before, %.1f "
      "after)\n",
      rounds, loadBefore, gxbench::loadAverage());
  std::printf("%8s | %12s %12s %12s | %10s %12s | %s\n", "sprites", "gx plain ms", "gx batch ms",
              "raw GLES2 ms", "plain/raw", "batched/raw", "ns per sprite: plain, batched, raw");
  for (size_t size = 0; size < sizes.size(); ++size) {
    const std::vector<std::vector<double>>& ways = seconds[size];
    const double plain = median(ways[PLAIN]);
    const double batched = median(ways[BATCHED]);
    const double raw = median(ways[RAW]);
    const double perSprite = 1e9 / sizes[size];
    std::printf("%8d | %12.3f %12.3f %12.3f | %9.2fx %11.2fx | %.0f, %.0f, %.0f\n", sizes[size], plain * 1e3,
                batched * 1e3, raw * 1e3, gxbench::medianRatio(ways[PLAIN], ways[RAW]),
                gxbench::medianRatio(ways[BATCHED], ways[RAW]), plain * perSprite, batched * perSprite,
                raw * perSprite);
  }
  return 0;
}

double runOne(const char* wayName, int count) {
  if (std::strcmp(wayName, "plain") == 0) return runEngine(count, false);
  if (std::strcmp(wayName, "batched") == 0) return runEngine(count, true);
  if (std::strcmp(wayName, "raw") == 0) return runRaw(count);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  return gxbench::peerMain(argc, argv, &runLength, runOne, compare);
}
