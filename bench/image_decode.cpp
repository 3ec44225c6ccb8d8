// Decoding and uploading a 2048 x 2048 image: what a large sprite sheet costs the loader
// thread (decode) and the main thread (upload) when it first appears.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "host/GLES.h"
#include "host/GLSurface.h"
#include "host/Host.h"
#include "host/ImageWriter.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace {

constexpr int SIZE = 2048;

// A PNG with gradients and some noise, so that it compresses like artwork, not like a flat fill.
const std::vector<uint8_t>& largePng() {
  // Built on the first call and shared by both benchmarks, which fetch it before their timed loops
  // so that encoding is not measured.
  static const std::vector<uint8_t> png = [] {
    std::vector<uint8_t> rgba(static_cast<size_t>(SIZE) * SIZE * 4);
    // A fixed seed and unsigned wrap-around give the same noise, and so the same PNG, on every
    // run.
    uint32_t noise = 12345;
    for (int y = 0; y < SIZE; ++y) {
      for (int x = 0; x < SIZE; ++x) {
        noise = noise * 1664525u + 1013904223u;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * SIZE + x) * 4];
        p[0] = static_cast<uint8_t>(x / 8);
        p[1] = static_cast<uint8_t>(y / 8);
        // The gradient reaches 4094 / 16 = 255 in the far corner; with up to 7 of noise the sum
        // can be 262, which the cast wraps to 6.
        p[2] = static_cast<uint8_t>((x + y) / 16 + ((noise >> 24) & 7));
        // Alpha alternates in squares of 64 pixels: 128 at (0, 0), 255 at (64, 0).
        p[3] = static_cast<uint8_t>(((x / 64 + y / 64) & 1) ? 255 : 128);
      }
    }
    return host::encodePng(rgba.data(), SIZE, SIZE, true);
  }();
  return png;
}

void BM_DecodePng2048(benchmark::State& state) {
  const std::vector<uint8_t>& png = largePng();
  for (auto _ : state) {
    auto* image = new gx::Image();
    if (!image->initWithImageData(png.data(), static_cast<ssize_t>(png.size())))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image->getData());
    image->release();
  }
  // Counts decoded pixels, 2048 * 2048 * 4 = 16 MiB per pass, not the size of the PNG.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(SIZE) * SIZE * 4);
}
BENCHMARK(BM_DecodePng2048)->Unit(benchmark::kMillisecond);

void BM_UploadRgba2048(benchmark::State& state) {
  host::initialize();
  // Nothing is drawn, so a tiny surface is enough to provide the GL context that the texture
  // needs.
  auto surface = host::GLSurface::create(16, 16);
  if (!surface) {
    state.SkipWithError("no GL surface");
    return;
  }
  auto* image = new gx::Image();
  const std::vector<uint8_t>& png = largePng();
  if (!image->initWithImageData(png.data(), static_cast<ssize_t>(png.size()))) {
    state.SkipWithError("decode failed");
    image->release();
    return;
  }
  for (auto _ : state) {
    auto* texture = new gx::Texture2D();
    if (!texture->initWithImage(image)) state.SkipWithError("upload failed");
    // GL may queue the upload and return early; waiting here brings its completion into the
    // measured time.
    glFinish();
    texture->release();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(SIZE) * SIZE * 4);
  // Held until now because every pass uploads from this one decoded image.
  image->release();
}
BENCHMARK(BM_UploadRgba2048)->Unit(benchmark::kMillisecond);

}  // namespace
