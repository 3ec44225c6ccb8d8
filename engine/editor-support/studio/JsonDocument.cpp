/*
 * Parses JSON text into a RapidJSON document while counting how deep its objects and arrays nest.
 * Each parse event passes through a handler that forwards it to the document and answers false
 * once the cap is passed, which ends the parse. A failure of either kind leaves the document null
 * and logs one line.
 */
#include "editor-support/studio/JsonDocument.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "base/ConsoleLog.h"

namespace studio {

namespace {

// Passes every event on to the document that is being built, and stops the parse once the
// nesting passes the cap.
struct DepthCappedHandler {
  explicit DepthCappedHandler(rapidjson::Document& target) : document(target) {}

  bool Null() { return document.Null(); }
  bool Bool(bool b) { return document.Bool(b); }
  bool Int(int i) { return document.Int(i); }
  bool Uint(unsigned u) { return document.Uint(u); }
  bool Int64(int64_t i) { return document.Int64(i); }
  bool Uint64(uint64_t u) { return document.Uint64(u); }
  bool Double(double d) { return document.Double(d); }
  bool RawNumber(const char* str, rapidjson::SizeType length, bool copy) {
    return document.RawNumber(str, length, copy);
  }
  bool String(const char* str, rapidjson::SizeType length, bool copy) { return document.String(str, length, copy); }
  bool Key(const char* str, rapidjson::SizeType length, bool copy) { return document.Key(str, length, copy); }
  // enter() runs first, so the document does not see the start of an object that is refused.
  bool StartObject() { return enter() && document.StartObject(); }
  bool EndObject(rapidjson::SizeType count) {
    --depth;
    return document.EndObject(count);
  }
  bool StartArray() { return enter() && document.StartArray(); }
  bool EndArray(rapidjson::SizeType count) {
    --depth;
    return document.EndArray(count);
  }

  bool enter() {
    // The root raises the depth to 1, so with a cap of 128 the 129th nested start stops the parse.
    if (++depth <= kMaxJsonDepth) return true;
    tooDeep = true;
    return false;
  }

  rapidjson::Document& document;
  int depth = 0;
  bool tooDeep = false;
};

}  // namespace

bool parseJsonDocument(rapidjson::Document& document, const char* text, size_t size, const std::string& what) {
  rapidjson::Reader reader;
  // A null text becomes an empty stream, which fails as not being JSON.
  rapidjson::MemoryStream stream(text, text == nullptr ? 0 : size);
  bool tooDeep = false;
  rapidjson::ParseResult result;
  // Populate takes over the built value only when this returns true. It does not report the
  // outcome itself, hence the captured variables.
  auto generate = [&](rapidjson::Document& target) {
    DepthCappedHandler handler(target);
    // The iterative flag keeps the parser off the call stack, and the encoding flag rejects
    // malformed UTF-8.
    result = reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(stream, handler);
    tooDeep = handler.tooDeep;
    return !result.IsError();
  };
  document.Populate(generate);
  if (!result.IsError()) return true;
  // Populate leaves the former value in place after a failure, so a reused document is cleared
  // here.
  document.SetNull();
  if (tooDeep) {
    gx::log("%s: JSON nests deeper than %d levels", what.c_str(), kMaxJsonDepth);
  } else {
    gx::log("%s: not JSON (%s at byte %zu)", what.c_str(), rapidjson::GetParseError_En(result.Code()),
            result.Offset());
  }
  return false;
}

}  // namespace studio
