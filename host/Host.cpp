/*
 * Adjusts glibc's malloc through mallopt on the first call; later calls return at once.
 */
#include "host/Host.h"

#include <malloc.h>

namespace host {

void initialize() {
  static bool done = false;
  if (done) return;
  done = true;
  constexpr int kKeptBytes = 256 * 1024 * 1024;
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
  mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
}

}  // namespace host
