// How many bytes GL reads or writes through a client pointer, so that the script bindings can
// check a script's buffer before GL sees it: pixel transfers (read-back and texture uploads)
// by format, type, size and the pack or unpack parameters, and index arrays by type.
#pragma once

#include <cstdint>

#include "host/GLES.h"

namespace gx::gltransfer {

// The parameters GL walks client pixel memory with (pack for read-back, unpack for uploads).
struct PixelStore {
  GLint alignment = 4;   // each row starts at a multiple of this
  GLint rowLength = 0;   // pixels per row in memory; 0 means the transfer's width
  GLint skipRows = 0;    // rows skipped before the first one
  GLint skipPixels = 0;  // pixels skipped at the start of every row
};

// Bytes per pixel of client pixels of `format` and `type`; 0 for a pair not known here.
int bytesPerPixel(GLenum format, GLenum type);

// Bytes from the client pointer up to the last byte GL touches for a width x height
// transfer; -1 for an unknown format and type or a negative size or parameter.
int64_t imageBytes(GLenum format, GLenum type, GLsizei width, GLsizei height, const PixelStore& store);

// The current context's parameters. Row length and skips are read only where the context
// has them (ES 3, or the subimage extensions), so no query records a GL error.
PixelStore currentPackStore();
PixelStore currentUnpackStore();

// Bytes per index of a drawElements index type; 0 for any other type.
int indexBytes(GLenum type);

}  // namespace gx::gltransfer
