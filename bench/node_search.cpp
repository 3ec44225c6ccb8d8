// A child search by name against its dearest names: one child named with the letter a over
// and over, searched with patterns that keep every term of the matcher busy at every step.
// Each search of SearchAtItsLongestName runs against the longest name its pattern admits, so
// the slowest of them is the slowest search the bound lets a script make: it must take at most
// half a frame, 8 ms. The machine is shared, so read the CPU time, with repetitions
// (--benchmark_repetitions=3 in several runs), and take the medians and the worst.
// SearchOf100000Characters runs the patterns that a name of 100,000 characters still admits.
// Patterns of thousands of terms, or whose match terms queue thousands of captures a step,
// admit only short names, or none: the many captures under a repeat count admit none (it once
// took 76 ms against 10 characters), and SearchAtItsLongestName leaves such patterns out. RefusedSearch is the search that once ran for seconds ("(a*){1000}"
// against 100,000 characters), now refused before it matches anything; OrdinarySearch finds
// 500 of 5,000 children of ordinary names with a pattern of tens of terms, which the bound never
// refuses.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "2d/NamePattern.h"
#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "bench/Smoke.h"
#include "host/Log.h"

namespace {

// Patterns whose every term stays alive over a name of a's: many terms, many captures, many
// match terms at once, word boundaries, lookaheads that run over the rest of the name, and the
// simplest few, which admit the longest names.
const std::vector<std::string>& dearPatterns() {
  static const std::vector<std::string> patterns = [] {
    std::string captures;
    for (int i = 0; i < 50; ++i) captures += "(a*)";
    return std::vector<std::string>{
        "(a*){1000}",
        "(?:a*){1000}",
        "a*{2000}",
        "(a*|a*){500}",
        "((|a)*){500}",
        "(a*?){1000}",
        "((a*)*){500}",
        "(\\b|a*){600}",
        "a*(?:\\b|\\B){100}",
        "(^|a*){600}",
        "($|a*){600}",
        "(a*|a*|a*|a*|a*|a*|a*|a*){100}",
        "(?:(a*)|(a*)){350}",
        "([[:alnum:][:punct:]]*){1000}",
        "(.*){1000}",
        "([[:alnum:]]*){1000}",
        "(" + captures + "){19}",
        captures + captures.substr(0, 48),
        std::string(100, '(') + "a" + std::string(100, ')') + "*{10}",
        "(a*){10}",
        "((?=a*)a)*",
        "((?=a*)(?=a*)(?=a*)(?=a*)a)*",
        "((?=(?=a*)a*)a)*",
        ".*",
        ".*?",
        "(.*)",
        "[[:alnum:]]*",
        "[[:alnum:]]*?",
        "(?:[[:alnum:]]*)",
        "\\w*",
        "[[:alnum:][:punct:][:space:]]*",
        "a+",
        "a*\\b",
    };
  }();
  return patterns;
}

// The longest name of a's `pattern` admits, up to `most`.
size_t longestAdmitted(const std::string& pattern, size_t most) {
  const gx::NamePattern level(pattern);
  size_t low = 0;
  size_t high = most + 1;  // low is admitted (or nothing is), high is not
  if (!level.admits(0)) return 0;
  while (high - low > 1) {
    const size_t middle = low + (high - low) / 2;
    (level.admits(middle) ? low : high) = middle;
  }
  return low;
}

// A parent with one child named `length` a's.
struct OneChild {
  gx::Node* parent = nullptr;

  explicit OneChild(size_t length) {
    gx::Director::getInstance();
    parent = gx::Node::create();
    parent->retain();
    parent->addChild(gx::Node::create(), 0, std::string(length, 'a'));
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
  ~OneChild() { parent->release(); }

  int search(const std::string& pattern) const {
    int found = 0;
    parent->enumerateChildren(pattern, [&found](gx::Node*) {
      ++found;
      return false;
    });
    return found;
  }
};

// Registers a benchmark for every dear pattern that admits a name of `length` characters.
void addPatternsAdmitting(benchmark::internal::Benchmark* benchmark, size_t length) {
  for (size_t i = 0; i < dearPatterns().size(); ++i) {
    if (gx::NamePattern(dearPatterns()[i]).admits(length)) benchmark->Arg(static_cast<int64_t>(i));
  }
}

void searchAt(benchmark::State& state, const std::string& pattern, size_t length) {
  const OneChild tree(length);
  int found = 0;
  for (auto _ : state) {
    found = tree.search(pattern);
    benchmark::DoNotOptimize(found);
  }
  state.counters["name_length"] = static_cast<double>(length);
  state.counters["found"] = found;
  if (found != 1) state.SkipWithError("the search at its longest admitted name found nothing");
}

void BM_SearchAtItsLongestName(benchmark::State& state) {
  const std::string& pattern = dearPatterns()[static_cast<size_t>(state.range(0))];
  state.SetLabel(pattern.substr(0, 40));
  const size_t longest = longestAdmitted(pattern, 10000000);
  // The brief run only checks that the search ends and finds.
  searchAt(state, pattern, gxbench::fullOrBrief(longest, std::min<size_t>(longest, 100)));
}
// Only the patterns that admit some name.
BENCHMARK(BM_SearchAtItsLongestName)
    ->Apply([](benchmark::internal::Benchmark* benchmark) { addPatternsAdmitting(benchmark, 0); })
    ->Unit(benchmark::kMillisecond);

constexpr size_t kLongName = 100000;

void BM_SearchOf100000Characters(benchmark::State& state) {
  const std::string& pattern = dearPatterns()[static_cast<size_t>(state.range(0))];
  state.SetLabel(pattern.substr(0, 40));
  searchAt(state, pattern, gxbench::fullOrBrief<size_t>(kLongName, 100));
}
// Only the patterns the bound admits at that length.
BENCHMARK(BM_SearchOf100000Characters)
    ->Apply([](benchmark::internal::Benchmark* benchmark) { addPatternsAdmitting(benchmark, kLongName); })
    ->Unit(benchmark::kMillisecond);

void BM_RefusedSearch(benchmark::State& state) {
  const OneChild tree(kLongName);
  const host::LogSink previous = host::setLogSink([](std::string_view) {});
  int found = 0;
  for (auto _ : state) {
    found = tree.search("(a*){1000}");
    benchmark::DoNotOptimize(found);
  }
  host::setLogSink(previous);
  if (found != 0) state.SkipWithError("the search was not refused");
}
BENCHMARK(BM_RefusedSearch)->Unit(benchmark::kMicrosecond);

void BM_OrdinarySearch(benchmark::State& state) {
  gx::Director::getInstance();
  gx::Node* root = gx::Node::create();
  root->retain();
  for (int i = 0; i < 5000; ++i) {
    gx::Node* child = gx::Node::create();
    child->setName("panel_item_" + std::to_string(i) + "_label");
    root->addChild(child);
  }
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  int found = 0;
  for (auto _ : state) {
    found = 0;
    root->enumerateChildren("//panel_(item|row)_[0-9]*7_(label|icon|text)", [&found](gx::Node*) {
      ++found;
      return false;
    });
  }
  root->release();
  if (found != 500) state.SkipWithError("the ordinary search did not find its 500 children");
}
BENCHMARK(BM_OrdinarySearch)->Unit(benchmark::kMillisecond);

}  // namespace
