/*
 * Checks gx::ZipUtils from three sides: inflating zlib and gzip streams, recognising signatures,
 * and unpacking plain and masked CCZ containers. The helpers build most inputs in memory with zlib
 * itself, while the masked containers that must unpack and the expected key stream come from
 * fixture files. The wrappers inflate and unpack make the call, copy its output into a vector and
 * free the buffer, so the tests compare plain values. The key parts and the inflate limit are
 * state that ZipUtils keeps between calls: tests set the key before they rely on unmasking, and
 * put the limit back after changing it.
 */
#include "base/ZipUtils.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/LogCapture.h"
#include "support/TestData.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The key the fixture generator masked its container with.
constexpr unsigned kKeyParts[4] = {0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321};

// A file that cannot be opened gives an empty vector and no error, so a test has to notice a lost
// fixture by its size or content.
Bytes readFixture(const std::string& name) {
  std::ifstream in(gxtest::dataPath("files/" + name), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A deterministic text that compresses well but not trivially.
Bytes sampleText(size_t size) {
  Bytes text(size);
  // The phrase has 17 characters and the added offset steps through 0, 1 and 2 every 997 bytes.
  // Byte 997 takes index 997 % 17 = 11, the 'r', plus 997 / 997 = 1, and becomes 's'.
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<unsigned char>("gx packs sprites "[i % 17] + (i / 997) % 3);
  return text;
}

// windowBits 15 gives a zlib stream, 31 a gzip one.
Bytes deflateWith(const Bytes& raw, int windowBits) {
  // The zeroed struct leaves the allocator callbacks null, which tells zlib to use its own;
  // deflateInit2 reads them, so they must be set before it.
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // One deflate call with Z_FINISH reaches Z_STREAM_END only if the whole output fits, hence the
  // upper bound from deflateBound.
  Bytes packed(deflateBound(&stream, raw.size()) + 32);
  stream.next_in = const_cast<unsigned char*>(raw.data());
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Cuts the vector to the bytes really written. Tests that damage a trailer count back from the
  // end and depend on this.
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

struct Inflated {
  int status = 0;
  Bytes bytes;
  bool bufferLeft = false;  // a failure must leave no buffer behind
};

// The outputs start as a non-null pointer and a length of -1, so a failing call has to write both,
// null and 0, or bufferLeft becomes true. The input is a copy, which keeps the caller's vector out
// of reach of the call.
Inflated inflate(Bytes input, ssize_t hint = gx::ZipUtils::kDefaultInflateHint) {
  unsigned char* out = reinterpret_cast<unsigned char*>(1);
  ssize_t length = -1;
  Inflated result;
  result.status =
      gx::ZipUtils::inflateMemoryWithHint(input.data(), ssize_t(input.size()), &out, &length, hint);
  // The bytes are copied before std::free below; freeing that way requires the buffer to come from
  // the malloc family.
  if (out != nullptr) result.bytes.assign(out, out + length);
  result.bufferLeft = result.status != Z_OK && (out != nullptr || length != 0);
  std::free(out);
  return result;
}

// The length is the return value as it came, with -1 for a refused container.
struct CCZResult {
  int length = 0;
  Bytes bytes;
};

// Taken by value because unpacking a masked container unmasks it in place; the caller's vector
// stays masked. A test that wants to see the changed bytes must call inflateCCZBuffer itself.
CCZResult unpack(Bytes container) {
  unsigned char* out = nullptr;
  CCZResult result;
  result.length = gx::ZipUtils::inflateCCZBuffer(container.data(), ssize_t(container.size()), &out);
  if (out != nullptr) result.bytes.assign(out, out + result.length);
  // Holds the two failure signs together: -1 must come with a null buffer, and every other length,
  // 0 included, with a real one.
  EXPECT_EQ(out == nullptr, result.length == -1);
  std::free(out);
  return result;
}

// The key stays set after the test that set it, so tests that need unmasked bytes call this first
// instead of relying on test order.
void setKey(const unsigned (&parts)[4]) {
  for (int i = 0; i < 4; ++i) gx::ZipUtils::setPvrEncryptionKeyPart(i, parts[i]);
}

// Builds the 16 header bytes: signature (4), compression (2), version (2), four zero bytes,
// declared length (4). The numbers are big-endian.
Bytes cczHeader(const char* signature, uint16_t compression, uint16_t version, uint32_t declared) {
  Bytes header(signature, signature + 4);
  for (uint16_t field : {compression, version}) {
    header.push_back(field >> 8);
    header.push_back(field & 0xFF);
  }
  header.insert(header.end(), 4, 0);
  // Highest byte first: 4000 is 0x0FA0 and becomes 00 00 0F A0.
  for (int shift = 24; shift >= 0; shift -= 8) header.push_back((declared >> shift) & 0xFF);
  return header;
}

// The declared length is a separate argument, so a test can make it disagree with what the stream
// really holds.
Bytes plainCCZ(const Bytes& raw, uint32_t declared, uint16_t version = 2) {
  Bytes container = cczHeader("CCZ!", 0, version, declared);
  Bytes packed = deflateWith(raw, 15);
  container.insert(container.end(), packed.begin(), packed.end());
  return container;
}

// ---------------------------------------------------------------------------

TEST(ZipUtilsInflate, GzipAndZlibOfTheSameDataAgree) {
  // Neither call says which format it passes, so the wrapper has to be recognised from the data.
  Bytes raw = sampleText(100000);
  Inflated fromZlib = inflate(deflateWith(raw, 15));
  Inflated fromGzip = inflate(deflateWith(raw, 31));
  EXPECT_EQ(fromZlib.status, Z_OK);
  EXPECT_EQ(fromGzip.status, Z_OK);
  EXPECT_EQ(fromZlib.bytes, raw);
  EXPECT_EQ(fromGzip.bytes, raw);
}

// Each hint, even 0 or a negative one, must still yield all 1048576 bytes: the hint is an estimate
// of the output size, not a bound on it.
TEST(ZipUtilsInflate, GrowsPastTheHint) {
  Bytes raw = sampleText(1 << 20);
  for (ssize_t hint :
       {ssize_t(1), ssize_t(1000), gx::ZipUtils::kDefaultInflateHint, ssize_t(0), ssize_t(-5)}) {
    Inflated result = inflate(deflateWith(raw, 31), hint);
    EXPECT_EQ(result.status, Z_OK) << "hint " << hint;
    EXPECT_EQ(result.bytes, raw) << "hint " << hint;
  }
  unsigned char* out = nullptr;
  Bytes packed = deflateWith(raw, 15);
  ssize_t length = gx::ZipUtils::inflateMemory(packed.data(), ssize_t(packed.size()), &out);
  // This has to stop the test on a mismatch, since memcmp below reads raw.size() bytes from the
  // buffer.
  ASSERT_EQ(length, ssize_t(raw.size()));
  EXPECT_EQ(std::memcmp(out, raw.data(), raw.size()), 0);
  std::free(out);
}

TEST(ZipUtilsInflate, BrokenStreamsFailWithoutABuffer) {
  Bytes raw = sampleText(50000);
  Bytes gzip = deflateWith(raw, 31);
  Bytes zlib = deflateWith(raw, 15);
  Bytes corrupt = zlib;
  corrupt[corrupt.size() / 2] ^= 0x55;
  Bytes badChecksum = gzip;
  // The trailer is eight bytes, the checksum in the first four and the length in the last four, so
  // size - 6 hits the third checksum byte. The deflate data stays intact and only the final check
  // can object.
  badChecksum[badChecksum.size() - 6] ^= 0x01;  // the CRC-32 in the gzip trailer
  struct Case {
    const char* name;
    Bytes input;
  };
  // The cuts fall at different places: 10 bytes are the fixed gzip header, 4 bytes off the end
  // remove the gzip length field but leave the checksum, and 1 byte off the end shortens the zlib
  // checksum.
  const Case cases[] = {
      {"empty", {}},
      {"gzip header only", Bytes(gzip.begin(), gzip.begin() + 10)},
      {"gzip cut in the middle", Bytes(gzip.begin(), gzip.begin() + gzip.size() / 2)},
      {"gzip without its trailer", Bytes(gzip.begin(), gzip.end() - 4)},
      {"zlib cut in the middle", Bytes(zlib.begin(), zlib.begin() + zlib.size() / 2)},
      {"zlib without its checksum", Bytes(zlib.begin(), zlib.end() - 1)},
      {"zlib with a flipped byte", corrupt},
      {"gzip with a wrong checksum", badChecksum},
      {"not compressed at all", sampleText(300)},
  };
  for (const Case& c : cases) {
    // 64 is far below the 50000 bytes of the full text, so each error is also met with an estimate
    // that is much too small.
    for (ssize_t hint : {ssize_t(64), gx::ZipUtils::kDefaultInflateHint}) {
      Inflated result = inflate(c.input, hint);
      EXPECT_NE(result.status, Z_OK) << c.name;
      EXPECT_FALSE(result.bufferLeft) << c.name;
      unsigned char* out = reinterpret_cast<unsigned char*>(1);
      Bytes input = c.input;
      // The capture begins after the first call, so the message looked for must come from the
      // overload below, which reports failure as length 0 instead of a status.
      gxtest::LogCapture log;
      EXPECT_EQ(gx::ZipUtils::inflateMemoryWithHint(input.data(), ssize_t(input.size()), &out, hint), 0)
          << c.name;
      EXPECT_EQ(out, nullptr) << c.name;
      EXPECT_TRUE(log.contains("ZipUtils: ")) << c.name << ": the refusal is logged";
    }
  }
}

TEST(ZipUtilsInflate, ResultsAboveTheLimitFailWithAMessage) {
  Bytes raw(5 << 20, 'z');  // 5 MiB of one byte: a few KB compressed
  Bytes packed = deflateWith(raw, 31);
  // The limit applies to later calls as well, so it goes back to the default right after the one
  // call under test.
  gx::ZipUtils::setInflateLimit(4 << 20);
  gxtest::LogCapture log;
  Inflated result = inflate(packed);
  gx::ZipUtils::setInflateLimit(gx::ZipUtils::kDefaultInflateLimit);
  EXPECT_NE(result.status, Z_OK);
  EXPECT_FALSE(result.bufferLeft);
  EXPECT_TRUE(log.contains("exceeds the limit"));
  // Exactly at the limit is still fine.
  gx::ZipUtils::setInflateLimit(5 << 20);
  Inflated atLimit = inflate(packed);
  gx::ZipUtils::setInflateLimit(gx::ZipUtils::kDefaultInflateLimit);
  EXPECT_EQ(atLimit.status, Z_OK);
  EXPECT_EQ(atLimit.bytes.size(), raw.size());
}

// The explicit limit: more output fails, or with keepFirst is cut to the first `limit` bytes
// (a reader that knows how much it needs); a stream cut short fails either way.
TEST(ZipUtilsInflate, AnExplicitLimitFailsOrKeepsTheFirstBytes) {
  const Bytes raw = sampleText(1000);
  const Bytes packed = deflateWith(raw, 15);
  const Bytes cutShort(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
  // With 1000 bytes of output, a limit of 999 fails, or returns 999 bytes with keepFirst.
  // keepFirst does not excuse a stream that ends before the limit is reached, and a limit of 0 is
  // refused, not read as unlimited.
  const struct {
    const char* name;
    const Bytes& input;
    size_t hint;
    size_t limit;
    bool keepFirst;
    size_t kept;  // bytes of raw in the result; 0: the call fails
    const char* message;
  } cases[] = {
      {"all of it at the limit", packed, 16, 1000, false, 1000, nullptr},
      {"one byte over", packed, 16, 999, false, 0, "exceeds the limit of 999 bytes"},
      {"one byte over, first kept", packed, 16, 999, true, 999, nullptr},
      {"ten bytes kept from a hint of one", packed, 1, 10, true, 10, nullptr},
      {"a stream shorter than the limit", packed, 5000, 5000, true, 1000, nullptr},
      {"cut short", cutShort, 16, 5000, true, 0, "ends early"},
      {"no limit at all", packed, 16, 0, true, 0, "no output limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gxtest::LogCapture log;
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    size_t length = 1;
    const int status = gx::ZipUtils::inflateMemoryWithLimit(c.input.data(), c.input.size(), &out, &length,
                                                            c.hint, c.limit, c.keepFirst);
    EXPECT_EQ(status == Z_OK, c.kept != 0);
    if (c.kept != 0) {
      ASSERT_NE(out, nullptr);
      // Comparing whole vectors checks the length together with the content.
      EXPECT_EQ(Bytes(out, out + length), Bytes(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(c.kept)));
    } else {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(length, 0u);
      // The message is null in the rows that succeed, so it may only be used in this branch.
      EXPECT_TRUE(log.contains(c.message));
    }
    std::free(out);
  }
}

TEST(ZipUtilsDetect, NeedsWholeSignatures) {
  const unsigned char gzipMagic[] = {0x1F, 0x8B};
  EXPECT_FALSE(gx::ZipUtils::isGZipBuffer(gzipMagic, 1));
  EXPECT_TRUE(gx::ZipUtils::isGZipBuffer(gzipMagic, 2));
  EXPECT_FALSE(gx::ZipUtils::isGZipBuffer(nullptr, 2));
  // All 16 header bytes are present each time; only the length argument changes. At 15 the
  // signature is complete, but the header is not, and the answer is no.
  Bytes plain = cczHeader("CCZ!", 0, 0, 0);
  Bytes masked = cczHeader("CCZp", 0, 0, 0);
  Bytes other = cczHeader("CCZx", 0, 0, 0);
  EXPECT_FALSE(gx::ZipUtils::isCCZBuffer(plain.data(), 15));
  EXPECT_TRUE(gx::ZipUtils::isCCZBuffer(plain.data(), 16));
  EXPECT_TRUE(gx::ZipUtils::isCCZBuffer(masked.data(), 16));
  EXPECT_FALSE(gx::ZipUtils::isCCZBuffer(other.data(), 16));
}

// ---------------------------------------------------------------------------

TEST(ZipUtilsCCZ, ContainersFromAnIndependentEncoderUnpackByteExact) {
  setKey(kKeyParts);
  Bytes payload = readFixture("payload.bin");
  ASSERT_FALSE(payload.empty());
  for (const char* name : {"payload.plain.ccz", "payload.masked.ccz"}) {
    Bytes container = readFixture(name);
    // Word 576, the second of the sparsely masked ones, ends at byte 12 + 4 * 577 = 2320, within
    // the 2400 asked for here.
    ASSERT_GT(container.size(), 4u * 600) << name;  // spans the sparsely masked words too
    CCZResult result = unpack(container);
    EXPECT_EQ(result.length, int(payload.size())) << name;
    EXPECT_EQ(result.bytes, payload) << name;
  }
  // The same key stream serves a second container.
  EXPECT_EQ(unpack(readFixture("payload.masked.ccz")).bytes, payload);
}

TEST(ZipUtilsCCZ, AChangedKeyPartDerivesTheStreamAnew) {
  setKey(kKeyParts);
  Bytes payload = readFixture("payload.bin");
  ASSERT_EQ(unpack(readFixture("payload.masked.ccz")).bytes, payload);
  // Masking starts at byte 12, so a wrong stream garbles the declared length as well as the
  // compressed data behind it.
  gx::ZipUtils::setPvrEncryptionKeyPart(2, kKeyParts[2] + 1);
  {
    gxtest::LogCapture log;
    EXPECT_EQ(unpack(readFixture("payload.masked.ccz")).length, -1);
    EXPECT_TRUE(log.contains("ZipUtils: ")) << "the refusal is logged";
  }
  // Back to the right key: the stream follows the parts, not the previous stream.
  gx::ZipUtils::setPvrEncryptionKeyPart(2, kKeyParts[2]);
  EXPECT_EQ(unpack(readFixture("payload.masked.ccz")).bytes, payload);
}

TEST(ZipUtilsCCZ, UnmasksTheFirst512WordsThenEvery64th) {
  setKey(kKeyParts);
  Bytes stream = readFixture("keystream.bin");
  ASSERT_EQ(stream.size(), 4096u);
  auto streamWord = [&](size_t i) { return Bytes(stream.begin() + 4 * i, stream.begin() + 4 * i + 4); };
  // A zero body shows exactly which words the unmasking touched, and with what.
  Bytes container = cczHeader("CCZp", 0, 0, 0);
  // 600 whole words after the first 12 bytes, plus two bytes that make no full word and must stay
  // untouched.
  container.resize(12 + 4 * 600 + 2, 0);
  unsigned char* out = nullptr;
  gxtest::LogCapture log;
  // Called directly because unpack would unmask a copy. The call fails on what the zeros turn
  // into, but the unmasking has happened by then and can be read from the container.
  EXPECT_EQ(gx::ZipUtils::inflateCCZBuffer(container.data(), ssize_t(container.size()), &out), -1);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(log.contains("ZipUtils: ")) << "the refusal is logged";
  auto word = [&](size_t i) { return Bytes(container.begin() + 12 + 4 * i, container.begin() + 16 + 4 * i); };
  const Bytes zero(4, 0);
  for (size_t i = 0; i < 512; ++i) ASSERT_EQ(word(i), streamWord(i)) << "word " << i;
  // The stream moves on one word per masked word, not per container word: after 512 the next
  // masked word is 512 + 64 = 576, and it takes stream word 513. The one after, 640, lies beyond
  // the 600.
  EXPECT_EQ(word(512), streamWord(512));
  EXPECT_EQ(word(576), streamWord(513));
  for (size_t i = 513; i < 600; ++i) {
    if (i != 576) {
      ASSERT_EQ(word(i), zero) << "word " << i;
    }
  }
  EXPECT_EQ(container[container.size() - 2], 0);
  EXPECT_EQ(container[container.size() - 1], 0);
}

TEST(ZipUtilsCCZ, BrokenContainersFailCleanly) {
  setKey(kKeyParts);
  Bytes raw = sampleText(4000);
  Bytes good = plainCCZ(raw, uint32_t(raw.size()));
  Bytes cutPayload(good.begin(), good.begin() + good.size() / 2);
  // The header is valid, but the body begins with 'g', 0x67, whose low four bits are 7 where zlib
  // requires 8.
  Bytes garbage = cczHeader("CCZ!", 0, 0, 4000);
  Bytes noise = sampleText(300);
  garbage.insert(garbage.end(), noise.begin(), noise.end());
  struct Case {
    const char* name;
    Bytes container;
  };
  // The declared length must match exactly: for 4000 bytes of text both 4001 and 3999 are refused.
  // The two huge values must fail too, although the stream behind them is intact.
  const Case cases[] = {
      {"15 bytes", Bytes(good.begin(), good.begin() + 15)},
      {"header only", Bytes(good.begin(), good.begin() + 16)},
      {"wrong signature", cczHeader("PVR!", 0, 0, 4)},
      {"plain version 3", plainCCZ(raw, uint32_t(raw.size()), 3)},
      {"plain compression 1", cczHeader("CCZ!", 1, 0, 100)},
      {"masked version 1", cczHeader("CCZp", 0, 1, 100)},
      {"masked compression 1", cczHeader("CCZp", 1, 0, 100)},
      {"declares 1 GiB", plainCCZ(raw, 1u << 30)},
      {"declares 4 GiB - 1", plainCCZ(raw, 0xFFFFFFFFu)},
      {"declares more than the stream holds", plainCCZ(raw, uint32_t(raw.size() + 1))},
      {"declares less than the stream holds", plainCCZ(raw, uint32_t(raw.size() - 1))},
      {"declares nothing", plainCCZ(raw, 0)},
      {"payload cut short", cutPayload},
      {"payload not zlib", garbage},
  };
  for (const Case& c : cases) {
    gxtest::LogCapture log;
    Bytes container = c.container;
    CCZResult result = unpack(container);
    EXPECT_EQ(result.length, -1) << c.name;
    EXPECT_FALSE(log.lines().empty()) << c.name;
  }
  // The intact container comes last: it shows that the builder makes valid input and that the
  // refusals before it do not spoil a later call.
  EXPECT_EQ(unpack(good).bytes, raw);
}

TEST(ZipUtilsCCZ, AMaskedContainerWithAWrongVersionIsLeftAsItWas) {
  Bytes container = cczHeader("CCZp", 0, 1, 100);
  container.resize(200, 0x5A);
  Bytes before = container;
  gxtest::LogCapture log;
  EXPECT_EQ(unpack(container).length, -1);
  unsigned char* out = nullptr;
  // unpack above worked on a copy, so this direct call is the one that could alter the container.
  // The version has to be checked before any unmasking for the comparison to hold.
  EXPECT_EQ(gx::ZipUtils::inflateCCZBuffer(container.data(), ssize_t(container.size()), &out), -1);
  EXPECT_EQ(container, before);
  EXPECT_TRUE(log.contains("ZipUtils: ")) << "the refusals are logged";
}

}  // namespace
