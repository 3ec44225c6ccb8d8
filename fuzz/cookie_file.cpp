// Reading a cookie file back into the HTTP client's jar, then matching and writing it again:
// no line, however malformed, may crash or hang the reader.
#include <string>

#include "FuzzSupport.h"
#include "network/HttpCookie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  gx::network::HttpCookie jar;
  jar.readText(std::string(reinterpret_cast<const char*>(data), size));
  jar.getMatchCookie("https://www.example.com/a/b?c=d", 1000);
  jar.getMatchCookie("http://127.0.0.1:8080/", 1000);
  jar.fileText();
  return 0;
}
