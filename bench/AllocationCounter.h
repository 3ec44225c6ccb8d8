// Counts the heap allocations of a benchmark program, so a benchmark can report how many its
// steady state makes (the frame's hot paths must make none). Each thread counts its own, and
// allocations() is the calling thread's: the driver's and the engine's worker threads go on
// with their own work meanwhile and are not what the measured code asked for. The benchmark
// program replaces the global allocation functions once, to count (bench/runner/
// AllocationCounter.cpp); any of its sources may include this header.
#pragma once

namespace gxbench {
inline thread_local long threadAllocations = 0;
// The allocations the calling thread has made so far.
inline long allocations() {
  return threadAllocations;
}
}  // namespace gxbench
