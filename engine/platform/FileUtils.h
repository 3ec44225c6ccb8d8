// The process-wide service through which the engine finds and reads files. A short resource
// name (res/ui/button.png) becomes a full path by trying every search path crossed with every
// resolution directory, after the name has passed through the lookup dictionary (an alias
// table); each answer found is kept in the full-path cache. It also reads whole files and zip
// members, answers existence questions and creates, removes and renames files and folders.
// The class is abstract: the platform subclass (FileUtilsApple) says where the bundle and the
// writable folder are and reads and writes property lists. Main thread only, except that
// getDataFromFile with an absolute path touches no shared table and may run on loader threads.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

#include "base/Data.h"
#include "base/Value.h"

namespace gx {

// Whether missing-file notices should pop up. Scripts and the particle loader toggle it;
// nothing here depends on it. True at start and kept across destroyInstance.
extern bool s_popupNotify;

class FileUtils {
 public:
  // The platform's file utilities, made and initialised on first use; null if init failed.
  static FileUtils* getInstance();
  // Deletes the instance; the next getInstance builds a fresh one.
  static void destroyInstance();

  virtual ~FileUtils();

  // Forgets every resolved path.
  virtual void purgeCachedEntries();

  // The file's text, up to its first zero byte; empty when it cannot be read.
  virtual std::string getStringFromFile(const std::string& filename);
  // The file's bytes; the null Data when it cannot be read or is empty.
  virtual Data getDataFromFile(const std::string& filename);
  // The file's bytes in a buffer released with free, or null; *size gets the count read.
  virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
  // One member of a zip archive, in a buffer released with free, or null. The member's bytes
  // must inflate to exactly the size the archive declares, which must be within the inflate
  // limit and possible for the member's stored size.
  virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                            ssize_t* size);

  // The full path of a resource name, or the empty string when no search finds it. Absolute
  // names come back unchanged, without any test.
  virtual std::string fullPathForFilename(const std::string& filename);

  // Loads the lookup dictionary from a property list with "metadata" → "version" 1 and
  // "filenames"; any other version changes nothing.
  virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
  virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);

  // The relative file's folder (through its last "/") followed by the aliased name.
  virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

  // Resolution directories, tried inside every search path in order. Setting the list
  // clears the cache and always keeps the empty directory; adding does neither.
  virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
  virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
  virtual const std::vector<std::string>& getSearchResolutionsOrder() const;

  // Search paths, tried in order; relative ones get the resource root path in front. Setting
  // the list clears the cache and always keeps the resource root; adding does neither.
  virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
  virtual const std::vector<std::string>& getSearchPaths() const;
  void addSearchPath(const std::string& path, bool front = false);
  // Affects only search paths given afterwards.
  void setDefaultResourceRootPath(const std::string& path);

  // The folder the game may write to, ending in "/".
  virtual std::string getWritablePath() const = 0;
  virtual void setWritablePath(const std::string& writablePath);

  virtual void setPopupNotify(bool notify);
  virtual bool isPopupNotify() const;

  // Property lists. The base class reads nothing and writes nothing; the platform class does.
  virtual ValueMap getValueMapFromFile(const std::string& filename);
  virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
  virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
  virtual ValueVector getValueVectorFromFile(const std::string& filename);

  // Resolves (and caches) relative names; tests absolute ones directly.
  virtual bool isFileExist(const std::string& filename);
  // True exactly when the path starts with "/".
  virtual bool isAbsolutePath(const std::string& path) const;
  virtual bool isDirectoryExist(const std::string& dirPath);
  // Creates every missing level, outermost first.
  virtual bool createDirectory(const std::string& dirPath);
  // Removes a folder (given with a trailing "/") and everything in it.
  virtual bool removeDirectory(const std::string& dirPath);
  virtual bool removeFile(const std::string& filepath);
  // Renames path + oldname to path + name, joined as given.
  virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
  // The size in bytes; 0 when a relative name resolves to nothing, -1 when stat fails.
  virtual long getFileSize(const std::string& filepath);

  // Requested name → full path, for the debug console's listing.
  const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

 protected:
  FileUtils();

  virtual bool init();
  // The lookup dictionary's value for the name, else the name.
  virtual std::string getNewFilename(const std::string& filename) const;
  virtual bool isFileExistInternal(const std::string& filename) const = 0;
  virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
  // The name's folder, then the resolution directory, inside the search path.
  virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                         const std::string& searchPath);
  virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                         const std::string& filename);
  virtual std::string searchFullPathForFilename(const std::string& filename);

  static FileUtils* s_sharedFileUtils;  // the instance, owned; null until first use

  ValueMap _filenameLookupDict;                                 // alias table: name → name searched
  std::vector<std::string> _searchResolutionsOrderArray;        // each empty or ending in "/"
  std::vector<std::string> _searchPathArray;                    // each empty or ending in "/"
  std::string _defaultResRootPath;                              // prefix of relative search paths
  std::unordered_map<std::string, std::string> _fullPathCache;  // requested name → full path
  std::string _writablePath;                                    // the last setWritablePath value

 private:
  // getStringFromFile and getDataFromFile: the whole file, with a terminating zero for text.
  Data readWholeFile(const std::string& filename, bool asText);
};

}  // namespace gx
