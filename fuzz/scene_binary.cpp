// 1.x scenes in the binary form: positional game objects, components and triggers through the
// scene reader's file entry, and the triggers' conversion back to JSON text.
#include <rapidjson/document.h>

#include "SceneFuzz.h"
#include "editor-support/studio/components/TriggerMng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::readScene("input.csb", data, size);
  studio::CocoLoader loader;
  if (loader.ReadCocoBinBuff(reinterpret_cast<const char*>(data), size)) {
    studio::stExpCocoNode* root = loader.GetRootNode();
    rapidjson::Document document;
    studio::TriggerMng::getInstance()->buildJson(document, &loader, root->GetChildArray(&loader));
    studio::TriggerMng::destroyInstance();
  }
  return 0;
}
