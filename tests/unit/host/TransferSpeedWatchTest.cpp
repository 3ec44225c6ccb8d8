// The low-speed limit of downloads on a clock of the test's own: fewer than 5 bytes in any 5
// seconds fail, windows being half open (a byte that came exactly 5 s ago is out of the window
// that ends now), however seldom the progress function is called.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "host/HttpTransfer.h"

namespace {

struct SpeedCall {
  int millis;           // since the watch started
  long long received;   // the count libcurl passes
};

struct SpeedCase {
  const char* what;
  std::vector<SpeedCall> calls;
  int firesAt;  // the index of the first call that answers true; -1 for none
};

TEST(TransferSpeedWatch, FewerThanFiveBytesInAnyFiveSecondsFail) {
  const SpeedCase cases[] = {
      {"a byte every 3 s after 100 bytes at the start: the window (0, 5 s] holds 1",
       {{0, 100}, {1000, 100}, {3000, 101}, {4999, 101}, {5000, 101}}, 4},
      {"four bytes in the first 5 s", {{1000, 1}, {2000, 2}, {3000, 3}, {4000, 4}, {4999, 4}, {5000, 4}}, 5},
      {"a byte a second: 5 in every window", {{1000, 1}, {2000, 2}, {3000, 3}, {4000, 4}, {5000, 5}, {6000, 6},
                                              {7000, 7}, {8000, 8}, {9000, 9}, {10000, 10}, {10999, 10}}, -1},
      {"a 20-byte line a second", {{1000, 20}, {2000, 40}, {3000, 60}, {4000, 80}, {5000, 100}, {6000, 120}}, -1},
      {"five bytes at 1 s, then nothing: (1 s, 6 s] is empty", {{1000, 5}, {5999, 5}, {6000, 5}}, 2},
      {"bytes at 1, 2, 3, 4 and 4.9 s: (1 s, 6 s] holds 4",
       {{1000, 1}, {2000, 2}, {3000, 3}, {4000, 4}, {4900, 5}, {5999, 5}, {6000, 5}}, 6},
      {"a late call with many bytes still sees the window (0, 5 s] that held 4",
       {{1000, 1}, {2000, 2}, {3000, 3}, {4000, 4}, {9000, 100}}, 4},
      {"a count that starts afresh (a redirect) grew by all it holds",
       {{1000, 50}, {4000, 5}, {8999, 5}, {9000, 5}}, 3},
  };
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = host::TransferSpeedWatch::Clock::now();
    host::TransferSpeedWatch watch;
    watch.start(nullptr, start);
    int fired = -1;
    for (size_t i = 0; i < c.calls.size() && fired < 0; ++i) {
      if (watch.expired(c.calls[i].received, start + std::chrono::milliseconds(c.calls[i].millis))) {
        fired = static_cast<int>(i);
      }
    }
    EXPECT_EQ(fired, c.firesAt);
    EXPECT_EQ(watch.fired(), c.firesAt >= 0);
  }
}

}  // namespace
