// The browser's libraries use GL of their own on the main thread, where the engine draws: they
// may release the thread's GL context, or leave theirs bound, in any call (the first view made,
// the first page loaded...), and the game goes on drawing right after, in the same frame. The
// web view reaches the browser through a backend wrapped here, which binds the engine's context
// again after each call that acts on the page.
#pragma once

#include <memory>

#include "host/WebViewBackend.h"

namespace host {

// `backend`, each of whose actions leaves the engine's GL context bound as it found it.
std::unique_ptr<WebViewBackend> keepingGLBinding(std::unique_ptr<WebViewBackend> backend);

}  // namespace host
