// The script object's parser of response header text (a status line and "Name: value" lines,
// as the HTTP client hands them over), fed arbitrary text.
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "scripting/lua-bindings/manual/lua_xml_http_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  auto* request = new gx::LuaMinXmlHttpRequest();
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(lines, line);) request->_gotHeader(line);
  request->getHttpHeader();
  request->release();
  return 0;
}
