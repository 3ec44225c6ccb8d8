// The deprecated boxed values and collections: __String, boxes, ccArray, __Array,
// __Dictionary.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreTestObjects.h"
#include "base/Array.h"
#include "base/BoxedValues.h"
#include "base/Dictionary.h"
#include "base/String.h"

using coretest::endFrame;
using coretest::Tracked;
using gx::__Array;
using gx::__Dictionary;
using gx::__String;

namespace {

// Names of the strings held by an array, in order.
std::vector<std::string> texts(const __Array* array) {
  // The cast is unchecked, so pass only arrays whose objects are all __String. An array that still
  // holds a Tracked has to be cloned or filtered first.
  std::vector<std::string> result;
  for (gx::Ref* object : *array) result.push_back(static_cast<__String*>(object)->_string);
  return result;
}

// Keys come out in iteration order, so comparing the result checks order as well as content. The
// elements are asked for string keys, so it suits dictionaries that were filled with string keys.
std::vector<std::string> keys(const __Dictionary* dictionary) {
  std::vector<std::string> result;
  for (gx::DictElement* element : *dictionary) result.push_back(element->getStrKey());
  return result;
}

// ---------------------------------------------------------------------------
// __String and boxes
// ---------------------------------------------------------------------------

TEST(DeprecatedString, NumericReads) {
  // One text with its expected readings. There is no float column because the float reading is
  // compared with the double one narrowed to float.
  struct Case {
    const char* text;
    int intValue;
    double doubleValue;
    bool boolValue;
  };
  // The boolean is not derived from the number: "abc" reads as 0 yet counts as true, and "false"
  // is false only in lower case. For "1.123456789" the expected double is 1.1234567, so the last
  // two digits are cut off; rounding would give 1.1234568.
  const Case cases[] = {
      {"", 0, 0.0, false},        {"0", 0, 0.0, false},
      {"false", 0, 0.0, false},   {"FALSE", 0, 0.0, true},
      {"12.75", 12, 12.75, true}, {"-3", -3, -3.0, true},
      {"abc", 0, 0.0, true},      {"1.123456789", 1, 1.1234567, true},
  };
  for (const Case& c : cases) {
    // All rows share the same expectations, so the trace names the row's text when one fails.
    SCOPED_TRACE(c.text);
    __String text(c.text);
    EXPECT_EQ(text.intValue(), c.intValue);
    EXPECT_DOUBLE_EQ(text.doubleValue(), c.doubleValue);
    EXPECT_FLOAT_EQ(text.floatValue(), static_cast<float>(c.doubleValue));
    EXPECT_EQ(text.boolValue(), c.boolValue);
  }
  // The negative number wraps around in 32 bits: 2^32 - 1 = 4294967295.
  EXPECT_EQ(__String("-1").uintValue(), 4294967295u);
}

TEST(DeprecatedString, CreateWithDataEndsAtTheFirstZeroByte) {
  // The length passed is 3, but the zero at index 1 ends the text, so the expected length is 1 and
  // 'b' is lost.
  const unsigned char bytes[] = {'a', 0, 'b'};
  __String* text = __String::createWithData(bytes, sizeof(bytes));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->length(), 1);
  EXPECT_STREQ(text->getCString(), "a");
  // No zero byte follows 'y', so the given length alone has to bound the read.
  const unsigned char unterminated[] = {'x', 'y'};
  EXPECT_EQ(__String::createWithData(unterminated, 2)->_string, "xy");
  // Null data gives a null result, not an empty string, whatever length is claimed.
  EXPECT_EQ(__String::createWithData(nullptr, 3), nullptr);
  endFrame();
}

TEST(DeprecatedString, FormattedTextIsCutAt102399Characters) {
  // The input is far longer than the limit, so the length seen below comes from the cut and not
  // from the end of the input.
  std::string longText(200000, 'x');
  __String* text = __String::createWithFormat("%s", longText.c_str());
  EXPECT_EQ(text->length(), 102399);
  __String* small = __String::createWithFormat("%d-%s", 7, "up");
  EXPECT_EQ(small->_string, "7-up");
  // The formatted piece goes behind the existing text; %02d pads 3 to "03".
  small->appendWithFormat("/%02d", 3);
  EXPECT_EQ(small->_string, "7-up/03");
  endFrame();
}

