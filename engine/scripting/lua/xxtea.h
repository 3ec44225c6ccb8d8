// XXTEA (Corrected Block TEA), the cipher of encrypted script files. A script is encrypted as
// one block: its bytes packed four to a little-endian word (the last word zero-padded),
// followed by one word holding the byte count, all encrypted under a 16-byte key. Keys
// shorter than 16 bytes are zero-padded; longer ones are used through their first 16 bytes.
//
// Decryption checks the length word against the block size, so a wrong key or damaged data
// is refused (almost always) instead of yielding garbage of an arbitrary length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gx {

// The block cipher in place over `count` words under four key words; fewer than two words
// are left as they are.
void do_xxtea_encrypt(uint32_t* words, size_t count, const uint32_t key[4]);
void do_xxtea_decrypt(uint32_t* words, size_t count, const uint32_t key[4]);

// Bytes to little-endian words, the last zero-padded; with `withLength` one more word holding
// the byte count (which must then fit 32 bits).
std::vector<uint32_t> xxtea_to_long_array(const unsigned char* data, size_t length, bool withLength);
// Words back to bytes. With `withLength` the last word is the byte count and must fall inside
// the last data word (4n-7 to 4n-4 for n words in all); otherwise there is no result.
std::optional<std::string> xxtea_to_byte_array(const std::vector<uint32_t>& words, bool withLength);

// The plaintext of an encrypted block, or nothing when the block is shorter than two words or
// its length word does not fit (wrong key, damaged or truncated data).
std::optional<std::string> xxtea_decrypt(const unsigned char* data, size_t length, const unsigned char* key,
                                         size_t keyLength);
// The encrypted block of a plaintext (for the tools and tests that make encrypted scripts).
std::string xxtea_encrypt(const unsigned char* data, size_t length, const unsigned char* key,
                          size_t keyLength);

}  // namespace gx
