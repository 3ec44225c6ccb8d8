// Read access with defaults to the editor's JSON documents, for every JSON reader: a missing
// member, a member holding null and a member of the wrong kind all give the caller's default,
// so a reader fetches each key it knows without testing for it first. Every access checks the
// kind of the value before reading it (RapidJSON asserts on, or misreads, a value of another
// kind), and a lookup by name in a value that is not an object finds nothing.
#pragma once

#include <rapidjson/document.h>

namespace studio {

class DictionaryHelper {
 public:
  // The process-wide helper, created on first use (safely from any thread).
  static DictionaryHelper* getInstance();
  // Forgets the helper; the next getInstance makes a new one.
  static void destroyInstance();

  // Sub-values: a value of the document, or the shared null value.
  const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key);
  const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key, int idx);
  const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, int idx);
  const rapidjson::Value& getDictionaryFromArray_json(const rapidjson::Value& root, const char* key, int idx);

  // A number with a fractional part is truncated toward zero and saturated to int's range;
  // any value that is not a number gives the default.
  int getIntValue_json(const rapidjson::Value& root, const char* key, int def = 0);
  float getFloatValue_json(const rapidjson::Value& root, const char* key, float def = 0.0f);
  // True exactly for JSON true; false for any other value that is not null.
  bool getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def = false);
  // The member's text (owned by the document), or `def` as given.
  const char* getStringValue_json(const rapidjson::Value& root, const char* key, const char* def = nullptr);
  int getArrayCount_json(const rapidjson::Value& root, const char* key, int def = 0);
  float getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int idx, float def = 0.0f);
  const char* getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int idx,
                                           const char* def = nullptr);

  bool checkObjectExist_json(const rapidjson::Value& root);
  bool checkObjectExist_json(const rapidjson::Value& root, const char* key);
  bool checkObjectExist_json(const rapidjson::Value& root, int index);

  ~DictionaryHelper() = default;

 private:
  DictionaryHelper() = default;
};

}  // namespace studio
