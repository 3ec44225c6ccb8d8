// The skeleton runtime's JSON tree: one node per value, with object members looked up without
// regard to letter case (skeleton files spell some member names in more than one way).
// The reader is looser than JSON, as files exported for this runtime need: every byte from 1
// to 32 is white space; a value that starts with a minus sign or a digit is whatever `strtof`
// reads there ("5.", "05", "0x10", "-inf"); text after the first complete value is not read.
// In strings a backslash before any character without an escape meaning leaves that
// character, a lone surrogate escape and code point 0 leave nothing, raw control characters
// are kept and the end of the text closes an unterminated string. Nesting deeper than
// `Json_maxDepth` fails the parse, so a hostile document cannot exhaust the stack.
#pragma once

namespace skel {

enum {
  Json_False = 0,
  Json_True = 1,
  Json_NULL = 2,
  Json_Number = 3,
  Json_String = 4,
  Json_Array = 5,
  Json_Object = 6,
};

// Arrays and objects nested deeper than this fail the parse (skeleton files need about 10).
constexpr int Json_maxDepth = 64;

struct Json {
  Json* next;
  Json* child;
  int type;
  int size;  // children of an array or object
  const char* valueString;  // owned, for strings; zero characters in the text are dropped
  int valueInt;             // truncated toward zero, saturated at the int range, 0 for NaN
  float valueFloat;
  const char* name;  // owned member name, or null
};

// Parses one value; null on failure, when `error` (if given) gets the text from where the
// parse failed.
Json* Json_create(const char* text, const char** error = nullptr);
// Where the calling thread's last failed parse stopped, or null.
const char* Json_getError();
void Json_dispose(Json* json);

Json* Json_getItem(Json* object, const char* name);
const char* Json_getString(Json* object, const char* name, const char* defaultValue);
float Json_getFloat(Json* object, const char* name, float defaultValue);
int Json_getInt(Json* object, const char* name, int defaultValue);

}  // namespace skel
