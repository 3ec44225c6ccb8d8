// Small helpers shared across the engine: the next power of two for texture sizes, a
// decimal parser that ignores digits beyond the seventh after the point (so the numbers read
// from property lists and editor files round the same everywhere), and the wall-clock time,
// all safe from any thread; and, for scripts, a capture of the screen into an image file and
// a search of a node's descendants by name, both main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gx {

class Node;

// The smallest power of two not below x, for 1 <= x <= 2^30; 0 for x <= 0 and for x above
// 2^30, where no power of two fits in an int.
int ccNextPOT(int x);

namespace utils {

// Decimal text to number: at most the first 255 characters are read, and at most seven
// characters after the first "." take part. A null pointer gives 0.
double atof(const char* text);

// The current time of day in seconds, with microsecond resolution.
double gettime();

// Called with whether the file was written and its full path (empty when no image could be
// made of the frame).
using CaptureCallback = std::function<void(bool succeeded, const std::string& outputFile)>;

// Captures the frame into an image file during the renderer's next pass, after every other
// command of it; the callback (may be empty) runs inside that pass. A relative name is saved
// under the writable path. Every request is carried out once, with its own callback and name.
void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename);
// The capture itself: reads the GL view's frame, saves it without alpha, calls back.
void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& filename);

// The descendants of `node` that match the name pattern of Node::enumerateChildren, in the
// order of the search; not retained.
std::vector<Node*> findChildren(const Node& node, const std::string& name);

}  // namespace utils
}  // namespace gx
