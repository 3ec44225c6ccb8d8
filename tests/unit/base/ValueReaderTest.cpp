// Typed reads of one dictionary of an outside file: what each read accepts, what a missing
// key gives, and the one message a loader reports.
#include "base/ValueReader.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One dictionary with a good value of each kind and some bad ones. "mixed" fails only at its
// second element, and "huge" is a finite double that is too large for a float, whose maximum is
// about 3.4e38.
gx::ValueMap entry() {
  gx::ValueMap map;
  map["int"] = gx::Value(7);
  map["real"] = gx::Value(2.5);
  map["text"] = gx::Value("frame.png");
  map["yes"] = gx::Value(true);
  map["one"] = gx::Value(1);
  map["names"] = gx::Value(gx::ValueVector{gx::Value("a"), gx::Value("b")});
  map["mixed"] = gx::Value(gx::ValueVector{gx::Value("a"), gx::Value(3)});
  map["inner"] = gx::Value(gx::ValueMap{{"x", gx::Value(1)}});
  map["infinite"] = gx::Value(std::numeric_limits<double>::infinity());
  map["huge"] = gx::Value(1e39);
  return map;
}

// All reads share one reader, so the final ok() covers every one of them: a read that gave the
// right value but noted a problem would still fail the test.
TEST(ValueReader, ReadsEachKindOfValueUnderItsKey) {
  const gx::ValueMap map = entry();
  gx::ValueReader reader(map);
  EXPECT_FLOAT_EQ(reader.number("int", true), 7.0f);
  EXPECT_FLOAT_EQ(reader.number("real", true), 2.5f);
  EXPECT_EQ(reader.integer("int", true), 7);
  EXPECT_EQ(reader.text("text", true), "frame.png");
  EXPECT_TRUE(reader.flag("yes", true));
  EXPECT_TRUE(reader.flag("one", true)) << "an integer is a flag too";
  EXPECT_EQ(reader.strings("names", true), (std::vector<std::string>{"a", "b"}));
  // map() and vector() answer with a pointer that is null on failure, so the assertion has to stop
  // the test before the pointer is followed.
  ASSERT_NE(reader.map("inner", true), nullptr);
  EXPECT_EQ(reader.map("inner", true)->at("x").asInt(), 1);
  ASSERT_NE(reader.vector("names", true), nullptr);
  EXPECT_EQ(reader.vector("names", true)->size(), 2u);
  EXPECT_TRUE(reader.ok()) << reader.error();
}

// With false as the second argument an absent key is no problem: the read gives zero, empty text,
// false, an empty list or null, and ok() stays true. Since a stored zero looks the same, has() is
// what tells the two apart.
TEST(ValueReader, MissingOptionalKeysReadEmptyWithoutAProblem) {
  const gx::ValueMap map;
  gx::ValueReader reader(map);
  EXPECT_EQ(reader.number("n", false), 0.0f);
  EXPECT_EQ(reader.integer("i", false), 0);
  EXPECT_EQ(reader.text("t", false), "");
  EXPECT_FALSE(reader.flag("f", false));
  EXPECT_TRUE(reader.strings("s", false).empty());
  EXPECT_EQ(reader.map("m", false), nullptr);
  EXPECT_EQ(reader.vector("v", false), nullptr);
  EXPECT_FALSE(reader.has("n"));
  EXPECT_TRUE(reader.ok());
}

// The second argument excuses only a missing key. A value of the wrong kind is a problem even when
// the key is optional, as the reads of "huge", "int" and "inner" with false show.
TEST(ValueReader, AWrongOrMissingValueReadsEmptyAndNamesItsKey) {
  struct Case {
    const char* name;
    // The reads return different types, so each lambda reduces its own to one bool. The lambdas
    // capture nothing, which lets them convert to this plain function pointer.
    bool (*read)(gx::ValueReader&);  // true when the read gave the empty answer
    const char* error;
  };
  const Case cases[] = {
      {"missing required", [](gx::ValueReader& r) { return r.integer("absent", true) == 0; },
       "key \"absent\" is missing"},
      {"text as number", [](gx::ValueReader& r) { return r.number("text", true) == 0.0f; },
       "key \"text\" is not a number"},
      {"infinity", [](gx::ValueReader& r) { return r.number("infinite", true) == 0.0f; },
       "key \"infinite\" is not a finite number"},
      {"beyond float", [](gx::ValueReader& r) { return r.number("huge", false) == 0.0f; },
       "key \"huge\" is not a finite number"},
      {"real as integer", [](gx::ValueReader& r) { return r.integer("real", true) == 0; },
       "key \"real\" is not an integer"},
      {"number as text", [](gx::ValueReader& r) { return r.text("int", false).empty(); },
       "key \"int\" is not a string"},
      {"text as flag", [](gx::ValueReader& r) { return !r.flag("text", true); },
       "key \"text\" is not a boolean"},
      {"mixed strings", [](gx::ValueReader& r) { return r.strings("mixed", true).empty(); },
       "key \"mixed\" holds something that is not a string"},
      {"array as map", [](gx::ValueReader& r) { return r.map("names", true) == nullptr; },
       "key \"names\" is not a dictionary"},
      {"map as array", [](gx::ValueReader& r) { return r.vector("inner", false) == nullptr; },
       "key \"inner\" is not an array"},
  };
  const gx::ValueMap map = entry();
  for (const Case& c : cases) {
    // A new reader for each case, because a problem stays with its reader and would hide the
    // messages of later cases.
    gx::ValueReader reader(map);
    EXPECT_TRUE(c.read(reader)) << c.name;
    EXPECT_FALSE(reader.ok()) << c.name;
    // The whole message is compared, so changing the wording or the quotes around the key breaks
    // this table.
    EXPECT_EQ(reader.error(), c.error) << c.name;
  }
}

// Three problems in a row: a wrong kind, a missing key and one raised by the caller through
// fail(). Only the first is kept, so a loader can do all its reads and check once at the end.
TEST(ValueReader, TheFirstProblemIsTheOneReported) {
  const gx::ValueMap map = entry();
  gx::ValueReader reader(map);
  reader.text("int", true);
  reader.integer("absent", true);
  reader.fail("int", "is out of range");
  EXPECT_EQ(reader.error(), "key \"int\" is not a string");
  // A recorded problem does not block the reader: the key that failed as text still gives 7 as an
  // integer.
  EXPECT_EQ(reader.integer("int", true), 7) << "good reads still read after a problem";
}

}  // namespace
