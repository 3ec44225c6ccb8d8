// Paths of test fixtures and scratch files.
#pragma once

#include <string>

namespace gxtest {

// Full path of a fixture under tests/data/.
std::string dataPath(const std::string& relative);

// A fresh, empty scratch folder for one test (under the build tree), created on demand.
std::string scratchDir(const std::string& name);

// The whole content of a file, empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace gxtest
