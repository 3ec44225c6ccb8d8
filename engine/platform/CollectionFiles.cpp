// The deprecated collections made from files. They are defined here, beside the file
// utilities, rather than with the collections: reading a file goes through the search paths
// and the property-list reader, which sit above the core the collections belong to.
#include <new>

#include "base/Array.h"
#include "base/String.h"
#include "base/Value.h"
#include "platform/FileUtils.h"

namespace gx {

__Array* __Array::createWithContentsOfFile(const std::string& filename) {
  __Array* array = createWithContentsOfFileThreadSafe(filename);
  if (array) array->autorelease();
  return array;
}

__Array* __Array::createWithContentsOfFileThreadSafe(const std::string& filename) {
  ValueVector values = FileUtils::getInstance()->getValueVectorFromFile(filename);
  auto* array = new (std::nothrow) __Array();
  if (!array || !array->initWithCapacity(static_cast<ssize_t>(values.size()))) {
    delete array;
    return nullptr;
  }
  for (const Value& value : values) {
    auto* text = new (std::nothrow) __String(value.asString());
    if (!text) continue;
    array->addObject(text);
    text->release();
  }
  return array;
}

__String* __String::createWithContentsOfFile(const std::string& filename) {
  return create(FileUtils::getInstance()->getStringFromFile(filename));
}

}  // namespace gx
