// Replays inputs through one fuzz target's entry point in the normal test build, so that every
// input that once broke a reader, and every seed, is tried on every run of the tests:
//   fuzz_replay TARGET DIR...   runs TARGET over every file in each DIR (missing DIRs are empty)
// Each input is handed over in a heap buffer of exactly its size, so the sanitizers see any
// read past its end. A crash or a sanitizer report fails the test; a clean run prints a count.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "replay/FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsIn(const std::vector<std::string>& folders) {
  std::vector<fs::path> inputs;
  for (const std::string& folder : folders) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

bool replay(FuzzEntry entry, const fs::path& input) {
  std::ifstream in(input, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) return false;
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  entry(exact.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_replay TARGET DIR...\n");
    return 2;
  }
  const auto target = std::find_if(std::begin(kFuzzTargets), std::end(kFuzzTargets),
                                   [&](const FuzzTarget& t) { return std::strcmp(t.name, argv[1]) == 0; });
  if (target == std::end(kFuzzTargets)) {
    std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
    return 2;
  }
  const std::vector<fs::path> inputs = inputsIn(std::vector<std::string>(argv + 2, argv + argc));
  int unreadable = 0;
  for (const fs::path& input : inputs) {
    std::printf("replaying %s\n", input.c_str());
    std::fflush(stdout);
    if (!replay(target->entry, input)) {
      std::fprintf(stderr, "fuzz_replay: cannot read %s\n", input.c_str());
      ++unreadable;
    }
  }
  std::printf("%s: %zu inputs replayed\n", target->name, inputs.size() - size_t(unreadable));
  return unreadable == 0 && !inputs.empty() ? 0 : 1;
}
