#include "editor-support/skel/Json.h"

#include <cstdlib>
#include <cstring>

#include "editor-support/skel/Extension.h"
#include "math/NumberCasts.h"

namespace skel {

namespace {

thread_local const char* lastError = nullptr;

// Every byte from 1 to 32 separates tokens, not only JSON's four kinds of white space: control
// bytes between tokens do not make a skeleton file unreadable.
const char* skipJsonSpace(const char* in) {
  while (*in != '\0' && static_cast<unsigned char>(*in) <= 32) ++in;
  return in;
}

int jsonHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hexadecimal digits. Stops at the first byte that is none, the terminating zero included,
// so nothing past the text is read.
bool readHex4(const char* digits, unsigned* value) {
  unsigned result = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = jsonHexDigit(digits[i]);
    if (digit < 0) return false;
    result = result * 16 + static_cast<unsigned>(digit);
  }
  *value = result;
  return true;
}

char* putUtf8(char* out, unsigned codePoint) {
  if (codePoint < 0x80) {
    *out++ = static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

// What an escaped character other than u stands for: b, f, n, r and t their control
// characters, any other character itself.
char escapedCharacter(char escaped) {
  static constexpr char kControls[][2] = {{'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}};
  for (const auto& control : kControls) {
    if (escaped == control[0]) return control[1];
  }
  return escaped;
}

// A unicode escape at `at` (a backslash and u): writes its UTF-8 and returns the position after
// it, or null when fewer than four hexadecimal digits follow. A high surrogate followed by a low
// one makes one code point; a lone surrogate of either kind and code point 0 write nothing.
const char* unescapeUnicode(const char* at, char** put) {
  unsigned codePoint = 0;
  if (!readHex4(at + 2, &codePoint)) return nullptr;
  const char* next = at + 6;  // within the text: the four digits were no terminating zero
  if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
    unsigned low = 0;
    if (next[0] != '\\' || next[1] != 'u' || !readHex4(next + 2, &low) || low < 0xDC00 || low > 0xDFFF) return next;
    codePoint = 0x10000 + ((codePoint & 0x3FF) << 10) + (low & 0x3FF);
    next += 6;
  } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
    return next;
  }
  if (codePoint != 0) *put = putUtf8(*put, codePoint);
  return next;
}

// Reads one value and what it holds into a tree of nodes. Each step takes the position of what
// it reads (white space already skipped) and returns the position after it, or null once it
// has recorded where the text failed. Whatever a failed step built hangs in the tree already,
// so disposing the root frees it.
class JsonTreeReader {
 public:
  const char* failedAt() const { return _failedAt; }

  const char* value(Json* node, const char* in, int depth) {
    const char c = *in;
    if (c == '"') {
      node->type = Json_String;
      return string(in, &node->valueString);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number(node, in);
    if (c == '[') return container(node, in, depth, Json_Array, ']');
    if (c == '{') return container(node, in, depth, Json_Object, '}');
    return literal(node, in);
  }

 private:
  const char* fail(const char* at) {
    _failedAt = at;
    return nullptr;
  }

  // Whatever strtof takes from here: besides JSON's numbers also "5.", "05", "-.5", hexadecimal
  // ("0x10", "0x1p4"), "-inf" and "-nan"; out-of-range values become infinities or zero.
  // Reading goes on right after what it took ("1e" is the number 1 followed by "e").
  const char* number(Json* node, const char* in) {
    char* end = nullptr;
    const float parsed = std::strtof(in, &end);  // stops at the text's terminating zero at the latest
    if (end == in) return fail(in);
    node->type = Json_Number;
    node->valueFloat = parsed;
    node->valueInt = gx::saturatingCast<int>(parsed);  // -inf, 1e40 and NaN convert defined
    return end;
  }

  const char* literal(Json* node, const char* in) {
    struct Literal {
      const char* text;
      size_t length;
      int type;
    };
    static constexpr Literal kLiterals[] = {{"false", 5, Json_False}, {"null", 4, Json_NULL}, {"true", 4, Json_True}};
    for (const Literal& candidate : kLiterals) {
      if (std::strncmp(in, candidate.text, candidate.length) != 0) continue;
      node->type = candidate.type;
      node->valueInt = candidate.type == Json_True ? 1 : 0;
      return in + candidate.length;
    }
    return fail(in);
  }

  // At the opening double quote. The closing one or the end of the text ends the string. The
  // text is owned by `out` before it is decoded, so a failure leaves nothing unowned.
  const char* string(const char* in, const char** out) {
    if (*in != '"') return fail(in);
    const char* begin = in + 1;
    const char* end = begin;
    while (*end != '\0' && *end != '"') end += (*end == '\\' && end[1] != '\0') ? 2 : 1;
    // No escape stands for more bytes than it is written with, so the text bounds the output.
    char* text = spMalloc<char>(static_cast<size_t>(end - begin) + 1);
    *out = text;
    char* put = text;
    for (const char* at = begin; at < end;) {
      if (*at != '\\') {
        *put++ = *at++;
      } else if (at[1] == '\0') {
        ++at;  // a backslash ending the text stands for nothing
      } else if (at[1] != 'u') {
        *put++ = escapedCharacter(at[1]);
        at += 2;
      } else {
        const char* next = unescapeUnicode(at, &put);
        if (next == nullptr) {
          *put = '\0';
          return fail(at);
        }
        at = next;
      }
    }
    *put = '\0';
    return *end == '"' ? end + 1 : end;
  }

  // An array or an object: items separated by commas up to the closing bracket.
  const char* container(Json* node, const char* in, int depth, int type, char close) {
    if (depth >= Json_maxDepth) return fail(in);
    node->type = type;
    in = skipJsonSpace(in + 1);
    if (*in == close) return in + 1;
    for (Json* last = nullptr;;) {
      Json* item = append(node, &last);
      in = type == Json_Object ? member(item, in, depth) : value(item, in, depth + 1);
      if (in == nullptr) return nullptr;
      in = skipJsonSpace(in);
      if (*in == close) return in + 1;
      if (*in != ',') return fail(in);
      in = skipJsonSpace(in + 1);
    }
  }

  // An object's member: its name, a colon and its value.
  const char* member(Json* item, const char* in, int depth) {
    in = string(in, &item->name);
    if (in == nullptr) return nullptr;
    in = skipJsonSpace(in);
    if (*in != ':') return fail(in);
    return value(item, skipJsonSpace(in + 1), depth + 1);
  }

  // A new last child of `parent`, whose last child so far is `*last`.
  static Json* append(Json* parent, Json** last) {
    Json* child = spCalloc<Json>(1);
    (*last != nullptr ? (*last)->next : parent->child) = child;
    *last = child;
    ++parent->size;
    return child;
  }

  const char* _failedAt = nullptr;
};

}  // namespace

Json* Json_create(const char* text, const char** error) {
  lastError = nullptr;
  if (error != nullptr) *error = nullptr;
  if (text == nullptr) return nullptr;
  Json* root = spCalloc<Json>(1);
  JsonTreeReader reader;
  if (reader.value(root, skipJsonSpace(text), 0) != nullptr) return root;  // the rest is not read
  Json_dispose(root);
  lastError = reader.failedAt();
  if (error != nullptr) *error = lastError;
  return nullptr;
}

const char* Json_getError() {
  return lastError;
}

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
