-- CCArray and CCString: the boxed array and string of the deprecated API.
local t = require "gxtest"

local a, b, c = cc.Node:create(), cc.Node:create(), cc.Node:create()

-- The array's contents as a list of the nodes' letters, for compact checks.
local names = {}
names[a], names[b], names[c] = "a", "b", "c"
local function contents(array)
  local letters = {}
  for i = 0, array:count() - 1 do letters[#letters + 1] = names[array:objectAtIndex(i)] or "?" end
  return table.concat(letters)
end

local array = CCArray:create()
t.eq(tolua.type(array), "CCArray", "an array is a CCArray")
t.eq(array:count(), 0, "new arrays are empty")
t.eq(array:lastObject(), nil, "the last object of an empty array is nil")
t.eq(array:randomObject(), nil, "so is a random one")
array:addObject(a)
array:addObject(b)
array:insertObject(c, 1)
t.eq(contents(array), "acb", "insert at an index")
array:insertObject(a, 3)
t.eq(contents(array), "acba", "insert at the end")
t.eq(array:indexOfObject(b), 2, "index of an object")
t.eq(array:indexOfObject(cc.Node:create()), 4294967295, "an absent object's index is -1 as unsigned")
t.check(array:containsObject(c), "contains")
t.eq(array:lastObject(), a, "last object")
array:exchangeObjectAtIndex(0, 2)
t.eq(contents(array), "bcaa", "exchange by index")
array:exchangeObject(b, c)
t.eq(contents(array), "cbaa", "exchange by object")
array:fastRemoveObjectAtIndex(0)
t.eq(contents(array), "aba", "fast removal moves the last object in")
array:reverseObjects()
t.eq(contents(array), "aba", "reverse")
array:replaceObjectAtIndex(1, c)
t.eq(contents(array), "aca", "replace")
array:removeObjectAtIndex(0)
t.eq(contents(array), "ca", "remove at an index")
array:removeLastObject()
t.eq(contents(array), "c", "remove the last")
array:removeLastObject()
array:removeLastObject()
t.eq(array:count(), 0, "removing the last of an empty array does nothing")

-- Indices outside the array: reads give nil, changes raise.
array:addObject(a)
t.eq(array:objectAtIndex(1), nil, "a read past the end")
t.eq(array:objectAtIndex(-1), a, "a negative index reads as 0")
local outside = {
  {"insertObject", function() array:insertObject(b, 2) end},
  {"removeObjectAtIndex", function() array:removeObjectAtIndex(1) end},
  {"fastRemoveObjectAtIndex", function() array:fastRemoveObjectAtIndex(5) end},
  {"exchangeObjectAtIndex", function() array:exchangeObjectAtIndex(0, 1) end},
  {"replaceObjectAtIndex", function() array:replaceObjectAtIndex(4294967296, b) end},
}
for _, case in ipairs(outside) do
  t.raises(case[2], "error in function '" .. case[1] .. "': index", case[1] .. " outside the array")
end
t.eq(contents(array), "a", "refused changes change nothing")
t.raises(function() CCArray:createWithCapacity(1e12) end, "error in function 'createWithCapacity'",
  "a capacity nobody needs")
t.eq(CCArray:createWithCapacity(20):capacity(), 20, "a capacity")

-- Release flags: removal releases unless told not to.
local kept = cc.Node:create()
kept:retain()
local counted = CCArray:createWithObject(kept)
t.eq(kept:getReferenceCount(), 3, "the pool, our retain and the array")
counted:removeObject(kept, false)
t.eq(kept:getReferenceCount(), 3, "removal with false keeps the array's reference")
counted:addObject(kept)
counted:removeObject(kept)
t.eq(kept:getReferenceCount(), 3, "removal without the flag releases")
kept:release()
-- The reference that removal with false left behind is the script's to let go.
kept:release()

-- Whole-array operations.
local first = CCArray:create()
first:addObject(a)
first:addObject(b)
local second = CCArray:createWithArray(first)
t.eq(second:count(), 0, "a copy clones the objects it can; nodes cannot be cloned")
second:addObjectsFromArray(first)
t.check(second:isEqualToArray(first), "same objects in the same order")
second:removeObjectsInArray(first)
t.eq(second:count(), 0, "remove those of another array")
second:addObject(c)
second:removeAllObjects()
t.eq(second:count(), 0, "remove all")
second:reduceMemoryFootprint()
t.eq(second:capacity(), 1, "an empty array keeps one slot")

-- Argument checks.
t.raises(function() first:objectAtIndex("x") end, "error in function 'objectAtIndex'", "an index must be a number")
t.raises(function() first:addObject({}) end, "error in function 'addObject'", "objects must be engine objects")
t.raises(function() first:count(1) end, "error in function 'count'", "nothing may follow")
t.raises(function() CCArray.count(nil) end, "invalid 'self' in function 'count'", "a nil self")
t.raises(function() CCArray.create({}) end, "error in function 'create'", "creators need the class table")

-- Plist arrays box their values as CCString objects.
local path = os.tmpname()
local file = io.open(path, "w")
file:write([[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>one</string><integer>2</integer></array></plist>]])
file:close()
local loaded = CCArray:createWithContentsOfFile(path)
os.remove(path)
t.eq(loaded:count(), 2, "two entries")
local one = loaded:objectAtIndex(0)
t.eq(tolua.type(one), "CCString", "an element arrives as its own class")
t.eq(one:getCString(), "one", "its text")
t.eq(loaded:objectAtIndex(1):intValue(), 2, "a number read as text")

-- CCString.
local text = CCString:create("42.5")
t.eq(text:intValue(), 42, "intValue")
t.eq(text:uintValue(), 42, "uintValue")
t.eq(text:floatValue(), 42.5, "floatValue")
t.eq(text:doubleValue(), 42.5, "doubleValue")
t.eq(text:boolValue(), true, "boolValue")
t.eq(CCString:create("false"):boolValue(), false, "\"false\" is false")
t.eq(text:getCString(), "42.5", "getCString")
t.eq(text:length(), 4, "length")
t.eq(text:compare("42.5"), 0, "compare equal")
t.check(text:compare("5") < 0, "compare less")
t.eq(text:isEqual(CCString:create("42.5")), true, "equal to another CCString of the same text")
t.eq(text:isEqual(CCString:create("42")), false, "not to another text")
t.eq(text:isEqual(a), false, "nor to another kind of object")
t.eq(text:isEqual(nil), false, "nor to nil")
t.eq(CCString:createWithData("abcdef", 3):getCString(), "abc", "createWithData takes the count")
t.eq(CCString:createWithData("ab\0cd", 5):getCString(), "ab", "and ends at a zero byte")
t.eq(CCString:createWithData("abc", 100):getCString(), "abc", "a count beyond the text stops at its end")
t.eq(CCString:createWithContentsOfFile("no/such/file.txt"):getCString(), "", "a missing file is empty")
t.raises(function() CCString.intValue(nil) end, "invalid 'self' in function 'intValue'", "a nil self")
t.raises(function() text:compare() end, "error in function 'compare'", "compare needs a string")

-- Arrays are autoreleased and CCArray has no retain: one kept past its frame is refused as a
-- dead object, never read.
local stale = CCArray:createWithObject(a)
t.frames(1)
t.raises(function() stale:count() end, "invalid 'self' in function 'count'", "an array past its frame")
