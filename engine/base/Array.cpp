/*
 * Keeps growable pointer arrays in malloc'ed blocks, one kind holding a reference to each object
 * and one storing bare pointers, and wraps the first kind in a reference-counted class. The class
 * methods check their arguments where a log line is wanted and then hand over to the free
 * functions, which do the retaining, moving and releasing. Growth goes through one realloc helper,
 * and a capacity is updated only after that helper succeeds. Removals take the entry out before
 * releasing it, because a release can run a destructor that looks at the same array.
 */
#include "base/Array.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/Console.h"
#include "base/String.h"
#include "base/Value.h"

namespace gx {

namespace {

constexpr ssize_t kDefaultCapacity = 7;
constexpr ssize_t kMaxCount = std::numeric_limits<ssize_t>::max();

// Resizes a malloc'ed slot array; false (untouched) when the size overflows or memory
// cannot be had.
template <class Slot>
bool resizeSlots(Slot*& items, ssize_t capacity) {
  // The division keeps capacity * sizeof(Slot) from wrapping; with 8-byte pointers the limit is
  // SIZE_MAX / 8 slots.
  if (capacity <= 0 || static_cast<size_t>(capacity) > SIZE_MAX / sizeof(Slot)) return false;
  // The result goes to a separate pointer because a failed realloc returns null and leaves the old
  // block valid; assigning it straight to items would lose that block.
  void* resized = std::realloc(items, static_cast<size_t>(capacity) * sizeof(Slot));
  if (resized == nullptr) return false;
  items = static_cast<Slot*>(resized);
  return true;
}

template <class Array>
Array* newArray(ssize_t capacity) {
  if (capacity <= 0) capacity = kDefaultCapacity;
  // calloc leaves items null and count 0, so the first resizeSlots acts as a plain malloc.
  auto* array = static_cast<Array*>(std::calloc(1, sizeof(Array)));
  if (array == nullptr) return nullptr;
  if (!resizeSlots(array->items, capacity)) {
    std::free(array);
    gx::log("ccArray: cannot allocate %zd slots", capacity);
    return nullptr;
  }
  // Only these first slots are zeroed; slots gained by later growth are not, so nothing may read
  // past count.
  std::memset(array->items, 0, static_cast<size_t>(capacity) * sizeof(*array->items));
  array->capacity = capacity;
  return array;
}

template <class Array>
bool doubleCapacity(Array* array) {
  // The first test keeps capacity * 2 from overflowing ssize_t.
  if (array->capacity > kMaxCount / 2 || !resizeSlots(array->items, array->capacity * 2)) {
    gx::log("ccArray: cannot grow beyond %zd slots", array->capacity);
    return false;
  }
  array->capacity *= 2;
  return true;
}

bool indexInside(const ccArray* array, ssize_t index) {
  return index >= 0 && index < array->count;
}

}  // namespace

// ---------------------------------------------------------------------------
// ccArray
// ---------------------------------------------------------------------------

ccArray* ccArrayNew(ssize_t capacity) {
  return newArray<ccArray>(capacity);
}

void ccArrayFree(ccArray*& array) {
  if (array == nullptr) return;
  // The objects are released while both blocks still exist, since a destructor run by a release
  // may look into this array.
  ccArrayRemoveAllObjects(array);
  std::free(array->items);
  std::free(array);
  array = nullptr;
}

bool ccArrayDoubleCapacity(ccArray* array) {
  return doubleCapacity(array);
}

bool ccArrayEnsureExtraCapacity(ccArray* array, ssize_t extra) {
  if (extra < 0 || array->count > kMaxCount - extra) return false;
  // Seven full slots and eight more objects need 15, so the capacity goes 7, 14, 28.
  while (array->capacity < array->count + extra) {
    if (!ccArrayDoubleCapacity(array)) return false;
  }
  return true;
}

void ccArrayShrink(ccArray* array) {
  if (array->capacity <= array->count) return;
  // One slot stays for an empty array: a capacity of 0 could not be doubled again, as resizeSlots
  // refuses size 0.
  ssize_t capacity = std::max<ssize_t>(array->count, 1);
  if (capacity == array->capacity) return;
  if (resizeSlots(array->items, capacity)) array->capacity = capacity;
}

// Compares addresses, not contents, from the front, so a duplicate is found at its lowest index.
ssize_t ccArrayGetIndexOfObject(ccArray* array, Ref* object) {
  for (ssize_t i = 0; i < array->count; ++i) {
    if (array->items[i] == object) return i;
  }
  return CC_INVALID_INDEX;
}

bool ccArrayContainsObject(ccArray* array, Ref* object) {
  return ccArrayGetIndexOfObject(array, object) != CC_INVALID_INDEX;
}

void ccArrayAppendObject(ccArray* array, Ref* object) {
  if (object == nullptr) return;
  if (array->count >= array->capacity) {
    gx::log("ccArrayAppendObject: no spare capacity");
    return;
  }
  object->retain();
  array->items[array->count++] = object;
}

void ccArrayAppendObjectWithResize(ccArray* array, Ref* object) {
  // The result can be ignored: if growth failed, the append below finds no spare slot, logs and
  // leaves the array as it was.
  ccArrayEnsureExtraCapacity(array, 1);
  ccArrayAppendObject(array, object);
}

void ccArrayAppendArray(ccArray* array, ccArray* other) {
  // Self-append is refused here: the loop bound is other->count, which would rise with each append
  // until the slots ran out.
  if (array == other) return;
  for (ssize_t i = 0; i < other->count; ++i) ccArrayAppendObject(array, other->items[i]);
}

void ccArrayAppendArrayWithResize(ccArray* array, ccArray* other) {
  // Appending an array to itself doubles it: take the count first.
  ssize_t appended = other->count;
  ccArrayEnsureExtraCapacity(array, appended);
  // items is read afresh each time; when both arguments are the same array, the growth above may
  // have moved the block.
  for (ssize_t i = 0; i < appended; ++i) ccArrayAppendObject(array, other->items[i]);
}

// Index count is allowed and appends. Inserting x at 1 into [a, b, c] moves two pointers up and
// gives [a, x, b, c].
void ccArrayInsertObjectAtIndex(ccArray* array, Ref* object, ssize_t index) {
  if (object == nullptr) return;
  if (index < 0 || index > array->count) {
    gx::log("ccArrayInsertObjectAtIndex: index %zd outside 0..%zd", index, array->count);
    return;
  }
  if (!ccArrayEnsureExtraCapacity(array, 1)) return;
  std::memmove(array->items + index + 1, array->items + index,
               static_cast<size_t>(array->count - index) * sizeof(Ref*));
  object->retain();
  array->items[index] = object;
  ++array->count;
}

void ccArraySwapObjectsAtIndexes(ccArray* array, ssize_t index1, ssize_t index2) {
  if (!indexInside(array, index1) || !indexInside(array, index2)) return;
  std::swap(array->items[index1], array->items[index2]);
}

void ccArrayRemoveAllObjects(ccArray* array) {
  // Last to first; each object leaves the array before its release can run a destructor.
  while (array->count > 0) {
    Ref* object = array->items[--array->count];
    if (object != nullptr) object->release();
  }
}

// With releaseObject false the array's reference is not dropped and becomes the caller's to
// release.
void ccArrayRemoveObjectAtIndex(ccArray* array, ssize_t index, bool releaseObject) {
  if (!indexInside(array, index)) return;
  Ref* object = array->items[index];
  --array->count;
  // count is already one lower, so count - index is the tail length: removing index 1 of 5 moves 3
  // pointers.
  std::memmove(array->items + index, array->items + index + 1,
               static_cast<size_t>(array->count - index) * sizeof(Ref*));
  if (releaseObject && object != nullptr) object->release();
}

void ccArrayFastRemoveObjectAtIndex(ccArray* array, ssize_t index) {
  if (!indexInside(array, index)) return;
  Ref* object = array->items[index];
  // Constant time at the cost of order: removing index 0 of [a, b, c] gives [c, b]. When index is
  // the last entry, the slot is copied onto itself and the lower count alone drops it.
  ssize_t last = --array->count;
  array->items[index] = array->items[last];
  if (object != nullptr) object->release();
}

void ccArrayFastRemoveObject(ccArray* array, Ref* object) {
  ssize_t index = ccArrayGetIndexOfObject(array, object);
  if (index != CC_INVALID_INDEX) ccArrayFastRemoveObjectAtIndex(array, index);
}

void ccArrayRemoveObject(ccArray* array, Ref* object, bool releaseObject) {
  ssize_t index = ccArrayGetIndexOfObject(array, object);
  if (index != CC_INVALID_INDEX) ccArrayRemoveObjectAtIndex(array, index, releaseObject);
}

void ccArrayRemoveArray(ccArray* array, ccArray* other) {
  // Emptying itself is handled apart because the loop below would shorten the list it walks and
  // skip entries.
  if (array == other) {
    ccArrayRemoveAllObjects(array);
    return;
  }
  for (ssize_t i = 0; i < other->count; ++i) ccArrayRemoveObject(array, other->items[i]);
}

// ---------------------------------------------------------------------------
// ccCArray
// ---------------------------------------------------------------------------

ccCArray* ccCArrayNew(ssize_t capacity) {
  return newArray<ccCArray>(capacity);
}

void ccCArrayFree(ccCArray*& array) {
  if (array == nullptr) return;
  std::free(array->items);
  std::free(array);
  array = nullptr;
}

void ccCArrayInsertValueAtIndex(ccCArray* array, void* value, ssize_t index) {
  if (index < 0 || index > array->count) {
    gx::log("ccCArrayInsertValueAtIndex: index %zd outside 0..%zd", index, array->count);
    return;
  }
  // Grows one insert early, so a slot is left spare afterwards: with capacity 7, the insert at
  // count 6 reallocates to 2 * 7 = 14.
  if (array->count + 1 >= array->capacity) {
    if (array->count >= kMaxCount / 2 - 1 || !resizeSlots(array->items, 2 * (array->count + 1))) {
      gx::log("ccCArray: cannot grow beyond %zd slots", array->capacity);
      return;
    }
    array->capacity = 2 * (array->count + 1);
  }
  std::memmove(array->items + index + 1, array->items + index,
               static_cast<size_t>(array->count - index) * sizeof(void*));
  array->items[index] = value;
  ++array->count;
}

void ccCArrayRemoveValueAtIndex(ccCArray* array, ssize_t index) {
  if (index < 0 || index >= array->count) return;
  --array->count;
  std::memmove(array->items + index, array->items + index + 1,
               static_cast<size_t>(array->count - index) * sizeof(void*));
}

// ---------------------------------------------------------------------------
// __Array
// ---------------------------------------------------------------------------

__Array* __Array::create() {
  return createWithCapacity(kDefaultCapacity);
}

__Array* __Array::createWithCapacity(ssize_t capacity) {
  auto* array = new __Array();
  if (!array->initWithCapacity(capacity)) {
    delete array;
    return nullptr;
  }
  array->autorelease();
  return array;
}

__Array* __Array::createWithObject(Ref* object) {
  __Array* array = create();
  if (array != nullptr) array->addObject(object);
  return array;
}

__Array* __Array::createWithArray(__Array* other) {
  return other != nullptr ? other->clone() : nullptr;
}

__Array::~__Array() {
  ccArrayFree(data);
}

bool __Array::initWithCapacity(ssize_t capacity) {
  // Storage from an earlier init is freed first, releasing its objects. If the new allocation
  // fails, data stays null, which the destructor accepts.
  ccArrayFree(data);
  data = ccArrayNew(capacity);
  return data != nullptr;
}

bool __Array::checkIndex(ssize_t index, const char* operation) const {
  if (indexInside(data, index)) return true;
  gx::log("__Array::%s: index %zd outside 0..%zd", operation, index, data->count - 1);
  return false;
}

Ref* __Array::getObjectAtIndex(ssize_t index) const {
  return checkIndex(index, "getObjectAtIndex") ? data->items[index] : nullptr;
}

Ref* __Array::getLastObject() const {
  return data->count > 0 ? data->items[data->count - 1] : nullptr;
}

Ref* __Array::getRandomObject() const {
  if (data->count == 0) return nullptr;
  // Scales rand() to 0..1: with 5 objects, r = 0.5 gives floor(2.5) = 2.
  float r = static_cast<float>(std::rand()) / 2147483647.0f;
  if (r == 1.0f) r = 0.0f;  // rand() can return its maximum
  auto index = static_cast<ssize_t>(std::floor(static_cast<float>(data->count) * r));
  // Float rounding can reach the count for counts beyond float precision.
  return data->items[std::min(index, data->count - 1)];
}

bool __Array::isEqualToArray(__Array* other) const {
  // A longer other array passes: [a, b] equals [a, b, c] here, but not the other way round. The
  // count test also keeps the loop inside the other's storage.
  if (other == nullptr || other->count() < count()) return false;
  for (ssize_t i = 0; i < count(); ++i) {
    if (data->items[i] != other->data->items[i]) return false;
  }
  return true;
}

void __Array::addObject(Ref* object) {
  ccArrayAppendObjectWithResize(data, object);
}

void __Array::addObjectsFromArray(__Array* other) {
  if (other != nullptr) ccArrayAppendArrayWithResize(data, other->data);
}

void __Array::insertObject(Ref* object, ssize_t index) {
  ccArrayInsertObjectAtIndex(data, object, index);
}

void __Array::removeLastObject(bool releaseObject) {
  if (data->count == 0) return;
  ccArrayRemoveObjectAtIndex(data, data->count - 1, releaseObject);
}

void __Array::removeObject(Ref* object, bool releaseObject) {
  ccArrayRemoveObject(data, object, releaseObject);
}

void __Array::removeObjectAtIndex(ssize_t index, bool releaseObject) {
  if (checkIndex(index, "removeObjectAtIndex")) ccArrayRemoveObjectAtIndex(data, index, releaseObject);
}

void __Array::removeObjectsInArray(__Array* other) {
  if (other != nullptr) ccArrayRemoveArray(data, other->data);
}

void __Array::removeAllObjects() {
  ccArrayRemoveAllObjects(data);
}

void __Array::fastRemoveObject(Ref* object) {
  ccArrayFastRemoveObject(data, object);
}

void __Array::fastRemoveObjectAtIndex(ssize_t index) {
  if (checkIndex(index, "fastRemoveObjectAtIndex")) ccArrayFastRemoveObjectAtIndex(data, index);
}

void __Array::exchangeObject(Ref* object1, Ref* object2) {
  ssize_t index1 = getIndexOfObject(object1);
  ssize_t index2 = getIndexOfObject(object2);
  if (index1 == CC_INVALID_INDEX || index2 == CC_INVALID_INDEX) return;
  ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::exchangeObjectAtIndex(ssize_t index1, ssize_t index2) {
  if (checkIndex(index1, "exchangeObjectAtIndex") && checkIndex(index2, "exchangeObjectAtIndex")) {
    ccArraySwapObjectsAtIndexes(data, index1, index2);
  }
}

void __Array::replaceObjectAtIndex(ssize_t index, Ref* object, bool /*releaseObject*/) {
  if (!checkIndex(index, "replaceObjectAtIndex") || object == nullptr) return;
  // The new object is retained before the old one is released, so replacing an object with itself
  // cannot destroy it. Index 1 of [a, b, c] replaced by x goes through [a, x, b, c] to [a, x, c],
  // which needs one spare slot on the way.
  ccArrayInsertObjectAtIndex(data, object, index);
  ccArrayRemoveObjectAtIndex(data, index + 1, true);
}

void __Array::reverseObjects() {
  if (data->count < 2) return;
  std::reverse(data->items, data->items + data->count);
}

__Array* __Array::clone() const {
  __Array* copy = createWithCapacity(std::max<ssize_t>(count(), 1));
  if (copy == nullptr) return nullptr;
  for (ssize_t i = 0; i < count(); ++i) {
    Ref* object = data->items[i];
    if (object == nullptr) break;
    auto* clonable = dynamic_cast<Clonable*>(object);
    if (clonable == nullptr) continue;
    // A clone that is not a Ref gives null here and is left out; the others are retained by
    // addObject.
    auto* cloned = dynamic_cast<Ref*>(clonable->clone());
    if (cloned != nullptr) copy->addObject(cloned);
  }
  return copy;
}

}  // namespace gx
