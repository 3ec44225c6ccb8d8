// A native class for test builds of the shell only (gx-app-probes, never gx-app): it lets a
// game's script make the engine's web view, show a page over part of the screen, drive it and
// destroy it, so a test can watch a web view inside the shell's own frame loop.
//
//   "WebViewProbe"  "show:"      makes a web view at {x, y, width, height} (points) showing
//                                {html}; with {between = true} it is made on the run loop
//                                after the current frame, outside any frame
//                   "evaluate:"  runs {script} in the page; its value appears in "state"
//                   "state"      {made, loaded, pictures, result, results}: whether the view
//                                exists, how many loads finished, the pictures taken of the
//                                page, the last script's value and how many scripts answered
//                   "shown:"     {r, g, b}: the one colour the X server shows all over
//                                {x, y, width, height} (points) of the game's window, its
//                                page windows in it; nothing headless or while no page
//                                window is shown, or where the rectangle is not one colour
//                   "destroy"    destroys the view
#pragma once

namespace gx {

// Registers (or replaces) the class above.
void registerWebViewProbe();

}  // namespace gx
