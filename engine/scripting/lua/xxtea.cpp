/*
 * Turns byte strings into XXTEA-encrypted blocks and back by way of vectors of 32-bit words.
 * Encryption packs the bytes with their count appended, runs the cipher in place and unpacks all
 * the words; decryption packs without a count, runs the rounds backwards and lets the unpacking
 * read the count from the last word and refuse a bad one. Both directions share the mixing
 * function, round count and key preparation, so a change there affects both.
 */
#include "scripting/lua/xxtea.h"

#include <limits>

#include "base/ByteReader.h"

namespace gx {

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr size_t kKeyBytes = 16;

uint32_t mix(uint32_t y, uint32_t z, uint32_t sum, size_t p, uint32_t e, const uint32_t key[4]) {
  // Both p & 3 and e lie in 0 to 3, so their exclusive or stays inside the four key words.
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

uint32_t rounds(size_t count) {
  // Small blocks get more rounds: 2 words give 32, 53 or more give 6. A count of 0 would divide by
  // zero, so callers return early below two words.
  return static_cast<uint32_t>(6 + 52 / count);
}

// The four key words: short keys are zero-padded, long ones cut to 16 bytes.
std::vector<uint32_t> keyWords(const unsigned char* key, size_t keyLength) {
  unsigned char padded[kKeyBytes] = {};
  for (size_t i = 0; i < kKeyBytes && i < keyLength; ++i) padded[i] = key[i];
  return xxtea_to_long_array(padded, kKeyBytes, false);
}

}  // namespace

void do_xxtea_encrypt(uint32_t* words, size_t count, const uint32_t key[4]) {
  if (count < 2) return;
  uint32_t z = words[count - 1];
  uint32_t sum = 0;
  for (uint32_t round = rounds(count); round > 0; --round) {
    sum += kDelta;
    const uint32_t e = (sum >> 2) & 3;
    for (size_t p = 0; p < count; ++p) {
      // For the last word the index wraps to word 0, which this round has already changed;
      // decryption therefore walks from the last word down.
      const uint32_t y = words[(p + 1) % count];
      z = words[p] += mix(y, z, sum, p, e, key);
    }
  }
}

void do_xxtea_decrypt(uint32_t* words, size_t count, const uint32_t key[4]) {
  if (count < 2) return;
  uint32_t y = words[0];
  // The product wraps modulo 2^32 to the sum encryption ended with, and one subtraction per round
  // brings it to exactly 0.
  for (uint32_t sum = rounds(count) * kDelta; sum != 0; sum -= kDelta) {
    const uint32_t e = (sum >> 2) & 3;
    for (size_t p = count; p-- > 0;) {
      const uint32_t z = words[(p + count - 1) % count];
      y = words[p] -= mix(y, z, sum, p, e, key);
    }
  }
}

std::vector<uint32_t> xxtea_to_long_array(const unsigned char* data, size_t length, bool withLength) {
  std::vector<uint32_t> words;
  words.reserve(length / 4 + 2);
  ByteReader reader(data, length);
  while (reader.remaining() >= 4) words.push_back(reader.readU32LE());
  if (reader.remaining() > 0) {
    uint32_t last = 0;
    for (unsigned shift = 0; reader.remaining() > 0; shift += 8) last |= uint32_t{reader.readU8()} << shift;
    words.push_back(last);
  }
  if (withLength) words.push_back(static_cast<uint32_t>(length));
  return words;
}

std::optional<std::string> xxtea_to_byte_array(const std::vector<uint32_t>& words, bool withLength) {
  const uint64_t dataWords = withLength ? (words.empty() ? 0 : words.size() - 1) : words.size();
  uint64_t length = dataWords * 4;
  if (withLength) {
    // Held in 64 bits so that adding 4 below cannot wrap. With three words in all, counts 5 to 8
    // pass.
    const uint64_t declared = words.back();
    // The count must end inside the last data word: no more bytes than the words hold, and
    // no whole word of padding.
    if (dataWords == 0 || declared > length || declared + 4 <= length) return std::nullopt;
    length = declared;
  }
  std::string bytes(static_cast<size_t>(length), '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(words[i / 4] >> (8 * (i % 4)));
  return bytes;
}

std::optional<std::string> xxtea_decrypt(const unsigned char* data, size_t length, const unsigned char* key,
                                         size_t keyLength) {
  std::vector<uint32_t> words = xxtea_to_long_array(data, length, false);
  if (words.size() < 2) return std::nullopt;  // one word carries no length: nothing to decrypt
  const std::vector<uint32_t> k = keyWords(key, keyLength);
  do_xxtea_decrypt(words.data(), words.size(), k.data());
  return xxtea_to_byte_array(words, true);
}

std::string xxtea_encrypt(const unsigned char* data, size_t length, const unsigned char* key,
                          size_t keyLength) {
  if (length > std::numeric_limits<uint32_t>::max()) return std::string();
  std::vector<uint32_t> words = xxtea_to_long_array(data, length, true);
  const std::vector<uint32_t> k = keyWords(key, keyLength);
  do_xxtea_encrypt(words.data(), words.size(), k.data());
  // Without a length word the conversion has a result for every input, so the optional is never
  // empty here.
  return *xxtea_to_byte_array(words, false);
}

}  // namespace gx
