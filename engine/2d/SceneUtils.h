// Helpers over the scene for scripts and tools, main thread only: a capture of the screen
// into an image file, and a search of a node's descendants by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gx {

class Node;

namespace utils {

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
