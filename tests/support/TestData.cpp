/*
 * Joins names onto two root folders fixed at build time, and reads files in binary so no byte is
 * translated.
 */
#include "support/TestData.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace gxtest {

std::string dataPath(const std::string& relative) {
  return std::string(GX_TEST_DATA_DIR) + "/" + relative;
}

std::string scratchDir(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(GX_TEST_BINARY_DIR) / "scratch" / name;
  // Wipes the folder, so a second call with one name destroys the first call's files.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace gxtest
