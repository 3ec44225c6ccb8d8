// What the benchmarks of the editor readers share: their fixtures in tests/data, read whole
// or put on the search path of a director session, and the size of the trees they build.
#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "2d/Node.h"
#include "bench/HeadlessFrame.h"
#include "platform/FileUtils.h"

namespace gxbench {

// A file or folder of the tests' data, by its path below tests/data ("studio/" keeps its slash).
inline std::string fixture(const std::string& relative) {
  return std::string(GX_SOURCE_DIR) + "/tests/data/" + relative;
}

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the session over a width x height surface with the fixture folder first on the
// search path. Without a GL surface the benchmark is skipped and the answer is false.
inline bool startWithFixtures(benchmark::State& state, DirectorSession& session, const std::string& folder,
                              int width, int height) {
  if (!session.start(width, height)) {
    state.SkipWithError("no GL surface");
    return false;
  }
  gx::FileUtils::getInstance()->addSearchPath(fixture(folder), true);
  return true;
}

// The node and all below it; 0 for none.
inline int countNodes(gx::Node* node) {
  if (node == nullptr) return 0;
  int count = 1;
  for (gx::Node* child : node->getChildren()) count += countNodes(child);
  return count;
}

}  // namespace gxbench
