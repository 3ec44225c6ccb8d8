// The brief run of the benchmarks: the test build runs every benchmark once through ctest
// (label `bench`, GX_BENCH_SMOKE=1 in its environment), so that one that no longer ends, or
// fails, fails CI within the entry's time-out. Its figures mean nothing there; a benchmark whose
// work is fixed (a file of 64 MiB, 500 frames) takes its small form, which runs the same code.
#pragma once

#include <cstdlib>
#include <cstring>

namespace gxbench {

inline bool smokeRun() {
  const char* value = std::getenv("GX_BENCH_SMOKE");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

// `full` in a real run, `brief` in the brief one.
template <typename T>
T fullOrBrief(T full, T brief) {
  return smokeRun() ? brief : full;
}

}  // namespace gxbench
