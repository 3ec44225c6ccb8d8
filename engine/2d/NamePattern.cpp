// GCC 12 reports a false maybe-uninitialized inside std::regex's own function objects when
// they are inlined here (clang has no such warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "2d/NamePattern.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gx {

namespace {

// The characters that give a level a meaning beyond its text.
constexpr char kPatternSyntax[] = "^$\\.*+?()[]{}|";

size_t cappedSum(size_t a, size_t b) { return std::min(a + b, NamePattern::kMostTerms + 1); }

size_t cappedProduct(size_t a, size_t b) {
  if (a != 0 && b > NamePattern::kMostTerms / a) return NamePattern::kMostTerms + 1;
  return a * b;
}

// One step of the matcher over the name visits each term once, a unit of work each, and queues
// a copy of the captures for each match term that takes the character: measured at about eight
// units, and two more per capture (one, on a quiet machine). A word boundary looks up what a
// word character is each time it is tested: measured at about forty.
constexpr size_t kQueuedMatchWork = 8;
constexpr size_t kCaptureWork = 2;
constexpr size_t kBoundaryWork = 40;

// Every match term that takes the character queues its state for the next step: past some
// thousands of them a step the queue no longer stays in the caches, and each costs more the
// more there are (measured at about one and a half times as much at 2,000, on a machine busy
// with other work).
constexpr size_t kQueuedInCache = 4096;
// A match term inside a capturing group passes the group's begin and end at every step it
// takes a character, each a save and a restore of the captures: measured at about seven more.
constexpr size_t kCapturedMatchWork = 7;
// Every match term that takes the character queues its own copy of the captures, and all the
// copies of a step are alive at once: past some thousands of captures copied a step they no
// longer stay in the caches, and each costs more the more there are (measured at some twelve
// times as much at 50,000: 51 captures under 950 match terms).
constexpr size_t kCaptureCopiesInCache = 4096;

// The product of work estimates, capped just above the most work a match may take.
size_t cappedWork(size_t a, size_t b) {
  constexpr size_t kCap = NamePattern::kMostWork + 1;
  if (a != 0 && b > kCap / a) return kCap;
  return std::min(a * b, kCap);
}

// The index of the ']' closing the class that opens at `open`, or the end of the level.
size_t classEnd(const std::string& level, size_t open) {
  size_t at = open + 1;
  if (at < level.size() && level[at] == '^') ++at;
  if (at < level.size() && level[at] == ']') ++at;  // a leading ']' is a member
  for (; at < level.size(); ++at) {
    if (level[at] == '\\') {
      ++at;
    } else if (level[at] == '[' && at + 1 < level.size() && std::strchr(":.=", level[at + 1])) {
      const size_t close = level.find(std::string(1, level[at + 1]) + "]", at + 2);
      if (close == std::string::npos) return level.size();
      at = close + 1;
    } else if (level[at] == ']') {
      return at;
    }
  }
  return level.size();
}

size_t countOf(const std::string& digits) {
  size_t count = 0;
  for (char c : digits) count = std::min(count * 10 + size_t(c - '0'), NamePattern::kMostTerms + 1);
  return count;
}

bool allDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the repeat count "{n}", "{n,}" or "{n,m}" at `open`: the copies it makes (the larger
// number, one more when open-ended) and the index of its '}'; false when the brace starts no
// count.
bool readRepeatCount(const std::string& level, size_t open, size_t& copies, size_t& close) {
  close = level.find('}', open);
  if (close == std::string::npos) return false;
  const std::string body = level.substr(open + 1, close - open - 1);
  const size_t comma = body.find(',');
  const std::string low = body.substr(0, comma);
  const std::string high = comma == std::string::npos ? std::string() : body.substr(comma + 1);
  if (low.empty() || !allDigits(low) || !allDigits(high)) return false;
  const bool openEnded = comma != std::string::npos && high.empty();
  copies = std::max(countOf(low), countOf(high)) + (openEnded ? 1 : 0);
  return true;
}

// An upper estimate of what a level compiles to, each count capped just above kMostTerms.
struct LevelSize {
  size_t terms = 0;       // the compiled states
  size_t matches = 0;     // those of them that take a character of the name
  size_t boundaries = 0;  // the word boundaries (\b and \B)
  size_t lookaheads = 0;  // the lookahead groups, each a matcher of its own
  size_t capturedMatches = 0;  // the match terms inside a capturing group

  void add(const LevelSize& other) {
    terms = cappedSum(terms, other.terms);
    matches = cappedSum(matches, other.matches);
    boundaries = cappedSum(boundaries, other.boundaries);
    lookaheads = cappedSum(lookaheads, other.lookaheads);
    capturedMatches = cappedSum(capturedMatches, other.capturedMatches);
  }
  LevelSize times(size_t copies) const {
    return {cappedProduct(terms, copies), cappedProduct(matches, copies), cappedProduct(boundaries, copies),
            cappedProduct(lookaheads, copies), cappedProduct(capturedMatches, copies)};
  }
};

// The work of one step of the matcher over the name for a level of `size` with `captures`
// capturing groups, capped just above the most work a match may take. No product overflows:
// every count is capped just above kMostTerms, and a level of 256 characters has at most 128
// captures.
size_t stepWorkOf(const LevelSize& size, size_t captures) {
  // The whole level is a group of its own, and ends in a term that accepts.
  const size_t queuing = size.matches * kQueuedMatchWork * (size.matches + kQueuedInCache) / kQueuedInCache;
  const size_t visits = size.terms + 3 + queuing + size.boundaries * kBoundaryWork +
                        size.capturedMatches * kCapturedMatchWork;
  const size_t captureCopies = size.matches * captures;
  const size_t copying = captureCopies * kCaptureWork * (captureCopies + kCaptureCopiesInCache) / kCaptureCopiesInCache;
  return std::min(visits + copying, NamePattern::kMostWork + 1);
}

struct LevelMeasure {
  LevelSize size;
  size_t lookaheadDepth = 0;  // how deep lookaheads nest
};

// Each character, class and escape is a term, a group two more than what it holds, a
// quantifier (*, + or ?) one more on the term it quantifies, and a repeat count multiplies the
// term or group before it, quantifiers included.
LevelMeasure measure(const std::string& level) {
  struct Group {
    LevelSize size;
    bool lookahead = false;
    bool capturing = false;
  };
  std::vector<Group> open(1);  // the groups still open, the level's first
  LevelSize last;              // the term or group just read, with its quantifiers
  bool quantified = false;     // whether `last` was just quantified: a '?' then only makes it lazy
  size_t lookaheadsOpen = 0;
  LevelMeasure result;
  auto add = [&](const LevelSize& read) {
    last = read;
    open.back().size.add(read);
  };
  auto quantify = [&] {
    last.terms = cappedSum(last.terms, 1);
    open.back().size.add({1, 0, 0, 0, 0});
  };
  for (size_t at = 0; at < level.size(); ++at) {
    const char c = level[at];
    const bool lazyMark = c == '?' && quantified;
    quantified = false;
    size_t copies = 0;
    size_t close = 0;
    if (c == '\\') {
      const bool boundary = at + 1 < level.size() && (level[at + 1] == 'b' || level[at + 1] == 'B');
      ++at;
      add(boundary ? LevelSize{1, 0, 1, 0, 0} : LevelSize{1, 1, 0, 0, 0});
    } else if (c == '[') {
      at = classEnd(level, at);
      add({1, 1, 0, 0, 0});
    } else if (c == '(') {
      // "(?:" groups without capturing; "(?=" and "(?!" look ahead.
      const char kind = at + 2 < level.size() && level[at + 1] == '?' ? level[at + 2] : '\0';
      const bool special = kind == ':' || kind == '=' || kind == '!';
      open.push_back({{}, special && kind != ':', !special});
      if (open.back().lookahead) result.lookaheadDepth = std::max(result.lookaheadDepth, ++lookaheadsOpen);
      if (special) at += 2;
    } else if (c == ')' && open.size() > 1) {
      Group inner = open.back();
      open.pop_back();
      inner.size.add({2, 0, 0, inner.lookahead ? 1u : 0u, 0});
      if (inner.capturing) inner.size.capturedMatches = inner.size.matches;
      if (inner.lookahead) --lookaheadsOpen;
      add(inner.size);
    } else if (c == '*' || c == '+' || c == '?') {
      if (!lazyMark) quantify();
      quantified = !lazyMark;
    } else if (c == '{' && readRepeatCount(level, at, copies, close)) {
      at = close;
      add(last.times(copies));
      quantified = true;
    } else if (c == '^' || c == '$' || c == '|') {
      add({1, 0, 0, 0, 0});
    } else {
      add({1, 1, 0, 0, 0});
    }
  }
  for (const Group& group : open) result.size.add(group.size);
  return result;
}

}  // namespace

NamePattern::NamePattern(const std::string& level, size_t termsLeft) {
  if (level.find_first_of(kPatternSyntax) == std::string::npos) {
    _plain = true;
    _text = level;
    return;
  }
  if (level.size() > kMostCharacters) {
    _refusal = "a level of the name is a pattern longer than 256 characters";
    return;
  }
  const LevelMeasure measured = measure(level);
  _terms = measured.size.terms;
  if (_terms > kMostTerms) {
    _refusal = "a level of the name expands to more than 4096 terms";
    return;
  }
  if (_terms > termsLeft) {
    _refusal = "the levels of the name that are patterns expand to more than 4096 terms together";
    return;
  }
  try {
    // Without backtracking: the matcher walks the name once, keeping the states it may be in.
    _regex = std::make_unique<std::regex>(level, std::regex::ECMAScript | std::regex_constants::__polynomial);
    // The whole level is a group of its own, and ends in a term that accepts.
    _stepWork = stepWorkOf(measured.size, _regex->mark_count());
    _lookaheads = measured.size.lookaheads;
    _lookaheadDepth = measured.lookaheadDepth;
  } catch (const std::regex_error& error) {
    // A back-reference is refused by this matcher alone; anything else is no expression.
    if (error.code() == std::regex_constants::error_complexity) {
      _refusal = "a level of the name holds a back-reference, which names are not matched against";
    }
  }
}

bool NamePattern::matches(const std::string& name) const {
  if (_plain) return name == _text;
  return _regex != nullptr && admits(name.size()) && std::regex_match(name, *_regex);
}

bool NamePattern::mayMatch(const std::string& name) const {
  return _plain ? name == _text : _regex != nullptr;
}

bool NamePattern::admits(size_t length) const {
  return _plain || _regex == nullptr || matchWork(length) <= kMostWork;
}

size_t NamePattern::matchWork(size_t length) const {
  // One step per character, and one at the end.
  const size_t steps = std::min(length, kMostWork) + 1;
  size_t work = cappedWork(steps, _stepWork);
  // Each lookahead a step reaches runs a matcher of its own over the rest of the name (on the
  // average half of it, and a step), whose steps reach the lookaheads nested in it alike.
  const size_t perStep = cappedWork(_lookaheads, steps + 1) / 2 + 1;
  for (size_t depth = 0; depth < _lookaheadDepth && work <= kMostWork; ++depth) work = cappedWork(work, perStep);
  return work;
}

}  // namespace gx
