// What the peer comparisons share (the sprite limit and the script-driven bunny scene): runs
// of one way each in a child process, timed by the drawing thread's CPU per frame and
// compared in interleaved rounds; the sprite's soft-disc pixels; and the raw GLES2 program
// that draws N quads of that texture the way any program must.
//
// The heap each peer runs with is the comparison's to set, not this file's. The engine's own
// runs always have the engine's settings (host::initialize: trim threshold 256 MB, mmap
// threshold 64 MB), since glibc would otherwise hand the driver's per-frame buffers back to
// the system and fault them in again every frame. In the sprite limit the raw program runs with
// the engine's settings too (host::initialize). In the bunny scene the raw program
// (mallopt) and LÖVE (GLIBC_TUNABLES) run with the engine's settings: both make megabytes of
// drawing buffers anew every frame, and under the defaults that figure would weigh the heap's
// settings instead of the drawing. The same settings hold for the peak memory the bunny scene
// reports: a heap that keeps what it frees counts it in every program alike.
#pragma once

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "Smoke.h"
#include "host/GLES.h"
#include "host/GLSurface.h"

namespace gxbench {

constexpr int kPeerSpriteSize = 32;

// ---------------------------------------------------------------------------------------------
// Timing
// ---------------------------------------------------------------------------------------------

inline double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double wallSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double loadAverage() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

// How long a run lasts: frames after the warm-up until a second has passed (at least
// kMinFrames, at most kMaxFrames), or exactly `fixedFrames` when that is set (for instruction
// counts: under `valgrind --tool=callgrind --instr-atstart=no` only those frames count).
struct RunLength {
  static constexpr int kWarmUpFrames = 5;
  static constexpr int kMinFrames = 10;
  static constexpr int kMaxFrames = 300;
  static constexpr double kMinSeconds = 1.0;
  int fixedFrames = 0;
};

// The median of the frames' drawing-thread CPU times.
template <class Frame>
double medianFrameSeconds(const RunLength& length, Frame frame) {
  for (int i = 0; i < RunLength::kWarmUpFrames; ++i) frame();
  std::vector<double> frames;
  frames.reserve(static_cast<size_t>(std::max(RunLength::kMaxFrames, length.fixedFrames)));
  const double start = wallSeconds();
  auto more = [&] {
    const int done = static_cast<int>(frames.size());
    if (length.fixedFrames > 0) return done < length.fixedFrames;
    return done < RunLength::kMaxFrames &&
           (done < RunLength::kMinFrames || wallSeconds() - start < RunLength::kMinSeconds);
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

// ---------------------------------------------------------------------------------------------
// Child runs
// ---------------------------------------------------------------------------------------------

inline std::string selfPath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return {};
  path[length] = '\0';
  return path;
}

// The peak of this process's resident memory (VmHWM), in kilobytes; 0 when it cannot be read.
inline long peakResidentKilobytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  long kilobytes = 0;
  char line[256];
  while (std::fgets(line, sizeof(line), status) != nullptr) std::sscanf(line, "VmHWM: %ld kB", &kilobytes);
  std::fclose(status);
  return kilobytes;
}

// What a run in a child process reports: its median frame ("frame_seconds S"; negative when the
// run failed) and the peak of its resident memory ("peak_kb K"; 0 when not reported).
struct ChildFigures {
  double seconds = -1;
  long peakKilobytes = 0;
};

inline ChildFigures runChildFigures(const std::string& command) {
  ChildFigures figures;
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return figures;
  char line[256];
  while (std::fgets(line, sizeof(line), child) != nullptr) {
    std::sscanf(line, "frame_seconds %lf", &figures.seconds);
    std::sscanf(line, "peak_kb %ld", &figures.peakKilobytes);
  }
  if (pclose(child) != 0) figures.seconds = -1;
  return figures;
}

inline double runChild(const std::string& command) {
  return runChildFigures(command).seconds;
}

// A run whose drawing happens in a process of its own (a peer engine) sets the peak that
// process reported here; peerMain prints it in place of the launcher's own.
inline long& peerPeakKilobytes() {
  static long kilobytes = 0;
  return kilobytes;
}

// Seconds per frame of each way (a program's `--run WAY N` in a child process) at each size,
// over interleaved rounds: seconds[size][way][round], and, when `peakMegabytes` is given, the
// peak resident memory of each run in the same order. Every round runs every way of every size
// once, starting with another way each round, so a drift of the machine's load is shared.
// False (with a message naming `bench`) when a run failed.
using RoundSeconds = std::vector<std::vector<std::vector<double>>>;
inline bool runInterleavedRounds(const char* bench, int rounds, const std::vector<int>& sizes,
                                 const std::vector<std::string>& ways, RoundSeconds* seconds,
                                 RoundSeconds* peakMegabytes = nullptr) {
  const std::string self = selfPath();
  seconds->assign(sizes.size(), std::vector<std::vector<double>>(ways.size()));
  if (peakMegabytes != nullptr)
    peakMegabytes->assign(sizes.size(), std::vector<std::vector<double>>(ways.size()));
  for (int round = 0; round < rounds; ++round) {
    for (size_t size = 0; size < sizes.size(); ++size) {
      for (size_t step = 0; step < ways.size(); ++step) {
        const size_t way = (static_cast<size_t>(round) + step) % ways.size();
        const ChildFigures run =
            runChildFigures("'" + self + "' --run " + ways[way] + " " + std::to_string(sizes[size]));
        if (run.seconds <= 0) {
          std::fprintf(stderr, "%s: the %s run of %d sprites failed\n", bench, ways[way].c_str(), sizes[size]);
          return false;
        }
        (*seconds)[size][way].push_back(run.seconds);
        if (peakMegabytes != nullptr)
          (*peakMegabytes)[size][way].push_back(static_cast<double>(run.peakKilobytes) / 1024);
      }
    }
    std::fprintf(stderr, "%s: round %d of %d done\n", bench, round + 1, rounds);
  }
  return true;
}

// One way's time over another's in the same round, for each round.
inline std::vector<double> roundRatios(const std::vector<double>& over, const std::vector<double>& under) {
  std::vector<double> ratios;
  for (size_t round = 0; round < over.size() && round < under.size(); ++round) ratios.push_back(over[round] / under[round]);
  return ratios;
}

// The median over the rounds of one way's time over another's in the same round.
inline double medianRatio(const std::vector<double>& over, const std::vector<double>& under) {
  return median(roundRatios(over, under));
}

// A comparison program's command line: `--run WAY N [FRAMES]` runs one way (`runOne`, which
// gives its median frame in seconds or a negative value) and prints "frame_seconds S" and
// "peak_kb K", the peak resident memory of the run (its own, or its peer's process's);
// otherwise `[--rounds R]` runs the comparison (`compare(R)`, 6 rounds by default). The brief
// run (Smoke.h) has one round, and 3 frames a run.
template <class RunOne, class Compare>
int peerMain(int argc, char** argv, RunLength* length, RunOne runOne, Compare compare) {
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--run") {
    if (argc == 5) length->fixedFrames = std::max(1, std::atoi(argv[4]));
    if (argc == 4 && smokeRun()) length->fixedFrames = 3;
    const double seconds = runOne(argv[2], std::atoi(argv[3]));
    if (seconds <= 0) return 1;
    std::printf("frame_seconds %.9f\n", seconds);
    std::printf("peak_kb %ld\n", peerPeakKilobytes() > 0 ? peerPeakKilobytes() : peakResidentKilobytes());
    return 0;
  }
  int rounds = fullOrBrief(6, 1);
  if (argc == 3 && std::string(argv[1]) == "--rounds") rounds = std::max(1, std::atoi(argv[2]));
  return compare(rounds);
}

