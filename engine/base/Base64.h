// Base64 decoding for the loaders that carry binary data inside text (tile-map layers,
// particle images embedded in property lists) and for the debug console's uploads. Bytes
// outside the standard alphabet (line breaks, spaces, zero bytes) are skipped.
#pragma once

namespace gx {

// The 64 symbols of the standard alphabet, in value order.
extern const char alphabet[];

// Decodes into a buffer the caller sized (at least inputLength * 3 / 4 + 1 bytes), stores
// the count written and gives the number of errors: 1 when a lone symbol stands before "=",
// else 0.
int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength);

// Decodes into a new buffer (released with free). Gives the decoded length, or 0 with *out
// null on bad text.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

}  // namespace gx
