// The XML form of armature data, decoded as the calling thread's road does, then played.
#include <string>

#include "ArmatureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return gxfuzz::decodeArmatureData(size, [&](studio::DataReaderHelper::_DataInfo* dataInfo) {
    studio::DataReaderHelper::addDataFromCache(std::string(reinterpret_cast<const char*>(data), size), dataInfo);
  });
}