// Whether `program` is on the PATH.
inline bool onPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// ---------------------------------------------------------------------------------------------
// The sprite
// ---------------------------------------------------------------------------------------------

// An opaque disc with a soft edge on transparency, premultiplied, RGBA.
inline std::vector<unsigned char> discPixels() {
  constexpr int size = kPeerSpriteSize;
  std::vector<unsigned char> pixels(size * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - size / 2.0f;
      const float dy = static_cast<float>(y) + 0.5f - size / 2.0f;
      const float alpha = std::clamp(size / 2.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      unsigned char* pixel = &pixels[static_cast<size_t>((y * size + x) * 4)];
      pixel[0] = static_cast<unsigned char>(255 * alpha);
      pixel[1] = static_cast<unsigned char>((x * 8) * alpha);
      pixel[2] = static_cast<unsigned char>((y * 8) * alpha);
      pixel[3] = static_cast<unsigned char>(255 * alpha);
    }
  }
  return pixels;
}

// ---------------------------------------------------------------------------------------------
// The raw GLES2 program
// ---------------------------------------------------------------------------------------------

struct RawVertex {
  float x, y, z;
  unsigned char r, g, b, a;
  float u, v;
};
struct RawQuad {
  RawVertex tl, bl, tr, br;
};

// The quad of a sprite centred at (x, y), turned clockwise by `degrees`.
inline RawQuad rawQuadAt(float x, float y, float degrees) {
  constexpr float half = kPeerSpriteSize / 2.0f;
  const float radians = degrees * 0.017453292f;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  auto corner = [&](float cornerX, float cornerY, float u, float v) {
    return RawVertex{x + c * cornerX + s * cornerY, y - s * cornerX + c * cornerY, 0, 255, 255, 255, 255, u, v};
  };
  return {corner(-half, half, 0, 0), corner(-half, -half, 0, 1), corner(half, half, 1, 0),
          corner(half, -half, 1, 1)};
}

