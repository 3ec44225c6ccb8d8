// Captures what the engine logs while it is alive, so tests can check messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/Log.h"

namespace gxtest {

class LogCapture {
 public:
  LogCapture() {
    previous_ = host::setLogSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~LogCapture() { host::setLogSink(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }

  // True when some captured line contains the text.
  bool contains(std::string_view text) const {
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> lines_;  // every line logged since construction
  host::LogSink previous_;          // the sink to restore
};

}  // namespace gxtest
