// The small persistent key/value store that scripts use for settings and progress. Values
// live in the platform's defaults store; they are visible at once and reach the disk on
// flush, at the end of every frame that changed one (flushIfDirty), on entering the
// background and at exit. An older storage form, the XML file "UserDefault.xml" in the
// caches folder, is still honoured: a key found there moves into the store on first access
// (the legacy copy goes only once the store holds the value on disk), and the file is
// deleted once it holds no entries. Main thread only.
#pragma once

#include <string>

namespace gx {

class UserDefault {
 public:
  bool getBoolForKey(const char* key);
  bool getBoolForKey(const char* key, bool defaultValue);
  int getIntegerForKey(const char* key);
  int getIntegerForKey(const char* key, int defaultValue);
  float getFloatForKey(const char* key);
  float getFloatForKey(const char* key, float defaultValue);
  double getDoubleForKey(const char* key);
  double getDoubleForKey(const char* key, double defaultValue);
  std::string getStringForKey(const char* key);
  std::string getStringForKey(const char* key, const std::string& defaultValue);

  // Store the value (and drop the key's legacy entry); the disk follows on the next flush.
  void setBoolForKey(const char* key, bool value);
  void setIntegerForKey(const char* key, int value);
  void setFloatForKey(const char* key, float value);
  void setDoubleForKey(const char* key, double value);
  void setStringForKey(const char* key, const std::string& value);

  // Writes the store to disk now.
  void flush();

  // Writes the store when a value changed since it was last written; cheap otherwise. The
  // director calls it at the end of every frame.
  static void flushIfDirty();

  static UserDefault* getInstance();
  // Writes the store and deletes the instance.
  static void destroyInstance();

  // The legacy file's path, fixed once per process.
  static void initXMLFilePath();
  static const std::string& getXMLFilePath();
  static bool isXMLFileExist();

 private:
  UserDefault() = default;

  static UserDefault* _userDefault;    // the instance, owned; null until first use
  static std::string _filePath;        // the legacy XML file
  static bool _isFilePathInitialized;  // whether _filePath has been set
};

}  // namespace gx
