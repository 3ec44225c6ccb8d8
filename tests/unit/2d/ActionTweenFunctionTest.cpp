// Every easing curve against tests/data/actions/tween_table.txt, bit for bit. The table is
// computed by make_tween_table.py beside it with exact rational arithmetic and correctly
// rounded elementary functions, following each curve's order of operations, so a changed
// constant, a reordered product or a step done in the wrong precision shows as a mismatch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "2d/TweenFunction.h"
#include "support/TestData.h"

namespace tf = gx::tweenfunc;

namespace {

// The word holds the float's bits in hexadecimal, so no decimal rounding comes between table and
// test: 3f800000 gives exactly 1. The memcpy carries the bits over unchanged, where a cast would
// convert the integer's value.
float fromBits(const std::string& hex) {
  if (hex == "nan") return std::nanf("");
  const uint32_t bits = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// All NaNs become one word, so their sign and payload do not count. Everything else keeps its
// exact bits, and 0 and -0 therefore differ, as 00000000 and 80000000.
std::string toBits(float value) {
  if (std::isnan(value)) return "nan";
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Eight digits, padded with zeros, and the terminator.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", bits);
  return text;
}

// Reads "count params..." from the words starting at `at`: null for a count of 0.
float* readParams(const std::vector<std::string>& words, size_t at, std::vector<float>* storage) {
  const size_t count = std::stoul(words[at]);
  // The result points into the caller's vector, so that vector must outlive the curve call and
  // stay unchanged until it returns.
  storage->clear();
  for (size_t i = 0; i < count; ++i) storage->push_back(fromBits(words[at + 1 + i]));
  return count == 0 ? nullptr : storage->data();
}

using CurveRow = std::vector<std::string>;  // name, expected, arguments...
using Evaluate = std::function<float(const CurveRow&)>;

// The name and the expected bits fill the first two columns, so argument 0 is word 2 of the row.
float arg(const CurveRow& row, size_t i) {
  return fromBits(row[2 + i]);
}

Evaluate one(float (*curve)(float)) {
  return [curve](const CurveRow& row) { return curve(arg(row, 0)); };
}

Evaluate two(float (*curve)(float, float)) {
  return [curve](const CurveRow& row) { return curve(arg(row, 0), arg(row, 1)); };
}

// The map is built on the first call and kept. It serves both to look a row's curve up and to
// check afterwards that no curve went without a row.
const std::map<std::string, Evaluate>& curves() {
  static const std::map<std::string, Evaluate> table = {
      {"sineEaseIn", one(tf::sineEaseIn)},
      {"sineEaseOut", one(tf::sineEaseOut)},
      {"sineEaseInOut", one(tf::sineEaseInOut)},
      {"quadraticIn", one(tf::quadraticIn)},
      {"quadraticOut", one(tf::quadraticOut)},
      {"quadraticInOut", one(tf::quadraticInOut)},
      {"cubicEaseIn", one(tf::cubicEaseIn)},
      {"cubicEaseOut", one(tf::cubicEaseOut)},
      {"cubicEaseInOut", one(tf::cubicEaseInOut)},
      {"quartEaseIn", one(tf::quartEaseIn)},
      {"quartEaseOut", one(tf::quartEaseOut)},
      {"quartEaseInOut", one(tf::quartEaseInOut)},
      {"quintEaseIn", one(tf::quintEaseIn)},
      {"quintEaseOut", one(tf::quintEaseOut)},
      {"quintEaseInOut", one(tf::quintEaseInOut)},
      {"expoEaseIn", one(tf::expoEaseIn)},
      {"expoEaseOut", one(tf::expoEaseOut)},
      {"expoEaseInOut", one(tf::expoEaseInOut)},
      {"circEaseIn", one(tf::circEaseIn)},
      {"circEaseOut", one(tf::circEaseOut)},
      {"circEaseInOut", one(tf::circEaseInOut)},
      {"backEaseIn", one(tf::backEaseIn)},
      {"backEaseOut", one(tf::backEaseOut)},
      {"backEaseInOut", one(tf::backEaseInOut)},
      {"bounceTime", one(tf::bounceTime)},
      {"bounceEaseIn", one(tf::bounceEaseIn)},
      {"bounceEaseOut", one(tf::bounceEaseOut)},
      {"bounceEaseInOut", one(tf::bounceEaseInOut)},
      {"elasticEaseIn", two(tf::elasticEaseIn)},
      {"elasticEaseOut", two(tf::elasticEaseOut)},
      {"elasticEaseInOut", two(tf::elasticEaseInOut)},
      {"easeIn", two(tf::easeIn)},
      {"easeOut", two(tf::easeOut)},
      {"easeInOut", two(tf::easeInOut)},
      {"bezieratFunction",
       [](const CurveRow& row) {
         return tf::bezieratFunction(arg(row, 0), arg(row, 1), arg(row, 2), arg(row, 3), arg(row, 4));
       }},
      {"customEase",
       [](const CurveRow& row) {
         // The time is word 2, the parameter count word 3, and the parameters follow. The vector
         // is declared here so that it lives through the call.
         std::vector<float> params;
         return tf::customEase(arg(row, 0), readParams(row, 3, &params));
       }},
      {"tweenTo",
       [](const CurveRow& row) {
         std::vector<float> params;
         // The type code sits between the time and the parameter count, and is a decimal number,
         // not float bits. The count therefore moves on to word 4.
         const auto type = static_cast<tf::TweenType>(std::stoi(row[3]));
         return tf::tweenTo(arg(row, 0), type, readParams(row, 4, &params));
       }},
  };
  return table;
}

}  // namespace

TEST(TweenFunctionTest, EveryCurveMatchesTheIndependentTableBitForBit) {
  std::ifstream in(gxtest::dataPath("actions/tween_table.txt"));
  // A file that cannot be opened stops the test here, instead of reporting every curve as unmet at
  // the end.
  ASSERT_TRUE(in.good());
  std::map<std::string, int> checked;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    CurveRow row;
    for (std::string word; words >> word;) row.push_back(word);
    auto curve = curves().find(row.at(0));
    // An unknown name ends the test, since the iterator is dereferenced on the next line.
    ASSERT_NE(curve, curves().end()) << line;
    // Comparing the text lets NaN match NaN, which a float comparison would not, and a failure
    // prints both bit patterns. The table must write its words as toBits does: lower case, eight
    // digits.
    EXPECT_EQ(toBits(curve->second(row)), row[1]) << line;
    ++checked[row[0]];
  }
  // Every curve of the table above was met in the file.
  for (const auto& [name, evaluate] : curves()) EXPECT_GT(checked[name], 0) << name;
}

TEST(TweenFunctionTest, LinearCodeReturnsTheTimeItselfEvenNaN) {
  EXPECT_TRUE(std::isnan(tf::tweenTo(std::nanf(""), tf::LINEAR, nullptr)));
  // Exact equality, not a tolerance: the time has to come back unchanged.
  EXPECT_EQ(tf::tweenTo(0.37f, tf::LINEAR, nullptr), 0.37f);
}
