// The skeleton runtime's JSON parser alone: any text parses or fails, and the tree it gives
// can be walked and looked up without harm.
#include <string>

#include "FuzzSupport.h"
#include "editor-support/skel/Json.h"

namespace {

// Visits every node as the reader does: members by name, values by kind.
void walk(skel::Json* node) {
  for (; node != nullptr; node = node->next) {
    if (node->name != nullptr) (void)skel::Json_getItem(node, node->name);
    (void)skel::Json_getString(node, "name", nullptr);
    (void)skel::Json_getInt(node, "offset", 0);
    walk(node->child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  const std::string text(reinterpret_cast<const char*>(data), size);  // zero-terminated
  const char* error = nullptr;
  skel::Json* root = skel::Json_create(text.c_str(), &error);
  if (root == nullptr) return 0;
  walk(root);
  skel::Json_dispose(root);
  return 0;
}