TEST(DeprecatedString, CompareIsEqualAndSplit) {
  // The two adjacent commas enclose an empty piece, which the split drops: three strings are
  // expected, not four.
  __String text("a,b,,c");
  EXPECT_EQ(text.compare("a,b,,c"), 0);
  EXPECT_LT(text.compare("b"), 0);
  // A separate object with the same text, so isEqual has to compare contents and not addresses. An
  // object of another class and null both have to give false.
  __String same("a,b,,c");
  gx::__Integer* number = gx::__Integer::create(1);
  EXPECT_TRUE(text.isEqual(&same));
  EXPECT_FALSE(text.isEqual(number));
  EXPECT_FALSE(text.isEqual(nullptr));
  EXPECT_EQ(texts(text.componentsSeparatedByString(",")), (std::vector<std::string>{"a", "b", "c"}));
  endFrame();
}

TEST(Boxes, CreateCloneAndVisit) {
  // Overrides just one typed overload besides visitObject, so visiting another kind of box shows
  // the default route.
  struct Recorder : gx::DataVisitor {
    void visitObject(const gx::Ref*) override { seen.push_back("object"); }
    void visit(const gx::__Integer* value) override {
      seen.push_back("int " + std::to_string(value->getValue()));
    }
    std::vector<std::string> seen;
  } recorder;

  gx::__Integer* number = gx::__Integer::create(5);
  gx::__Integer* copy = number->clone();
  EXPECT_NE(copy, number);
  EXPECT_EQ(copy->getValue(), 5);
  EXPECT_EQ(gx::__Double::create(2.5)->getValue(), 2.5);
  EXPECT_TRUE(gx::__Bool::create(true)->getValue());
  EXPECT_FLOAT_EQ(gx::__Float::create(1.5f)->clone()->getValue(), 1.5f);

  number->acceptVisitor(recorder);
  gx::__Bool::create(false)->acceptVisitor(recorder);  // falls back to visitObject
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"int 5", "object"}));
  endFrame();
}

// ---------------------------------------------------------------------------
// ccArray and ccCArray
// ---------------------------------------------------------------------------

TEST(CcArray, DefaultCapacityAndGrowth) {
  // A requested capacity of 0 is replaced by 7. The eighth append in the loop below no longer fits
  // and doubles the capacity to 14.
  gx::ccArray* array = gx::ccArrayNew(0);
  EXPECT_EQ(array->capacity, 7);
  std::vector<Tracked*> objects;
  for (int i = 0; i < 8; ++i) {
    objects.push_back(new Tracked());
    gx::ccArrayAppendObjectWithResize(array, objects.back());
  }
  EXPECT_EQ(array->capacity, 14);
  // One reference comes from new and the other from the array.
  EXPECT_EQ(objects[0]->getReferenceCount(), 2u);

  // Shrinking cuts the capacity to the 8 objects held.
  gx::ccArrayShrink(array);
  EXPECT_EQ(array->capacity, 8);
  // Freeing releases the array's references and also sets the caller's pointer to null. Each
  // object is left with the reference from new, which the loop gives back.
  gx::ccArrayFree(array);
  EXPECT_EQ(array, nullptr);
  for (Tracked* object : objects) {
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
  }
}

TEST(CcArray, FastRemovalMovesTheLastEntryIntoTheHole) {
  // These objects live on the stack with a count of 1 that nobody releases. The array has to give
  // up its own references before they leave scope.
  Tracked a, b, c;
  gx::ccArray* array = gx::ccArrayNew(3);
  for (Tracked* object : {&a, &b, &c}) gx::ccArrayAppendObject(array, object);
  // From a, b, c the result is c, b: nothing is shifted, so the order is not kept.
  gx::ccArrayFastRemoveObjectAtIndex(array, 0);
  ASSERT_EQ(array->count, 2);
  EXPECT_EQ(array->items[0], &c);
  EXPECT_EQ(array->items[1], &b);
  EXPECT_EQ(a.getReferenceCount(), 1u);
  gx::ccArrayFree(array);
}

TEST(CcArray, AppendWithoutSpareCapacityIsRefused) {
  Tracked a, b;
  // The single slot goes to a. The plain append does not grow the array, so b has to be turned
  // away with a log line, and without being retained, or its count would stay at 2.
  gx::ccArray* array = gx::ccArrayNew(1);
  gx::ccArrayAppendObject(array, &a);
  coretest::LogCapture log;
  gx::ccArrayAppendObject(array, &b);
  EXPECT_EQ(array->count, 1);
  EXPECT_EQ(b.getReferenceCount(), 1u);
  EXPECT_FALSE(log.lines.empty());
  gx::ccArrayFree(array);
}

