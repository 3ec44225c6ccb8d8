// The XML form of armature data: positions with y negated, angles in degrees, key frames of
// child bones in armature space (converted here into parent space), start frames computed
// from the durations. Attributes that are missing or do not parse leave their field alone.
#include <cstring>
#include <mutex>
#include <vector>

#include <tinyxml2.h>

#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/DataReaderSupport.h"
#include "editor-support/studio/armature/TransformHelp.h"

namespace studio {

using tinyxml2::XMLElement;
using namespace armature_reading;

namespace {

// Pi / 180, so 90 degrees become about 1.5708. skewY is read with the negated factor, in line with
// the negated y.
constexpr float kXmlDegreesToRadians = 0.017453292f;
// From this XML version on, positions and pivots come from the "gx_" attributes.
constexpr float kVersionWithOwnAttributes = 2.0f;

// The version has to be in dataInfo before a position is read; exactly 2.0 already selects the
// "gx_" names. positionYName follows the same rule.
const char* positionXName(const DataReaderHelper::_DataInfo* dataInfo) {
  return dataInfo->xmlVersion >= kVersionWithOwnAttributes ? "gx_x" : "x";
}
const char* positionYName(const DataReaderHelper::_DataInfo* dataInfo) {
  return dataInfo->xmlVersion >= kVersionWithOwnAttributes ? "gx_y" : "y";
}

// The easing of "twE": "NaN" is linear, 2 is stored as 3; anything unparsable changes nothing.
void readEasing(const XMLElement* element, gx::tweenfunc::TweenType& easing) {
  const char* text = element->Attribute("twE");
  if (text == nullptr) return;
  // Tested before the integer query, because "NaN" does not parse as an integer and would
  // otherwise leave the easing unchanged.
  if (std::strcmp(text, "NaN") == 0) {
    easing = gx::tweenfunc::LINEAR;
    return;
  }
  int code = 0;
  if (element->QueryIntAttribute("twE", &code) != tinyxml2::XML_SUCCESS) return;
  easing = tweenTypeFromCode(code == 2 ? 3 : code);
}

struct BlendCode {
  int code;
  gx::BlendFunc blend;
};
const BlendCode kBlendCodes[] = {
    {0, {1, 771}},    // one, one minus source alpha (premultiplied alpha)
    {3, {774, 771}},  // destination colour, one minus source alpha
    {5, {1, 769}},    // one, one minus source colour
    {8, {770, 1}},    // source alpha, one (additive)
};

// A linear search over the short table. A code that is not listed, 7 for instance, gets the same
// pair as code 0.
gx::BlendFunc blendOfCode(int code) {
  for (const BlendCode& entry : kBlendCodes) {
    if (entry.code == code) return entry.blend;
  }
  return {1, 771};
}

// Percent channel x plus offset xM in 1/255, within the channel's range.
int colourTransformChannel(const XMLElement* transform, const char* percent, const char* offset) {
  int base = 100;
  int multiplier = 0;
  transform->QueryIntAttribute(percent, &base);
  transform->QueryIntAttribute(offset, &multiplier);
  return colourChannel(multiplier * 2.55 + base);
}

void setName(const XMLElement* element, std::string& name) {
  if (const char* text = element->Attribute("name")) name = text;
}

}  // namespace

// Armatures come before animations, since decodeAnimation looks up its armature in the manager and
// needs it to have been handed over by then. Text that does not parse, or that has no root
// element, adds nothing.
void DataReaderHelper::addDataFromCache(const std::string& content, _DataInfo* dataInfo) {
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (document.Parse(content.c_str(), content.size()) != tinyxml2::XML_SUCCESS) return;
  XMLElement* root = document.FirstChildElement();
  if (root == nullptr) return;
  // Read first, because the names of the position and pivot attributes depend on it. If it is
  // missing or unreadable, the value already in dataInfo stays and decides.
  root->QueryFloatAttribute("version", &dataInfo->xmlVersion);

  if (XMLElement* armatures = root->FirstChildElement("armatures")) {
    for (XMLElement* element = armatures->FirstChildElement("armature"); element != nullptr;
         element = element->NextSiblingElement("armature")) {
      handOver(decodeArmature(element, dataInfo), dataInfo);
    }
  }
  if (XMLElement* animations = root->FirstChildElement("animations")) {
    for (XMLElement* element = animations->FirstChildElement("animation"); element != nullptr;
         element = element->NextSiblingElement("animation")) {
      // An animation reads its armature from the manager: on the loader thread the lookup, the
      // decoding and the hand-over are one locked step, so the armature cannot go meanwhile.
      std::unique_lock<std::recursive_mutex> lock(addDataMutex(), std::defer_lock);
      // With a null request the lock is left unowned and its destructor does nothing. The mutex is
      // recursive, so code called within this step can lock it again on the same thread.
      if (dataInfo->request != nullptr) lock.lock();
      handOver(decodeAnimation(element, dataInfo), dataInfo);
    }
  }
  if (XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
    for (XMLElement* element = atlas->FirstChildElement("SubTexture"); element != nullptr;
         element = element->NextSiblingElement("SubTexture")) {
      handOver(decodeTexture(element, dataInfo), dataInfo);
    }
  }
}

ArmatureData* DataReaderHelper::decodeArmature(XMLElement* armatureXML, _DataInfo* dataInfo) {
  auto* armatureData = new ArmatureData();
  armatureData->init();
  setName(armatureXML, armatureData->name);
  for (XMLElement* boneXML = armatureXML->FirstChildElement("b"); boneXML != nullptr;
       boneXML = boneXML->NextSiblingElement("b")) {
    BoneData* boneData = decodeBone(boneXML, nullptr, dataInfo);
    armatureData->addBoneData(boneData);
    boneData->release();
  }
  return armatureData;
}

// Reads the name, parent, depth and displays. Positions in this form come with the key frames, so
// the bone's transform keeps its initial values; the parent element is not used.
BoneData* DataReaderHelper::decodeBone(XMLElement* boneXML, XMLElement* /*parentXML*/, _DataInfo* dataInfo) {
  auto* boneData = new BoneData();
  boneData->init();
  setName(boneXML, boneData->name);
  if (const char* parent = boneXML->Attribute("parent")) boneData->parentName = parent;
  boneXML->QueryIntAttribute("z", &boneData->zOrder);
  for (XMLElement* displayXML = boneXML->FirstChildElement("d"); displayXML != nullptr;
       displayXML = displayXML->NextSiblingElement("d")) {
    DisplayData* displayData = decodeBoneDisplay(displayXML, dataInfo);
    boneData->addDisplayData(displayData);
    displayData->release();
  }
  return boneData;
}

DisplayData* DataReaderHelper::decodeBoneDisplay(XMLElement* displayXML, _DataInfo* /*dataInfo*/) {
  int isArmature = 0;
  DisplayData* displayData = nullptr;
  // Anything but a readable non-zero number, a missing attribute included, gives a sprite.
  // displayType is not assigned here, so it stays as the object was constructed.
  if (displayXML->QueryIntAttribute("isArmature", &isArmature) == tinyxml2::XML_SUCCESS && isArmature != 0) {
    displayData = new ArmatureDisplayData();
  } else {
    displayData = new SpriteDisplayData();
  }
  if (const char* name = displayXML->Attribute("name")) displayData->displayName = name;
  return displayData;
}

AnimationData* DataReaderHelper::decodeAnimation(XMLElement* animationXML, _DataInfo* dataInfo) {
  auto* animationData = new AnimationData();
  setName(animationXML, animationData->name);
  // Armature and animation are matched by equal names. Without a match the pointer is null, and
  // decoding goes on with the frames left in the space they are stored in.
  ArmatureData* armatureData = ArmatureDataManager::getInstance()->getArmatureData(animationData->name);
  for (XMLElement* movementXML = animationXML->FirstChildElement("mov"); movementXML != nullptr;
       movementXML = movementXML->NextSiblingElement("mov")) {
    MovementData* movementData = decodeMovement(movementXML, armatureData, dataInfo);
    animationData->addMovement(movementData);
    movementData->release();
  }
  return animationData;
}

MovementData* DataReaderHelper::decodeMovement(XMLElement* movementXML, ArmatureData* armatureData,
                                               _DataInfo* dataInfo) {
  auto* movementData = new MovementData();
  setName(movementXML, movementData->name);
  movementXML->QueryIntAttribute("dr", &movementData->duration);
  movementXML->QueryIntAttribute("to", &movementData->durationTo);
  movementXML->QueryIntAttribute("drTW", &movementData->durationTween);
  int loop = 0;
  if (movementXML->QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS) movementData->loop = loop != 0;
  readEasing(movementXML, movementData->tweenEasing);

  for (XMLElement* trackXML = movementXML->FirstChildElement("b"); trackXML != nullptr;
       trackXML = trackXML->NextSiblingElement("b")) {
    const char* trackName = trackXML->Attribute("name");
    const std::string boneName = trackName != nullptr ? trackName : "";
    // The first track of a bone wins.
    if (movementData->getMovementBoneData(boneName) != nullptr) continue;

    BoneData* boneData = armatureData != nullptr ? armatureData->getBoneData(boneName) : nullptr;
    XMLElement* parentTrackXML = nullptr;
    if (boneData != nullptr && !boneData->parentName.empty()) {
      // The parent is taken as raw XML, not as a decoded track: its frames are needed in armature
      // space, while a decoded parent may already have been moved into its own parent's space.
      // This also makes the order of the tracks irrelevant. A bone without a parent, or whose
      // parent has no track in this movement, leaves the pointer null and its frames unconverted.
      for (XMLElement* candidate = movementXML->FirstChildElement("b"); candidate != nullptr;
           candidate = candidate->NextSiblingElement("b")) {
        const char* candidateName = candidate->Attribute("name");
        if (candidateName != nullptr && boneData->parentName == candidateName) {
          parentTrackXML = candidate;
          break;
        }
      }
    }
    MovementBoneData* track = decodeMovementBone(trackXML, parentTrackXML, boneData, dataInfo);
    movementData->addMovementBoneData(track);
    track->release();
  }
  return movementData;
}

// Builds the track in one pass over the child's frames while a second cursor moves forward through
// the parent's; both clocks start at 0 and add up durations.
MovementBoneData* DataReaderHelper::decodeMovementBone(XMLElement* movBoneXml, XMLElement* parentXml,
                                                       BoneData* boneData, _DataInfo* dataInfo) {
  auto* track = new MovementBoneData();
  track->init();
  movBoneXml->QueryFloatAttribute("sc", &track->scale);
  float delay = 0.0f;
  if (movBoneXml->QueryFloatAttribute("dl", &delay) == tinyxml2::XML_SUCCESS) {
    // A positive delay is lowered by one, so 5 becomes 4. The test keeps 0 from turning into -1.
    if (delay > 0) delay -= 1;
    track->delay = delay;
  }

  std::vector<XMLElement*> parentFrames;
  if (parentXml != nullptr) {
    for (XMLElement* frame = parentXml->FirstChildElement("f"); frame != nullptr;
         frame = frame->NextSiblingElement("f")) {
      parentFrames.push_back(frame);
    }
  }
  setName(movBoneXml, track->name);

  int total = 0;
  // Wider than int, because the parent's durations are added without the saturation that total
  // gets.
  long long parentTotal = 0;
  int parentDuration = 0;
  XMLElement* parentFrame = nullptr;
  size_t parentIndex = 0;
  for (XMLElement* frameXML = movBoneXml->FirstChildElement("f"); frameXML != nullptr;
       frameXML = frameXML->NextSiblingElement("f")) {
    if (parentXml != nullptr) {
      // The parent's key frame that covers this frame's start.
      while (parentIndex < parentFrames.size() &&
             !(parentFrame != nullptr && parentTotal <= total && total < parentTotal + parentDuration)) {
        // Steps to the next parent frame by adding the length of the one being left, which is 0
        // the first time. With parent frames of 5 and 10 and a child frame starting at 7, the
        // first covers 0 to 4, so the loop goes on to the second, which covers 5 to 14. Past the
        // parent's end the last frame stays selected. The cursor does not go back, so it relies on
        // child starts that do not decrease.
        parentTotal += parentDuration;
        parentFrame = parentFrames[parentIndex];
        parentFrame->QueryIntAttribute("dr", &parentDuration);
        ++parentIndex;
      }
    }
    FrameData* frameData = decodeFrame(frameXML, parentFrame, boneData, dataInfo);
    // The start is the sum of the durations before this frame, so it is taken before total grows:
    // durations 5 and 3 give starts 0 and 5 and a track duration of 8.
    frameData->frameIndex = total;
    total = saturatingAdd(total, frameData->duration);
    track->duration = static_cast<float>(total);
    track->addFrameData(frameData);
    frameData->release();
  }

  // Runs while the track holds just the key frames read from the file; the closing frame is added
  // afterwards.
  unwrapSkews(track);
  appendClosingFrame(track);
  return track;
}

FrameData* DataReaderHelper::decodeFrame(XMLElement* frameXML, XMLElement* parentFrameXml, BoneData* /*boneData*/,
                                         _DataInfo* dataInfo) {
  auto* frameData = new FrameData();
  if (const char* text = frameXML->Attribute("mov")) frameData->movementName = text;
  if (const char* text = frameXML->Attribute("evt")) frameData->eventName = text;
  if (const char* text = frameXML->Attribute("sd")) frameData->soundName = text;
  if (const char* text = frameXML->Attribute("sdE")) frameData->soundEffectName = text;
  frameXML->QueryBoolAttribute("tweenFrame", &frameData->isTween);

  // Scratch for numbers that are changed before being stored. It keeps an earlier result when a
  // query fails, so each use has to check for success first.
  float value = 0.0f;
  frameXML->QueryFloatAttribute(positionXName(dataInfo), &frameData->x);
  if (frameXML->QueryFloatAttribute(positionYName(dataInfo), &value) == tinyxml2::XML_SUCCESS) frameData->y = -value;
  frameXML->QueryFloatAttribute("cX", &frameData->scaleX);
  frameXML->QueryFloatAttribute("cY", &frameData->scaleY);
  if (frameXML->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS) frameData->skewX = value * kXmlDegreesToRadians;
  if (frameXML->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS) {
    // A "kY" of 90 gives about -1.5708, where a "kX" of 90 gives +1.5708.
    frameData->skewY = value * -kXmlDegreesToRadians;
  }
  frameXML->QueryIntAttribute("dr", &frameData->duration);
  frameXML->QueryIntAttribute("dI", &frameData->displayIndex);
  frameXML->QueryIntAttribute("z", &frameData->zOrder);
  frameXML->QueryFloatAttribute("twR", &frameData->tweenRotation);

  // Without a readable "bd" the frame keeps its initial blend; the fallback in blendOfCode is for
  // numbers the table lacks.
  int blendCode = 0;
  if (frameXML->QueryIntAttribute("bd", &blendCode) == tinyxml2::XML_SUCCESS) {
    frameData->blendFunc = blendOfCode(blendCode);
  }

  if (XMLElement* colour = frameXML->FirstChildElement("colorTransform")) {
    frameData->a = colourTransformChannel(colour, "a", "aM");
    frameData->r = colourTransformChannel(colour, "r", "rM");
    frameData->g = colourTransformChannel(colour, "g", "gM");
    frameData->b = colourTransformChannel(colour, "b", "bM");
    frameData->hasColor = true;
  }
  readEasing(frameXML, frameData->tweenEasing);

  // The parent is read with the same names, signs and units as the frame, so that both are in one
  // space when transformFromParent changes the frame in place. This must follow the reading of the
  // frame's own values. The parent's scale is not read and stays at BaseData's initial value.
  if (parentFrameXml != nullptr) {
    BaseData parent;
    parentFrameXml->QueryFloatAttribute(positionXName(dataInfo), &parent.x);
    if (parentFrameXml->QueryFloatAttribute(positionYName(dataInfo), &value) == tinyxml2::XML_SUCCESS) {
      parent.y = -value;
    }
    if (parentFrameXml->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS) {
      parent.skewX = value * kXmlDegreesToRadians;
    }
    if (parentFrameXml->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS) {
      parent.skewY = value * -kXmlDegreesToRadians;
    }
    TransformHelp::transformFromParent(*frameData, parent);
  }
  return frameData;
}

TextureData* DataReaderHelper::decodeTexture(XMLElement* textureXML, _DataInfo* dataInfo) {
  auto* textureData = new TextureData();
  textureData->init();
  setName(textureXML, textureData->name);
  const bool own = dataInfo->xmlVersion >= kVersionWithOwnAttributes;
  float pivotX = 0.0f;
  float pivotY = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  textureXML->QueryFloatAttribute(own ? "gx_pX" : "pX", &pivotX);
  textureXML->QueryFloatAttribute(own ? "gx_pY" : "pY", &pivotY);
  textureXML->QueryFloatAttribute("width", &width);
  textureXML->QueryFloatAttribute("height", &height);
  // A side of 0 would make the pivot non-finite: it stays in the middle instead.
  textureData->pivotX = width != 0.0f ? pivotX / width : 0.5f;
  // Pivots become fractions of the size, and the vertical one is flipped to count from the
  // opposite edge: a height of 80 and a pivot of 20 give 60 / 80 = 0.75, while the same numbers
  // for the width give 0.25.
  textureData->pivotY = height != 0.0f ? (height - pivotY) / height : 0.5f;

  for (XMLElement* contourXML = textureXML->FirstChildElement("con"); contourXML != nullptr;
       contourXML = contourXML->NextSiblingElement("con")) {
    ContourData* contourData = decodeContour(contourXML, dataInfo);
    textureData->addContourData(contourData);
    contourData->release();
  }
  return textureData;
}

// Vertices keep their document order, unlike in the JSON form, which reverses its list. y is
// negated as for positions, and a missing coordinate counts as 0, since both variables start there
// for each vertex.
ContourData* DataReaderHelper::decodeContour(XMLElement* contourXML, _DataInfo* /*dataInfo*/) {
  auto* contourData = new ContourData();
  contourData->init();
  for (XMLElement* vertexXML = contourXML->FirstChildElement("con_vt"); vertexXML != nullptr;
       vertexXML = vertexXML->NextSiblingElement("con_vt")) {
    float x = 0.0f;
    float y = 0.0f;
    vertexXML->QueryFloatAttribute("x", &x);
    vertexXML->QueryFloatAttribute("y", &y);
    gx::Vec2 vertex(x, -y);
    contourData->addVertex(vertex);
  }
  return contourData;
}

}  // namespace studio
