#include "editor-support/skel/Json.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <rapidjson/reader.h>

#include "editor-support/skel/Extension.h"

namespace skel {

namespace {

thread_local const char* lastError = nullptr;

// Numbers come as their text so that they are read as floats directly, not rounded twice
// through a double; the first complete value ends the document.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag |
                                 rapidjson::kParseNumbersAsStringsFlag;

int saturatedInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

// A copy the runtime's allocator owns. It holds no zero character, which would end the text
// early for every reader of it: the text stream (SkelTextStream) leaves code point 0 out.
char* copyText(const char* text, rapidjson::SizeType length) {
  char* out = spMalloc<char>(static_cast<size_t>(length) + 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return out;
}

// Builds the node tree from the reader's events. Each value becomes a node, appended to the
// array or object that is open; an object member's node takes the name read before it.
class TreeBuilder {
 public:
  TreeBuilder() { _open.reserve(16); }
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;
  ~TreeBuilder() {
    spFree(_name);
    Json_dispose(_root);
  }

  // The tree, which the builder no longer owns.
  Json* release() {
    Json* root = _root;
    _root = nullptr;
    return root;
  }
  bool tooDeep() const { return _tooDeep; }

  bool Null() { return add(Json_NULL) != nullptr; }
  bool Bool(bool value) {
    Json* node = add(value ? Json_True : Json_False);
    if (node != nullptr) node->valueInt = value ? 1 : 0;
    return node != nullptr;
  }
  bool RawNumber(const char* text, rapidjson::SizeType, bool) {
    Json* node = add(Json_Number);
    if (node == nullptr) return false;
    node->valueFloat = std::strtof(text, nullptr);  // zero-terminated by the reader
    node->valueInt = saturatedInt(node->valueFloat);
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    Json* node = add(Json_String);
    if (node != nullptr) node->valueString = copyText(text, length);
    return node != nullptr;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    spFree(_name);
    _name = copyText(text, length);
    return true;
  }
  bool StartObject() { return open(Json_Object); }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(Json_Array); }
  bool EndArray(rapidjson::SizeType) { return close(); }

  // Numbers always arrive as text (kParseNumbersAsStringsFlag).
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(int64_t) { return false; }
  bool Uint64(uint64_t) { return false; }
  bool Double(double) { return false; }

 private:
  struct Open {
    Json* container;
    Json* last;  // its last child so far
  };

  Json* add(int type) {
    Json* node = spCalloc<Json>(1);
    node->type = type;
    if (_open.empty()) {
      _root = node;
      return node;
    }
    Open& parent = _open.back();
    (parent.last != nullptr ? parent.last->next : parent.container->child) = node;
    parent.last = node;
    ++parent.container->size;
    node->name = _name;
    _name = nullptr;
    return node;
  }

  bool open(int type) {
    if (_open.size() >= static_cast<size_t>(Json_maxDepth)) {
      _tooDeep = true;
      return false;
    }
    _open.push_back({add(type), nullptr});
    return true;
  }

  bool close() {
    _open.pop_back();
    return true;
  }

  Json* _root = nullptr;
  char* _name = nullptr;  // the member name read last, until its value takes it
  std::vector<Open> _open;
  bool _tooDeep = false;
};

// The document's text as the reader sees it, with the runtime's string rules applied on the
// way: RapidJSON knows only JSON's escapes, while skeleton files are read with looser ones.
// Inside a string, an escape the runtime gives another meaning is rewritten into what the
// reader takes with that meaning: a backslash before any other character leaves that
// character alone; a lone low surrogate, a high surrogate without its low one and code point
// 0 leave nothing; a raw control character becomes its escape; the end of the text closes an
// unterminated string. Escapes with JSON's own meaning pass unchanged, as does a malformed
// unicode escape (too few hexadecimal digits), which the reader then refuses. Positions are
// those of the original text, so errors point into it. Nothing is read past its end.
class SkelTextStream {
 public:
  using Ch = char;

  explicit SkelTextStream(const char* text) : _begin(text), _at(text) {}