TEST(CcCArray, InsertGrowsAndRemoveClosesTheGap) {
  // The entries here are addresses of plain ints, which carry no reference count, so the array can
  // do no more than store the pointers.
  gx::ccCArray* array = gx::ccCArrayNew(0);
  EXPECT_EQ(array->capacity, 7);
  int values[10];
  // The index equals the current count at every step, so inserting at the end has to be allowed.
  // Growth is needed at the eighth value; the exact new capacity is left open.
  for (int i = 0; i < 10; ++i) gx::ccCArrayInsertValueAtIndex(array, &values[i], i);
  EXPECT_EQ(array->count, 10);
  EXPECT_GE(array->capacity, 10);
  // Inserting at the front shifts the ten values up by one. Removing index 0 shifts them back,
  // which puts values[0] in front again.
  gx::ccCArrayInsertValueAtIndex(array, &values[9], 0);
  EXPECT_EQ(array->items[0], &values[9]);
  gx::ccCArrayRemoveValueAtIndex(array, 0);
  EXPECT_EQ(array->items[0], &values[0]);
  EXPECT_EQ(array->count, 10);
  gx::ccCArrayFree(array);
  EXPECT_EQ(array, nullptr);
}

// ---------------------------------------------------------------------------
// __Array
// ---------------------------------------------------------------------------

TEST(DeprecatedArray, CloneKeepsOnlyClonableObjects) {
  __Array* array = __Array::create();
  array->addObject(__String::create("kept"));
  // Tracked cannot be cloned, so clone() leaves it out and the copy has one object. Building an
  // array from this one drops it in the same way.
  array->addObject(Tracked::create());
  __Array* copy = array->clone();
  ASSERT_EQ(copy->count(), 1);
  EXPECT_NE(copy->getObjectAtIndex(0), array->getObjectAtIndex(0));
  EXPECT_EQ(texts(copy), std::vector<std::string>{"kept"});
  EXPECT_EQ(__Array::createWithArray(array)->count(), 1);
  endFrame();
}

TEST(DeprecatedArray, RemovalsAndTheReleaseFlag) {
  Tracked a, b, c;
  __Array* array = __Array::createWithObject(&a);
  array->addObject(&b);
  array->addObject(&c);
  array->removeObject(&a, false);
  EXPECT_EQ(a.getReferenceCount(), 2u);  // not released: the caller takes the reference
  a.release();
  // The array holds b and c at this point, so c goes first and b with the next call.
  array->removeLastObject();
  EXPECT_EQ(c.getReferenceCount(), 1u);
  array->removeLastObject();
  array->removeLastObject();  // empty: nothing
  EXPECT_EQ(array->count(), 0);
  EXPECT_EQ(b.getReferenceCount(), 1u);
  endFrame();
}

TEST(DeprecatedArray, ReplaceReverseExchangeAndEquality) {
  Tracked a, b, c, d;
  __Array* array = __Array::create();
  for (Tracked* object : {&a, &b, &c}) array->addObject(object);
  // The array becomes a, d, c, and b is released in spite of the false.
  array->replaceObjectAtIndex(1, &d, false);  // the flag has no effect
  EXPECT_EQ(b.getReferenceCount(), 1u);
  EXPECT_EQ(array->getObjectAtIndex(1), &d);

  // Reversing a, d, c gives c, d, a; exchanging c and a afterwards restores a, d, c.
  array->reverseObjects();
  EXPECT_EQ(array->getObjectAtIndex(0), &c);
  array->exchangeObject(&c, &a);
  EXPECT_EQ(array->getObjectAtIndex(0), &a);
  array->exchangeObject(&a, &b);  // b is absent: nothing
  EXPECT_EQ(array->getObjectAtIndex(0), &a);

  // The first three objects match the other array. The comparison runs over the receiver's
  // objects, so a receiver that is a prefix of its argument counts as equal and an empty one
  // equals anything. The relation is therefore not symmetric.
  __Array* longer = __Array::create();
  for (Tracked* object : {&a, &d, &c, &b}) longer->addObject(object);
  EXPECT_TRUE(array->isEqualToArray(longer));
  EXPECT_FALSE(longer->isEqualToArray(array));  // fewer objects in the other
  EXPECT_TRUE(__Array::create()->isEqualToArray(array));
  endFrame();
}

