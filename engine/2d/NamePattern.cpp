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

size_t cappedProduct(size_t a, size_t b) {
  if (a != 0 && b > NamePattern::kMostTerms / a) return NamePattern::kMostTerms + 1;
  return a * b;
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

// An upper estimate of the terms the level compiles to: each character, class and escape is
// one, a group two more than what it holds, and a repeat count multiplies the term or group
// before it. Capped just above the bound.
size_t expandedTerms(const std::string& level) {
  std::vector<size_t> open{0};  // the terms of each group still open, the level's first
  size_t last = 0;              // the terms of the term or group just read
  auto add = [&](size_t terms) {
    last = terms;
    open.back() = std::min(open.back() + terms, NamePattern::kMostTerms + 1);
  };
  for (size_t at = 0; at < level.size(); ++at) {
    const char c = level[at];
    size_t copies = 0;
    size_t close = 0;
    if (c == '\\') {
      ++at;
      add(1);
    } else if (c == '[') {
      at = classEnd(level, at);
      add(1);
    } else if (c == '(') {
      open.push_back(0);
    } else if (c == ')' && open.size() > 1) {
      const size_t inner = open.back() + 2;
      open.pop_back();
      add(inner);
    } else if (c == '{' && readRepeatCount(level, at, copies, close)) {
      at = close;
      add(cappedProduct(last, copies));
    } else {
      add(1);
    }
  }
  size_t total = 0;
  for (size_t terms : open) total = std::min(total + terms, NamePattern::kMostTerms + 1);
  return total;
}

}  // namespace

NamePattern::NamePattern(const std::string& level) {
  if (level.find_first_of(kPatternSyntax) == std::string::npos) {
    _plain = true;
    _text = level;
    return;
  }
  if (level.size() > kMostCharacters) {
    _refusal = "a level of the name is a pattern longer than 256 characters";
    return;
  }
  if (expandedTerms(level) > kMostTerms) {
    _refusal = "a level of the name expands to more than 4096 terms";
    return;
  }
  try {
    // Without backtracking: the matcher walks the name once, keeping the states it may be in.
    _regex = std::make_unique<std::regex>(level, std::regex::ECMAScript | std::regex_constants::__polynomial);
  } catch (const std::regex_error& error) {
    // A back-reference is refused by this matcher alone; anything else is no expression.
    if (error.code() == std::regex_constants::error_complexity) {
      _refusal = "a level of the name holds a back-reference, which names are not matched against";
    }
  }
}

bool NamePattern::matches(const std::string& name) const {
  if (_plain) return name == _text;
  return _regex != nullptr && std::regex_match(name, *_regex);
}

}  // namespace gx
