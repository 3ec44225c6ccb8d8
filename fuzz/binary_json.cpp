// The binary form of the editor's JSON documents: bind the bytes and walk every node the
// root reaches, reading each node's type, name and value as the readers do.
#include <cstring>

#include "FuzzSupport.h"
#include "editor-support/studio/CocoLoader.h"

namespace {

// Touches every byte of a text, so that the sanitizers see a string that is not terminated.
size_t walk(const studio::CocoLoader& loader, const studio::stExpCocoNode* node) {
  size_t total = static_cast<size_t>(node->GetType(&loader));
  total += std::strlen(node->GetName(&loader)) + std::strlen(node->GetValue(&loader));
  const studio::stExpCocoNode* children = node->GetChildArray(&loader);
  for (int i = 0; i < node->GetChildNum(); ++i) total += walk(loader, &children[i]);
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  studio::CocoLoader loader;
  if (!loader.ReadCocoBinBuff(reinterpret_cast<const char*>(data), size)) return 0;
  volatile size_t total = walk(loader, loader.GetRootNode());
  (void)total;
  return 0;
}
