// The benchmark program: every Google Benchmark source of bench/ linked into one executable,
// so the engine is linked once for all of them, not once per source.
//
//   gx_bench SOURCE [benchmark options]   the benchmarks of bench/SOURCE.cpp, in this process
//   gx_bench --list                        the sources, one a line
//   gx_bench                               every source, each in a process of its own, then
//                                          every comparison program (the benchmarks with a
//                                          main of their own); stops at the first that fails
//
// A source runs alone because its benchmarks share the engine's singletons (the director, the
// caches, the search paths): running one source's benchmarks after another's would measure,
// and could trip over, what the first left behind.
//
// The sources register their benchmarks at start-up, as Google Benchmark's macros do. The link
// routes every registration here (--wrap, bench/CMakeLists.txt), where it is kept with the
// source marked before it (bench/runner/SourceMark.h); main hands Google Benchmark those of the
// chosen source only. This file does not include that header: its mark would name this file.
#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "runner/Programs.h"

extern char** environ;

using benchmark::internal::Benchmark;

// Google Benchmark's own registration (the link's name for it beside the wrap below), which
// takes the benchmark over.
extern "C" Benchmark* __real__ZN9benchmark8internal25RegisterBenchmarkInternalEPNS0_9BenchmarkE(Benchmark*);

namespace {

// The benchmarks registered so far, with the source each came from, in registration order.
struct Registration {
  std::string source;
  std::unique_ptr<Benchmark> benchmark;
};
// Function-local: a source's registrations may run before this file's own initialisation.
std::vector<Registration>& registrations() {
  static std::vector<Registration> kept;
  return kept;
}
std::string& currentSource() {
  static std::string name;
  return name;
}

std::vector<std::string> sources() {
  std::vector<std::string> names;
  for (const Registration& registration : registrations()) {
    if (std::find(names.begin(), names.end(), registration.source) == names.end())
      names.push_back(registration.source);
  }
  return names;
}

// Runs `arguments` (the program first) as a child process and waits: true when it ends with
// status 0.
bool runChild(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "gx_bench: cannot start %s\n", argv[0]);
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int runEverything(const char* self) {
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::vector<std::string>> runs;
  for (const std::string& source : sources()) runs.push_back({program, source});
  for (const std::string& comparison : gxbench::kComparisonPrograms) runs.push_back({comparison});
  for (const std::vector<std::string>& run : runs) {
    // A source by its name, a comparison by its program's.
    std::printf("== %s\n", std::filesystem::path(run.back()).filename().c_str());
    if (!runChild(run)) {
      std::fprintf(stderr, "%s: %s failed\n", self, run.back().c_str());
      return 1;
    }
  }
  return 0;
}

int runSource(const std::string& source, int argc, char** argv) {
  bool found = false;
  for (Registration& registration : registrations()) {
    if (registration.source != source) continue;
    found = true;
    __real__ZN9benchmark8internal25RegisterBenchmarkInternalEPNS0_9BenchmarkE(registration.benchmark.release());
  }
  registrations().clear();
  if (!found) {
    std::fprintf(stderr, "%s: no benchmark of a source \"%s\" (--list names them)\n", argv[0], source.c_str());
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace

namespace gxbench {
bool markSource(const char* path) {
  currentSource() = std::filesystem::path(path).stem().string();
  return true;
}
}  // namespace gxbench

// The link sends the sources' calls of Google Benchmark's registration here: the benchmark is
// kept, not yet registered. Its chain of settings (->Arg(...)) needs no registry.
extern "C" Benchmark* __wrap__ZN9benchmark8internal25RegisterBenchmarkInternalEPNS0_9BenchmarkE(
    Benchmark* benchmark) {
  registrations().push_back({currentSource(), std::unique_ptr<Benchmark>(benchmark)});
  return benchmark;
}

int main(int argc, char** argv) {
  if (argc == 1) return runEverything(argv[0]);
  const std::string first = argv[1];
  if (first == "--list") {
    for (const std::string& source : sources()) std::printf("%s\n", source.c_str());
    return 0;
  }
  if (first.empty() || first[0] == '-') {
    std::fprintf(stderr, "usage: %s [SOURCE [benchmark options] | --list]\n", argv[0]);
    return 2;
  }
  // The source's name leaves the arguments: the rest are Google Benchmark's.
  std::vector<char*> rest = {argv[0]};
  rest.insert(rest.end(), argv + 2, argv + argc);
  int restCount = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  return runSource(first, restCount, rest.data());
}
