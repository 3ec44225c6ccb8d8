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
// is refused like a level over the bounds. A name may hold any number of levels, so the pattern
// levels of one search share the kMostTerms between them.
//
// Matching without backtracking still takes time in proportion to the name's length times the
// pattern's size (every step may visit every term and copy every capture; more for each once a
// step's states or copies outgrow the caches), and a lookahead runs over the rest of the name
// each time it is reached. So a pattern level admits only names whose match is estimated at no
// more than kMostWork, chosen so that the dearest search it admits takes at most half a frame;
// a longer name matches nothing, and a search asks before it matches anything, so that it can
// refuse as a whole.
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
  // The most work one name's match may take, in the units of matchWork(). Measured in Release
  // on a shared 8-core machine (bench/node_search.cpp, CPU time): the dearest searches it
  // admits, ".*" and its kin against 103,845 characters, took 7.0 ms (median) and 7.6 ms at the
  // most, inside half a frame (8 ms). It cannot be much lower: names of 100,000 characters
  // under ".*" or "a+" are found.
  static constexpr size_t kMostWork = 1350000;

  // `termsLeft`: what the search's earlier pattern levels left of kMostTerms.
  explicit NamePattern(const std::string& level, size_t termsLeft = kMostTerms);

  // Why the level cannot be matched, for the log; null when it can. A level that is not a
  // regular expression is not refused: it matches nothing, as it always did.
  const char* refusal() const { return _refusal; }
  bool matches(const std::string& name) const;

  bool isPlain() const { return _plain; }
  // The terms a pattern level expands to (none for plain text).
  size_t terms() const { return _terms; }
  // Whether the level may match `name` without matching it: a plain level when the name is its
  // text, a pattern level for any name (it is decided only by matching).
  bool mayMatch(const std::string& name) const;
  // Whether a name of `length` characters is matched at all: always for plain text and for a
  // level that matches nothing, else when its match is estimated within kMostWork.
  bool admits(size_t length) const;

 private:
  // An upper estimate of the work of matching a name of `length` characters against the
  // compiled level, capped just above kMostWork.
  size_t matchWork(size_t length) const;

  std::string _text;                    // the level, when it is plain text
  bool _plain = false;
  std::unique_ptr<std::regex> _regex;   // the compiled level; null when it compiles to nothing
  const char* _refusal = nullptr;
  size_t _terms = 0;          // what the level expands to, estimated before it is compiled
  size_t _stepWork = 0;       // the work of one step of the matcher over the name
  size_t _lookaheads = 0;     // the lookaheads the level expands to, and how deep they nest
  size_t _lookaheadDepth = 0;
};

}  // namespace gx