  Ch Peek() const { return _made < _madeCount ? _madeText[_made] : *_at; }
  Ch Take() {
    if (_made < _madeCount) {
      const Ch c = _madeText[_made++];
      if (_made == _madeCount) settle();
      return c;
    }
    const Ch c = *_at;
    if (c == '\0') return c;
    ++_at;
    if (_verbatim > 0) {
      --_verbatim;
    } else if (c == '"') {
      _inString = !_inString;
    }
    settle();
    return c;
  }
  size_t Tell() const { return static_cast<size_t>(_at - _begin); }

  // Never written to.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

 private:
  // Puts the stream on the next character the reader gets, rewriting what needs it.
  void settle() {
    _made = _madeCount = 0;
    while (_inString && _verbatim == 0) {
      const unsigned char c = static_cast<unsigned char>(*_at);
      if (c == '\\') {
        if (rewriteEscape()) continue;
        return;
      }
      if (c == '\0') {
        make("\"", 1);
        _inString = false;
      } else if (c < 0x20) {
        char escaped[7];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        make(escaped, 6);
        ++_at;
      }
      return;
    }
  }

  // At a backslash in a string. True when the escape left nothing and the next character
  // must be looked at; otherwise the stream is set to give what replaces it.
  bool rewriteEscape() {
    const char escaped = _at[1];
    if (escaped == 'u') {
      unsigned codePoint = 0;
      if (!hex4(_at + 2, &codePoint)) {
        _verbatim = 2;  // the reader refuses the digits that follow
        return false;
      }
      if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
        unsigned low = 0;
        if (_at[6] == '\\' && _at[7] == 'u' && hex4(_at + 8, &low) && low >= 0xDC00 && low <= 0xDFFF) {
          _verbatim = 12;  // the pair, which the reader joins into one code point
          return false;
        }
        _at += 6;
        return true;
      }
      if (codePoint == 0 || (codePoint >= 0xDC00 && codePoint <= 0xDFFF)) {
        _at += 6;
        return true;
      }
      _verbatim = 6;
      return false;
    }
    if (escaped == '\0') {  // a backslash ending the text stands for nothing
      ++_at;
      return true;
    }
    if (std::strchr("\"\\/bfnrt", escaped) != nullptr) {
      _verbatim = 2;
      return false;
    }
    // Any other character stands for itself: the backslash goes, the character is read as
    // if it had not been escaped (a control character still becomes its escape).
    ++_at;
    if (static_cast<unsigned char>(escaped) >= 0x20) _verbatim = 1;
    return true;
  }

  static bool hex4(const char* digits, unsigned* value) {
    unsigned result = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = digits[i];  // stops at the terminating zero, which is no digit
      const int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
      if (digit < 0) return false;
      result = result * 16 + static_cast<unsigned>(digit);
    }
    *value = result;
    return true;
  }

  void make(const char* text, int count) {
    std::memcpy(_madeText, text, static_cast<size_t>(count));
    _made = 0;
    _madeCount = count;
  }

  const char* _begin;
  const char* _at;         // the next character of the text not yet given
  bool _inString = false;  // whether _at lies inside a string
  int _verbatim = 0;       // characters of the text to give as they are (an escape kept)
  char _madeText[8];       // characters given in place of the text's (a rewritten one)
  int _made = 0, _madeCount = 0;
};

// Any control character or space before the document is skipped, not only JSON's four kinds
// of white space: a stray byte ahead of the text does not make a skeleton file unreadable.
const char* skipLeadingSpace(const char* in) {
  while (*in != '\0' && static_cast<unsigned char>(*in) <= 32) ++in;
  return in;
}

}  // namespace

Json* Json_create(const char* text, const char** error) {
  lastError = nullptr;
  if (error != nullptr) *error = nullptr;
  if (text == nullptr) return nullptr;
  const char* start = skipLeadingSpace(text);
  SkelTextStream stream(start);
  rapidjson::Reader reader;
  TreeBuilder builder;
  const rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, builder);
  if (!result.IsError()) return builder.release();
  size_t offset = result.Offset();
  // A document nested too deep stops just past the bracket that opens one level too many.
  if (builder.tooDeep() && offset > 0) --offset;
  lastError = start + offset;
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
