// Libraries opened on first use: calls reach the library when it is there, and when it or a
// name is missing the feature gets false, one logged reason, and calls that do nothing.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "host/LoadedLibrary.h"
#include "support/LogCapture.h"

namespace {

host::LoadedLibrary& zlibLibrary() {
  static host::LoadedLibrary library("compression", {"libz.so.1"});
  return library;
}

host::LoadedLibrary& missingLibrary() {
  static host::LoadedLibrary library("the missing feature", {"libz.so.1", "libgx-no-such-library.so.0"});
  return library;
}

}  // namespace

TEST(LoadedLibrary, CallsReachTheLibrary) {
  ASSERT_TRUE(zlibLibrary().open());
  const char text[] = "Wikipedia";
  const uLong checksum = GX_LOADED_CALL(zlibLibrary(), adler32)(1, reinterpret_cast<const Bytef*>(text), 9);
  EXPECT_EQ(checksum, 0x11E60398u);
}

TEST(LoadedLibrary, MissingLibraryFailsOnceAndItsCallsDoNothing) {
  gxtest::LogCapture log;
  EXPECT_FALSE(missingLibrary().open());
  EXPECT_FALSE(missingLibrary().open());
  const uLong checksum = GX_LOADED_CALL(missingLibrary(), adler32)(1, nullptr, 0);
  EXPECT_EQ(checksum, 0u);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("the missing feature is not available: "), std::string::npos) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("libgx-no-such-library.so.0"), std::string::npos) << log.lines()[0];
}

TEST(LoadedLibrary, MissingNameIsLoggedAndNull) {
  gxtest::LogCapture log;
  EXPECT_EQ(zlibLibrary().symbol("gx_no_such_function"), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "compression: the installed libraries have no gx_no_such_function");
}
