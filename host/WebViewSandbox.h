// Whether the browser's page sandbox can start here, found out before the first web view.
//
// The browser engine runs each page's process in bubblewrap's sandbox, and when that sandbox
// cannot start it ends the whole process on a fatal error of its own, with no way back for the
// game: in a chroot, as in many containers, bubblewrap cannot make its mounts; where /sys is
// empty or missing (a container's private mounts), the folders of it that the browser binds
// are not there. So the sandbox is tried once beforehand, in a child process, with the
// namespaces, the mounts without a fallback and the system-call filter the browser asks for;
// where it fails, no web view is made and the game goes on. The sandbox stays on wherever it
// works.
#pragma once

#include <string>

namespace host {

// The program the browser engine runs its pages' sandbox with.
constexpr const char* kBubblewrapPath = "/usr/bin/bwrap";
// Names a program to try in bubblewrap's place, with the same arguments (tests: `false` stands
// for a sandbox that cannot start where bubblewrap works).
constexpr const char* kSandboxProbeVariable = "GX_WEBVIEW_SANDBOX_PROBE";

// True when the sandbox starts, or when there is none to start (no bubblewrap: the pages run
// without it); otherwise false, with what failed in `why`. Tried once per program and kept.
// Main thread.
bool webViewSandboxStarts(std::string& why);

}  // namespace host
