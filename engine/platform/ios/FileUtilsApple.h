// The platform's file utilities: relative directories are looked up inside the application
// bundle (the game's folder), absolute ones on the file system; the writable path is the
// sandbox's Documents folder; and property lists, XML or binary, are read into values and
// written from them. FileUtils::getInstance makes this class.
#pragma once

#include <string>

#include "platform/FileUtils.h"

namespace gx {

class FileUtilsApple : public FileUtils {
 public:
  FileUtilsApple();
  ~FileUtilsApple() override;

  // The Documents folder followed by "/", or the value given to setWritablePath when one was.
  std::string getWritablePath() const override;

  // A missing or unresolved file, bytes that do not parse, or a root of the other kind give an
  // empty result. Booleans read as INTEGER 1 or 0, reals as DOUBLE, integers as their low 32
  // bits; dates and raw data are left out.
  ValueMap getValueMapFromFile(const std::string& filename) override;
  ValueMap getValueMapFromData(const char* filedata, int filesize) override;
  ValueVector getValueVectorFromFile(const std::string& filename) override;
  // Writes the map as an XML property list to the path as given, through a temporary file.
  // NONE, BYTE and INT_KEY_MAP values are left out.
  bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;

 protected:
  bool isFileExistInternal(const std::string& filePath) const override;
  // Relative folders are the bundle's, as every other relative look-up is.
  bool isDirectoryExistInternal(const std::string& dirPath) const override;
  std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                 const std::string& filename) override;
};

}  // namespace gx
