/*
 * Builds, formats, parses and splits the boxed text. Creation ends in create, which autoreleases,
 * so a caller that keeps the result must retain it. Formatted output passes through formatCut
 * before it reaches _string. Splitting wraps the pieces as new __String objects in an autoreleased
 * __Array.
 */
#include "base/String.h"

#include <cstdlib>
#include <cstring>

#include "base/Array.h"
#include "base/StringUtils.h"
#include "base/Utils.h"

namespace gx {

namespace {

std::string formatCut(const char* format, va_list args) {
  std::string text = StringUtils::vformat(format, args);
  if (text.size() > __String::MAX_FORMATTED_LENGTH) text.resize(__String::MAX_FORMATTED_LENGTH);
  return text;
}

}  // namespace

__String& __String::operator=(const __String& other) {
  if (this != &other) _string = other._string;
  return *this;
}

__String& __String::operator=(const std::string& text) {
  _string = text;
  return *this;
}

__String* __String::create(const std::string& text) {
  auto* created = new __String(text);
  created->autorelease();
  return created;
}

__String* __String::createWithFormat(const char* format, ...) {
  __String* created = create(std::string());
  va_list args;
  va_start(args, format);
  created->initWithFormatAndValist(format, args);
  va_end(args);
  return created;
}

__String* __String::createWithData(const unsigned char* bytes, size_t length) {
  if (bytes == nullptr) return nullptr;
  // The text ends at the first zero byte, as zero-terminated text would.
  const char* text = reinterpret_cast<const char*>(bytes);
  // strnlen reads at most length bytes, so the data needs no terminator; the bytes a, b, 0, c give
  // "ab".
  return create(std::string(text, strnlen(text, length)));
}

bool __String::initWithFormatAndValist(const char* format, va_list args) {
  _string = formatCut(format, args);
  return true;
}

bool __String::initWithFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool done = initWithFormatAndValist(format, args);
  va_end(args);
  return done;
}

void __String::appendWithFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The cut applies to the added piece alone, so the whole text may grow past the limit. The piece
  // is finished before _string changes, so an argument may point into this object's own text.
  _string.append(formatCut(format, args));
  va_end(args);
}

int __String::compare(const char* text) const {
  // Stops at the first zero byte, whereas isEqual compares the full lengths.
  return std::strcmp(getCString(), text != nullptr ? text : "");
}

int __String::intValue() const {
  if (_string.empty()) return 0;
  return std::atoi(_string.c_str());
}

unsigned int __String::uintValue() const {
  // Negative text wraps: "-1" gives 4294967295.
  return static_cast<unsigned int>(intValue());
}

float __String::floatValue() const {
  if (_string.empty()) return 0.0f;
  return static_cast<float>(utils::atof(_string.c_str()));
}

double __String::doubleValue() const {
  if (_string.empty()) return 0.0;
  return utils::atof(_string.c_str());
}

bool __String::boolValue() const {
  return !_string.empty() && _string != "0" && _string != "false";
}

__Array* __String::componentsSeparatedByString(const char* separator) const {
  __Array* result = __Array::create();
  std::string rest = _string;
  size_t separatorLength = separator != nullptr ? std::strlen(separator) : 0;
  // An empty separator would match at 0 forever, so null and empty ones skip the loop and leave
  // the text whole.
  if (separatorLength > 0) {
    size_t found;
    while ((found = rest.find(separator)) != std::string::npos) {
      // Empty pieces are dropped: "a,,b" split at "," gives "a" and "b", so an index is not a
      // field number.
      if (found > 0) result->addObject(create(rest.substr(0, found)));
      rest = rest.substr(found + separatorLength);
    }
  }
  if (!rest.empty()) result->addObject(create(rest));
  return result;
}

bool __String::isEqual(const Ref* object) const {
  const auto* other = dynamic_cast<const __String*>(object);
  return other != nullptr && other->_string == _string;
}

}  // namespace gx
