// File-system checks for code that must never touch more than it means to: a path judged as
// the file system resolves it (so no spelling of a folder, with "..", ".", repeated "/" or a
// link, passes for another), and a file created anew without following a link or writing
// through a hard link that stands at its name.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// The absolute path that `path` names once the part that exists is resolved (its links
// followed, "." and ".." taken, repeated "/" folded) and the rest is folded as text. A
// relative path is taken from the current directory. No trailing "/" except for "/". Empty
// for an empty path or one holding a zero character.
std::string resolvedPath(const std::string& path);

// Whether `path`, resolved, is `folder`, resolved, or one of the folders above it.
bool isSameOrAncestorOf(const std::string& path, const std::string& folder);

// Whether a regular file stands at `path` itself (a link there is not one).
bool isPlainFile(const std::string& path);

// Opens `path` for writing without following a link at its name. With `append` a plain
// file there is continued; otherwise (or when something else stands there) what stands
// there, a link say, is unlinked and a new file is created in its place, so the target of a
// link or another name of a hard link is never written. Null (errno set) when it cannot be
// created, as when a folder stands there.
FILE* openFileAnew(const std::string& path, bool append);

}  // namespace host
