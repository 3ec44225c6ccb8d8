// The binary form of armature data: the JSON document's tree as CocoLoader nodes, every scalar
// as text. Members are found by walking an object's members in file order (a key given twice
// is applied twice); a few are read by position. A missing member leaves the record's own
// default. The loader checked every offset when it bound, so walking is safe; positional
// reads check the member count first.
#include <cstring>

#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/DataReaderSupport.h"

namespace studio {

using namespace armature_reading;

namespace {

// The readers test for these two types only where a wrong shape would matter. Walking does not
// look at the type: Members takes the children of an object and of an array alike, so a member of
// another kind simply yields what children it has.
constexpr int kTypeObject = 3;
constexpr int kTypeArray = 4;

// The members (or elements) of a node, walked in file order.
struct Members {
  // Both values are fetched once and the node itself is not kept. The node must not be null, so a
  // caller passing a result of at() has to check the count first.
  Members(CocoLoader* cocoLoader, stExpCocoNode* node)
      : loader(cocoLoader), first(node->GetChildArray(cocoLoader)), count(node->GetChildNum()) {}
  stExpCocoNode* begin() const { return first; }
  // With no child array the end equals the begin, so a range-for over a childless node does
  // nothing and no offset is added to a null pointer.
  stExpCocoNode* end() const { return first + (first != nullptr ? count : 0); }
  // Only the upper bound is tested, so a negative index must not be passed. With a count of 2,
  // at(1) is the second member and at(2) is null.
  stExpCocoNode* at(int index) const { return index < count ? first + index : nullptr; }

