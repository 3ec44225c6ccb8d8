// The accessors of the editor's JSON documents, the one parse that makes the documents, and
// the text conversions of the XML and binary roads.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>

#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/JsonDocument.h"
#include "editor-support/studio/TextToNumber.h"
#include "support/LogCapture.h"

using studio::DictionaryHelper;

namespace {

// A failed parse is recorded but does not stop the test, since a function that returns a value
// cannot use ASSERT. The caller then gets a null document, from which lookups give their defaults.
rapidjson::Document parse(const std::string& text) {
  rapidjson::Document document;
  EXPECT_TRUE(studio::parseJsonDocument(document, text.data(), text.size(), "test.json")) << text;
  return document;
}

class DictionaryHelperTest : public ::testing::Test {
 protected:
  // A new fixture object is made for each test, so the pointer is fetched again each time and does
  // not outlast a destroyInstance call made by another test.
  DictionaryHelper* helper = DictionaryHelper::getInstance();
  // The sub-value accessors return references into this document, so it has to live as long as the
  // values taken from it.
  rapidjson::Document doc = parse(R"({
    "int": 3, "float": 2.5, "big": 1e12, "negative": -7.9, "nothing": null, "yes": true, "no": false,
    "one": 1, "text": "hello", "list": [1.5, "b", null, 4], "child": {"k": 9}, "objects": [{"a": 1}]
  })");
};

TEST_F(DictionaryHelperTest, ValueAccessorsGiveTheDefaultForMissingNullAndWrongKinds) {
  // The default -1 is a number that the document does not hold, so getting it back can only mean
  // that the default was used.
  EXPECT_EQ(helper->getIntValue_json(doc, "int", -1), 3);
  EXPECT_EQ(helper->getIntValue_json(doc, "float", -1), 2) << "a fraction truncates";
  EXPECT_EQ(helper->getIntValue_json(doc, "negative", -1), -7) << "toward zero";
  // 1e12 is far above INT_MAX, 2147483647, and a plain cast of such a value to int would be
  // undefined.
  EXPECT_EQ(helper->getIntValue_json(doc, "big", -1), INT_MAX) << "and saturates";
  EXPECT_EQ(helper->getIntValue_json(doc, "nothing", -1), -1);
  EXPECT_EQ(helper->getIntValue_json(doc, "text", -1), -1);
  EXPECT_EQ(helper->getIntValue_json(doc, "absent", -1), -1);
  EXPECT_EQ(helper->getFloatValue_json(doc, "int", -1), 3.0f);
  EXPECT_EQ(helper->getFloatValue_json(doc, "text", -1), -1.0f);
  EXPECT_FALSE(helper->getBooleanValue_json(doc, "no", true));
  // Booleans differ from the numbers above: a member of another kind reads as false, not as the
  // default. Only an absent or null member gives the default, which is why it is true in these
  // lines.
  EXPECT_FALSE(helper->getBooleanValue_json(doc, "one", true)) << "only JSON true is true";
  EXPECT_FALSE(helper->getBooleanValue_json(doc, "text", true));
  EXPECT_TRUE(helper->getBooleanValue_json(doc, "yes", false));
  EXPECT_TRUE(helper->getBooleanValue_json(doc, "absent", true));
  EXPECT_TRUE(helper->getBooleanValue_json(doc, "nothing", true));
  EXPECT_STREQ(helper->getStringValue_json(doc, "text", "d"), "hello");
  EXPECT_STREQ(helper->getStringValue_json(doc, "int", "d"), "d");
  // With no default passed, a missing string is a null pointer, so a caller has to check it before
  // use.
  EXPECT_EQ(helper->getStringValue_json(doc, "absent"), nullptr);
  EXPECT_EQ(helper->getArrayCount_json(doc, "list", -1), 4);
  EXPECT_EQ(helper->getArrayCount_json(doc, "child", -1), -1);
  EXPECT_EQ(helper->getArrayCount_json(doc, "absent", 0), 0);
  EXPECT_EQ(helper->getFloatValueFromArray_json(doc, "list", 0, -1), 1.5f);
  EXPECT_EQ(helper->getFloatValueFromArray_json(doc, "list", 1, -1), -1.0f);
  EXPECT_EQ(helper->getFloatValueFromArray_json(doc, "list", 2, -1), -1.0f);
  // The list has four elements, so 9 lies past its end and -1 before its start. Both bounds are
  // checked, and either gives the default.
  EXPECT_EQ(helper->getFloatValueFromArray_json(doc, "list", 9, -1), -1.0f);
  EXPECT_EQ(helper->getFloatValueFromArray_json(doc, "list", -1, -1), -1.0f);
  EXPECT_EQ(helper->getFloatValueFromArray_json(doc, "child", 0, -1), -1.0f);
  EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "list", 1, "d"), "b");
  EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "list", 0, "d"), "d");
}

