#include "base/ConsoleLog.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/Console.h"

namespace gx {
namespace {

// Consoles that take log lines. The forwarder walks the list under the lock, so a console
// being destroyed on one thread never receives a line from another.
std::mutex& consolesMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<Console*>& liveConsoles() {
  static std::vector<Console*> consoles;
  return consoles;
}

void forwardToConsoles(const char* lineWithNewline) {
  std::lock_guard<std::mutex> lock(consolesMutex());
  for (Console* console : liveConsoles()) console->log(lineWithNewline);
}

}  // namespace

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  host::logv(format, args);
  va_end(args);
}

void mydprintf(int sock, const char* format, ...) {
  char buffer[16386];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (length <= 0) return;
  // vsnprintf answers the length the whole text would have; send only what the buffer holds.
  const size_t size = std::min(static_cast<size_t>(length), sizeof(buffer) - 1);
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(sock, buffer + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

void addLogConsole(Console* console) {
  std::lock_guard<std::mutex> lock(consolesMutex());
  liveConsoles().push_back(console);
  // Host messages reach the consoles too: the host forwards every line it logs.
  host::setLogForwarder(&forwardToConsoles);
}

void removeLogConsole(Console* console) {
  std::lock_guard<std::mutex> lock(consolesMutex());
  auto& consoles = liveConsoles();
  consoles.erase(std::remove(consoles.begin(), consoles.end(), console), consoles.end());
}

}  // namespace gx
