// Writing persisted files so that a crash never leaves half of one: the bytes go to a
// temporary file beside the target, are flushed to disk, and the file is renamed over it,
// through the same writer of new files as the work below a root in host/SafeFiles.h (a link
// standing at the name is replaced, never written through).
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Returns false (and logs) when any step fails; the target is then untouched. `mode` is the
// file's permission bits (0600 for files that hold secrets such as cookies).
bool writeFileAtomically(const std::string& path, const void* data, size_t size, unsigned mode = 0644);

}  // namespace host