TEST_F(DictionaryHelperTest, SubValuesAndExistence) {
  const rapidjson::Value& child = helper->getSubDictionary_json(doc, "child");
  EXPECT_EQ(helper->getIntValue_json(child, "k", 0), 9);
  // A missing member comes back as a null value and not as an error, so lookups can be chained
  // without a check at each step.
  const rapidjson::Value& absent = helper->getSubDictionary_json(doc, "absent");
  EXPECT_TRUE(absent.IsNull());
  EXPECT_EQ(helper->getIntValue_json(absent, "k", 5), 5);
  // The overload with an index does two steps in one: it finds the array by name, then takes the
  // element. getDictionaryFromArray_json gives the same result.
  EXPECT_EQ(helper->getIntValue_json(helper->getSubDictionary_json(doc, "objects", 0), "a", 0), 1);
  EXPECT_EQ(helper->getIntValue_json(helper->getDictionaryFromArray_json(doc, "objects", 0), "a", 0), 1);
  EXPECT_TRUE(helper->getSubDictionary_json(doc, "objects", 3).IsNull());
  const rapidjson::Value& list = helper->getSubDictionary_json(doc, "list");
  EXPECT_EQ(helper->getSubDictionary_json(list, 3).GetInt(), 4);
  EXPECT_TRUE(helper->getSubDictionary_json(child, 0).IsNull()) << "an index into an object finds nothing";
  EXPECT_EQ(helper->getIntValue_json(list, "k", 6), 6) << "a name in an array finds nothing";
  EXPECT_EQ(helper->getIntValue_json(helper->getSubDictionary_json(doc, "int"), "k", 6), 6);

  EXPECT_TRUE(helper->checkObjectExist_json(doc));
  EXPECT_FALSE(helper->checkObjectExist_json(absent));
  // Existence and value are separate questions: this same member gives the default when it is read
  // as an int.
  EXPECT_TRUE(helper->checkObjectExist_json(doc, "nothing")) << "a member holding null exists";
  EXPECT_FALSE(helper->checkObjectExist_json(doc, "absent"));
  EXPECT_FALSE(helper->checkObjectExist_json(list, "k"));
  EXPECT_TRUE(helper->checkObjectExist_json(list, 3));
  EXPECT_FALSE(helper->checkObjectExist_json(list, 4));
  EXPECT_FALSE(helper->checkObjectExist_json(list, -1));
  EXPECT_FALSE(helper->checkObjectExist_json(child, 0));
}

TEST(DictionaryHelperInstanceTest, TheFirstUsesFromTwoThreadsShareOneHelper) {
  // The instance has to be gone first, or the threads would only fetch an existing one and
  // creation would not be put to the test.
  DictionaryHelper::destroyInstance();
  // Each thread writes its own slot, and both are read only after the joins, so the array needs no
  // lock.
  DictionaryHelper* seen[2] = {nullptr, nullptr};
  std::thread first([&] { seen[0] = DictionaryHelper::getInstance(); });
  std::thread second([&] { seen[1] = DictionaryHelper::getInstance(); });
  first.join();
  second.join();
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(DictionaryHelper::getInstance(), seen[0]);
}

TEST(JsonDocumentTest, TheParseRefusesBrokenTextAndNestingPastTheCap) {
  std::string deep(studio::kMaxJsonDepth, '[');
  deep += std::string(studio::kMaxJsonDepth, ']');
  rapidjson::Document document;
  EXPECT_TRUE(studio::parseJsonDocument(document, deep.data(), deep.size(), "deep.json"));
  // One more pair of brackets around text that is exactly at the cap: 129 levels where 128 are
  // allowed.
  std::string tooDeep = "[" + deep + "]";
  gxtest::LogCapture log;
  EXPECT_FALSE(studio::parseJsonDocument(document, tooDeep.data(), tooDeep.size(), "too_deep.json"));
  // The document still held the array from the first parse, so this shows that a failure clears
  // the old content.
  EXPECT_TRUE(document.IsNull());
  EXPECT_TRUE(log.contains("too_deep.json: JSON nests deeper than 128 levels"));
  // The brackets are never closed, so this text is invalid anyway. What matters is that the parse
  // returns instead of using up the stack on a million levels.
  const std::string millionDeep(1000000, '[');
  EXPECT_FALSE(studio::parseJsonDocument(document, millionDeep.data(), millionDeep.size(), "million.json"));
  // In order: no text, an object cut short, a missing value, a trailing comma, and a byte that
  // cannot occur in UTF-8.
  for (const char* broken : {"", "{", "{\"a\":}", "[1,]", "\xff"}) {
    EXPECT_FALSE(studio::parseJsonDocument(document, broken, std::strlen(broken), "broken.json")) << broken;
  }
  EXPECT_TRUE(log.contains("broken.json: not JSON"));
}

TEST(TextToNumberTest, TheEditorsReadingsWithoutOverflow) {
  struct IntCase {
    const char* text;
    int value;
  };
  // Leading spaces are skipped and reading stops at the first character that is not a digit, so "
  // -7x" gives -7. No digits, or no text at all, gives 0, and numbers out of range stop at the
  // limits of int.
  const IntCase ints[] = {{"42", 42},       {"  -7x", -7},  {"abc", 0},  {"", 0},
                          {nullptr, 0},     {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"300", 300}};
  for (const IntCase& c : ints) EXPECT_EQ(studio::textToInt(c.text), c.value) << (c.text ? c.text : "null");
  EXPECT_EQ(studio::textToDouble("2.5px"), 2.5);
  EXPECT_EQ(studio::textToDouble("px"), 0.0);
  // The digits after the seventh are dropped, not rounded: 1.123456789 would round to 1.1234568,
  // which is a different float.
  EXPECT_EQ(studio::textToFloat("1.123456789"), 1.1234567f) << "seven digits after the point";
  // These two compare the exact text, including case, and do not accept each other's spelling of
  // true.
  EXPECT_TRUE(studio::textIsTrue("True"));
  EXPECT_FALSE(studio::textIsTrue("true"));
  EXPECT_FALSE(studio::textIsTrue(nullptr));
  EXPECT_TRUE(studio::textIsOne("1"));
  EXPECT_FALSE(studio::textIsOne("0"));
  EXPECT_FALSE(studio::textIsOne("2"));
  EXPECT_FALSE(studio::textIsOne("true"));
}

}  // namespace
