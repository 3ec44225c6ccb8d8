// The log under gx::log and under the host's own messages: a line is formatted here, written
// to the sink (standard output unless a test captures it), then handed to the forwarder that
// the engine installs for its debug console. The host logs through here and never reaches
// into the engine, which sits above it.
#pragma once

#include <cstdarg>
#include <functional>
#include <string_view>

#if defined(__GNUC__)
#define GX_FORMAT_PRINTF(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define GX_FORMAT_PRINTF(formatIndex, firstArg)
#endif

namespace host {

// The size of the buffer one formatted line is made in; longer text is cut to leave room
// for the newline.
constexpr int kMaxLogLength = 16 * 1024;

using LogSink = std::function<void(std::string_view line)>;
// Receives every logged line with its newline, after the sink has it. Any thread.
using LogForwarder = void (*)(const char* lineWithNewline);

// Formats one line and logs it: the sink, then the forwarder. Any thread.
void log(const char* format, ...) GX_FORMAT_PRINTF(1, 2);
void logv(const char* format, va_list args);

// Writes one line (without its newline) to the current sink. Thread-safe.
void writeLogLine(std::string_view line);

// Replaces the sink; an empty function restores standard output. Returns the previous one.
LogSink setLogSink(LogSink sink);

// Installs the forwarder (null removes it).
void setLogForwarder(LogForwarder forwarder);

}  // namespace host
