#include "base/UserDefault.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include <tinyxml2.h>

#include "base/Console.h"
#include "base/Utils.h"
#include "host/AtomicFile.h"
#include "host/Bundle.h"
#include "host/DefaultsStore.h"

namespace gx {

UserDefault* UserDefault::_userDefault = nullptr;
std::string UserDefault::_filePath;
bool UserDefault::_isFilePathInitialized = false;

namespace {

constexpr char kLegacyFileName[] = "UserDefault.xml";

host::DefaultsStore& store() {
  return host::DefaultsStore::standard();
}

// ---------------------------------------------------------------------------
// The legacy XML file
// ---------------------------------------------------------------------------

// The legacy file's text, up to its first zero byte (as text read elsewhere ends); empty when
// it cannot be read. It lies at a full path in the writable folder, so no search path is
// involved and the platform's file utilities are not needed.
std::string readLegacyText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

// A parsed legacy file and the key's element in it (null when the key has none).
struct LegacyEntry {
  std::unique_ptr<tinyxml2::XMLDocument> document;
  tinyxml2::XMLElement* element = nullptr;
};

// Parses the legacy file anew and finds the key's element. A file whose root holds no
// elements is deleted.
LegacyEntry findLegacyEntry(const char* key) {
  LegacyEntry entry;
  if (key == nullptr || !UserDefault::isXMLFileExist()) return entry;
  const std::string& path = UserDefault::getXMLFilePath();
  std::string text = readLegacyText(path);
  if (text.empty()) {
    gx::log("can not read xml file");
    return entry;
  }
  auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
  document->Parse(text.data(), text.size());
  tinyxml2::XMLElement* root = document->RootElement();
  if (root == nullptr) {
    gx::log("read root node error");
    return entry;
  }
  tinyxml2::XMLElement* first = root->FirstChildElement();
  if (first == nullptr) {
    std::remove(path.c_str());
    return entry;
  }
  for (tinyxml2::XMLElement* element = first; element != nullptr; element = element->NextSiblingElement()) {
    if (std::strcmp(element->Name(), key) == 0) {
      entry.element = element;
      entry.document = std::move(document);
      break;
    }
  }
  return entry;
}

// Detaches the entry and writes the file back whole (indented), through a temporary file.
void removeLegacyEntry(LegacyEntry& entry) {
  if (entry.element == nullptr) return;
  entry.document->RootElement()->DeleteChild(entry.element);
  entry.element = nullptr;
  tinyxml2::XMLPrinter printer(nullptr, false);
  entry.document->Print(&printer);
  const std::string& path = UserDefault::getXMLFilePath();
  if (!host::writeFileAtomically(path, printer.CStr(), size_t(printer.CStrSize() - 1))) {
    gx::log("cannot rewrite %s", path.c_str());
  }
}

// ---------------------------------------------------------------------------
// Legacy text to typed values
// ---------------------------------------------------------------------------

int textToInt(const char* text) {
  errno = 0;
  long number = std::strtol(text, nullptr, 10);
  if (number > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (number < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(number);
}

// double to float without the undefined conversion of out-of-range values.
float narrowToFloat(double number) {
  if (std::isfinite(number) && std::fabs(number) > double(std::numeric_limits<float>::max())) {
    return number > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(number);
}

struct BoolKind {
  using Type = bool;
  static Type fromText(const char* text) { return std::strcmp(text, "true") == 0; }
  static std::optional<Type> read(const char* key) { return store().boolForKey(key); }
};

struct IntKind {
  using Type = int;
  static Type fromText(const char* text) { return textToInt(text); }
  static std::optional<Type> read(const char* key) { return store().intForKey(key); }
};

struct FloatKind {
  using Type = float;
  static Type fromText(const char* text) { return narrowToFloat(utils::atof(text)); }
  static std::optional<Type> read(const char* key) { return store().floatForKey(key); }
};

struct DoubleKind {
  using Type = double;
  static Type fromText(const char* text) { return utils::atof(text); }
  static std::optional<Type> read(const char* key) { return store().doubleForKey(key); }
};

struct StringKind {
  using Type = std::string;
  static Type fromText(const char* text) { return text; }
  static std::optional<Type> read(const char* key) { return store().stringForKey(key); }
};

// Stores the value; when the key still has a legacy entry, the store is written first and
// the entry goes only once the value is safe on disk, so no crash loses both.
template <typename Kind>
void storeValue(const char* key, const typename Kind::Type& value, LegacyEntry& legacy) {
  if (key == nullptr) return;
  store().set(key, value);
  if (legacy.element == nullptr) return;
  if (store().synchronize()) {
    removeLegacyEntry(legacy);
  } else {
    gx::log("user defaults: %s stays in %s until the store can be saved", key, kLegacyFileName);
  }
}

template <typename Kind>
typename Kind::Type getValue(const char* key, const typename Kind::Type& defaultValue) {
  LegacyEntry legacy = findLegacyEntry(key);
  if (legacy.element != nullptr) {
    if (const tinyxml2::XMLNode* content = legacy.element->FirstChild()) {
      // The legacy value wins over what the store holds: it is the one the player last saw.
      typename Kind::Type value = Kind::fromText(content->Value());
      storeValue<Kind>(key, value, legacy);
      return value;
    }
    removeLegacyEntry(legacy);
  }
  if (key == nullptr) return defaultValue;
  std::optional<typename Kind::Type> stored = Kind::read(key);
  return stored ? *stored : defaultValue;
}

template <typename Kind>
void setValue(const char* key, const typename Kind::Type& value) {
  LegacyEntry legacy = findLegacyEntry(key);
  storeValue<Kind>(key, value, legacy);
}

}  // namespace

// ---------------------------------------------------------------------------
// Getters and setters
// ---------------------------------------------------------------------------

bool UserDefault::getBoolForKey(const char* key) {
  return getBoolForKey(key, false);
}
bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
  return getValue<BoolKind>(key, defaultValue);
}

int UserDefault::getIntegerForKey(const char* key) {
  return getIntegerForKey(key, 0);
}
int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
  return getValue<IntKind>(key, defaultValue);
}

float UserDefault::getFloatForKey(const char* key) {
  return getFloatForKey(key, 0.0f);
}
float UserDefault::getFloatForKey(const char* key, float defaultValue) {
  return getValue<FloatKind>(key, defaultValue);
}

double UserDefault::getDoubleForKey(const char* key) {
  return getDoubleForKey(key, 0.0);
}
double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
  return getValue<DoubleKind>(key, defaultValue);
}

std::string UserDefault::getStringForKey(const char* key) {
  return getStringForKey(key, "");
}
std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
  return getValue<StringKind>(key, defaultValue);
}

