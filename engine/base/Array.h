// The deprecated array family. ccArray is a plain malloc-owned array of retained Ref
// pointers with free functions over it; ccCArray is the same shape for untyped pointers
// that are not retained (tile-map layers use it); __Array wraps a ccArray in a Ref so that
// the deprecated script API and the editor readers can pass arrays around.
//
// Index-taking operations check their index: one outside the array is logged and ignored
// (null for reads) instead of touching memory outside it.
#pragma once

#include <string>
#include <sys/types.h>

#include "base/DataVisitor.h"
#include "base/Ref.h"

namespace gx {

// The index reported for an object that is not there.
constexpr ssize_t CC_INVALID_INDEX = -1;

// ---------------------------------------------------------------------------
// ccArray: retained Ref pointers
// ---------------------------------------------------------------------------

typedef struct _ccArray {
  ssize_t count;     // objects stored
  ssize_t capacity;  // slots allocated
  Ref** items;       // malloc'ed slots; the first `count` hold retained objects
} ccArray;

// A new empty array; capacity 7 when 0 is asked. Null when memory cannot be had.
ccArray* ccArrayNew(ssize_t capacity);
// Releases every object, frees the array and nulls the pointer; nothing for null.
void ccArrayFree(ccArray*& array);
// Doubles the capacity; false (array unchanged) when memory cannot be had.
bool ccArrayDoubleCapacity(ccArray* array);
// Doubles until count + extra fits; false when memory cannot be had.
bool ccArrayEnsureExtraCapacity(ccArray* array, ssize_t extra);
// Capacity down to the count (1 when empty).
void ccArrayShrink(ccArray* array);

ssize_t ccArrayGetIndexOfObject(ccArray* array, Ref* object);
bool ccArrayContainsObject(ccArray* array, Ref* object);

// Retains and appends; needs spare capacity (ignored, with a log line, without it).
void ccArrayAppendObject(ccArray* array, Ref* object);
void ccArrayAppendObjectWithResize(ccArray* array, Ref* object);
void ccArrayAppendArray(ccArray* array, ccArray* other);
void ccArrayAppendArrayWithResize(ccArray* array, ccArray* other);
// Makes room, moves the tail up, retains and stores.
void ccArrayInsertObjectAtIndex(ccArray* array, Ref* object, ssize_t index);
void ccArraySwapObjectsAtIndexes(ccArray* array, ssize_t index1, ssize_t index2);
void ccArrayRemoveAllObjects(ccArray* array);
// Removes the entry (the tail moves down), then releases it when asked.
void ccArrayRemoveObjectAtIndex(ccArray* array, ssize_t index, bool releaseObject = true);
// Removes the entry by moving the last one into its place, then releases it.
void ccArrayFastRemoveObjectAtIndex(ccArray* array, ssize_t index);
void ccArrayFastRemoveObject(ccArray* array, Ref* object);
void ccArrayRemoveObject(ccArray* array, Ref* object, bool releaseObject = true);
// Removes the first occurrence of each object of the other array, releasing it.
void ccArrayRemoveArray(ccArray* array, ccArray* other);

// ---------------------------------------------------------------------------
// ccCArray: untyped pointers, not retained
// ---------------------------------------------------------------------------

typedef struct _ccCArray {
  ssize_t count;     // values stored
  ssize_t capacity;  // slots allocated
  void** items;      // malloc'ed slots
} ccCArray;

ccCArray* ccCArrayNew(ssize_t capacity);
void ccCArrayFree(ccCArray*& array);
void ccCArrayInsertValueAtIndex(ccCArray* array, void* value, ssize_t index);
void ccCArrayRemoveValueAtIndex(ccCArray* array, ssize_t index);

// ---------------------------------------------------------------------------
// __Array
// ---------------------------------------------------------------------------

class __Array : public Ref, public Clonable {
 public:
  // ---- creation (all autoreleased; null when memory cannot be had) ----
  static __Array* create();
  static __Array* createWithObject(Ref* object);
  static __Array* createWithCapacity(ssize_t capacity);
  // A clone of the other array.
  static __Array* createWithArray(__Array* other);
  // The property-list array of a file, each element as a __String of its text form;
  // an empty array when the file is missing or its root is not an array.
  static __Array* createWithContentsOfFile(const std::string& filename);
  // The same, not autoreleased: the caller owns the one reference (safe off the main
  // thread, where no pool may be touched).
  static __Array* createWithContentsOfFileThreadSafe(const std::string& filename);

  ~__Array() override;

  bool init() { return initWithCapacity(7); }
  bool initWithCapacity(ssize_t capacity);

  // ---- reading ----
  ssize_t count() const { return data->count; }
  ssize_t capacity() const { return data->capacity; }
  ssize_t getIndexOfObject(Ref* object) const { return ccArrayGetIndexOfObject(data, object); }
  bool containsObject(Ref* object) const { return ccArrayContainsObject(data, object); }
  // Null for an index outside the array.
  Ref* getObjectAtIndex(ssize_t index) const;
  // Null when empty.
  Ref* getLastObject() const;
  // Null when empty.
  Ref* getRandomObject() const;
  // Whether the other holds the very same object at every index of this array.
  bool isEqualToArray(__Array* other) const;

  // Iteration over the objects.
  Ref** begin() const { return data->items; }
  Ref** end() const { return data->items + data->count; }

  // ---- adding ----
  void addObject(Ref* object);
  void addObjectsFromArray(__Array* other);
  void insertObject(Ref* object, ssize_t index);

  // ---- removing ----
  void removeLastObject(bool releaseObject = true);
  void removeObject(Ref* object, bool releaseObject = true);
  void removeObjectAtIndex(ssize_t index, bool releaseObject = true);
  void removeObjectsInArray(__Array* other);
  void removeAllObjects();
  void fastRemoveObject(Ref* object);
  void fastRemoveObjectAtIndex(ssize_t index);

  // ---- rearranging ----
  // Swaps the first occurrences of both; nothing when either is absent.
  void exchangeObject(Ref* object1, Ref* object2);
  void exchangeObjectAtIndex(ssize_t index1, ssize_t index2);
  // Puts the object at the index and releases the one it replaces. The flag is accepted for
  // compatibility: the replaced object is always released.
  void replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject = true);
  void reverseObjects();
  // Capacity down to the count.
  void reduceMemoryFootprint() { ccArrayShrink(data); }

  virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
  // A new autoreleased array of clones of the clonable objects (up to the first null entry);
  // objects that cannot be cloned are left out.
  __Array* clone() const override;

  // The storage, owned.
  ccArray* data = nullptr;

 protected:
  __Array() = default;
  __Array(const __Array&) = delete;
  __Array& operator=(const __Array&) = delete;

  // Whether the index lies inside the array; logs the caller's name when not.
  bool checkIndex(ssize_t index, const char* operation) const;
};

}  // namespace gx