// Draws quads of the disc texture on a headless surface: one client array uploaded into one
// buffer a frame, drawn with 16-bit indices in runs of kQuadsPerDraw.
class RawQuadDrawer {
 public:
  static constexpr int kQuadsPerDraw = 16384;  // 16-bit indices address 65,536 vertices

  bool setUp(int width, int height) {
    surface_ = host::GLSurface::create(width, height);
    if (!surface_) return false;
    program_ = compileProgram();
    if (program_ == 0) return false;
    glUseProgram(program_);
    // Points to clip space, origin bottom-left, as the engine's 2D projection.
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const float projection[16] = {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, -1.0f / 1024, 0, -1, -1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program_, "u_projection"), 1, GL_FALSE, projection);
    glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
    makeTexture();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    makeIndices();
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    for (GLuint attribute = 0; attribute < 3; ++attribute) glEnableVertexAttribArray(attribute);
    return true;
  }

  ~RawQuadDrawer() {
    if (!surface_) return;
    glDeleteBuffers(2, buffers_);
    glDeleteTextures(1, &texture_);
    glDeleteProgram(program_);
  }

  void draw(const std::vector<RawQuad>& quads) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const auto count = static_cast<GLsizeiptr>(quads.size());
    glBufferData(GL_ARRAY_BUFFER, count * static_cast<GLsizeiptr>(sizeof(RawQuad)), quads.data(), GL_STREAM_DRAW);
    for (GLsizeiptr first = 0; first < count; first += kQuadsPerDraw) {
      const GLsizeiptr run = std::min<GLsizeiptr>(kQuadsPerDraw, count - first);
      const size_t base = static_cast<size_t>(first) * sizeof(RawQuad);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RawVertex), reinterpret_cast<const void*>(base));
      glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RawVertex),
                            reinterpret_cast<const void*>(base + offsetof(RawVertex, r)));
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex),
                            reinterpret_cast<const void*>(base + offsetof(RawVertex, u)));
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run * 6), GL_UNSIGNED_SHORT, nullptr);
    }
    surface_->present();
  }

 private:
  static GLuint compileProgram() {
    static const char* const vertexShader = R"(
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
    static const char* const fragmentShader = R"(
precision lowp float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
})";
    auto shader = [](GLenum kind, const char* source) {
      GLuint name = glCreateShader(kind);
      glShaderSource(name, 1, &source, nullptr);
      glCompileShader(name);
      return name;
    };
    GLuint program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, vertexShader));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER, fragmentShader));
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
  }

  void makeTexture() {
    std::vector<unsigned char> pixels = discPixels();
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPeerSpriteSize, kPeerSpriteSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
  }

  void makeIndices() {
    // Two triangles a quad, over its corners tl, bl, tr, br.
    constexpr int kCorners[6] = {0, 1, 2, 3, 2, 1};
    std::vector<GLushort> indices(kQuadsPerDraw * 6);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<GLushort>(i / 6 * 4 + kCorners[i % 6]);
    glGenBuffers(2, buffers_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)),
                 indices.data(), GL_STATIC_DRAW);
  }

  std::unique_ptr<host::GLSurface> surface_;
  GLuint program_ = 0;
  GLuint texture_ = 0;
  GLuint buffers_[2] = {0, 0};  // vertices, indices
};

}  // namespace gxbench
