// The JSON form of armature data: positions as stored times the document's content scale,
// angles in radians, start frames stored from version 0.3 on. Every member is read through
// the accessors with defaults, so a missing member, a null and a value of the wrong kind all
// take the default.
#include <cstring>

#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/JsonDocument.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/DataReaderSupport.h"

namespace studio {

using namespace armature_reading;

namespace {


DictionaryHelper& json() { return *DictionaryHelper::getInstance(); }

// The lookup gets a null default, which becomes an empty string here, because building a
// std::string from a null pointer is undefined.
std::string stringOf(const rapidjson::Value& value, const char* key) {
  const char* text = json().getStringValue_json(value, key, nullptr);
  return text != nullptr ? text : "";
}

// The product is formed in double and narrowed once at the end. With a content scale of 2, a
// stored 10.5 becomes 21.
float scaledPosition(const rapidjson::Value& value, const char* key, float contentScale) {
  return narrowToFloat(static_cast<double>(json().getFloatValue_json(value, key, 0.0f)) * contentScale);
}

// Runs `decode` on element i of the array member `key`, for every i.
template <class Decode>
void forEachElement(const rapidjson::Value& value, const char* key, Decode decode) {
  const int count = json().getArrayCount_json(value, key, 0);
  for (int i = 0; i < count; ++i) decode(json().getDictionaryFromArray_json(value, key, i));
}


}  // namespace

// Armatures must be decoded before animations: decodeArmature writes its version into dataInfo,
// and decodeNode, decodeFrame and decodeMovementBone read it from there. When a document holds
// several armatures, the version of the last one is in force for its animations. Textures depend
// on neither the version nor the scale.
void DataReaderHelper::addDataFromJsonCache(const std::string& fileContent, _DataInfo* dataInfo) {
  const char* text = fileContent.c_str();
  size_t size = fileContent.size();
  // A leading UTF-8 byte order mark is skipped. The size test keeps memcmp inside the text, and
  // pointer and size move by the same 3 bytes so that the end of the text stays where it was.
  if (size > 2 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    size -= 3;
  }
  rapidjson::Document document;
  parseJsonDocument(document, text, size, dataInfo->configPath);

  // Has to be set before the first element is decoded, since scaledPosition multiplies bone, skin
  // and frame positions by it.
  dataInfo->contentScale = json().getFloatValue_json(document, "content_scale", 1.0f);

  forEachElement(document, "armature_data",
                 [&](const rapidjson::Value& element) { handOver(decodeArmature(element, dataInfo), dataInfo); });
  forEachElement(document, "animation_data",
                 [&](const rapidjson::Value& element) { handOver(decodeAnimation(element, dataInfo), dataInfo); });
  forEachElement(document, "texture_data",
                 [&](const rapidjson::Value& element) { handOver(decodeTexture(element), dataInfo); });

  if (!autoLoadsSpriteSheets(dataInfo)) return;
  const int count = json().getArrayCount_json(document, "config_file_path", 0);
  for (int i = 0; i < count; ++i) {
    const char* path = json().getStringValueFromArray_json(document, "config_file_path", i, nullptr);
    // The list ends at the first entry that is not a string: with "a", null, "b" the sheet for "a"
    // is added and "b" is not reached.
    if (path == nullptr) break;
    addSpriteSheet(path, dataInfo, true);
  }
}

ArmatureData* DataReaderHelper::decodeArmature(const rapidjson::Value& value, _DataInfo* dataInfo) {
  auto* armatureData = new ArmatureData();
  armatureData->init();
  armatureData->name = stringOf(value, "name");
  const float version = json().getFloatValue_json(value, "version", 0.1f);
  armatureData->dataVersion = version;
  // Set before the bones, because decodeNode picks the place of the colour by this version. An
  // armature without a version counts as 0.1, so its animations are read with durations instead of
  // start frames.
  dataInfo->armatureVersion = version;
  forEachElement(value, "bone_data", [&](const rapidjson::Value& element) {
    BoneData* boneData = decodeBone(element, dataInfo);
    armatureData->addBoneData(boneData);
    // Gives up the reference from `new` once the bone has been added, so boneData must not be used
    // past this point. The displays, movements, tracks and contours below follow the same pattern.
    boneData->release();
  });
  return armatureData;
}

BoneData* DataReaderHelper::decodeBone(const rapidjson::Value& value, _DataInfo* dataInfo) {
  auto* boneData = new BoneData();
  boneData->init();
  decodeNode(boneData, value, dataInfo);
  boneData->name = stringOf(value, "name");
  boneData->parentName = stringOf(value, "parent");
  forEachElement(value, "display_data", [&](const rapidjson::Value& element) {
    DisplayData* displayData = decodeBoneDisplay(element, dataInfo);
    boneData->addDisplayData(displayData);
    displayData->release();
  });
  return boneData;
}

// Shared by bones and frames, and dependent on dataInfo already holding the content scale and the
// armature version. A missing scale is 1 and the other transform values default to 0, so an empty
// node is an identity transform.
void DataReaderHelper::decodeNode(BaseData* node, const rapidjson::Value& value, _DataInfo* dataInfo) {
  node->x = scaledPosition(value, "x", dataInfo->contentScale);
  node->y = scaledPosition(value, "y", dataInfo->contentScale);
  node->zOrder = json().getIntValue_json(value, "z", 0);
  node->skewX = json().getFloatValue_json(value, "kX", 0.0f);
  node->skewY = json().getFloatValue_json(value, "kY", 0.0f);
  node->scaleX = json().getFloatValue_json(value, "cX", 1.0f);
  node->scaleY = json().getFloatValue_json(value, "cY", 1.0f);

  const rapidjson::Value* colour = nullptr;
  if (dataInfo->armatureVersion < kVersionWithColorMember) {
    // Old files keep the colour as the node's first element.
    if (value.IsArray() && value.Size() > 0) colour = &value[0];
  } else if (json().checkObjectExist_json(value, "color")) {
    colour = &json().getSubDictionary_json(value, "color");
  }
  // The flag is set just for a node that has a colour; otherwise the channels and hasColor keep
  // what the object was constructed with. Missing channels count as 255, so a colour with nothing
  // but "a": 128 is half-transparent white.
  if (colour != nullptr) {
    node->a = colourChannel(json().getIntValue_json(*colour, "a", 255));
    node->r = colourChannel(json().getIntValue_json(*colour, "r", 255));
    node->g = colourChannel(json().getIntValue_json(*colour, "g", 255));
    node->b = colourChannel(json().getIntValue_json(*colour, "b", 255));
    node->hasColor = true;
  }
}

DisplayData* DataReaderHelper::decodeBoneDisplay(const rapidjson::Value& value, _DataInfo* dataInfo) {
  const int displayType = json().getIntValue_json(value, "displayType", DISPLAY_SPRITE);
  DisplayData* displayData = nullptr;
  switch (displayType) {
    case DISPLAY_SPRITE: {
      auto* sprite = new SpriteDisplayData();
      sprite->displayName = stringOf(value, "name");
      const rapidjson::Value& skin = json().getDictionaryFromArray_json(value, "skin_data", 0);
      // A display may come without a skin, and then skinData keeps its initial values. The first
      // element of "skin_data" is the one used; further ones are ignored.
      if (json().checkObjectExist_json(skin)) {
        BaseData& skinData = sprite->skinData;
        skinData.x = scaledPosition(skin, "x", dataInfo->contentScale);
        skinData.y = scaledPosition(skin, "y", dataInfo->contentScale);
        skinData.scaleX = json().getFloatValue_json(skin, "cX", 1.0f);
        skinData.scaleY = json().getFloatValue_json(skin, "cY", 1.0f);
        skinData.skewX = json().getFloatValue_json(skin, "kX", 0.0f);
        skinData.skewY = json().getFloatValue_json(skin, "kY", 0.0f);
      }
      displayData = sprite;
      break;
    }
    case DISPLAY_ARMATURE:
      displayData = new ArmatureDisplayData();
      displayData->displayName = stringOf(value, "name");
      break;
    case DISPLAY_PARTICLE:
      displayData = new ParticleDisplayData();
      // The path is joined by plain concatenation, so basePath has to bring its own separator:
      // "fx/" and "smoke.plist" give "fx/smoke.plist".
      displayData->displayName = dataInfo->basePath + stringOf(value, "plist");
      break;
    // An unknown type still yields an object, without a name from the file, so displayData is not
    // null when it is written to below.
    default:
      displayData = new SpriteDisplayData();
      break;
  }
  displayData->displayType = displayType;
  return displayData;
}

AnimationData* DataReaderHelper::decodeAnimation(const rapidjson::Value& value, _DataInfo* dataInfo) {
  auto* animationData = new AnimationData();
  animationData->name = stringOf(value, "name");
  forEachElement(value, "mov_data", [&](const rapidjson::Value& element) {
    MovementData* movementData = decodeMovement(element, dataInfo);
    animationData->addMovement(movementData);
    movementData->release();
  });
  return animationData;
}

MovementData* DataReaderHelper::decodeMovement(const rapidjson::Value& value, _DataInfo* dataInfo) {
  auto* movementData = new MovementData();
  movementData->name = stringOf(value, "name");
  movementData->duration = json().getIntValue_json(value, "dr", 0);
  movementData->durationTo = json().getIntValue_json(value, "to", 0);
  movementData->durationTween = json().getIntValue_json(value, "drTW", 0);
  movementData->loop = json().getBooleanValue_json(value, "lp", true);
  // The scale counts only beside a duration.
  if (json().checkObjectExist_json(value, "dr")) movementData->scale = json().getFloatValue_json(value, "sc", 1.0f);
  movementData->tweenEasing = tweenTypeFromCode(json().getIntValue_json(value, "twE", 0));
  forEachElement(value, "mov_bone_data", [&](const rapidjson::Value& element) {
    MovementBoneData* track = decodeMovementBone(element, dataInfo);
    movementData->addMovementBoneData(track);
    track->release();
  });
  return movementData;
}

MovementBoneData* DataReaderHelper::decodeMovementBone(const rapidjson::Value& value, _DataInfo* dataInfo) {
  auto* track = new MovementBoneData();
  track->init();
  track->delay = json().getFloatValue_json(value, "dl", 0.0f);
  track->name = stringOf(value, "name");
  const float version = dataInfo->armatureVersion;
  forEachElement(value, "frame_data", [&](const rapidjson::Value& element) {
    FrameData* frameData = decodeFrame(element, dataInfo);
    addTrackFrame(track, frameData, version);
  });
  // Runs once all frames are in the track, with the same version that told decodeFrame whether
  // they carry durations or start frames.
  finishTrack(track, version);
  return track;
}

FrameData* DataReaderHelper::decodeFrame(const rapidjson::Value& value, _DataInfo* dataInfo) {
  auto* frameData = new FrameData();
  decodeNode(frameData, value, dataInfo);
  frameData->tweenEasing = tweenTypeFromCode(json().getIntValue_json(value, "twE", 0));
  frameData->displayIndex = json().getIntValue_json(value, "dI", 0);
  frameData->blendFunc.src = static_cast<GLenum>(json().getIntValue_json(value, "bd_src", 1));
  frameData->blendFunc.dst = static_cast<GLenum>(json().getIntValue_json(value, "bd_dst", 771));
  frameData->isTween = json().getBooleanValue_json(value, "tweenFrame", true);
  frameData->eventName = stringOf(value, "evt");
  // A frame carries one of the two, and the other field keeps its initial value. Two frames
  // lasting 5 and 3 are stored as "dr" 5 and 3 in an old file, and as "fi" 0 and 5 in a newer one.
  if (dataInfo->armatureVersion < kVersionWithStartFrames) {
    frameData->duration = json().getIntValue_json(value, "dr", 1);
  } else {
    frameData->frameIndex = json().getIntValue_json(value, "fi", 0);
  }
  const int count = json().getArrayCount_json(value, "twEP", 0);
  // Array and count are set together, so the count written here matches the array's length. An
  // empty or missing "twEP" allocates nothing.
  if (count > 0) {
    frameData->easingParams = std::make_unique<float[]>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      frameData->easingParams[i] = json().getFloatValueFromArray_json(value, "twEP", i, 0.0f);
    }
    frameData->easingParamCount = count;
  }
  return frameData;
}

