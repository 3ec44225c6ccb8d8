#include "host/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/Log.h"

namespace host {
namespace {

bool writeAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const void* data, size_t size, unsigned mode) {
  std::string temporary = path + ".tmpXXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    host::log("cannot create a temporary file for %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = writeAll(fd, data, size) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // mkstemp makes the file private; persisted files get the permissions asked for.
  if (ok) ::chmod(temporary.c_str(), static_cast<mode_t>(mode));
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  host::log("cannot write %s: %s", path.c_str(), std::strerror(errno));
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace host