void UserDefault::setBoolForKey(const char* key, bool value) {
  setValue<BoolKind>(key, value);
}
void UserDefault::setIntegerForKey(const char* key, int value) {
  setValue<IntKind>(key, value);
}
void UserDefault::setFloatForKey(const char* key, float value) {
  setValue<FloatKind>(key, value);
}
void UserDefault::setDoubleForKey(const char* key, double value) {
  setValue<DoubleKind>(key, value);
}
void UserDefault::setStringForKey(const char* key, const std::string& value) {
  setValue<StringKind>(key, value);
}

void UserDefault::flush() {
  store().synchronize();
}

void UserDefault::flushIfDirty() {
  host::DefaultsStore* opened = host::DefaultsStore::openedStandard();
  if (opened != nullptr && opened->hasUnsavedChanges()) opened->synchronize();
}

// ---------------------------------------------------------------------------
// Instance and legacy path
// ---------------------------------------------------------------------------

UserDefault* UserDefault::getInstance() {
  initXMLFilePath();
  if (_userDefault == nullptr) _userDefault = new (std::nothrow) UserDefault();
  return _userDefault;
}

void UserDefault::destroyInstance() {
  flushIfDirty();
  delete _userDefault;
  _userDefault = nullptr;
}

void UserDefault::initXMLFilePath() {
  if (_isFilePathInitialized) return;
  _filePath = host::cachesPath() + "/" + kLegacyFileName;
  _isFilePathInitialized = true;
}

const std::string& UserDefault::getXMLFilePath() {
  return _filePath;
}

bool UserDefault::isXMLFileExist() {
  FILE* file = std::fopen(_filePath.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace gx
