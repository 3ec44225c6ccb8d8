/*
 * Loads a group of shared libraries on first demand and looks names up in them. Whichever of
 * `open` and `symbol` comes first does the loading, under a once flag; later calls reuse the
 * outcome, so a failed load is not retried.
 */
#include "host/LoadedLibrary.h"

#include <dlfcn.h>

#include <utility>

#include "host/Log.h"

namespace host {

LoadedLibrary::LoadedLibrary(const char* what, std::vector<std::string> sonames)
    : what_(what), sonames_(std::move(sonames)) {}

bool LoadedLibrary::open() {
  std::call_once(opened_, [this] {
    std::vector<void*> handles;
    for (const std::string& soname : sonames_) {
      // RTLD_LOCAL: the names stay reachable through these handles only, and never take the
      // place of another library's.
      void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) {
        const char* reason = dlerror();
        log("%s is not available: %s", what_, reason != nullptr ? reason : soname.c_str());
        return;
      }
      handles.push_back(handle);
    }
    // Stored only once every file has opened; the early return above leaves `handles_` empty,
    // which reads as failure.
    handles_ = std::move(handles);
  });
  return !handles_.empty();
}

void* LoadedLibrary::symbol(const char* name) {
  if (!open()) return nullptr;
  // The first file in soname order that has the name wins.
  for (void* handle : handles_) {
    if (void* address = dlsym(handle, name)) return address;
  }
  log("%s: the installed libraries have no %s", what_, name);
  return nullptr;
}

}  // namespace host
