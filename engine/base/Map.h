// gx::Map is the engine's owning hash map from an integer, string or pointer key to a
// Ref-derived pointer. While a value is stored the map holds one reference to it: taken on
// insertion, given back when the value is replaced or erased, on clearing and when the map
// dies. Iteration order is the hash table's and means nothing. A plain value type; null
// values are not allowed.
//
// Removal order: an entry leaves the table before its value is released, and `clear` and
// the destructor move the table out first, so a destructor that runs in one of those
// releases always sees a consistent map.
#pragma once

#include <cstdlib>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "base/Macros.h"
#include "base/Ref.h"

namespace gx {

template <class K, class V>
class Map {
 public:
  static_assert(std::is_convertible<V, Ref*>::value, "gx::Map holds pointers to Ref-derived objects");

  using RefMap = std::unordered_map<K, V>;
  using iterator = typename RefMap::iterator;
  using const_iterator = typename RefMap::const_iterator;

  Map() { _data.max_load_factor(1.0f); }

  explicit Map(ssize_t capacity) : Map() { reserve(capacity); }

  ~Map() {
    // Loops in case a destructor run by the release added to this map.
    while (!_data.empty()) clear();
  }

  Map(const Map& other) : _data(other._data) {
    _data.max_load_factor(other._data.max_load_factor());
    retainAll(_data);
  }

  Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

  Map& operator=(const Map& other) {
    if (this != &other) {
      RefMap copy(other._data);
      copy.max_load_factor(other._data.max_load_factor());
      retainAll(copy);
      std::swap(_data, copy);
      releaseAll(copy);
    }
    return *this;
  }

  Map& operator=(Map&& other) noexcept {
    if (this != &other) {
      RefMap old = std::move(_data);
      _data = std::move(other._data);
      other._data.clear();
      releaseAll(old);
    }
    return *this;
  }

  // ---- iteration ----
  iterator begin() { return _data.begin(); }
  const_iterator begin() const { return _data.begin(); }
  iterator end() { return _data.end(); }
  const_iterator end() const { return _data.end(); }
  const_iterator cbegin() const { return _data.cbegin(); }
  const_iterator cend() const { return _data.cend(); }

  // ---- size ----
  ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
  bool empty() const { return _data.empty(); }
  void reserve(ssize_t capacity) {
    if (capacity > 0) _data.reserve(static_cast<size_t>(capacity));
  }
  ssize_t bucketCount() const { return static_cast<ssize_t>(_data.bucket_count()); }

  // ---- lookup ----
  // Every key.
  std::vector<K> keys() const {
    std::vector<K> result;
    result.reserve(_data.size());
    for (const auto& entry : _data) result.push_back(entry.first);
    return result;
  }

  // The keys under which the object is stored.
  std::vector<K> keys(V object) const {
    std::vector<K> result;
    for (const auto& entry : _data) {
      if (entry.second == object) result.push_back(entry.first);
    }
    return result;
  }

  // The value under the key, null when absent.
  V at(const K& key) const {
    auto found = _data.find(key);
    return found == _data.end() ? nullptr : found->second;
  }

  const_iterator find(const K& key) const { return _data.find(key); }
  iterator find(const K& key) { return _data.find(key); }

  // A random value, null when empty.
  V getRandomObject() const {
    if (_data.empty()) return nullptr;
    auto chosen = _data.begin();
    std::advance(chosen, static_cast<size_t>(std::rand()) % _data.size());
    return chosen->second;
  }

  // ---- changing ----
  // Stores the object under the key, retaining it; a value already there is released.
  // Inserting the stored object again leaves its count unchanged.
  void insert(const K& key, V object) {
    GX_ASSERT(object != nullptr, "Map does not hold null");
    object->retain();
    auto found = _data.find(key);
    if (found == _data.end()) {
      _data.emplace(key, object);
      return;
    }
    V old = found->second;
    found->second = object;
    old->release();
  }

  // Removes the entry and releases its value; returns the iterator that followed.
  iterator erase(const_iterator position) {
    GX_ASSERT(position != _data.cend(), "invalid iterator in Map::erase");
    V object = position->second;
    iterator next = _data.erase(position);
    object->release();
    return next;
  }

  // 1 when the key was present (its value released), 0 otherwise.
  size_t erase(const K& key) {
    auto found = _data.find(key);
    if (found == _data.end()) return 0;
    erase(const_iterator(found));
    return 1;
  }

  void erase(const std::vector<K>& keys) {
    for (const K& key : keys) erase(key);
  }

  // Releases every value and empties the map.
  void clear() {
    RefMap old;
    old.max_load_factor(_data.max_load_factor());
    std::swap(old, _data);
    releaseAll(old);
  }

 private:
  static void retainAll(RefMap& entries) {
    for (auto& entry : entries) entry.second->retain();
  }
  static void releaseAll(RefMap& entries) {
    for (auto& entry : entries) entry.second->release();
  }

  // The entries, each value holding one reference of this map.
  RefMap _data;
};

}  // namespace gx
