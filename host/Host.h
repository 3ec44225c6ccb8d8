// Process-wide set-up of the platform layer, done once before the engine starts.
#pragma once

namespace host {

// Tunes the allocator for the frame loop: Mesa's software rasteriser frees and re-allocates
// large per-frame buffers; with glibc's default trim threshold those pages go back to the
// system and fault in again every frame. Raising the threshold keeps them. Idempotent.
void initialize();

}  // namespace host