  CocoLoader* loader;
  // Points into the loader's nodes, so it must not be used once the loader is gone.
  stExpCocoNode* first;
  int count;
};

bool named(CocoLoader* loader, const stExpCocoNode& node, const char* key) {
  return std::strcmp(node.GetName(loader), key) == 0;
}

// The product is formed in double, where two large floats cannot overflow, and only then narrowed.
// A text of "12.5" with a scale of 2 gives 25.
float scaledPosition(const char* text, float contentScale) {
  return narrowToFloat(static_cast<double>(textToFloat(text)) * contentScale);
}

// The binary flags are true unless given as something other than "1".
bool flagOf(const char* text) { return std::strcmp(text, "1") == 0; }

// An object of exactly four members gives a, r, g, b by position; anything else with children
// still marks the colour as meant, with the channels left.
void readColour(BaseData* node, CocoLoader* loader, stExpCocoNode& colour) {
  node->hasColor = true;
  // This test is what allows the four unchecked at() results below to be dereferenced.
  if (colour.GetType(loader) != kTypeObject || colour.GetChildNum() != 4) return;
  Members channels(loader, &colour);
  // The channels' names are not compared, so the file's order alone decides: a file that stored r
  // first would have it read as alpha.
  node->a = colourChannel(textToInt(channels.at(0)->GetValue(loader)));
  node->r = colourChannel(textToInt(channels.at(1)->GetValue(loader)));
  node->g = colourChannel(textToInt(channels.at(2)->GetValue(loader)));
  node->b = colourChannel(textToInt(channels.at(3)->GetValue(loader)));
}


}  // namespace

// Works in two passes over the root's members: the first decodes the records and hands them over,
// the second adds the sprite sheets. The scale and the armature version travel to the nested
// decoders through dataInfo, so the order of the members in the file matters. The loader is local,
// so no node pointer may be kept after the return.
void DataReaderHelper::addDataFromBinaryCache(const char* fileContent, size_t size, _DataInfo* dataInfo) {
  CocoLoader loader;
  if (!loader.ReadCocoBinBuff(fileContent, size)) return;
  stExpCocoNode* root = loader.GetRootNode();
  // A root that is an array has no named members to find, so it is refused before dataInfo is
  // touched.
  if (root == nullptr || root->GetType(&loader) != kTypeObject) return;

  // The context starts with a scale of 0, which would collapse every position to the origin in a
  // file that has no "content_scale".
  dataInfo->contentScale = 1.0f;
  Members members(&loader, root);
  for (stExpCocoNode& member : members) {
    const char* key = member.GetName(&loader);
    if (std::strcmp(key, "content_scale") == 0) {
      // Reaches only the records decoded after it. If "armature_data" stands earlier in the file,
      // an x of 100 there stays 100 whatever scale follows.
      dataInfo->contentScale = textToFloat(member.GetValue(&loader));
    } else if (std::strcmp(key, "armature_data") == 0) {
      // The temporary Members lives until the range-for ends, so its iterators stay valid
      // throughout the body.
      for (stExpCocoNode& element : Members(&loader, &member)) {
        // An armature with too few members comes back null and is skipped, while the elements
        // after it are still decoded.
        if (ArmatureData* armatureData = decodeArmature(&loader, &element, dataInfo)) handOver(armatureData, dataInfo);
      }
    } else if (std::strcmp(key, "animation_data") == 0) {
      for (stExpCocoNode& element : Members(&loader, &member)) {
        // The frames inside depend on the armature version in dataInfo, which is the one left by
        // the last armature decoded before this point.
        handOver(decodeAnimation(&loader, &element, dataInfo), dataInfo);
      }
    } else if (std::strcmp(key, "texture_data") == 0) {
      for (stExpCocoNode& element : Members(&loader, &member)) handOver(decodeTexture(&loader, &element), dataInfo);
    }
  }

  if (members.count == 0 || !autoLoadsSpriteSheets(dataInfo)) return;
  // A second walk, so that every record has been handed over before the first sheet is added,
  // wherever "config_file_path" stands in the file.
  for (stExpCocoNode& member : members) {
    if (!named(&loader, member, "config_file_path")) continue;
    // No particle test on this road: every listed sheet is added.
    for (stExpCocoNode& element : Members(&loader, &member)) addSpriteSheet(element.GetValue(&loader), dataInfo, false);
  }
}

ArmatureData* DataReaderHelper::decodeArmature(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo) {
  Members members(cocoLoader, cocoNode);
  // The version, the name and the bones stand 2nd, 3rd and 4th.
  if (members.count < 4) return nullptr;
  // Allocated only after the count check, so the early null return has nothing to free.
  auto* armatureData = new ArmatureData();
  armatureData->init();
  const float version = textToFloat(members.at(1)->GetValue(cocoLoader));
  armatureData->dataVersion = version;
  // Must be stored before the bones are decoded, because decodeNode reads it to choose how their
  // colour is found.
  dataInfo->armatureVersion = version;
  armatureData->name = members.at(2)->GetValue(cocoLoader);
  for (stExpCocoNode& element : Members(cocoLoader, members.at(3))) {
    BoneData* boneData = decodeBone(cocoLoader, &element, dataInfo);
    armatureData->addBoneData(boneData);
    // Drops the decoder's own reference once the armature has been given the bone. The same
    // add-then-release pair ends the loops for displays, movements, tracks and contours.
    boneData->release();
  }
  return armatureData;
}

// Walks the node twice: decodeNode takes the transform and colour, then the loop here takes the
// bone's own members. Neither pass minds the keys meant for the other.
BoneData* DataReaderHelper::decodeBone(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo) {
  auto* boneData = new BoneData();
  boneData->init();
  decodeNode(boneData, cocoLoader, cocoNode, dataInfo);
  for (stExpCocoNode& member : Members(cocoLoader, cocoNode)) {
    const char* key = member.GetName(cocoLoader);
    if (std::strcmp(key, "name") == 0) {
      boneData->name = member.GetValue(cocoLoader);
    } else if (std::strcmp(key, "parent") == 0) {
      boneData->parentName = member.GetValue(cocoLoader);
    } else if (std::strcmp(key, "display_data") == 0) {
      for (stExpCocoNode& element : Members(cocoLoader, &member)) {
        DisplayData* displayData = decodeBoneDisplay(cocoLoader, &element, dataInfo);
        // A display without a type is left out with no placeholder, so the bone is given fewer
        // displays than the file lists.
        if (displayData == nullptr) continue;
        boneData->addDisplayData(displayData);
        displayData->release();
      }
    }
  }
  return boneData;
}

// Shared by bones and frames. Expects contentScale and armatureVersion to be set in dataInfo
// already. Only x and y are multiplied by the content scale; skew and scale factors are taken as
// they stand.
void DataReaderHelper::decodeNode(BaseData* node, CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                  _DataInfo* dataInfo) {
  Members members(cocoLoader, cocoNode);
  const float scale = dataInfo->contentScale;
  // Picks one of two ways to find the colour: by its key during the walk, or by position after it.
  // Only one of them runs for a given version.
  const bool colorMember = dataInfo->armatureVersion >= kVersionWithColorMember;
  for (stExpCocoNode& member : members) {
    const char* key = member.GetName(cocoLoader);
    const char* text = member.GetValue(cocoLoader);
    if (std::strcmp(key, "x") == 0) {
      node->x = scaledPosition(text, scale);
    } else if (std::strcmp(key, "y") == 0) {
      node->y = scaledPosition(text, scale);
    } else if (std::strcmp(key, "z") == 0) {
      node->zOrder = textToInt(text);
    } else if (std::strcmp(key, "kX") == 0) {
      node->skewX = textToFloat(text);
    } else if (std::strcmp(key, "kY") == 0) {
      node->skewY = textToFloat(text);
    } else if (std::strcmp(key, "cX") == 0) {
      node->scaleX = textToFloat(text);
    } else if (std::strcmp(key, "cY") == 0) {
      node->scaleY = textToFloat(text);
    } else if (colorMember && std::strcmp(key, "color") == 0) {
      readColour(node, cocoLoader, member);
    }
  }
  // Old files keep the colour as the node's first member.
  if (!colorMember && members.count > 0 && members.first->GetChildNum() > 0) {
    // The child count tells a colour from a plain scalar: if the first member is a simple "x", it
    // has no children and the node is left without a colour.
    readColour(node, cocoLoader, *members.first);
  }
}

DisplayData* DataReaderHelper::decodeBoneDisplay(CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                                 _DataInfo* dataInfo) {
  Members members(cocoLoader, cocoNode);
  // The type is accepted only as the second member and under its own key. The count check comes
  // first because at(1) would otherwise be null.
  if (members.count < 2 || !named(cocoLoader, *members.at(1), "displayType")) return nullptr;
  const int displayType = textToInt(members.at(1)->GetValue(cocoLoader));
  const char* name = members.at(0)->GetValue(cocoLoader);

  DisplayData* displayData = nullptr;
  switch (displayType) {
    case DISPLAY_SPRITE: {
      auto* sprite = new SpriteDisplayData();
      sprite->displayName = name;
      // Null when the display has just a name and a type; the sprite then keeps its default skin.
      stExpCocoNode* skins = members.at(2);
      if (skins != nullptr && skins->GetType(cocoLoader) == kTypeArray && skins->GetChildNum() > 0) {
        BaseData& skinData = sprite->skinData;
        // GetChildArray points at the array's first element, so only that skin is read and further
        // ones are ignored. The child count tested above guarantees that it exists.
        for (stExpCocoNode& member : Members(cocoLoader, skins->GetChildArray(cocoLoader))) {
          const char* key = member.GetName(cocoLoader);
          const char* text = member.GetValue(cocoLoader);
          if (std::strcmp(key, "x") == 0) {
            skinData.x = scaledPosition(text, dataInfo->contentScale);
          } else if (std::strcmp(key, "y") == 0) {
            skinData.y = scaledPosition(text, dataInfo->contentScale);
          } else if (std::strcmp(key, "cX") == 0) {
            skinData.scaleX = textToFloat(text);
          } else if (std::strcmp(key, "cY") == 0) {
            skinData.scaleY = textToFloat(text);
          } else if (std::strcmp(key, "kX") == 0) {
            skinData.skewX = textToFloat(text);
          } else if (std::strcmp(key, "kY") == 0) {
            skinData.skewY = textToFloat(text);
          }
        }
      }
      displayData = sprite;
      break;
    }
    case DISPLAY_ARMATURE:
      displayData = new ArmatureDisplayData();
      displayData->displayName = name;
      break;
    case DISPLAY_PARTICLE:
      displayData = new ParticleDisplayData();
      for (stExpCocoNode& member : members) {
        // The name read by position is not used here. With a base path of "fx/" and a "plist" of
        // "fire.plist" the display name becomes "fx/fire.plist"; without a "plist" it keeps its
        // default.
        if (named(cocoLoader, member, "plist")) displayData->displayName = dataInfo->basePath + member.GetValue(cocoLoader);
      }
      break;
    default:
      // An unlisted type number still yields a record, without a name, and the number from the
      // file is stored in it below. Null is thus returned only when the type member itself is
      // missing.
      displayData = new SpriteDisplayData();
      break;
  }
  displayData->displayType = displayType;
  return displayData;
}

AnimationData* DataReaderHelper::decodeAnimation(CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                                 _DataInfo* dataInfo) {
  auto* animationData = new AnimationData();
  for (stExpCocoNode& member : Members(cocoLoader, cocoNode)) {
    const char* key = member.GetName(cocoLoader);
    if (std::strcmp(key, "name") == 0) {
      animationData->name = member.GetValue(cocoLoader);
    } else if (std::strcmp(key, "mov_data") == 0) {
      for (stExpCocoNode& element : Members(cocoLoader, &member)) {
        MovementData* movementData = decodeMovement(cocoLoader, &element, dataInfo);
        animationData->addMovement(movementData);
        movementData->release();
      }
    }
  }
  return animationData;
}

MovementData* DataReaderHelper::decodeMovement(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo) {
  auto* movementData = new MovementData();
  for (stExpCocoNode& member : Members(cocoLoader, cocoNode)) {
    const char* key = member.GetName(cocoLoader);
    const char* text = member.GetValue(cocoLoader);
    if (std::strcmp(key, "name") == 0) {
      movementData->name = text;
    } else if (std::strcmp(key, "dr") == 0) {
      movementData->duration = textToInt(text);
    } else if (std::strcmp(key, "to") == 0) {
      movementData->durationTo = textToInt(text);
    } else if (std::strcmp(key, "drTW") == 0) {
      movementData->durationTween = textToInt(text);
    } else if (std::strcmp(key, "lp") == 0) {
      // Only the exact text "1" turns looping on; "true" or "2" turns it off. A movement without
      // "lp" keeps the record's default.
      movementData->loop = flagOf(text);
    } else if (std::strcmp(key, "sc") == 0) {
      movementData->scale = textToFloat(text);
    } else if (std::strcmp(key, "twE") == 0) {
      movementData->tweenEasing = tweenTypeFromCode(textToInt(text));
    } else if (std::strcmp(key, "mov_bone_data") == 0) {
      for (stExpCocoNode& element : Members(cocoLoader, &member)) {
        MovementBoneData* track = decodeMovementBone(cocoLoader, &element, dataInfo);
        movementData->addMovementBoneData(track);
        track->release();
      }
    }
  }
  return movementData;
}

MovementBoneData* DataReaderHelper::decodeMovementBone(CocoLoader* cocoLoader, stExpCocoNode* cocoNode,
                                                       _DataInfo* dataInfo) {
  auto* track = new MovementBoneData();
  track->init();
  const float version = dataInfo->armatureVersion;
  for (stExpCocoNode& member : Members(cocoLoader, cocoNode)) {
    const char* key = member.GetName(cocoLoader);
    if (std::strcmp(key, "name") == 0) {
      track->name = member.GetValue(cocoLoader);
    } else if (std::strcmp(key, "dl") == 0) {
      track->delay = textToFloat(member.GetValue(cocoLoader));
    } else if (std::strcmp(key, "frame_data") == 0) {
      for (stExpCocoNode& element : Members(cocoLoader, &member)) {
        FrameData* frameData = decodeFrame(cocoLoader, &element, dataInfo);
        // Unlike the other loops, this one does not release the child after adding it, so
        // frameData must not be used after the call.
        addTrackFrame(track, frameData, version);
      }
    }
  }
  // Has to follow the whole walk, since the frames and the other members may come in either order.
  // It also runs for a track with no frames.
  finishTrack(track, version);
  return track;
}

FrameData* DataReaderHelper::decodeFrame(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo) {
  auto* frameData = new FrameData();
  decodeNode(frameData, cocoLoader, cocoNode, dataInfo);
  // A frame's timing is stored either as a start index or as a duration, depending on the version.
  // The key of the other form is ignored: below the threshold "dr" of 5 sets the duration and an
  // "fi" beside it has no effect.
  const bool startFramesStored = dataInfo->armatureVersion >= kVersionWithStartFrames;
  for (stExpCocoNode& member : Members(cocoLoader, cocoNode)) {
    const char* key = member.GetName(cocoLoader);
    const char* text = member.GetValue(cocoLoader);
    if (std::strcmp(key, "twE") == 0) {
      frameData->tweenEasing = tweenTypeFromCode(textToInt(text));
    } else if (std::strcmp(key, "dI") == 0) {
      frameData->displayIndex = textToInt(text);
    } else if (std::strcmp(key, "bd_src") == 0) {
      frameData->blendFunc.src = static_cast<GLenum>(textToInt(text));
    } else if (std::strcmp(key, "bd_dst") == 0) {
      frameData->blendFunc.dst = static_cast<GLenum>(textToInt(text));
    } else if (std::strcmp(key, "tweenFrame") == 0) {
      frameData->isTween = flagOf(text);
    } else if (std::strcmp(key, "evt") == 0) {
      frameData->eventName = text;
    } else if (std::strcmp(key, "dr") == 0 && !startFramesStored) {
      frameData->duration = textToInt(text);
    } else if (std::strcmp(key, "fi") == 0 && startFramesStored) {
      frameData->frameIndex = textToInt(text);
    } else if (std::strcmp(key, "twEP") == 0) {
      const int count = member.GetChildNum();
      // Moves on to the next member, leaving the parameters unset instead of allocating an empty
      // array.
      if (count == 0) continue;
      // Sized by the same child count that bounds the walk below, so index cannot run past the
      // end. A repeated "twEP" replaces the array and frees the earlier one.
      frameData->easingParams = std::make_unique<float[]>(static_cast<size_t>(count));
      int index = 0;
      for (stExpCocoNode& element : Members(cocoLoader, &member)) {
        frameData->easingParams[index++] = textToFloat(element.GetValue(cocoLoader));
      }
      frameData->easingParamCount = count;
    }
  }
  return frameData;
}

// Takes no dataInfo because nothing here is scaled: sizes, pivots and contour vertices keep the
// file's values whatever the content scale is.
TextureData* DataReaderHelper::decodeTexture(CocoLoader* cocoLoader, stExpCocoNode* cocoNode) {
  auto* textureData = new TextureData();
  textureData->init();
  for (stExpCocoNode& member : Members(cocoLoader, cocoNode)) {
    const char* key = member.GetName(cocoLoader);
    const char* text = member.GetValue(cocoLoader);
    if (std::strcmp(key, "name") == 0) {
      textureData->name = text;
    } else if (std::strcmp(key, "width") == 0) {
      textureData->width = textToFloat(text);
    } else if (std::strcmp(key, "height") == 0) {
      textureData->height = textToFloat(text);
    } else if (std::strcmp(key, "pX") == 0) {
      textureData->pivotX = textToFloat(text);
    } else if (std::strcmp(key, "pY") == 0) {
      textureData->pivotY = textToFloat(text);
    } else if (std::strcmp(key, "contour_data") == 0) {
      for (stExpCocoNode& element : Members(cocoLoader, &member)) {
        ContourData* contourData = decodeContour(cocoLoader, &element);
        textureData->addContourData(contourData);
        contourData->release();
      }
    }
  }
  return textureData;
}

ContourData* DataReaderHelper::decodeContour(CocoLoader* cocoLoader, stExpCocoNode* cocoNode) {
  auto* contourData = new ContourData();
  contourData->init();
  for (stExpCocoNode& member : Members(cocoLoader, cocoNode)) {
    if (!named(cocoLoader, member, "vertex")) continue;
    Members vertices(cocoLoader, &member);
    // Stored last vertex first; x and y stand 1st and 2nd.
    for (int i = vertices.count - 1; i >= 0; --i) {
      // The index stays below the count, so at(i) is not null here. Vertices stored as A, B, C are
      // added as C, B, A.
      Members coordinates(cocoLoader, vertices.at(i));
      const stExpCocoNode* x = coordinates.at(0);
      const stExpCocoNode* y = coordinates.at(1);
      // A missing coordinate counts as 0, so the vertex is kept and the contour's vertex count
      // still matches the file: a vertex holding only "4" becomes (4, 0).
      gx::Vec2 vertex(x != nullptr ? textToFloat(x->GetValue(cocoLoader)) : 0.0f,
                      y != nullptr ? textToFloat(y->GetValue(cocoLoader)) : 0.0f);
      contourData->addVertex(vertex);
    }
    break;  // only the first "vertex" member counts
  }
  return contourData;
}

}  // namespace studio
