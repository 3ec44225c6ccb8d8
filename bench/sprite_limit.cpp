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
// raw program. `--run plain|batched|raw N [FRAMES]` is one run; it prints its median frame.
// With FRAMES it runs exactly that many frames after the warm-up, for instruction counts:
// under `valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes` only those
// frames are instrumented, and the drawing thread's part is the file of thread 1.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "HeadlessFrame.h"
#include "MovingSprites.h"
#include "host/GLES.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace {

constexpr int kSpriteSize = 32;
constexpr int kWarmUpFrames = 5;
constexpr int kMinFrames = 10;
constexpr int kMaxFrames = 300;
constexpr double kMinSecondsPerRun = 1.0;
int fixedFrames = 0;                  // frames of a run when given, else timed as above
constexpr int kQuadsPerDraw = 16384;  // 16-bit indices address 65,536 vertices
const int kSizes[] = {1000, 10000, 50000};
// A Lua-scripted 2D engine's own sprite benchmark, measured beside this raw program on this
// kind of machine, runs at these multiples of it; the last column compares gx plain with it.
const double kLuaEngineOverRaw[] = {1.41, 1.43, 1.41};
enum Way { PLAIN, BATCHED, RAW, WAY_COUNT };
const char* const kWayNames[WAY_COUNT] = {"plain", "batched", "raw"};

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The sprite's pixels: an opaque disc with a soft edge on transparency, premultiplied.
std::vector<unsigned char> spritePixels() {
  std::vector<unsigned char> pixels(kSpriteSize * kSpriteSize * 4);
  for (int y = 0; y < kSpriteSize; ++y) {
    for (int x = 0; x < kSpriteSize; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - kSpriteSize / 2.0f;
      const float dy = static_cast<float>(y) + 0.5f - kSpriteSize / 2.0f;
      const float alpha = std::clamp(kSpriteSize / 2.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      unsigned char* pixel = &pixels[static_cast<size_t>((y * kSpriteSize + x) * 4)];
      pixel[0] = static_cast<unsigned char>(255 * alpha);
      pixel[1] = static_cast<unsigned char>((x * 8) * alpha);
      pixel[2] = static_cast<unsigned char>((y * 8) * alpha);
      pixel[3] = static_cast<unsigned char>(255 * alpha);
    }
  }
  return pixels;
}

// Runs frames after the warm-up until a second has passed (at least kMinFrames, at most
// kMaxFrames) and returns the median of their thread CPU times.
template <class Frame>
double medianFrameSeconds(Frame frame) {
  for (int i = 0; i < kWarmUpFrames; ++i) frame();
  std::vector<double> frames;
  frames.reserve(static_cast<size_t>(std::max(kMaxFrames, fixedFrames)));
  const double start = wallSeconds();
  auto more = [&] {
    const int done = static_cast<int>(frames.size());
    if (fixedFrames > 0) return done < fixedFrames;
    return done < kMaxFrames && (done < kMinFrames || wallSeconds() - start < kMinSecondsPerRun);
  };
  CALLGRIND_START_INSTRUMENTATION;
  while (more()) {
    const double before = threadSeconds();
    frame();
    frames.push_back(threadSeconds() - before);
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  return median(frames);
}

// ---------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------

double runEngine(int count, bool batched) {
  gxbench::DirectorSession session;
  if (!session.start(gxbench::kSceneWidth, gxbench::kSceneHeight)) return -1;
  std::vector<unsigned char> pixels = spritePixels();
  auto* image = new gx::Image();
  gx::Texture2D* texture = nullptr;
  if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kSpriteSize, kSpriteSize, 8,
                             true)) {
    texture = session.director()->getTextureCache()->addImage(image, "sprite-limit-disc");
  }
  image->release();
  if (texture == nullptr) return -1;
  gxbench::MovingSprites scene;
  auto disc = [texture](int) { return gx::Sprite::createWithTexture(texture); };
  if (!scene.setUp(session, count, batched, disc, 0)) return -1;
  return medianFrameSeconds([&session] { session.frame(); });
}

// ---------------------------------------------------------------------------
// The raw GLES2 program: what any program must do to draw these sprites
// ---------------------------------------------------------------------------

struct RawVertex {
  float x, y, z;
  unsigned char r, g, b, a;
  float u, v;
};
struct RawQuad {
  RawVertex tl, bl, tr, br;
};

const char* const kRawVertexShader = R"(
uniform mat4 u_projection;
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
  gl_Position = u_projection * a_position;
  v_color = a_color;
  v_texCoord = a_texCoord;
})";

