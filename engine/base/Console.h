// Engine logging. gx::log formats into a 16 KB buffer and writes the line through the
// host's log sink (standard output unless a test captures it). The debug console that
// also receives these lines joins this file.
#pragma once

#if defined(__GNUC__)
#define GX_FORMAT_PRINTF(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define GX_FORMAT_PRINTF(formatIndex, firstArg)
#endif

namespace gx {

// The largest formatted log line; longer text is cut.
constexpr int MAX_LOG_LENGTH = 16 * 1024;

void log(const char* format, ...) GX_FORMAT_PRINTF(1, 2);

}  // namespace gx
