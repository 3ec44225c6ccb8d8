// A native class for test builds of the shell only (gx-app-probes, never gx-app): it raises a
// Lua error where no protected call is running, as a bug of the script host would, so that a
// test can watch the state's panic function end the game.
//
//   "PanicProbe"  "raise:"  on the next frame, inside it (the frame queue's tasks run in the
//                           scheduler's update), stores {key} = {value} in the user defaults
//                           (unsaved: only the end of the game can write it) and raises
//                           {message} on the script state outside any protected call
#pragma once

namespace gx {

// Registers (or replaces) the class above.
void registerPanicProbe();

}  // namespace gx
