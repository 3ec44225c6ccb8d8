// Conversions, descriptions and ownership of gx::Value.
#include <climits>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "base/Value.h"

using gx::Value;
using gx::ValueMap;
using gx::ValueMapIntKey;
using gx::ValueVector;

namespace {

// One row of the table: a value and what each conversion must make of it.
struct Conversion {
  const char* name;
  Value value;
  unsigned char asByte;
  int asInt;
  float asFloat;
  double asDouble;
  bool asBool;
  const char* asString;
};

// The byte is the low eight bits of the integer: 300 gives 300 - 256 = 44 and -1 gives 255.
// Saturation comes first, so 1e20 becomes 2147483647 and then 255, while -3e12 becomes the lowest
// int and then 0. Floats print seven decimals and doubles sixteen. Among the strings only "0" and
// "false" are false; "False", "no" and the empty string are true. Containers convert to zero,
// false or empty text.
TEST(Value, ConversionsFollowTheKindTable) {
  const Conversion cases[] = {
      {"none", Value(), 0, 0, 0.0f, 0.0, false, ""},
      {"byte 65", Value(static_cast<unsigned char>(65)), 65, 65, 65.0f, 65.0, true, "A"},
      {"int 300", Value(300), 44, 300, 300.0f, 300.0, true, "300"},
      {"int -1", Value(-1), 255, -1, -1.0f, -1.0, true, "-1"},
      {"float 300.7", Value(300.7f), 44, 300, 300.7f, static_cast<double>(300.7f), true, "300.7000122"},
      {"float -1.5", Value(-1.5f), 255, -1, -1.5f, -1.5, true, "-1.5000000"},
      {"float 1.5", Value(1.5f), 1, 1, 1.5f, 1.5, true, "1.5000000"},
      {"float 0", Value(0.0f), 0, 0, 0.0f, 0.0, false, "0.0000000"},
      {"float 1e20 saturates", Value(1e20f), 255, 2147483647, 1e20f, static_cast<double>(1e20f), true,
       "100000002004087734272.0000000"},
      {"double 0.1", Value(0.1), 0, 0, 0.1f, 0.1, true, "0.1000000000000000"},
      {"double -3e12 saturates", Value(-3e12), 0, -2147483647 - 1, -3e12f, -3e12, true,
       "-3000000000000.0000000000000000"},
      {"bool true", Value(true), 1, 1, 1.0f, 1.0, true, "true"},
      {"bool false", Value(false), 0, 0, 0.0f, 0.0, false, "false"},
      {"string 2.5", Value("2.5"), 2, 2, 2.5f, 2.5, true, "2.5"},
      {"string 300", Value("300"), 44, 300, 300.0f, 300.0, true, "300"},
      {"string 0", Value("0"), 0, 0, 0.0f, 0.0, false, "0"},
      {"string false", Value("false"), 0, 0, 0.0f, 0.0, false, "false"},
      {"string False", Value("False"), 0, 0, 0.0f, 0.0, true, "False"},
      {"string no", Value("no"), 0, 0, 0.0f, 0.0, true, "no"},
      {"string empty", Value(""), 0, 0, 0.0f, 0.0, true, ""},
      {"string 1.123456789", Value("1.123456789"), 1, 1, 1.1234567f, 1.1234567, true, "1.123456789"},
      {"vector", Value(ValueVector{Value(1)}), 0, 0, 0.0f, 0.0, false, ""},
      {"map", Value(ValueMap{{"a", Value(1)}}), 0, 0, 0.0f, 0.0, false, ""},
      {"int-key map", Value(ValueMapIntKey{{1, Value(1)}}), 0, 0, 0.0f, 0.0, false, ""},
  };
  for (const Conversion& c : cases) {
    // Names the row in a failure message, which would otherwise show only the two values.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.asByte(), c.asByte);
    EXPECT_EQ(c.value.asInt(), c.asInt);
    EXPECT_FLOAT_EQ(c.value.asFloat(), c.asFloat);
    EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
    EXPECT_EQ(c.value.asBool(), c.asBool);
    EXPECT_EQ(c.value.asString(), c.asString);
  }
}

// Text is read as atoi and atof read it, and where they would be undefined (a number beyond
// the type) the result saturates: an int at its limits, a float or double at infinity.
TEST(Value, TextBeyondTheNumberRangesSaturates) {
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Each column has its own limit. "1e39" reads as the integer 1, because integer reading stops at
  // the "e"; as a float it is infinite, and as a double it still fits. "-7.9" gives -7, whose low
  // byte is 256 - 7 = 249.
  const struct {
    const char* text;
    unsigned char asByte;
    int asInt;
    float asFloat;
    double asDouble;
  } cases[] = {
      {"2147483647", 255, INT_MAX, 2147483647.0f, 2147483647.0},
      {"2147483648", 255, INT_MAX, 2147483648.0f, 2147483648.0},
      {"-2147483649", 0, INT_MIN, -2147483649.0f, -2147483649.0},
      {"99999999999999999999999", 255, INT_MAX, 1e23f, 1e23},
      {"-99999999999999999999999", 0, INT_MIN, -1e23f, -1e23},
      {"  +42 apples", 42, 42, 42.0f, 42.0},
      {"-7.9", 249, -7, -7.9f, -7.9},
      {"1e39", 1, 1, kInfF, 1e39},
      {"-1e39", 255, -1, -kInfF, -1e39},
      {"1e400", 1, 1, kInfF, kInf},
      {"-1e400", 255, -1, -kInfF, -kInf},
      {"1e-400", 1, 1, 0.0f, 0.0},
      {"x12", 0, 0, 0.0f, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // One value serves all four conversions, so none of them may change the stored text.
    const Value value(c.text);
    EXPECT_EQ(value.asByte(), c.asByte);
    EXPECT_EQ(value.asInt(), c.asInt);
    EXPECT_FLOAT_EQ(value.asFloat(), c.asFloat);
    EXPECT_DOUBLE_EQ(value.asDouble(), c.asDouble);
  }
}

// Pins the number behind each kind, so inserting or reordering enumerators fails here. The
// literals matter: 1.0f makes a float value and 1.0 a double, which are separate kinds.
TEST(Value, KindNumbersAreFixed) {
  EXPECT_EQ(static_cast<int>(Value().getType()), 0);
  EXPECT_EQ(static_cast<int>(Value(static_cast<unsigned char>(1)).getType()), 1);
  EXPECT_EQ(static_cast<int>(Value(1).getType()), 2);
  EXPECT_EQ(static_cast<int>(Value(1.0f).getType()), 3);
  EXPECT_EQ(static_cast<int>(Value(1.0).getType()), 4);
  EXPECT_EQ(static_cast<int>(Value(true).getType()), 5);
  EXPECT_EQ(static_cast<int>(Value("x").getType()), 6);
  EXPECT_EQ(static_cast<int>(Value(ValueVector()).getType()), 7);
  EXPECT_EQ(static_cast<int>(Value(ValueMap()).getType()), 8);
  EXPECT_EQ(static_cast<int>(Value(ValueMapIntKey()).getType()), 9);
}

TEST(Value, NullTextGivesAnEmptyString) {
  // The cast selects the constructor for C strings. Null gives a value of string kind with no
  // text, not a value of kind none.
  Value value(static_cast<const char*>(nullptr));
  EXPECT_EQ(value.getType(), Value::Type::STRING);
  EXPECT_EQ(value.asString(), "");
}

// A description starts and ends with a newline, so a value of kind none is just those two. The
// maps hold one entry each, so the expected text does not depend on iteration order.
TEST(Value, DescriptionsIndentNestedContainers) {
  EXPECT_EQ(Value().getDescription(), "\n\n");
  EXPECT_EQ(Value(ValueMap{{"a", Value(1)}}).getDescription(), "\n{\n\ta: 1\n}\n");
  EXPECT_EQ(Value(ValueVector{Value(1), Value("x")}).getDescription(), "\n[\n\t0: 1\n\t1: x\n]\n");
  EXPECT_EQ(Value(ValueMapIntKey{{7, Value(true)}}).getDescription(), "\n{\n\t7: true\n}\n");

  ValueMap outer{{"list", Value(ValueVector{Value(2)})}};
  // The nested list brings its own leading newline, which is why "list: " ends in a space before
  // the break. Its lines are indented one tab deeper than in a description of its own.
  EXPECT_EQ(Value(outer).getDescription(), "\n{\n\tlist: \n\t[\n\t\t0: 2\n\t]\n}\n");
}

// Moving hands over the container and resets the source to kind none, so the two values never own
// the same container. The target starts as a string, so its old content has to be dropped as well.
TEST(Value, MoveAssignmentLeavesTheSourceNone) {
  Value source(ValueVector{Value(1), Value(2)});
  Value target("old");
  target = std::move(source);
  EXPECT_TRUE(source.isNull());
  ASSERT_EQ(target.getType(), Value::Type::VECTOR);
  EXPECT_EQ(target.asValueVector().size(), 2u);

  // Move construction keeps the same rule: target, filled just above, is none again afterwards.
  Value constructed(std::move(target));
  EXPECT_TRUE(target.isNull());
  EXPECT_EQ(constructed.asValueVector()[1].asInt(), 2);
}

// When both sides hold a map, the assignment replaces the contents and keeps the map object, so a
// pointer to the target's map taken earlier still points to it.
TEST(Value, CopyAssignmentIntoTheSameContainerKindKeepsTheContainer) {
  Value target(ValueMap{{"old", Value(1)}});
  // Remembered before the assignment, so the checks below compare identity and not just contents.
  const ValueMap* container = &target.asValueMap();
  Value source(ValueMap{{"new", Value(2)}});
  target = source;
  EXPECT_EQ(&target.asValueMap(), container);
  EXPECT_EQ(target.asValueMap().count("old"), 0u);
  EXPECT_EQ(target.asValueMap().at("new").asInt(), 2);
  // A deep copy: changing the source later leaves the target alone.
  source.asValueMap()["new"] = 3;
  EXPECT_EQ(target.asValueMap().at("new").asInt(), 2);

  // Assigning a bare map follows the same path: same container, new contents. A size of 1 shows
  // that the entries were replaced and not merged.
  target = ValueMap{{"assigned", Value(4)}};
  EXPECT_EQ(&target.asValueMap(), container);
  EXPECT_EQ(target.asValueMap().size(), 1u);
}

// In each step the source lives inside the container that the assignment is about to drop. The
// part has to be copied or moved out first; freeing or clearing the old content before that would
// destroy the source.
TEST(Value, AssigningFromInsideItselfIsSafe) {
  // Loaders walk into a value and keep the part they need: v = v[...].
  Value value(ValueMap{{"frames", Value(ValueVector{Value("a"), Value("b")})}});
  value = value.asValueMap().at("frames");
  ASSERT_EQ(value.getType(), Value::Type::VECTOR);
  value = value.asValueVector()[1];
  EXPECT_EQ(value.asString(), "b");

  Value nested(ValueVector{Value(ValueVector{Value(5)})});
  // Here both sides are vectors, so reusing the container is the tempting path, but clearing it
  // would destroy the element being read.
  nested = nested.asValueVector()[0];  // same kind
  ASSERT_EQ(nested.getType(), Value::Type::VECTOR);
  EXPECT_EQ(nested.asValueVector()[0].asInt(), 5);

  Value moved(ValueMap{{"inner", Value(ValueMap{{"k", Value(9)}})}});
  // The move form has the same hazard: the inner map must be detached before the outer one that
  // holds it goes.
  moved = std::move(moved.asValueMap()["inner"]);
  EXPECT_EQ(moved.asValueMap().at("k").asInt(), 9);

  Value self(3);
  auto& alias = self;
  // Assigning a value to itself must keep it; clearing the target first would lose the 3.
  self = alias;
  EXPECT_EQ(self.asInt(), 3);
}

// The assigned type decides the new kind, whatever was held before. The steps go from container to
// number to text, so each storage form has to be released or overwritten properly.
TEST(Value, ScalarAssignmentSwitchesKindAndFreesTheContainer) {
  Value value(ValueVector{Value(1)});
  value = 2.5f;
  EXPECT_EQ(value.getType(), Value::Type::FLOAT);
  EXPECT_FLOAT_EQ(value.asFloat(), 2.5f);
  value = static_cast<unsigned char>(7);
  EXPECT_EQ(value.getType(), Value::Type::BYTE);
  value = std::string("text");
  EXPECT_EQ(value.asString(), "text");
  // clear() drops the kind along with the content: the value ends as none, not as an empty string.
  value.clear();
  EXPECT_TRUE(value.isNull());
}

// Access to the wrong container kind depends on constness. A const value cannot change, so it
// answers with a shared empty container, compared here by address. A non-const value turns into an
// empty container of the requested kind and loses what it held.
TEST(Value, ContainerAccessOnAnotherKind) {
  const Value constText("x");
  EXPECT_EQ(&constText.asValueVector(), &gx::ValueVectorNull);
  EXPECT_EQ(&constText.asValueMap(), &gx::ValueMapNull);
  EXPECT_EQ(&constText.asIntKeyMap(), &gx::ValueMapIntKeyNull);

  Value text("x");
  text.asValueMap()["k"] = Value(1);  // becomes a map the caller can fill
  EXPECT_EQ(text.getType(), Value::Type::MAP);
  EXPECT_EQ(text.asValueMap().at("k").asInt(), 1);
  // The write above must have gone into the value's own map. Had the shared empty map been handed
  // out for writing, every later const access would see the key.
  EXPECT_TRUE(gx::ValueMapNull.empty());
}

// An empty source shows that the entries were moved and not copied, which spares a deep copy of a
// large map.
TEST(Value, RvalueMapConstructionTakesTheContents) {
  ValueMap source{{"a", Value(1)}};
  Value value(std::move(source));
  EXPECT_TRUE(source.empty());
  EXPECT_EQ(value.asValueMap().size(), 1u);
}

TEST(Value, EqualityIsDeepAndKindSensitive) {
  EXPECT_EQ(Value(ValueMap{{"a", Value(ValueVector{Value(1)})}}),
            Value(ValueMap{{"a", Value(ValueVector{Value(1)})}}));
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_NE(Value("1"), Value("2"));
  EXPECT_EQ(Value(), Value::Null);
}

}  // namespace
