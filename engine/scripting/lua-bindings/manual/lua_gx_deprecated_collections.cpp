// CCArray and CCString: the script classes of the boxed array and string. Indices are
// the engine's, from 0. An index outside the array reads as nil and refuses a change with a
// Lua error, so a script's off-by-one shows where it happens instead of being logged and
// dropped deep in the engine.
#include <algorithm>
#include <string>

#include "base/Array.h"
#include "base/String.h"
#include "scripting/lua-bindings/manual/lua_gx_deprecated.h"

namespace gx::lua_deprecated {

// The header's extern declarations give these constants external linkage, which a const at
// namespace scope otherwise lacks, so the include must stay above them.
const char kCCArray[] = "CCArray";
const char kCCString[] = "CCString";

namespace {

using lua_gl::checkArguments;
using lua_gl::F;
using lua_gl::S;

using ArrayClass = ClassTable<kCCArray>;
using ArraySelf = Object<kCCArray>;
using AnyObject = Object<kRefType>;

// tolua++ treats the plain class as derived from its const form, so a check against the const name
// takes both kinds of userdata.
constexpr char kConstCCString[] = "const CCString";

// A capacity no script needs; beyond it a number is a mistake, not a wish for memory.
constexpr uint32_t kMaxCapacity = 1u << 20;

// The reply of indexOfObject for an object that is not there: -1 as the unsigned index.
constexpr uint32_t kNotFound = 4294967295u;

// Does not check argument `i` itself: checkArguments must have accepted it as AnyObject first. Nil
// passes that check and arrives here as null.
Ref* objectArgument(lua_State* L, int i) {
  return lua_detail::objectFromUserdata<Ref>(tolua_tousertype(L, i, nullptr));
}

void pushArray(lua_State* L, __Array* array) {
  object_to_luaval<__Array>(L, kCCArray, array);
}

void pushObject(lua_State* L, Ref* object) {
  object_to_luaval<Ref>(L, kRefType, object);
}

// The index of argument `i` when it lies below `limit` (the count, or the count + 1 where an
// object may go at the end); raises the function's error otherwise.
ssize_t requireIndex(lua_State* L, int i, ssize_t limit) {
  // Truncated and saturated: 2.9 is index 2, and 1e12 becomes 4294967295, which the limit below
  // refuses.
  const uint32_t index = readIndex(L, i);
  // With three objects, a limit of 3 admits 0 to 2, and the limit of 4 used for inserting admits 3
  // as well. On an empty array a limit of 0 refuses every index. raiseError does not return, so a
  // refused index never reaches the engine.
  if (static_cast<ssize_t>(index) >= limit) {
    lua_gl::raiseError(L, "index %u outside the array of %zd objects", index, std::max<ssize_t>(limit, 0));
  }
  return static_cast<ssize_t>(index);
}

// ---------------------------------------------------------------------------------------------
// CCArray creators
// ---------------------------------------------------------------------------------------------

int arrayCreate(lua_State* L) {
  // The creators are called with a colon, CCArray:create(), so argument 1 is the class table and
  // the script's own values start at 2.
  checkArguments<ArrayClass>(L);
  pushArray(L, __Array::create());
  return 1;
}

int arrayCreateWithObject(lua_State* L) {
  checkArguments<ArrayClass, AnyObject>(L);
  pushArray(L, __Array::createWithObject(objectArgument(L, 2)));
  return 1;
}

int arrayCreateWithArray(lua_State* L) {
  checkArguments<ArrayClass, ArraySelf>(L);
  pushArray(L, __Array::createWithArray(arrayArgument(L, 2)));
  return 1;
}

int arrayCreateWithCapacity(lua_State* L) {
  checkArguments<ArrayClass, F>(L);
  const uint32_t capacity = readIndex(L, 2);
  // Tested before the engine is asked for memory. The limit itself, 1048576, passes; 1048577
  // raises, and so does 1e12, which readIndex has cut to 4294967295.
  if (capacity > kMaxCapacity) lua_gl::raiseError(L, "capacity %u above %u", capacity, kMaxCapacity);
  pushArray(L, __Array::createWithCapacity(static_cast<ssize_t>(capacity)));
  return 1;
}

int arrayCreateWithContentsOfFile(lua_State* L) {
  checkArguments<ArrayClass, S>(L);
  pushArray(L, __Array::createWithContentsOfFile(S::read(L, 2)));
  return 1;
}

// ---------------------------------------------------------------------------------------------
// CCArray queries
// ---------------------------------------------------------------------------------------------

int arrayCount(lua_State* L) {
  // Both steps are needed, in this order: the check settles the class but lets nil through, and
  // requireSelf, which does not look at the class, refuses nil and a destroyed object.
  checkArguments<ArraySelf>(L);
  lua_pushnumber(L, static_cast<lua_Number>(requireSelf<__Array>(L)->count()));
  return 1;
}

int arrayCapacity(lua_State* L) {
  checkArguments<ArraySelf>(L);
  lua_pushnumber(L, static_cast<lua_Number>(requireSelf<__Array>(L)->capacity()));
  return 1;
}

int arrayIndexOfObject(lua_State* L) {
  checkArguments<ArraySelf, AnyObject>(L);
  const ssize_t index = requireSelf<__Array>(L)->getIndexOfObject(objectArgument(L, 2));
  // Both branches become a lua_Number, so a script must compare with 4294967295, not -1. The first
  // object gives 0, which Lua counts as true, so the result does not work as a bare condition.
  lua_pushnumber(L, index == CC_INVALID_INDEX ? kNotFound : static_cast<lua_Number>(index));
  return 1;
}

int arrayObjectAtIndex(lua_State* L) {
  checkArguments<ArraySelf, F>(L);
  __Array* array = requireSelf<__Array>(L);
  const uint32_t index = readIndex(L, 2);
  // Reading past the end is an answer, not an error: with three objects, index 3 gives nil. The
  // comparison comes first so that the engine is asked only for an index below the count.
  pushObject(L, static_cast<ssize_t>(index) < array->count() ? array->getObjectAtIndex(index) : nullptr);
  return 1;
}

int arrayLastObject(lua_State* L) {
  checkArguments<ArraySelf>(L);
  pushObject(L, requireSelf<__Array>(L)->getLastObject());
  return 1;
}

int arrayRandomObject(lua_State* L) {
  checkArguments<ArraySelf>(L);
  pushObject(L, requireSelf<__Array>(L)->getRandomObject());
  return 1;
}

int arrayIsEqualToArray(lua_State* L) {
  checkArguments<ArraySelf, ArraySelf>(L);
  lua_pushboolean(L, requireSelf<__Array>(L)->isEqualToArray(arrayArgument(L, 2)));
  return 1;
}

int arrayContainsObject(lua_State* L) {
  checkArguments<ArraySelf, AnyObject>(L);
  lua_pushboolean(L, requireSelf<__Array>(L)->containsObject(objectArgument(L, 2)));
  return 1;
}

// ---------------------------------------------------------------------------------------------
// CCArray changes
// ---------------------------------------------------------------------------------------------

int arrayAddObject(lua_State* L) {
  checkArguments<ArraySelf, AnyObject>(L);
  requireSelf<__Array>(L)->addObject(objectArgument(L, 2));
  return 0;
}

int arrayAddObjectsFromArray(lua_State* L) {
  checkArguments<ArraySelf, ArraySelf>(L);
  requireSelf<__Array>(L)->addObjectsFromArray(arrayArgument(L, 2));
  return 0;
}

int arrayInsertObject(lua_State* L) {
  checkArguments<ArraySelf, AnyObject, F>(L);
  __Array* array = requireSelf<__Array>(L);
  // The limit is the count plus 1 so that an object can go at the end: with three objects, index 3
  // appends and 4 raises before anything is inserted.
  array->insertObject(objectArgument(L, 2), requireIndex(L, 3, array->count() + 1));
  return 0;
}

int arrayRemoveLastObject(lua_State* L) {
  checkArguments<ArraySelf, OptionalFlag>(L);
  // A flag left out reads as true, so removeLastObject() and removeLastObject(true) do the same.
  requireSelf<__Array>(L)->removeLastObject(OptionalFlag::read(L, 2));
  return 0;
}

int arrayRemoveObject(lua_State* L) {
  checkArguments<ArraySelf, AnyObject, OptionalFlag>(L);
  requireSelf<__Array>(L)->removeObject(objectArgument(L, 2), OptionalFlag::read(L, 3));
  return 0;
}

int arrayRemoveObjectAtIndex(lua_State* L) {
  checkArguments<ArraySelf, F, OptionalFlag>(L);
  __Array* array = requireSelf<__Array>(L);
  // The limit is the bare count, since an object must already stand at the index.
  array->removeObjectAtIndex(requireIndex(L, 2, array->count()), OptionalFlag::read(L, 3));
  return 0;
}

int arrayRemoveObjectsInArray(lua_State* L) {
  checkArguments<ArraySelf, ArraySelf>(L);
  requireSelf<__Array>(L)->removeObjectsInArray(arrayArgument(L, 2));
  return 0;
}

int arrayRemoveAllObjects(lua_State* L) {
  checkArguments<ArraySelf>(L);
  requireSelf<__Array>(L)->removeAllObjects();
  return 0;
}

int arrayFastRemoveObject(lua_State* L) {
  checkArguments<ArraySelf, AnyObject>(L);
  requireSelf<__Array>(L)->fastRemoveObject(objectArgument(L, 2));
  return 0;
}

int arrayFastRemoveObjectAtIndex(lua_State* L) {
  checkArguments<ArraySelf, F>(L);
  __Array* array = requireSelf<__Array>(L);
  array->fastRemoveObjectAtIndex(requireIndex(L, 2, array->count()));
  return 0;
}

int arrayExchangeObject(lua_State* L) {
  checkArguments<ArraySelf, AnyObject, AnyObject>(L);
  requireSelf<__Array>(L)->exchangeObject(objectArgument(L, 2), objectArgument(L, 3));
  return 0;
}

int arrayExchangeObjectAtIndex(lua_State* L) {
  checkArguments<ArraySelf, F, F>(L);
  __Array* array = requireSelf<__Array>(L);
  // Judged in a statement of its own because C++ leaves the order of evaluating call arguments
  // open: when both indices are too large, the error names the first. Both must pass before
  // anything is exchanged.
  const ssize_t first = requireIndex(L, 2, array->count());
  array->exchangeObjectAtIndex(first, requireIndex(L, 3, array->count()));
  return 0;
}

int arrayReverseObjects(lua_State* L) {
  checkArguments<ArraySelf>(L);
  requireSelf<__Array>(L)->reverseObjects();
  return 0;
}

int arrayReduceMemoryFootprint(lua_State* L) {
  checkArguments<ArraySelf>(L);
  requireSelf<__Array>(L)->reduceMemoryFootprint();
  return 0;
}

int arrayReplaceObjectAtIndex(lua_State* L) {
  // The index comes before the object here, the reverse of insertObject; the positions read below
  // must follow this order.
  checkArguments<ArraySelf, F, AnyObject, OptionalFlag>(L);
  __Array* array = requireSelf<__Array>(L);
  // The engine releases the replaced object whatever the flag says.
  array->replaceObjectAtIndex(requireIndex(L, 2, array->count()), objectArgument(L, 3),
                              OptionalFlag::read(L, 4));
  return 0;
}

// ---------------------------------------------------------------------------------------------
// CCString
// ---------------------------------------------------------------------------------------------

using StringClass = ClassTable<kCCString>;
using StringSelf = Object<kConstCCString>;

void pushString(lua_State* L, __String* text) {
  object_to_luaval<__String>(L, kCCString, text);
}

// intValue, uintValue, floatValue, doubleValue, length: one number from the string.
template <class Result, Result (__String::*Read)() const>
int stringNumber(lua_State* L) {
  // The engine member is a template argument because a lua_CFunction receives only the state; each
  // reading thus becomes a function of its own.
  checkArguments<StringSelf>(L);
  lua_pushnumber(L, static_cast<lua_Number>((requireSelf<__String>(L)->*Read)()));
  return 1;
}

int stringBoolValue(lua_State* L) {
  checkArguments<StringSelf>(L);
  lua_pushboolean(L, requireSelf<__String>(L)->boolValue());
  return 1;
}

int stringGetCString(lua_State* L) {
  checkArguments<StringSelf>(L);
  // lua_pushstring copies the text, so the script's string does not depend on the CCString living
  // on. The copy ends at the first zero byte.
  lua_pushstring(L, requireSelf<__String>(L)->getCString());
  return 1;
}

int stringCompare(lua_State* L) {
  checkArguments<StringSelf, S>(L);
  lua_pushnumber(L, requireSelf<__String>(L)->compare(S::read(L, 2)));
  return 1;
}

// Any engine object (or nil) compares; only an equal CCString is equal.
int stringIsEqual(lua_State* L) {
  checkArguments<StringSelf, AnyObject>(L);
  lua_pushboolean(L, requireSelf<__String>(L)->isEqual(objectArgument(L, 2)));
  return 1;
}

int stringCreate(lua_State* L) {
  checkArguments<StringClass, S>(L);
  size_t length = 0;
  // The length is fetched along with the pointer so that zero bytes inside the Lua string survive:
  // "a", a zero byte and "b" arrive as three bytes.
  const char* text = lua_tolstring(L, 2, &length);
  pushString(L, __String::create(std::string(text, length)));
  return 1;
}

// The count is held to the bytes the string has: the engine copies that many.
int stringCreateWithData(lua_State* L) {
  checkArguments<StringClass, S, F>(L);
  size_t length = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(lua_tolstring(L, 2, &length));
  // For "abc" a count of 2 stays 2, 10 becomes 3 and a negative count becomes 0. The bytes belong
  // to Lua and stay valid because the string remains at argument 2 during the call.
  const size_t count = std::min<size_t>(readIndex(L, 3), length);
  pushString(L, __String::createWithData(bytes, count));
  return 1;
}

int stringCreateWithContentsOfFile(lua_State* L) {
  checkArguments<StringClass, S>(L);
  pushString(L, __String::createWithContentsOfFile(S::read(L, 2)));
  return 1;
}

}  // namespace

}  // namespace gx::lua_deprecated

#include "lua-libraries/lua_gx_deprecated_collections.inc"