TEST(DeprecatedArray, IndicesOutsideTheArrayAreIgnored) {
  Tracked a;
  __Array* array = __Array::createWithObject(&a);
  coretest::LogCapture log;
  EXPECT_EQ(array->getObjectAtIndex(1), nullptr);
  EXPECT_EQ(array->getObjectAtIndex(-1), nullptr);
  array->removeObjectAtIndex(5);
  array->fastRemoveObjectAtIndex(1);
  array->exchangeObjectAtIndex(0, 3);
  array->replaceObjectAtIndex(2, &a);
  // With one object held, index 2 would leave a gap, so the insertion is refused. Neither this
  // call nor the replacement above may retain a, whose count stays at 2: its own and the array's.
  array->insertObject(&a, 2);
  EXPECT_EQ(array->count(), 1);
  EXPECT_EQ(a.getReferenceCount(), 2u);
  EXPECT_GE(log.lines.size(), 6u);
  endFrame();
}

TEST(DeprecatedArray, RandomObjectComesFromTheArray) {
  EXPECT_EQ(__Array::create()->getRandomObject(), nullptr);
  Tracked a, b;
  __Array* array = __Array::create();
  array->addObject(&a);
  array->addObject(&b);
  // Repeated draws make a pick outside the array likely to show up. They say nothing about how
  // evenly the objects are chosen.
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(array->containsObject(array->getRandomObject()));
  endFrame();
}

// ---------------------------------------------------------------------------
// __Dictionary
// ---------------------------------------------------------------------------

