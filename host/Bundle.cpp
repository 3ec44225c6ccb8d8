/*
 * Works out where the game reads its resources and where it writes its files. The setters store
 * overrides in one mutex-guarded record, and paths are built from it anew at each call, so a
 * changed override shows in the next path asked for. The writable folders hang from the home path,
 * which without an override is built from the environment and the game name, itself taken from the
 * bundle folder if unset.
 */
#include "host/Bundle.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "host/Log.h"

namespace host {
namespace {

struct Folders {
  std::mutex mutex;
  std::string bundle;  // the game's folder; empty means the current directory
  std::string game;    // the home folder's name; empty means the bundle folder's name
  std::string home;    // the home folder; empty means the default under the data folder
};

Folders& folders() {
  static Folders state;
  return state;
}

// Turns "/games/pong//" into "/games/pong" but keeps a lone "/". With a slash left at the end,
// filename() in gameName would be empty.
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string currentDirectory() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string(".") : current.string();
}

std::string defaultDataRoot() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over, since it would make the home depend on the current
  // directory.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/gx";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/gx";
  // The user id keeps users who share /tmp apart.
  return "/tmp/gx-" + std::to_string(getuid());
}

// A folder under the home, made on first use so writers can rely on it.
std::string homeFolder(const char* relative) {
  std::string path = homePath() + "/" + relative;
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // A failure is only logged: the path is returned all the same, and the caller meets the error
  // when it writes there.
  if (error) host::log("cannot create %s: %s", path.c_str(), error.message().c_str());
  return path;
}

}  // namespace

void setBundlePath(const std::string& directory) {
  std::lock_guard<std::mutex> lock(folders().mutex);
  folders().bundle = withoutTrailingSlash(directory);
}

std::string bundlePath() {
  std::lock_guard<std::mutex> lock(folders().mutex);
  return folders().bundle.empty() ? currentDirectory() : folders().bundle;
}

std::string pathForResource(const std::string& name, const std::string& directory) {
  if (name.empty()) return "";
  std::string path = bundlePath() + "/";
  if (!directory.empty()) {
    path += directory;
    if (path.back() != '/') path += '/';
  }
  path += name;
  return fileExists(path) ? path : "";
}

bool fileExists(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link whose target is gone counts as missing.
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

void setGameName(const std::string& name) {
  std::lock_guard<std::mutex> lock(folders().mutex);
  folders().game = name;
}

// The lock ends with the inner block because bundlePath takes the same mutex, which is not
// recursive.
std::string gameName() {
  {
    std::lock_guard<std::mutex> lock(folders().mutex);
    if (!folders().game.empty()) return folders().game;
  }
  std::string name = std::filesystem::path(bundlePath()).filename().string();
  // A bundle at "/" has an empty last part, and "." comes from a current directory that could not
  // be read; both give "game".
  return name.empty() || name == "." || name == ".." ? "game" : name;
}

void setHomePath(const std::string& directory) {
  std::lock_guard<std::mutex> lock(folders().mutex);
  folders().home = withoutTrailingSlash(directory);
}

std::string homePath() {
  {
    std::lock_guard<std::mutex> lock(folders().mutex);
    if (!folders().home.empty()) return folders().home;
  }
  // With XDG_DATA_HOME at "/data" and the bundle at "/games/pong", this gives "/data/gx/pong". An
  // explicit home is used as it is, with no game name added.
  return defaultDataRoot() + "/" + gameName();
}

std::string documentsPath() {
  return homeFolder("Documents");
}

std::string cachesPath() {
  return homeFolder("Library/Caches");
}

std::string preferencesPath() {
  return homeFolder("Library/Preferences");
}

}  // namespace host
