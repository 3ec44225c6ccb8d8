// One level of a child search's name ("a" and "b[0-9]+" in "a/b[0-9]+"): a child matches
// when its whole name matches the level as an ECMAScript regular expression.
//
// Both the level and the names come from scripts, at any length, and the standard library's
// expressions recurse: its compiler once per character of the expression, its usual matcher
// once per character of the name, and both once per copy a repeat count makes. So a level of
// plain characters is compared as text, at any length; any other is compiled only when it is
// at most kMostCharacters long and expands to at most kMostTerms terms (a repeat count
// multiplies what it repeats), and is matched without backtracking, with a depth bounded by
// the expression however long the name. Back-references need backtracking: a level with one
// is refused like a level over the bounds.
#pragma once

#include <cstddef>
#include <memory>
#include <regex>
#include <string>

namespace gx {

class NamePattern {
 public:
  static constexpr size_t kMostCharacters = 256;
  static constexpr size_t kMostTerms = 4096;

  explicit NamePattern(const std::string& level);

  // Why the level cannot be matched, for the log; null when it can. A level that is not a
  // regular expression is not refused: it matches nothing, as it always did.
  const char* refusal() const { return _refusal; }
  bool matches(const std::string& name) const;

 private:
  std::string _text;                    // the level, when it is plain text
  bool _plain = false;
  std::unique_ptr<std::regex> _regex;   // the compiled level; null when it compiles to nothing
  const char* _refusal = nullptr;
};

}  // namespace gx