TEST(DeprecatedDictionary, IteratesInInsertionOrderAndReplacingMovesTheKeyToTheEnd) {
  Tracked a, b, c, d;
  __Dictionary* dictionary = __Dictionary::create();
  dictionary->setObject(&a, "a");
  dictionary->setObject(&b, "b");
  dictionary->setObject(&c, "c");
  dictionary->setObject(&b, "b");  // the same object: order kept
  EXPECT_EQ(keys(dictionary), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(b.getReferenceCount(), 2u);

  // A different object under an existing key drops the old entry and appends a new one, so "a"
  // moves behind "c" and the old object loses its reference.
  dictionary->setObject(&d, "a");
  EXPECT_EQ(keys(dictionary), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(a.getReferenceCount(), 1u);
  EXPECT_EQ(dictionary->objectForKey("a"), &d);
  EXPECT_EQ(texts(dictionary->allKeys()), (std::vector<std::string>{"b", "c", "a"}));

  dictionary->removeObjectForKey("c");
  EXPECT_EQ(c.getReferenceCount(), 1u);
  EXPECT_EQ(dictionary->count(), 2u);
  dictionary->removeAllObjects();
  EXPECT_EQ(d.getReferenceCount(), 1u);
  endFrame();
}

TEST(DeprecatedDictionary, ReplacingWithAnObjectOwnedByTheOldOneKeepsItAlive) {
  int destroyed = 0;
  __Dictionary* dictionary = __Dictionary::create();
  auto* owner = new Tracked(&destroyed);
  auto* owned = new Tracked(&destroyed);
  // The owner's death releases the reference that owned got from new. If the dictionary let the
  // owner die before retaining its replacement, owned would be destroyed while being stored.
  owner->onDestroy = [owned] { owned->release(); };
  dictionary->setObject(owner, "k");
  owner->release();
  dictionary->setObject(owned, "k");  // the owner goes with the frame; its object must survive
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(dictionary->objectForKey("k"), owned);
  // One reference is still the owner's, which lives until the frame ends, and one is the
  // dictionary's. At the end of the frame both go, and both objects are destroyed.
  EXPECT_EQ(owned->getReferenceCount(), 2u);
  endFrame();
  EXPECT_EQ(destroyed, 2);
}

TEST(DeprecatedDictionary, LongKeysAreKeptWhole) {
  Tracked a;
  std::string longKey(300, 'k');
  // The key differs from a plain run of 'k' in its last character only. The second lookup uses its
  // last 300 - 44 = 256 characters and has to miss, so keys are not shortened to their tail.
  longKey.back() = 'z';
  __Dictionary* dictionary = __Dictionary::create();
  dictionary->setObject(&a, longKey);
  EXPECT_EQ(dictionary->objectForKey(longKey), &a);
  EXPECT_EQ(dictionary->objectForKey(longKey.substr(44)), nullptr);
  endFrame();
}

TEST(DeprecatedDictionary, IntegerKeysAndMixedKeysAreRefused) {
  Tracked a, b;
  __Dictionary* dictionary = __Dictionary::create();
  EXPECT_EQ(dictionary->objectForKey("x"), nullptr);  // undecided
  // The first stored key decides the type of the dictionary; from here on it takes integer keys.
  dictionary->setObject(&a, static_cast<intptr_t>(7));
  EXPECT_EQ(dictionary->getType(), __Dictionary::DictType::INT);
  EXPECT_EQ(dictionary->objectForKey(7), &a);
  {
    coretest::LogCapture log;
    dictionary->setObject(&b, "7");
    EXPECT_TRUE(log.contains("string key given to a dictionary of integer keys"));
  }
  EXPECT_EQ(b.getReferenceCount(), 1u);
  // The string "7" is not converted to the integer 7, so the lookup finds nothing.
  EXPECT_EQ(dictionary->objectForKey("7"), nullptr);
  EXPECT_EQ(dictionary->count(), 1u);
  // With integer keys the result holds __Integer boxes, hence the cast below; with string keys it
  // would hold strings.
  auto* keysOfA = dictionary->allKeysForObject(&a);
  ASSERT_EQ(keysOfA->count(), 1);
  EXPECT_EQ(static_cast<gx::__Integer*>(keysOfA->getObjectAtIndex(0))->getValue(), 7);
  dictionary->removeObjectForKey(7);
  EXPECT_EQ(a.getReferenceCount(), 1u);
  endFrame();
}

TEST(DeprecatedDictionary, CloneCopiesClonableObjectsInOrder) {
  __Dictionary* dictionary = __Dictionary::create();
  dictionary->setObject(__String::create("one"), "first");
  // The object without a clone sits in the middle, so the copy has to close the gap and still keep
  // the order.
  dictionary->setObject(Tracked::create(), "skipped");
  dictionary->setObject(__String::create("two"), "second");
  __Dictionary* copy = dictionary->clone();
  EXPECT_EQ(keys(copy), (std::vector<std::string>{"first", "second"}));
  EXPECT_NE(copy->objectForKey("first"), dictionary->objectForKey("first"));
  EXPECT_EQ(copy->valueForKey("second")->_string, "two");
  // A missing key gives an empty __String and not null, so the result can be read without a check.
  EXPECT_EQ(copy->valueForKey("missing")->_string, "");
  endFrame();
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading files into the deprecated classes
// ---------------------------------------------------------------------------

#include <fstream>

#include "support/TestData.h"

TEST(DeprecatedFiles, ArrayAndStringFromFiles) {
  const std::string dir = gxtest::scratchDir("deprecated_files");
  const std::string listPath = dir + "/names.plist";
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before it is read below.
  std::ofstream(listPath) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<plist version=\"1.0\"><array><string>a</string><integer>7</integer>"
                             "<string>c</string></array></plist>\n";
  std::ofstream(dir + "/note.txt") << "hello";
  std::ofstream(dir + "/dict.plist") << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>";

  __Array* kept = __Array::createWithContentsOfFile(listPath);
  ASSERT_NE(kept, nullptr);
  // Without this reference the array would go at the end of the frame, as the second array does.
  // The 7 from the integer element is read back as a string.
  kept->retain();
  __Array* dropped = __Array::createWithContentsOfFile(listPath);
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(texts(kept), (std::vector<std::string>{"a", "7", "c"}));
  endFrame();
  EXPECT_EQ(kept->getReferenceCount(), 1u);
  kept->release();

  // This variant hands its reference to the caller, so the array is released here and does not
  // wait for the end of the frame.
  __Array* owned = __Array::createWithContentsOfFileThreadSafe(dir + "/dict.plist");
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned->count(), 0);  // a dictionary root is not an array
  owned->release();

  EXPECT_EQ(__String::createWithContentsOfFile(dir + "/note.txt")->_string, "hello");
  // A file that does not exist gives an empty string object and not null.
  EXPECT_EQ(__String::createWithContentsOfFile(dir + "/missing.txt")->_string, "");
  endFrame();
}
