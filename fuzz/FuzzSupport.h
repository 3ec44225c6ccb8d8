// Helpers shared by the fuzz targets. Each fuzz/<target>.cpp defines only its entry point,
// LLVMFuzzerTestOneInput, over one reader's public entry, and calls these for the set-up that
// several readers need: a quiet log, an image decoded only when the bytes are of the target's
// format, and a real file for the readers that take a path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/AutoreleasePool.h"
#include "host/Bundle.h"
#include "host/Log.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"

namespace gxfuzz {

// Readers log every refusal; at thousands of inputs a second that would bury the fuzzer's own
// report, so the log goes nowhere unless GX_FUZZ_LOG is set.
inline void quietLog() {
  static const bool installed = [] {
    if (std::getenv("GX_FUZZ_LOG") == nullptr) host::setLogSink([](std::string_view) {});
    return true;
  }();
  (void)installed;
}

// Readers that look files up by name search the bundle: one that cannot exist keeps them from
// wandering into whatever folder the fuzzer runs in.
inline void emptyBundle() {
  static const bool set = [] {
    host::setBundlePath("/dev/null/no-bundle");
    return true;
  }();
  (void)set;
}

// Releases what the input's objects handed to the autorelease pool, as the frame loop does
// after every frame; without it each input would keep its objects until exit.
inline void endFrame() {
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

// Decodes the bytes as an image when they are detected as `format` (UNKNOWN stands for the
// TGA reader, which has no signature). Other inputs give -1, so that the fuzzer keeps none of
// them and each image target stays on its own decoder.
inline int decodeImageAs(gx::Image::Format format, const uint8_t* data, size_t size) {
  quietLog();
  if (gx::Image::detectFormat(data, static_cast<ssize_t>(size)) != format) return -1;
  gx::Image* image = new gx::Image();
  image->initWithImageData(data, static_cast<ssize_t>(size));
  image->release();
  return 0;
}

enum class PropertyListForm { Xml, Binary };

// Reads the bytes as a property list into values, as the file readers do, when they are of the
// target's form; -1 otherwise.
inline int readPropertyListAs(PropertyListForm form, const uint8_t* data, size_t size) {
  quietLog();
  const bool binary = size >= 8 && std::memcmp(data, "bplist00", 8) == 0;
  if (binary != (form == PropertyListForm::Binary)) return -1;
  gx::FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(data),
                                                    static_cast<int>(size));
  return 0;
}

// Writes the bytes to `name` in a scratch folder of this process (removed at exit) and gives
// the file's path, for readers that also rename or replace the file they read.
inline std::string scratchFile(const std::string& name, const uint8_t* data, size_t size) {
  // Never destroyed, so that it is still there when the exit handler removes the folder.
  static const std::string* const folder = [] {
    auto* pattern = new std::string((std::filesystem::temp_directory_path() / "gx-fuzz-XXXXXX").string());
    if (mkdtemp(pattern->data()) == nullptr) std::abort();  // nowhere to put the file
    return pattern;
  }();
  static const bool removedAtExit = std::atexit([] { std::filesystem::remove_all(*folder); }) == 0;
  (void)removedAtExit;
  const std::string path = *folder + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// Writes `content` to `path`, making the folders on the way.
inline void writeTextFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// The scratch folder's path, ending in '/'.
inline std::string scratchFolder() {
  const std::string probe = scratchFile(".probe", nullptr, 0);
  return probe.substr(0, probe.size() - std::string(".probe").size());
}

// An input that stands for several texts, separated by lines "====": the first `count` texts
// (missing ones empty; the last takes the rest of the input).
inline std::vector<std::string> splitInput(const uint8_t* data, size_t size, size_t count) {
  static const std::string kSeparator = "\n====\n";
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() + 1 < count) {
    const size_t at = text.find(kSeparator, start);
    if (at == std::string::npos) break;
    parts.push_back(text.substr(start, at - start));
    start = at + kSeparator.size();
  }
  parts.push_back(text.substr(start));
  parts.resize(count);
  return parts;
}

// The bytes as an anonymous in-memory file, for readers that open a path; the path
// (/proc/self/fd/N) lives as long as the object.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("gx-fuzz", 0)) {
    for (size_t written = 0; fd_ >= 0 && written < size;) {
      const ssize_t count = write(fd_, data + written, size - written);
      if (count <= 0) break;
      written += static_cast<size_t>(count);
    }
  }
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;  // owned
};

}  // namespace gxfuzz
