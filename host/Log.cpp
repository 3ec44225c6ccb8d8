/*
 * Formats a message into one stack buffer and passes it on twice: first without its newline to the
 * sink, under a mutex, then with newline and closing zero to the forwarder, outside that mutex.
 */
#include "host/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace host {
namespace {

std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& currentSink() {
  static LogSink sink;
  return sink;
}

std::atomic<LogForwarder> s_forwarder{nullptr};

}  // namespace

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logv(format, args);
  va_end(args);
}

void logv(const char* format, va_list args) {
  char buffer[kMaxLogLength];
  int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  if (length < 0) return;
  // vsnprintf returns the full length, not the stored one: a text of 20000 characters is cut to
  // 16380, with the newline at index 16380 and the zero at 16381.
  if (length > kMaxLogLength - 4) length = kMaxLogLength - 4;  // room for the newline
  writeLogLine(std::string_view(buffer, static_cast<size_t>(length)));
  buffer[length] = '\n';
  buffer[length + 1] = '\0';
  if (LogForwarder forwarder = s_forwarder.load()) forwarder(buffer);
}

void writeLogLine(std::string_view line) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (currentSink()) {
    // The mutex is held during this call and is not recursive, so a sink must not log or set a
    // sink itself.
    currentSink()(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

LogSink setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  LogSink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

void setLogForwarder(LogForwarder forwarder) {
  s_forwarder.store(forwarder);
}

}  // namespace host
