// Shared libraries that only some games need (the sound and movie decoders, the HTTP client,
// the web socket, digests) are not linked into the executable: they are opened the first time
// a feature calls into them, so a game that never plays a sound or opens a connection maps
// none of them, nor the dozens of libraries they pull in, before its first frame.
//
// A LoadedLibrary names the files of one dependency (sonames, opened in the order given, each
// kept to the end: some start threads or register types that cannot be unloaded). The feature's
// entry point asks `open()` first and fails the engine's way when it gets false; the calls
// themselves stay as they are written, each name routed through GX_LOADED_CALL by the
// dependency's header of calls (host/CurlCalls.h...), which resolves it on its first call:
//
//   #define curl_easy_init GX_LOADED_CALL(host::curlLibrary(), curl_easy_init)
//
// A call whose library or symbol is missing does nothing and returns a zero value (logged
// once), so the clean-up of a feature that failed to open stays harmless.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace host {

class LoadedLibrary {
 public:
  // `what` names the feature in the log ("video and AAC decoding").
  LoadedLibrary(const char* what, std::vector<std::string> sonames);
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // Opens every file once; false (logged once, with the loader's reason) when one cannot be
  // opened. Any thread.
  bool open();

  // The address of `name` in the files, opening them if needed; null (logged) when the files
  // cannot be opened or hold no such name. Any thread.
  void* symbol(const char* name);

 private:
  const char* what_;
  std::vector<std::string> sonames_;
  std::once_flag opened_;
  std::vector<void*> handles_;  // all of them, or none when one failed
};

namespace loaded {

// The stand-in for a call that cannot be made: nothing done, a zero value returned.
template <typename Function>
struct Missing;
template <typename Result, typename... Arguments>
struct Missing<Result (*)(Arguments...)> {
  static Result call(Arguments...) { return Result(); }
};
template <typename Result, typename... Arguments>
struct Missing<Result (*)(Arguments..., ...)> {
  static Result call(Arguments..., ...) { return Result(); }
};

template <typename Function>
Function resolve(LoadedLibrary& library, const char* name) {
  void* address = library.symbol(name);
  return address != nullptr ? reinterpret_cast<Function>(address) : &Missing<Function>::call;
}

}  // namespace loaded

}  // namespace host

// Defines `LoadedLibrary& accessor()` in the enclosing namespace: the one LoadedLibrary of a
// dependency, made on first use from `what` and its sonames. It is never destroyed: threads
// that end at exit (a web socket's, a decoder's) may still make their last calls after the
// static destructors ran.
#define GX_LOADED_LIBRARY(accessor, what, ...)                                   \
  inline ::host::LoadedLibrary& accessor() {                                     \
    static auto* const library = new ::host::LoadedLibrary(what, {__VA_ARGS__}); \
    return *library;                                                             \
  }

// The function `name` of `library` (an expression naming a LoadedLibrary&), resolved once per
// place of call. `decltype` reads the declaration from the dependency's own header without
// referring to the symbol, so nothing of the library is linked.
#define GX_LOADED_CALL(library, name)                                                             \
  ([]() {                                                                                         \
    static const auto function = ::host::loaded::resolve<decltype(&::name)>((library), #name); \
    return function;                                                                              \
  }())
