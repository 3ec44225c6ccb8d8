// Hot math of the frame: matrix products (every node's model-view in every visit) and
// point transforms (every quad's four corners in the renderer's batching).
#include <vector>

#include <benchmark/benchmark.h>

#include "math/Geometry.h"
#include "math/Mat4.h"

namespace {

// The seed sets only the offset and angle: seed 2 gives a translation of (2, 4, 0.5) and a turn of
// 0.2 radians. The scale factors are fixed and nonzero, so the result can be inverted for any
// ordinary seed, which BM_Mat4Inverse needs.
gx::Mat4 sampleTransform(float seed) {
  gx::Mat4 translation, rotation;
  gx::Mat4::createTranslation(seed, 2 * seed, 0.5f, &translation);
  gx::Mat4::createRotationZ(seed * 0.1f, &rotation);
  gx::Mat4 result = translation * rotation;
  result.scale(1.5f, 0.75f, 1.0f);
  return result;
}

void BM_Mat4Multiply(benchmark::State& state) {
  const gx::Mat4 parent = sampleTransform(1.0f);
  const gx::Mat4 child = sampleTransform(2.0f);
  gx::Mat4 product;
  for (auto _ : state) {
    gx::Mat4::multiply(parent, child, &product);
    benchmark::DoNotOptimize(product);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4MultiplyInPlace(benchmark::State& state) {
  const gx::Mat4 step = sampleTransform(0.001f);
  gx::Mat4 accumulated;
  for (auto _ : state) {
    // Each product is an input of the next, so iterations cannot overlap as the independent ones
    // of BM_Mat4Multiply can.
    accumulated.multiply(step);
    benchmark::DoNotOptimize(accumulated);
  }
}
BENCHMARK(BM_Mat4MultiplyInPlace);

// Transforms a batch of quad corners, as the renderer does when it fills its vertex array.
void BM_Mat4TransformPoint(benchmark::State& state) {
  const gx::Mat4 modelView = sampleTransform(3.0f);
  std::vector<gx::Vec3> corners(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < corners.size(); ++i)
    corners[i].set(static_cast<float>(i), static_cast<float>(i % 7), 0);
  // Sized before timing starts, so the loop writes into existing elements and measures no
  // allocation.
  std::vector<gx::Vec3> transformed(corners.size());
  for (auto _ : state) {
    for (size_t i = 0; i < corners.size(); ++i) modelView.transformPoint(corners[i], &transformed[i]);
    // Exposing the buffer's address makes the clobber below cover its elements, so the compiler
    // must keep the stores.
    benchmark::DoNotOptimize(transformed.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 4 points are one quad's corners; 4096 are those of 1,024 quads.
BENCHMARK(BM_Mat4TransformPoint)->Arg(4)->Arg(4096);

void BM_Mat4Inverse(benchmark::State& state) {
  const gx::Mat4 transform = sampleTransform(4.0f);
  for (auto _ : state) {
    gx::Mat4 inverse = transform.getInversed();
    benchmark::DoNotOptimize(inverse);
  }
}
BENCHMARK(BM_Mat4Inverse);

void BM_RectApplyAffineTransform(benchmark::State& state) {
  // The 0.3 turn tilts the rectangle's sides, so its bounding box depends on all four corners.
  const gx::AffineTransform t = gx::AffineTransformRotate(gx::AffineTransformMake(2, 0, 0, 2, 5, 5), 0.3f);
  const gx::Rect rect(1, 2, 30, 40);
  for (auto _ : state) {
    gx::Rect box = gx::RectApplyAffineTransform(rect, t);
    benchmark::DoNotOptimize(box);
  }
}
BENCHMARK(BM_RectApplyAffineTransform);

}  // namespace
