// Runs one script test: `gx_lua_runner tests/lua/<name>.lua`. Exit status 0 when the script
// ran to its end and every check held.
#include <cstdio>

#include "LuaHarness.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCRIPT.lua\n", argv[0]);
    return 2;
  }
  bool passed = false;
  {
    gxtest::LuaHarness harness(gxtest::LuaHarness::wantsPlatformView(argv[1]));
    passed = harness.runScript(argv[1]);
  }
  return passed ? 0 : 1;
}
