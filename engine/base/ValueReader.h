// Checked, typed reads of one dictionary of an outside file (a sprite sheet, an animation
// list): each read names its key, says whether the key must be there, and gets the key's
// value when it has the expected kind. A missing optional key reads as zero, empty or false;
// a missing required key or a value of the wrong kind reads the same way and records the
// first such problem, so a loader can check every key of an entry and then refuse the entry
// with one message that names the key.
#pragma once

#include <string>
#include <vector>

#include "base/Value.h"

namespace gx {

class ValueReader {
 public:
  explicit ValueReader(const ValueMap& map) : _map(map) {}

  // Integers and reals; must be finite.
  float number(const char* key, bool required);
  // Integers (reals are refused: a count or a format number is whole).
  int integer(const char* key, bool required);
  std::string text(const char* key, bool required);
  // Booleans, and integers as 0 or not 0.
  bool flag(const char* key, bool required);
  // An array of strings.
  std::vector<std::string> strings(const char* key, bool required);
  // The nested dictionary, or null (a problem only when required or of another kind).
  const ValueMap* map(const char* key, bool required);
  // The nested array, or null.
  const ValueVector* vector(const char* key, bool required);

  bool has(const char* key) const { return _map.find(key) != _map.end(); }
  // Empty while every read found what it expected.
  const std::string& error() const { return _error; }
  bool ok() const { return _error.empty(); }
  // Records a problem of the caller's own (a value out of range).
  void fail(const char* key, const char* problem);

 private:
  // The value under the key; null (a problem when required) when absent.
  const Value* find(const char* key, bool required);

  const ValueMap& _map;  // the dictionary read; owned by the caller
  std::string _error;    // the first problem, as "key \"k\" <problem>"
};

}  // namespace gx
