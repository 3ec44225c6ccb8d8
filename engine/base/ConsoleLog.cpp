#include "base/ConsoleLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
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
  const std::string text(buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1));
  // Through the console's own connection, never the bare descriptor: the connection's output
  // buffer keeps the answer in order with the console's own lines, and a descriptor that was
  // closed and reused by another file receives nothing.
  bool sent = false;
  {
    std::lock_guard<std::mutex> lock(consolesMutex());
    for (Console* console : liveConsoles()) {
      if (console->sendToConnection(sock, text)) {
        sent = true;
        break;
      }
    }
  }
  if (!sent) log("mydprintf: socket %d is no console connection; nothing sent", sock);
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
