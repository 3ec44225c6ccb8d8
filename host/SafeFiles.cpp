#include "host/SafeFiles.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

std::vector<std::string> componentsOf(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// `realpath` of an existing path; empty when it cannot be resolved.
std::string realPathOf(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::string resolvedPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return "";
  std::string absolute = path;
  if (absolute.front() != '/') {
    std::string current = realPathOf(".");
    if (current.empty()) return "";
    absolute = current + "/" + absolute;
  }
  // Component by component: what exists is resolved by the file system (its links followed),
  // so the folder named so far has no link in it and ".." is simply its parent; a name that
  // does not exist (yet) is kept as written.
  std::string resolved = "/";
  for (const std::string& part : componentsOf(absolute)) {
    if (part == ".") continue;
    if (part == "..") {
      const size_t slash = resolved.find_last_of('/');
      resolved = slash == 0 ? "/" : resolved.substr(0, slash);
      continue;
    }
    const std::string named = joined(resolved, part);
    const std::string real = realPathOf(named);
    resolved = real.empty() ? named : real;
  }
  return resolved;
}

bool isSameOrAncestorOf(const std::string& path, const std::string& folder) {
  const std::string resolved = resolvedPath(path);
  const std::string target = resolvedPath(folder);
  if (resolved.empty() || target.empty()) return false;
  if (resolved == target || resolved == "/") return true;
  return target.size() > resolved.size() && target.compare(0, resolved.size(), resolved) == 0 &&
         target[resolved.size()] == '/';
}

bool isPlainFile(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FILE* openFileAnew(const std::string& path, bool append) {
  if (append && isPlainFile(path)) {
    struct stat info;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    // A plain file with one name is continued; one that is also named elsewhere is not.
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1) {
      FILE* file = ::fdopen(fd, "ab");
      if (file != nullptr) return file;
    }
    if (fd >= 0) ::close(fd);
  }
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && ::unlink(path.c_str()) != 0) return nullptr;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = error;
  }
  return file;
}

}  // namespace host
