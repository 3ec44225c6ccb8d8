// The engine's readers of binary formats read through the host's bounds-checked cursor.
#pragma once

#include "host/ByteReader.h"

namespace gx {

using host::ByteReader;

}  // namespace gx