// Sizes are taken without the content scale, and the pivot is used as stored, whereas the XML
// reader divides it by the texture's size.
TextureData* DataReaderHelper::decodeTexture(const rapidjson::Value& value) {
  auto* textureData = new TextureData();
  textureData->init();
  textureData->name = stringOf(value, "name");
  textureData->width = json().getFloatValue_json(value, "width", 0.0f);
  textureData->height = json().getFloatValue_json(value, "height", 0.0f);
  textureData->pivotX = json().getFloatValue_json(value, "pX", 0.0f);
  textureData->pivotY = json().getFloatValue_json(value, "pY", 0.0f);
  forEachElement(value, "contour_data", [&](const rapidjson::Value& element) {
    ContourData* contourData = decodeContour(element);
    textureData->addContourData(contourData);
    contourData->release();
  });
  return textureData;
}

// Walking the array from its end adds stored A, B, C as C, B, A. A missing array gives a start
// index of -1 and a contour to which no vertex is added. Coordinates are neither scaled nor
// flipped.
ContourData* DataReaderHelper::decodeContour(const rapidjson::Value& value) {
  auto* contourData = new ContourData();
  contourData->init();
  // Stored last vertex first.
  for (int i = json().getArrayCount_json(value, "vertex", 0) - 1; i >= 0; --i) {
    const rapidjson::Value& vertexValue = json().getDictionaryFromArray_json(value, "vertex", i);
    gx::Vec2 vertex(json().getFloatValue_json(vertexValue, "x", 0.0f), json().getFloatValue_json(vertexValue, "y", 0.0f));
    contourData->addVertex(vertex);
  }
  return contourData;
}

}  // namespace studio
