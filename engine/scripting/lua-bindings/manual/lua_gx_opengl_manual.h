// The global table "gl": OpenGL ES 2.0 for scripts, one thin function per GL call. Scripts
// pass enumerants as plain numbers, arrays as Lua arrays with an explicit count, and get
// arrays back as new Lua arrays.
//
// Every array a script hands over is checked against what GL will read or write for the
// other arguments before GL sees it (pixel read-back, texture uploads, uniform, matrix and
// attribute arrays, index arrays, offsets that need a bound buffer), and negative sizes are
// refused: a mismatch raises a Lua error, GL never reads or writes past a buffer. Temporary
// arrays hold exactly what GL reads.
#pragma once

#include <string_view>
#include <vector>

#include <lua.hpp>

namespace gx {

// Registers the global module "gl" (generated from the binding tables). Returns 1; 0 for a
// null state.
int register_gl_module(lua_State* L);

// Splits GL's extension string: a space or a comma ends a piece, and the character right
// after a separator always starts the next piece (so a trailing separator adds nothing and
// an empty string gives one empty piece).
std::vector<std::string_view> splitExtensionList(std::string_view extensions);

}  // namespace gx
