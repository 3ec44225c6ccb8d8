// Put before every benchmark source of the benchmark program by the build (-include, see
// bench/CMakeLists.txt). Its mark is the first thing the source initialises, so the benchmarks
// the source registers after it, all at start-up, are known as the source's, and the program
// can run one source's benchmarks (bench/runner/Main.cpp).
#pragma once

namespace gxbench {
// Names the source whose registrations follow: `path` is the source's file, its stem the name.
bool markSource(const char* path);
}  // namespace gxbench

namespace {
// __BASE_FILE__ is the file the compiler was given, not this header.
[[maybe_unused]] const bool gxBenchSourceMarked = gxbench::markSource(__BASE_FILE__);
}  // namespace