const char* const kRawFragmentShader = R"(
precision lowp float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
})";

GLuint compileRawProgram() {
  auto shader = [](GLenum kind, const char* source) {
    GLuint name = glCreateShader(kind);
    glShaderSource(name, 1, &source, nullptr);
    glCompileShader(name);
    return name;
  };
  GLuint program = glCreateProgram();
  glAttachShader(program, shader(GL_VERTEX_SHADER, kRawVertexShader));
  glAttachShader(program, shader(GL_FRAGMENT_SHADER, kRawFragmentShader));
  glBindAttribLocation(program, 0, "a_position");
  glBindAttribLocation(program, 1, "a_color");
  glBindAttribLocation(program, 2, "a_texCoord");
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  return linked ? program : 0;
}

class RawSprites {
 public:
  bool setUp(int count) {
    host::initialize();  // the same heap settings as the engine's programs
    surface_ = host::GLSurface::create(gxbench::kSceneWidth, gxbench::kSceneHeight);
    if (!surface_) return false;
    program_ = compileRawProgram();
    if (program_ == 0) return false;
    glUseProgram(program_);
    // Points to clip space, origin bottom-left, as the engine's 2D projection.
    const float w = gxbench::kSceneWidth;
    const float h = gxbench::kSceneHeight;
    const float projection[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program_, "u_projection"), 1, GL_FALSE, projection);
    glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);

    std::vector<unsigned char> pixels = spritePixels();
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSpriteSize, kSpriteSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    std::vector<GLushort> indices(kQuadsPerDraw * 6);
    for (int quad = 0; quad < kQuadsPerDraw; ++quad) {
      const auto first = static_cast<GLushort>(quad * 4);
      const GLushort pattern[6] = {first,
                                   static_cast<GLushort>(first + 1),
                                   static_cast<GLushort>(first + 2),
                                   static_cast<GLushort>(first + 3),
                                   static_cast<GLushort>(first + 2),
                                   static_cast<GLushort>(first + 1)};
      std::copy(pattern, pattern + 6, &indices[static_cast<size_t>(quad) * 6]);
    }
    glGenBuffers(2, buffers_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    for (GLuint attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);

    motions_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) motions_.push_back(gxbench::Motion::of(i));
    quads_.resize(static_cast<size_t>(count));
    return true;
  }

  ~RawSprites() {
    if (!surface_) return;
    glDeleteBuffers(2, buffers_);
    glDeleteTextures(1, &texture_);
    glDeleteProgram(program_);
  }

  void frame() {
    ++tick_;
    move();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const auto count = static_cast<GLsizeiptr>(quads_.size());
    glBufferData(GL_ARRAY_BUFFER, count * static_cast<GLsizeiptr>(sizeof(RawQuad)), quads_.data(),
                 GL_STREAM_DRAW);
    for (GLsizeiptr first = 0; first < count; first += kQuadsPerDraw) {
      const GLsizeiptr quads = std::min<GLsizeiptr>(kQuadsPerDraw, count - first);
      const size_t base = static_cast<size_t>(first) * sizeof(RawQuad);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RawVertex), reinterpret_cast<const void*>(base));
      glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RawVertex),
                            reinterpret_cast<const void*>(base + offsetof(RawVertex, r)));
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex),
                            reinterpret_cast<const void*>(base + offsetof(RawVertex, u)));
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_SHORT, nullptr);
    }
    surface_->present();
  }

 private:
  // Each sprite at its place on the circle, turned clockwise about its centre.
  void move() {
    float dx = 0;
    float dy = 0;
    gxbench::Motion::circle(tick_, &dx, &dy);
    constexpr float half = kSpriteSize / 2.0f;
    for (size_t i = 0; i < quads_.size(); ++i) {
      const gxbench::Motion& motion = motions_[i];
      const float radians = motion.rotationAt(tick_) * 0.017453292f;
      const float c = std::cos(radians);
      const float s = std::sin(radians);
      const float x = motion.centreX + dx;
      const float y = motion.centreY + dy;
      auto corner = [&](float cornerX, float cornerY, float u, float v) {
        return RawVertex{
            x + c * cornerX + s * cornerY, y - s * cornerX + c * cornerY, 0, 255, 255, 255, 255, u, v};
      };
      RawQuad& quad = quads_[i];
      quad.tl = corner(-half, half, 0, 0);
      quad.bl = corner(-half, -half, 0, 1);
      quad.tr = corner(half, half, 1, 0);
      quad.br = corner(half, -half, 1, 1);
    }
  }

  std::unique_ptr<host::GLSurface> surface_;
  GLuint program_ = 0;
  GLuint texture_ = 0;
  GLuint buffers_[2] = {0, 0};  // vertices, indices
  std::vector<gxbench::Motion> motions_;
  std::vector<RawQuad> quads_;
  int tick_ = 0;
};

