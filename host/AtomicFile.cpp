#include "host/AtomicFile.h"

#include <cerrno>
#include <cstring>

#include "host/Log.h"
#include "host/SafeFiles.h"

namespace host {

bool writeFileAtomically(const std::string& path, const void* data, size_t size, unsigned mode) {
  // The folder as the file system resolves it, as an open of the path would take it; the name
  // in it is written by the one writer of new files, so a link standing there is replaced,
  // never written through.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (writeFileBelow(folder, name, data, size, static_cast<mode_t>(mode), true)) return true;
  host::log("cannot write %s: %s", path.c_str(), std::strerror(errno));
  return false;
}

}  // namespace host
