// The application's folders, shaped like the platform's bundle and sandbox: the game's own
// folder stands for the read-only application bundle, and a per-game home folder holds the
// writable "Documents", "Library/Caches" and "Library/Preferences" folders. The launcher
// sets the game folder; tests point the home anywhere. Safe to call from any thread.
#pragma once

#include <string>

namespace host {

// The game's folder, the bundle's resources. The current directory until the launcher sets it.
void setBundlePath(const std::string& directory);
std::string bundlePath();

// The full path of a file or folder inside the bundle: name within directory (relative to the
// bundle, empty for its top; "/" is added when missing). Empty when nothing is there or the
// name is empty.
std::string pathForResource(const std::string& name, const std::string& directory);

// Whether anything (file or folder) exists at the path.
bool fileExists(const std::string& path);

// The name the home folder is kept under; the bundle folder's own name unless set.
void setGameName(const std::string& name);
std::string gameName();

// The per-game home: set explicitly, else $XDG_DATA_HOME/gx/<game name>, else
// $HOME/.local/share/gx/<game name>. Empty sets it back to the default.
void setHomePath(const std::string& directory);
std::string homePath();

// The sandbox's folders under the home, without a trailing "/", created when asked for.
std::string documentsPath();
std::string cachesPath();
std::string preferencesPath();

}  // namespace host