double runRaw(int count) {
  RawSprites sprites;
  if (!sprites.setUp(count)) return -1;
  return medianFrameSeconds([&sprites] { sprites.frame(); });
}

// ---------------------------------------------------------------------------
// The comparison
// ---------------------------------------------------------------------------

double loadAverage() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

// One run in a child process: the median frame in seconds, or a negative value.
double runChild(const std::string& self, Way way, int count) {
  const std::string command = "'" + self + "' --run " + kWayNames[way] + " " + std::to_string(count);
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  double seconds = -1;
  char line[256];
  while (std::fgets(line, sizeof(line), child) != nullptr) std::sscanf(line, "frame_seconds %lf", &seconds);
  return pclose(child) == 0 ? seconds : -1;
}

std::string selfPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return {};
  path[length] = '\0';
  return path;
}

int compare(int rounds) {
  const std::string self = selfPath();
  constexpr size_t kSizeCount = sizeof(kSizes) / sizeof(kSizes[0]);
  // seconds[size][way] over the rounds, and the ratios of each round.
  std::vector<double> seconds[kSizeCount][WAY_COUNT];
  std::vector<double> ratios[kSizeCount][2];
  const double loadBefore = loadAverage();
  for (int round = 0; round < rounds; ++round) {
    for (size_t size = 0; size < kSizeCount; ++size) {
      double roundSeconds[WAY_COUNT] = {};
      // Each round starts with another way, so a drift of the machine's load is shared.
      for (int step = 0; step < WAY_COUNT; ++step) {
        const auto way = static_cast<Way>((round + step) % WAY_COUNT);
        roundSeconds[way] = runChild(self, way, kSizes[size]);
        if (roundSeconds[way] <= 0) {
          std::fprintf(stderr, "sprite-limit: the %s run of %d sprites failed\n", kWayNames[way],
                       kSizes[size]);
          return 1;
        }
        seconds[size][way].push_back(roundSeconds[way]);
      }
      ratios[size][0].push_back(roundSeconds[PLAIN] / roundSeconds[RAW]);
      ratios[size][1].push_back(roundSeconds[BATCHED] / roundSeconds[RAW]);
    }
    std::fprintf(stderr, "sprite-limit: round %d of %d done\n", round + 1, rounds);
  }
  std::printf(
      "Drawing thread's CPU per frame, median of %d interleaved rounds (load average %.1f before, %.1f "
      "after)\n",
      rounds, loadBefore, loadAverage());
  std::printf("%8s | %12s %12s %12s | %10s %12s %14s | %s\n", "sprites", "gx plain ms", "gx batch ms",
              "raw GLES2 ms", "plain/raw", "batched/raw", "plain/Lua eng.",
              "ns per sprite: plain, batched, raw");
  for (size_t size = 0; size < kSizeCount; ++size) {
    const double plain = median(seconds[size][PLAIN]);
    const double batched = median(seconds[size][BATCHED]);
    const double raw = median(seconds[size][RAW]);
    const double perSprite = 1e9 / kSizes[size];
    const double plainOverRaw = median(ratios[size][0]);
    std::printf("%8d | %12.3f %12.3f %12.3f | %9.2fx %11.2fx %13.2fx | %.0f, %.0f, %.0f\n", kSizes[size],
                plain * 1e3, batched * 1e3, raw * 1e3, plainOverRaw, median(ratios[size][1]),
                plainOverRaw / kLuaEngineOverRaw[size], plain * perSprite, batched * perSprite,
                raw * perSprite);
  }
  return 0;
}

int runOne(const char* wayName, int count) {
  double seconds = -1;
  if (std::strcmp(wayName, "plain") == 0) seconds = runEngine(count, false);
  if (std::strcmp(wayName, "batched") == 0) seconds = runEngine(count, true);
  if (std::strcmp(wayName, "raw") == 0) seconds = runRaw(count);
  if (seconds <= 0) return 1;
  std::printf("frame_seconds %.9f\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--run") == 0) {
    if (argc == 5) fixedFrames = std::max(1, std::atoi(argv[4]));
    return runOne(argv[2], std::atoi(argv[3]));
  }
  int rounds = 6;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));
  return compare(rounds);
}
