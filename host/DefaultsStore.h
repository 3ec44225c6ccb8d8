// The user-defaults store: typed values (booleans, 32-bit integers, floats, doubles and
// strings) under string keys, kept as a property list in the game's Preferences folder.
// Values set are visible at once and reach the disk on synchronize(), which writes the whole
// list to a temporary file and renames it over the old one, so no crash can leave half a
// file. The engine synchronizes on flush, at the end of every frame that changed a value, on
// entering the background and at exit. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace host {

class DefaultsStore {
 public:
  using Entry = std::variant<bool, int32_t, float, double, std::string>;

  // Opens the store kept at the path, reading what is there. A file that does not parse is
  // moved aside (to the path with ".corrupt" appended) so nothing is lost, and the store starts
  // empty.
  explicit DefaultsStore(std::string path);
  // Writes what changed since the last synchronize.
  ~DefaultsStore();
  DefaultsStore(const DefaultsStore&) = delete;
  DefaultsStore& operator=(const DefaultsStore&) = delete;

  // The game's store: "defaults.plist" in the Preferences folder, opened on first use and
  // written at exit.
  static DefaultsStore& standard();
  // The game's store when it is open, else null (so a per-frame check opens nothing).
  static DefaultsStore* openedStandard();
  // Writes and closes the game's store; the next standard() reads it again from disk.
  static void closeStandard();

  void set(const std::string& key, Entry value);
  void remove(const std::string& key);
  bool contains(const std::string& key) const;

  // Typed reads: a number (boolean, integer, float or double) reads as any of the four number
  // kinds; a string reads only as a string. Nothing when the key is absent or of the other kind.
  std::optional<bool> boolForKey(const std::string& key) const;
  std::optional<int32_t> intForKey(const std::string& key) const;
  std::optional<float> floatForKey(const std::string& key) const;
  std::optional<double> doubleForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;

  // Writes the values when they changed since the last write. True when the disk holds them.
  bool synchronize();
  bool hasUnsavedChanges() const { return dirty_; }
  const std::string& path() const { return path_; }

 private:
  void load();

  std::string path_;                     // the property-list file
  std::map<std::string, Entry> values_;  // every key, in key order (so the file is stable)
  bool dirty_ = false;                   // values changed since the last write
};

}  // namespace host
