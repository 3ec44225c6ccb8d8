// __String is the deprecated boxed string: a std::string in a Ref, kept for the deprecated
// script API and the editor readers that store names in __Array and __Dictionary. Numeric
// reads parse the text the engine's way (atoi for integers, utils::atof for decimals).
#pragma once

#include <cstdarg>
#include <string>

#include "base/Console.h"
#include "base/DataVisitor.h"
#include "base/Ref.h"

namespace gx {

class __Array;

class __String : public Ref, public Clonable {
 public:
  // Longest text a formatting call keeps; longer output is cut.
  static constexpr size_t MAX_FORMATTED_LENGTH = 100 * 1024 - 1;

  __String() = default;
  explicit __String(const char* text) : _string(text != nullptr ? text : "") {}
  explicit __String(const std::string& text) : _string(text) {}
  __String(const __String& other) : Ref(other), Clonable(other), _string(other._string) {}
  __String& operator=(const __String& other);
  __String& operator=(const std::string& text);

  // ---- creation (all autoreleased) ----
  static __String* create(const std::string& text);
  static __String* createWithFormat(const char* format, ...) GX_FORMAT_PRINTF(1, 2);
  // The bytes up to the first zero byte (or all of them); null for null bytes.
  static __String* createWithData(const unsigned char* bytes, size_t length);
  // The whole file as text, found through the file utilities; empty when it cannot be read.
  static __String* createWithContentsOfFile(const std::string& filename);

  // Replaces the text with the formatted output (cut at MAX_FORMATTED_LENGTH characters).
  bool initWithFormatAndValist(const char* format, va_list args) GX_FORMAT_PRINTF(2, 0);
  bool initWithFormat(const char* format, ...) GX_FORMAT_PRINTF(2, 3);

  // ---- reading ----
  const char* getCString() const { return _string.c_str(); }
  // Length in bytes.
  int length() const { return static_cast<int>(_string.length()); }
  // strcmp against the text.
  int compare(const char* text) const;

  // 0 for empty text, else the leading integer (atoi).
  int intValue() const;
  unsigned int uintValue() const;
  // 0 for empty text, else the engine's decimal parser.
  float floatValue() const;
  double doubleValue() const;
  // False for empty text, "0" and "false"; true otherwise.
  bool boolValue() const;

  // ---- changing ----
  void append(const std::string& text) { _string.append(text); }
  void appendWithFormat(const char* format, ...) GX_FORMAT_PRINTF(2, 3);

  // The pieces between separators, as an autoreleased __Array of __String.
  __Array* componentsSeparatedByString(const char* separator) const;

  // True only for another __String with the same text.
  virtual bool isEqual(const Ref* object) const;
  virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
  __String* clone() const override { return create(_string); }

  // The text itself.
  std::string _string;
};

}  // namespace gx
