#include "base/Console.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "host/Log.h"

namespace gx {

void log(const char* format, ...) {
  char buffer[MAX_LOG_LENGTH];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (length < 0) return;
  if (length >= MAX_LOG_LENGTH) length = MAX_LOG_LENGTH - 1;
  host::writeLogLine(std::string_view(buffer, static_cast<size_t>(length)));
}

}  // namespace gx
