// The log sink under gx::log: one finished line at a time goes to standard output,
// or to a sink that a test installs to capture what the engine says.
#pragma once

#include <functional>
#include <string_view>

namespace host {

using LogSink = std::function<void(std::string_view line)>;

// Writes one line (without its newline) to the current sink. Thread-safe.
void writeLogLine(std::string_view line);

// Replaces the sink; an empty function restores standard output. Returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace host
