// What the three armature-data fuzz targets share: a reading context as the calling thread's
// road makes it, and the manager (with everything the input added) gone after each input. The
// manager's sprite-sheet flag is off, so no sheet is looked up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"

namespace gxfuzz {

template <class Decode>
int decodeArmatureData(Decode decode) {
  quietLog();
  emptyBundle();
  studio::DataReaderHelper::_DataInfo dataInfo;
  dataInfo.configPath = "fuzz/armature";
  dataInfo.basePath = "fuzz/";
  decode(&dataInfo);
  studio::ArmatureDataManager::destroyInstance();
  endFrame();
  return 0;
}

}  // namespace gxfuzz
