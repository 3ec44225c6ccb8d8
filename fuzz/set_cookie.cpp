// A server's Set-Cookie field, as the HTTP client parses it before the jar takes it.
#include <string>

#include "FuzzSupport.h"
#include "network/HttpCookie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  const std::string field(reinterpret_cast<const char*>(data), size);
  gx::network::CookiesInfo cookie;
  gx::network::HttpCookie jar;
  if (gx::network::HttpCookie::parseSetCookie(field, "https://www.site.test/a/b", 1000, &cookie)) {
    jar.updateOrAddCookie(&cookie);
    jar.getMatchCookie("https://www.site.test/a/b/c", 1000);
  }
  return 0;
}
