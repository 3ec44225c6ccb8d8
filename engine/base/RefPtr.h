// Ownership of Ref objects carried by types rather than by hand-written retain and release:
// - `RefPtr<T>` is a field that holds one reference on its object: it retains what it is
//   set to before it releases what it held (so setting it to its own object is safe), and
//   releases when it is reset or destroyed. A class that must release its fields in a
//   given order says so with `reset()` calls; otherwise they go in reverse declaration
//   order, as every member does.
// - `create<T>(init, args...)` is every class's `create`: a new object, its `init` run,
//   handed to the current autorelease pool; null, and the one reference released, when
//   allocation or `init` fails (`createFrom` the same for an object the class constructed).
// Both compile against a class that is only declared, until a retain or release is needed.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <utility>

namespace gx {

template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}  // NOLINT: a null field reads as one
  // Retains the object.
  RefPtr(T* object) : _object(object) {  // NOLINT: fields are set from raw pointers
    if (_object != nullptr) _object->retain();
  }
  RefPtr(const RefPtr& other) : RefPtr(other._object) {}
  RefPtr(RefPtr&& other) noexcept : _object(other._object) { other._object = nullptr; }
  ~RefPtr() { reset(); }

  RefPtr& operator=(T* object) {
    reset(object);
    return *this;
  }
  RefPtr& operator=(const RefPtr& other) {
    reset(other._object);
    return *this;
  }
  RefPtr& operator=(RefPtr&& other) noexcept {
    if (this != &other) {
      T* old = _object;
      _object = other._object;
      other._object = nullptr;
      if (old != nullptr) old->release();
    }
    return *this;
  }

  // Holds `object` (retained) instead; the old object is released after.
  void reset(T* object = nullptr) {
    if (object != nullptr) object->retain();
    T* old = _object;
    _object = object;
    if (old != nullptr) old->release();
  }

  // Takes over a reference the caller already holds (an object it made with new), without
  // retaining it again.
  static RefPtr adopt(T* object) {
    RefPtr held;
    held._object = object;
    return held;
  }

  // Hands the held reference to the caller and holds nothing, releasing nothing: for an
  // object that lets go of itself (a view whose end releases it).
  T* detach() {
    T* held = _object;
    _object = nullptr;
    return held;
  }

  T* get() const { return _object; }
  T* operator->() const { return _object; }
  T& operator*() const { return *_object; }
  // Reads as the raw pointer it holds, so the field is used as the pointer it replaces.
  operator T*() const { return _object; }  // NOLINT

 private:
  T* _object = nullptr;
};

// A field of this type costs what the pointer it replaces costs.
static_assert(sizeof(RefPtr<int>) == sizeof(int*), "RefPtr is one pointer");

// Runs `init` (a member function of T, or a callable taking a T*) with `args` on an object
// just constructed, and hands it to the current autorelease pool; null, and the object's
// one reference released, when construction (a null object) or `init` failed. For a class
// whose constructor only its own members may call; others use create<T>.
template <class T, class Init, class... Args>
T* createFrom(T* object, Init&& init, Args&&... args) {
  if (object == nullptr) return nullptr;
  if (!std::invoke(std::forward<Init>(init), object, std::forward<Args>(args)...)) {
    object->release();
    return nullptr;
  }
  object->autorelease();
  return object;
}

// A new autoreleased T set up by `init` with `args`; null when construction or `init` fails.
template <class T, class Init, class... Args>
T* create(Init&& init, Args&&... args) {
  return createFrom(new (std::nothrow) T(), std::forward<Init>(init), std::forward<Args>(args)...);
}

}  // namespace gx
