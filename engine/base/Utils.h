// Small helpers shared across the engine: the next power of two for texture sizes, a
// decimal parser that ignores digits beyond the seventh after the point (so the numbers read
// from property lists and editor files round the same everywhere), and the wall-clock time,
// all safe from any thread. The scene-level helpers scripts reach through the same names
// (capturing the screen, searching a node's descendants) are in 2d/SceneUtils.h.
#pragma once

namespace gx {

// The smallest power of two not below x, for 1 <= x <= 2^30; 0 for x <= 0 and for x above
// 2^30, where no power of two fits in an int.
int ccNextPOT(int x);

namespace utils {

// Decimal text to number: at most the first 255 characters are read, and at most seven
// characters after the first "." take part. A null pointer gives 0.
double atof(const char* text);

// The current time of day in seconds, with microsecond resolution.
double gettime();

}  // namespace utils
}  // namespace gx
