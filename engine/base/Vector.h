// gx::Vector is the engine's owning sequence of Ref-derived pointers. While an object is
// stored it holds one reference to it: taken on insertion, given back on removal, on
// clearing and when the vector dies. Children of a node, the director's scene stack, action
// lists and animation frames are held this way. A plain value type; null elements are not
// allowed.
//
// Removal order: the element leaves the storage before it is released, and `clear` and
// the destructor move the storage out before releasing it, so a destructor that runs in
// one of those releases always sees a consistent vector (it may even add to it).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "base/Macros.h"
#include "base/Ref.h"

namespace gx {

template <class T>
class Vector {
 public:
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;
  using reverse_iterator = typename std::vector<T>::reverse_iterator;
  using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

  Vector() = default;

  explicit Vector(ssize_t capacity) { reserve(capacity); }

  Vector(std::initializer_list<T> list) {
    _data.reserve(list.size());
    for (T object : list) pushBack(object);
  }

  // Checked here rather than in the class body, so that a header can hold a vector of a class
  // it only declares; whoever destroys the vector sees the class whole.
  ~Vector() {
    static_assert(std::is_convertible<T, Ref*>::value, "gx::Vector holds pointers to Ref-derived objects");
    // Loops in case a destructor run by the release added to this vector.
    while (!_data.empty()) clear();
  }

  Vector(const Vector& other) : _data(other._data) { retainAll(); }

  Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

  Vector& operator=(const Vector& other) {
    if (this != &other) {
      // Retain the new elements before the old ones go, in case they overlap.
      std::vector<T> copy(other._data);
      for (T object : copy) object->retain();
      std::swap(_data, copy);
      releaseAll(copy);
    }
    return *this;
  }

  Vector& operator=(Vector&& other) noexcept {
    if (this != &other) {
      std::vector<T> old = std::move(_data);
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
  reverse_iterator rbegin() { return _data.rbegin(); }
  const_reverse_iterator rbegin() const { return _data.rbegin(); }
  reverse_iterator rend() { return _data.rend(); }
  const_reverse_iterator rend() const { return _data.rend(); }
  const_reverse_iterator crbegin() const { return _data.crbegin(); }
  const_reverse_iterator crend() const { return _data.crend(); }

  // ---- size ----
  ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
  bool empty() const { return _data.empty(); }
  ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
  ssize_t max_size() const { return static_cast<ssize_t>(_data.max_size()); }
  void reserve(ssize_t n) {
    if (n > 0) _data.reserve(static_cast<size_t>(n));
  }
  void shrinkToFit() { _data.shrink_to_fit(); }

  // ---- lookup ----
  // Index of the first occurrence, -1 when absent.
  ssize_t getIndex(T object) const {
    auto found = std::find(_data.begin(), _data.end(), object);
    return found == _data.end() ? -1 : static_cast<ssize_t>(found - _data.begin());
  }
  const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
  iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
  bool contains(T object) const { return find(object) != _data.end(); }

  T at(ssize_t index) const {
    GX_ASSERT(index >= 0 && index < size(), "index out of range in Vector::at");
    return _data[static_cast<size_t>(index)];
  }
  T front() const { return _data.front(); }
  T back() const { return _data.back(); }

  // A random element, null when empty.
  T getRandomObject() const {
    if (_data.empty()) return nullptr;
    return _data[static_cast<size_t>(std::rand()) % _data.size()];
  }

  // Same elements in the same order.
  bool equals(const Vector& other) const { return _data == other._data; }

  // ---- adding ----
  void pushBack(T object) {
    GX_ASSERT(object != nullptr, "Vector does not hold null");
    _data.push_back(object);
    object->retain();
  }

  void pushBack(const Vector& other) {
    _data.reserve(_data.size() + other._data.size());
    for (T object : other._data) pushBack(object);
  }

  void insert(ssize_t index, T object) {
    GX_ASSERT(index >= 0 && index <= size(), "index out of range in Vector::insert");
    GX_ASSERT(object != nullptr, "Vector does not hold null");
    _data.insert(_data.begin() + index, object);
    object->retain();
  }

  // Stores the object at the index, retaining it and releasing the one it replaces.
  void replace(ssize_t index, T object) {
    GX_ASSERT(index >= 0 && index < size(), "index out of range in Vector::replace");
    GX_ASSERT(object != nullptr, "Vector does not hold null");
    object->retain();
    T old = _data[static_cast<size_t>(index)];
    _data[static_cast<size_t>(index)] = object;
    old->release();
  }

  // ---- removing ----
  void popBack() {
    GX_ASSERT(!_data.empty(), "no objects in Vector::popBack");
    T last = _data.back();
    _data.pop_back();
    last->release();
  }

  // Removes the first occurrence (or every occurrence), releasing once per removal.
  void eraseObject(T object, bool removeAll = false) {
    if (removeAll) {
      auto newEnd = std::remove(_data.begin(), _data.end(), object);
      auto removed = static_cast<size_t>(_data.end() - newEnd);
      _data.erase(newEnd, _data.end());
      for (size_t i = 0; i < removed; ++i) object->release();
    } else {
      auto found = std::find(_data.begin(), _data.end(), object);
      if (found == _data.end()) return;
      _data.erase(found);
      object->release();
    }
  }

  // Removes the element; returns the iterator to the one that followed.
  iterator erase(iterator position) {
    GX_ASSERT(position >= _data.begin() && position < _data.end(), "iterator out of range in Vector::erase");
    T object = *position;
    ssize_t index = position - _data.begin();
    _data.erase(position);
    object->release();
    return _data.begin() + index;
  }

  iterator erase(iterator first, iterator last) {
    ssize_t index = first - _data.begin();
    std::vector<T> removed(first, last);
    _data.erase(first, last);
    releaseAll(removed);
    return _data.begin() + index;
  }

  iterator erase(ssize_t index) {
    GX_ASSERT(index >= 0 && index < size(), "index out of range in Vector::erase");
    return erase(_data.begin() + index);
  }

  // Releases every element in order and empties the vector.
  void clear() {
    std::vector<T> old;
    std::swap(old, _data);
    releaseAll(old);
    // Keep the capacity of the released storage unless a destructor filled the vector again.
    if (_data.empty()) {
      old.clear();
      std::swap(old, _data);
    }
  }

  // ---- order ----
  void swap(T object1, T object2) {
    ssize_t index1 = getIndex(object1);
    ssize_t index2 = getIndex(object2);
    GX_ASSERT(index1 >= 0 && index2 >= 0, "objects not in Vector::swap");
    if (index1 < 0 || index2 < 0) return;
    std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
  }
  void swap(ssize_t index1, ssize_t index2) {
    GX_ASSERT(index1 >= 0 && index1 < size() && index2 >= 0 && index2 < size(),
              "index out of range in Vector::swap");
    std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
  }
  void reverse() { std::reverse(_data.begin(), _data.end()); }

 private:
  void retainAll() {
    for (T object : _data) object->retain();
  }
  static void releaseAll(std::vector<T>& objects) {
    for (T object : objects) object->release();
  }

  // The elements, each holding one reference of this vector.
  std::vector<T> _data;
};

}  // namespace gx
