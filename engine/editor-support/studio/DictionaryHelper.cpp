/*
 * Looks up members and elements of a parsed RapidJSON document and turns them into plain C++
 * values, with a default for what is not there. Two file-local lookups carry the accessors, one by
 * member name and one by array index; both answer a failed lookup with the same shared null value,
 * so one can feed the other without a check in between. The accessors then test the kind of the
 * result and convert it or return the default. The helper object itself holds no data.
 */
#include "editor-support/studio/DictionaryHelper.h"

#include <atomic>
#include <mutex>

#include "math/NumberCasts.h"

namespace studio {

namespace {

// What every failed lookup answers.
const rapidjson::Value& sharedNull() {
  // Function-local, so it is built once on first use, from whichever thread comes first, and the
  // references handed out do not depend on a document.
  static const rapidjson::Value value;
  return value;
}

// The member `key` of an object, or the shared null value.
const rapidjson::Value& member(const rapidjson::Value& root, const char* key) {
  if (key == nullptr || !root.IsObject()) return sharedNull();
  auto found = root.FindMember(key);
  return found == root.MemberEnd() ? sharedNull() : found->value;
}

// Element `idx` of an array, or the shared null value.
const rapidjson::Value& element(const rapidjson::Value& array, int idx) {
  // Kind comes first because Size() asserts on a value that is not an array. In an array of three,
  // index 2 is the last one accepted; 3 and -1 give null.
  if (!array.IsArray() || idx < 0 || static_cast<rapidjson::SizeType>(idx) >= array.Size()) return sharedNull();
  return array[static_cast<rapidjson::SizeType>(idx)];
}

// The process-wide helper. A function-local static would outlive destroyInstance; this pair
// keeps the creation once-only across threads and still lets the helper be forgotten.
std::mutex g_instanceMutex;
std::atomic<DictionaryHelper*> g_instance{nullptr};

}  // namespace

DictionaryHelper* DictionaryHelper::getInstance() {
  // Pairs with the release store below: a thread that sees the pointer also sees the finished
  // helper, so later calls need no lock.
  DictionaryHelper* helper = g_instance.load(std::memory_order_acquire);
  if (helper != nullptr) return helper;
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  // Read again under the lock, since another thread may have created the helper after the first
  // load. Relaxed is enough because the mutex already orders the two threads.
  helper = g_instance.load(std::memory_order_relaxed);
  if (helper == nullptr) {
    helper = new DictionaryHelper();
    g_instance.store(helper, std::memory_order_release);
  }
  return helper;
}

void DictionaryHelper::destroyInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  // Pointers obtained before this call must not be used after it. Without a helper the exchange
  // yields null, and deleting null does nothing.
  delete g_instance.exchange(nullptr, std::memory_order_acq_rel);
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key) {
  return member(root, key);
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key,
                                                                  int idx) {
  return element(member(root, key), idx);
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, int idx) {
  return element(root, idx);
}

const rapidjson::Value& DictionaryHelper::getDictionaryFromArray_json(const rapidjson::Value& root,
                                                                        const char* key, int idx) {
  return element(member(root, key), idx);
}

int DictionaryHelper::getIntValue_json(const rapidjson::Value& root, const char* key, int def) {
  const rapidjson::Value& value = member(root, key);
  if (value.IsInt()) return value.GetInt();
  // Reached by fractions and by integers outside int: 2.9 gives 2, and 3000000000 gives
  // 2147483647.
  if (value.IsNumber()) return gx::saturatingCast<int>(value.GetDouble());
  return def;
}

float DictionaryHelper::getFloatValue_json(const rapidjson::Value& root, const char* key, float def) {
  const rapidjson::Value& value = member(root, key);
  return value.IsNumber() ? static_cast<float>(value.GetDouble()) : def;
}

bool DictionaryHelper::getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def) {
  const rapidjson::Value& value = member(root, key);
  // A failed lookup is null too and so takes the default. The number 1 is not JSON true and gives
  // false even when `def` is true.
  return value.IsNull() ? def : value.IsTrue();
}

const char* DictionaryHelper::getStringValue_json(const rapidjson::Value& root, const char* key,
                                                  const char* def) {
  const rapidjson::Value& value = member(root, key);
  return value.IsString() ? value.GetString() : def;
}

int DictionaryHelper::getArrayCount_json(const rapidjson::Value& root, const char* key, int def) {
  const rapidjson::Value& value = member(root, key);
  // An empty array counts 0; `def` stands only for a member that is missing or no array.
  return value.IsArray() ? static_cast<int>(value.Size()) : def;
}

float DictionaryHelper::getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int idx,
                                                    float def) {
  const rapidjson::Value& value = element(member(root, key), idx);
  return value.IsNumber() ? static_cast<float>(value.GetDouble()) : def;
}

const char* DictionaryHelper::getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int idx,
                                                           const char* def) {
  const rapidjson::Value& value = element(member(root, key), idx);
  return value.IsString() ? value.GetString() : def;
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root) {
  return !root.IsNull();
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, const char* key) {
  // Tells a member holding null from a missing one: for {"a": null} this is true, while the
  // one-argument form given the fetched value is false.
  return key != nullptr && root.IsObject() && root.HasMember(key);
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, int index) {
  return root.IsArray() && index >= 0 && static_cast<rapidjson::SizeType>(index) < root.Size();
}

}  // namespace studio
