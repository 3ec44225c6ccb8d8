#include "editor-support/skel/Json.h"

#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "editor-support/skel/Extension.h"

namespace skel {

namespace {

thread_local const char* lastError = nullptr;

Json* newNode() { return spCalloc<Json>(1); }

const char* skipSpace(const char* in) {
  while (in != nullptr && *in != '\0' && static_cast<unsigned char>(*in) <= 32) ++in;
  return in;
}

int saturatedInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Up to four hexadecimal digits; `*digits` gets how many were read.
unsigned readHex4(const char* in, int* digits) {
  unsigned value = 0;
  int count = 0;
  for (; count < 4; ++count) {
    const int digit = hexValue(in[count]);
    if (digit < 0) break;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  *digits = count;
  return value;
}

int encodeUtf8(unsigned codePoint, char* out) {
  static const unsigned char firstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  int length = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
  for (int i = length - 1; i > 0; --i) {
    out[i] = static_cast<char>((codePoint | 0x80) & 0xBF);
    codePoint >>= 6;
  }
  out[0] = static_cast<char>(codePoint | firstByteMark[length]);
  return length;
}

// One parse: the text and where it failed.
class Parser {
 public:
  const char* error = nullptr;

  const char* parseValue(Json* item, const char* value, int depth) {
    if (value == nullptr) return nullptr;
    switch (*value) {
      case 'n':
        if (std::strncmp(value + 1, "ull", 3) == 0) {
          item->type = Json_NULL;
          return value + 4;
        }
        break;
      case 'f':
        if (std::strncmp(value + 1, "alse", 4) == 0) {
          item->type = Json_False;
          return value + 5;
        }
        break;
      case 't':
        if (std::strncmp(value + 1, "rue", 3) == 0) {
          item->type = Json_True;
          item->valueInt = 1;
          return value + 4;
        }
        break;
      case '"':
        return parseString(item, value);
      case '[':
        return parseArray(item, value, depth + 1);
      case '{':
        return parseObject(item, value, depth + 1);
      case '-':
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return parseNumber(item, value);
      default:
        break;
    }
    return fail(value);
  }

 private:
  const char* fail(const char* at) {
    error = at;
    return nullptr;
  }

  const char* parseNumber(Json* item, const char* num) {
    char* end = nullptr;
    const float value = std::strtof(num, &end);
    if (end == num) return fail(num);
    item->valueFloat = value;
    item->valueInt = saturatedInt(value);
    item->type = Json_Number;
    return end;
  }

  const char* parseString(Json* item, const char* str) {
    if (*str != '"') return fail(str);
    const char* ptr = str + 1;
    // Every escape yields at most as many bytes as it takes in the text.
    size_t length = 0;
    while (ptr[length] != '\0' && ptr[length] != '"') {
      if (ptr[length] == '\\' && ptr[length + 1] != '\0') ++length;
      ++length;
    }
    char* out = spMalloc<char>(length + 1);
    char* write = out;
    while (*ptr != '"' && *ptr != '\0') {
      if (*ptr != '\\') {
        *write++ = *ptr++;
        continue;
      }
      ++ptr;
      if (*ptr == '\0') break;
      switch (*ptr) {
        case 'b': *write++ = '\b'; break;
        case 'f': *write++ = '\f'; break;
        case 'n': *write++ = '\n'; break;
        case 'r': *write++ = '\r'; break;
        case 't': *write++ = '\t'; break;
        case 'u': ptr = unicodeEscape(ptr, &write); break;
        default: *write++ = *ptr; break;
      }
      ++ptr;
    }
    *write = '\0';
    if (*ptr == '"') ++ptr;
    item->valueString = out;
    item->type = Json_String;
    return ptr;
  }

  // `ptr` is at the 'u'; returns the position of the escape's last character.
  static const char* unicodeEscape(const char* ptr, char** write) {
    int digits = 0;
    unsigned codePoint = readHex4(ptr + 1, &digits);
    ptr += digits;
    if (digits < 4 || (codePoint >= 0xDC00 && codePoint <= 0xDFFF) || codePoint == 0) return ptr;
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
      // A high surrogate forms one code point with the low surrogate escaped after it.
      if (ptr[1] != '\\' || ptr[2] != 'u') return ptr;
      int lowDigits = 0;
      const unsigned low = readHex4(ptr + 3, &lowDigits);
      if (lowDigits < 4 || low < 0xDC00 || low > 0xDFFF) return ptr;
      codePoint = 0x10000 + (((codePoint & 0x3FF) << 10) | (low & 0x3FF));
      ptr += 6;
    }
    *write += encodeUtf8(codePoint, *write);
    return ptr;
  }

  // Array elements are values, object members are named values; both are separated by
  // commas up to their closing bracket.
  const char* parseArray(Json* item, const char* value, int depth) {
    return parseList(item, value, depth, Json_Array, ']');
  }

  const char* parseObject(Json* item, const char* value, int depth) {
    return parseList(item, value, depth, Json_Object, '}');
  }

  const char* parseElement(Json* child, const char* value, int depth, bool member) {
    value = skipSpace(value);
    if (member) {
      value = skipSpace(parseString(child, value));
      if (value == nullptr) return nullptr;
      child->name = child->valueString;
      child->valueString = nullptr;
      if (*value != ':') return fail(value);
      value = skipSpace(value + 1);
    }
    return skipSpace(parseValue(child, value, depth));
  }

  const char* parseList(Json* item, const char* value, int depth, int type, char closer) {
    if (depth > Json_maxDepth) return fail(value);
    const bool members = type == Json_Object;
    item->type = type;
    value = skipSpace(value + 1);
    if (*value == closer) return value + 1;
    Json* child = newNode();
    item->child = child;
    value = parseElement(child, value, depth, members);
    if (value == nullptr) return nullptr;
    item->size = 1;
    while (*value == ',') {
      Json* next = newNode();
      child->next = next;
      child = next;
      value = parseElement(child, value + 1, depth, members);
      if (value == nullptr) return nullptr;
      ++item->size;
    }
    if (*value == closer) return value + 1;
    return fail(value);
  }
};

}  // namespace

Json* Json_create(const char* text, const char** error) {
  lastError = nullptr;
  if (error != nullptr) *error = nullptr;
  if (text == nullptr) return nullptr;
  Parser parser;
  Json* root = newNode();
  if (parser.parseValue(root, skipSpace(text), 0) == nullptr) {
    Json_dispose(root);
    lastError = parser.error;
    if (error != nullptr) *error = parser.error;
    return nullptr;
  }
  return root;
}

const char* Json_getError() { return lastError; }

void Json_dispose(Json* json) {
  // Siblings by iteration, children by recursion: bounded by the parse's depth limit.
  while (json != nullptr) {
    Json* next = json->next;
    if (json->child != nullptr) Json_dispose(json->child);
    spFree(json->valueString);
    spFree(json->name);
    spFree(json);
    json = next;
  }
}

namespace {
bool equalsIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
    const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
    if (la != lb) return false;
    if (la == 0) return true;
  }
}
}  // namespace

Json* Json_getItem(Json* object, const char* name) {
  if (object == nullptr) return nullptr;
  for (Json* child = object->child; child != nullptr; child = child->next) {
    if (child->name != nullptr && equalsIgnoringCase(child->name, name)) return child;
  }
  return nullptr;
}

const char* Json_getString(Json* object, const char* name, const char* defaultValue) {
  Json* item = Json_getItem(object, name);
  return item != nullptr ? item->valueString : defaultValue;
}

float Json_getFloat(Json* object, const char* name, float defaultValue) {
  Json* item = Json_getItem(object, name);
  return item != nullptr ? item->valueFloat : defaultValue;
}

int Json_getInt(Json* object, const char* name, int defaultValue) {
  Json* item = Json_getItem(object, name);
  return item != nullptr ? item->valueInt : defaultValue;
}

}  // namespace skel
