// The single-package updater's user-default keys: the package URL's 32-bit MurmurHash2
// (seed 0, blocks read little-endian) as a signed decimal after the prefix. The vectors come
// from tests/data/hotupdate/murmur_vectors.py, an implementation of our own in Python.
#include <gtest/gtest.h>

#include <string>

#include "network/AssetsManager.h"

namespace {

using gx::extension::AssetsManager;

TEST(AssetsManagerKeysTest, MurmurHash2Vectors) {
  struct Case {
    std::string text;
    uint32_t hash;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0x92685f5eu},
      {"ab", 0x1aa14063u},
      {"abc", 0x13577c9bu},
      {"abcd", 0x26873021u},
      {"http://127.0.0.1/package.zip", 0xdce3fba5u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AssetsManager::murmurHash2(c.text.data(), c.text.size(), 0), c.hash);
  }
}

TEST(AssetsManagerKeysTest, KeysCarryTheHashAsASignedNumber) {
  EXPECT_EQ(AssetsManager::keyWithHash("current-version-code", "a"), "current-version-code-1838653602");
  EXPECT_EQ(AssetsManager::keyWithHash("downloaded-version-code", "abcd"), "downloaded-version-code646393889");
  EXPECT_EQ(AssetsManager::keyWithHash("current-version-code", "http://127.0.0.1/package.zip"),
            "current-version-code-589038683");
}

}  // namespace
