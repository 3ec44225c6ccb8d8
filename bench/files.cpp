// File look-ups and in-memory decompression: a resolved name must cost one hash probe, and
// inflating and unmasking must stay cheap per byte.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "base/ZipUtils.h"
#include "host/Bundle.h"
#include "host/Log.h"
#include "platform/FileUtils.h"

namespace {

// A bundle with three search paths and two resolution directories; the file sits in the last
// candidate, so a miss in the cache costs the full search.
struct Bundle {
  Bundle() {
    root = (std::filesystem::temp_directory_path() / "gx_bench_files").string();
    std::filesystem::create_directories(root + "/c/sd");
    std::ofstream(root + "/c/sd/sprite.png") << "x";
    host::setBundlePath(root);
    gx::FileUtils::destroyInstance();
    files = gx::FileUtils::getInstance();
    files->setSearchPaths({"a", "b", "c"});
    files->setSearchResolutionsOrder({"hd", "sd"});
  }
  std::string root;
  gx::FileUtils* files;
};

void BM_FullPathCached(benchmark::State& state) {
  Bundle bundle;
  bundle.files->fullPathForFilename("sprite.png");
  for (auto _ : state) benchmark::DoNotOptimize(bundle.files->fullPathForFilename("sprite.png"));
}
BENCHMARK(BM_FullPathCached);

void BM_FullPathSearched(benchmark::State& state) {
  Bundle bundle;
  for (auto _ : state) {
    bundle.files->purgeCachedEntries();
    benchmark::DoNotOptimize(bundle.files->fullPathForFilename("sprite.png"));
  }
}
BENCHMARK(BM_FullPathSearched);

std::vector<unsigned char> compressed(size_t size) {
  std::vector<unsigned char> raw(size);
  for (size_t i = 0; i < size; ++i) raw[i] = static_cast<unsigned char>((i * 7) ^ (i >> 5));
  uLongf length = compressBound(uLong(size));
  std::vector<unsigned char> packed(length);
  compress2(packed.data(), &length, raw.data(), uLong(size), 6);
  packed.resize(length);
  return packed;
}

void BM_InflateMemory(benchmark::State& state) {
  std::vector<unsigned char> packed = compressed(size_t(state.range(0)));
  for (auto _ : state) {
    unsigned char* out = nullptr;
    benchmark::DoNotOptimize(gx::ZipUtils::inflateMemory(packed.data(), ssize_t(packed.size()), &out));
    std::free(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InflateMemory)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20);

void BM_MaskedContainer(benchmark::State& state) {
  const size_t size = size_t(state.range(0));
  std::vector<unsigned char> payload = compressed(size);
  std::vector<unsigned char> container = {'C', 'C', 'Z', 'p', 0, 0, 0, 0, 0, 0, 0, 0};
  container.insert(container.end(), {0, 0, 0, 0});
  container.insert(container.end(), payload.begin(), payload.end());
  for (int i = 0; i < 4; ++i) gx::ZipUtils::setPvrEncryptionKeyPart(i, 0x1234u * (i + 1));
  host::LogSink previous = host::setLogSink([](std::string_view) {});
  for (auto _ : state) {
    // Each run unmasks a fresh copy; the garbage length it finds makes it stop before inflating.
    std::vector<unsigned char> copy = container;
    unsigned char* out = nullptr;
    benchmark::DoNotOptimize(gx::ZipUtils::inflateCCZBuffer(copy.data(), ssize_t(copy.size()), &out));
    std::free(out);
  }
  host::setLogSink(std::move(previous));
  state.SetBytesProcessed(state.iterations() * int64_t(container.size()));
}
BENCHMARK(BM_MaskedContainer)->Arg(1 << 20);

}  // namespace
