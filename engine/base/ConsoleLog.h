// The engine's logging: gx::log writes a line through the host's log (standard output unless
// a test captures it) and every debug console whose clients asked for debug messages gets
// the line too. mydprintf is how console commands answer a client directly.
#pragma once

#include "host/Log.h"

namespace gx {

class Console;

// The largest formatted log line; longer text is cut.
constexpr int MAX_LOG_LENGTH = host::kMaxLogLength;

// Logs one line from any thread: standard output (through the host's sink), then every
// console whose clients asked for debug messages.
void log(const char* format, ...) GX_FORMAT_PRINTF(1, 2);

// Formats and sends the text (no terminating zero) to the debug console's client on that
// socket, through its connection; a socket that is no live console connection gets nothing
// (logged). Text beyond 16385 bytes is cut.
void mydprintf(int sock, const char* format, ...) GX_FORMAT_PRINTF(2, 3);

// The consoles that take log lines: a console joins at construction and leaves before it is
// destroyed, so no line reaches a console that is going away.
void addLogConsole(Console* console);
void removeLogConsole(Console* console);

}  // namespace gx
