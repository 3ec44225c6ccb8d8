/*
 * Turns skeleton JSON into spSkeletonData. The text is parsed into a tree, one reader fills in the
 * setup sections, and a fresh reader then builds each animation against that setup. Sections are
 * read in the order of their references: bones before the constraints and slots that name them,
 * slots before skins, and everything before the animations. Helpers report a problem by throwing
 * ReadError, which is caught here and kept as the error text in spSkeletonJson: a failure in the
 * setup gives up the whole skeleton, a failure in an animation drops that animation alone. New
 * records are handed to an owner before anything later can fail, so that disposing the owner
 * cleans up.
 */
#include "editor-support/skel/SkeletonJson.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor-support/skel/Animation.h"
#include "editor-support/skel/Extension.h"
#include "editor-support/skel/Json.h"

namespace skel {

namespace {

// Counted in bytes without the terminator: a text of 300 bytes is cut to its first 255.
constexpr size_t kMaxErrorLength = 255;

// A failure while reading: the error text the reader keeps.
struct ReadError {
  std::string text;
};

// A null value adds nothing to the message, so callers can pass a name that may be absent.
[[noreturn]] void fail(const char* message, const char* value) { throw ReadError{std::string(message) + (value ? value : "")}; }

// Checks just that the member is there. It may still be a JSON null, which attachment keys rely
// on.
Json* required(Json* map, const char* name) {
  Json* item = Json_getItem(map, name);
  if (item == nullptr) fail("Missing member: ", name);
  return item;
}

const char* requiredString(Json* map, const char* name) {
  const char* text = Json_getString(map, name, nullptr);
  if (text == nullptr) fail("Missing member: ", name);
  return text;
}

Json* requiredArray(Json* map, const char* name) {
  Json* item = required(map, name);
  // A member of the wrong type gets the same message as an absent one.
  if (item->type != Json_Array) fail("Missing member: ", name);
  return item;
}

// A colour component from its two hexadecimal digits; -1 for a text that is not 8
// characters or a pair that is not hexadecimal.
float toColor(const char* value, int index) {
  // The length check is what makes indexes 0 to 3 readable. In "ff8000ff", index 1 picks "80",
  // which is 128, and gives 128 / 255, about 0.502.
  if (value == nullptr || std::strlen(value) != 8) return -1;
  int component = 0;
  for (int i = 0; i < 2; ++i) {
    const char c = value[index * 2 + i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    component = component * 16 + digit;
  }
  return static_cast<float>(component) / 255;
}

void readColor(Json* map, float* r, float* g, float* b, float* a) {
  const char* color = Json_getString(map, "color", nullptr);
  // Without a colour the four values keep what the create function gave them.
  if (color == nullptr) return;
  *r = toColor(color, 0);
  *g = toColor(color, 1);
  *b = toColor(color, 2);
  *a = toColor(color, 3);
}

// Must run after the frame itself is set up in the timeline. A key without a curve, or with one in
// another form than "stepped" or four numbers, leaves the timeline's curve for that key as it was.
void readCurve(spCurveTimeline* timeline, int frameIndex, Json* frame) {
  Json* curve = Json_getItem(frame, "curve");
  if (curve == nullptr) return;
  if (curve->type == Json_String && std::strcmp(curve->valueString, "stepped") == 0) {
    spCurveTimeline_setStepped(timeline, frameIndex);
  } else if (curve->type == Json_Array && curve->size == 4) {
    // The four numbers are the two control points in the order x1, y1, x2, y2. The size test above
    // is what allows three links to be followed without checking them.
    Json* c = curve->child;
    spCurveTimeline_setCurve(timeline, frameIndex, c->valueFloat, c->next->valueFloat, c->next->next->valueFloat,
                             c->next->next->next->valueFloat);
  }
}

// The numbers of an array, each times `scale`, into a new runtime array.
float* readFloats(Json* array, float scale) {
  // The caller owns the result and stores it in an attachment, which frees it with spFree, so it
  // has to come from the runtime's allocator and not from new.
  float* values = spMalloc<float>(static_cast<size_t>(array->size));
  int i = 0;
  for (Json* item = array->child; item != nullptr; item = item->next) values[i++] = item->valueFloat * scale;
  return values;
}

int* readInts(Json* array) {
  int* values = spMalloc<int>(static_cast<size_t>(array->size));
  int i = 0;
  for (Json* item = array->child; item != nullptr; item = item->next) values[i++] = item->valueInt;
  return values;
}

// vertexCount is in vertices, not floats. With 4 vertices index 3 passes and 4 fails, which keeps
// an index from a file from reaching past the vertex arrays later.
void checkTriangles(const int* triangles, int count, int vertexCount, const char* attachmentName) {
  for (int i = 0; i < count; ++i) {
    if (triangles[i] < 0 || triangles[i] >= vertexCount) fail("Triangle index out of range in attachment: ", attachmentName);
  }
}

// Attachments are freed through their table, so a plain delete would be wrong. The pointer covers
// the time between the loader's answer and the hand-over to the skin.
struct AttachmentDeleter {
  void operator()(spAttachment* attachment) const { spAttachment_dispose(attachment); }
};
using AttachmentPtr = std::unique_ptr<spAttachment, AttachmentDeleter>;

// Disposes a half-built animation, with the timelines already in it, when a read fails.
struct AnimationDeleter {
  void operator()(spAnimation* animation) const { spAnimation_dispose(animation); }
};
using AnimationPtr = std::unique_ptr<spAnimation, AnimationDeleter>;

// ---------------------------------------------------------------------------
// Setup sections
// ---------------------------------------------------------------------------

class DataReader {
 public:
  // The data is borrowed: when a method throws, the caller disposes it together with what was read
  // so far.
  DataReader(spSkeletonJson* json, spSkeletonData* data) : json_(json), data_(data), scale_(json->scale) {}

  void readSkeleton(Json* root) {
    Json* skeleton = Json_getItem(root, "skeleton");
    // The section is optional, and without it hash and version stay null and the sizes zero.
    if (skeleton == nullptr) return;
    data_->hash = spCopyString(Json_getString(skeleton, "hash", nullptr));
    data_->version = spCopyString(Json_getString(skeleton, "skel", nullptr));
    data_->width = Json_getFloat(skeleton, "width", 0);
    data_->height = Json_getFloat(skeleton, "height", 0);
  }

  void readBones(Json* root) {
    Json* bones = requiredArray(root, "bones");
    // Room for the full list is made at once, while bonesCount grows with each bone stored.
    // Lookups and disposal follow the count and so see finished entries only.
    data_->bones = spCalloc<spBoneData*>(static_cast<size_t>(bones->size));
    for (Json* boneMap = bones->child; boneMap != nullptr; boneMap = boneMap->next) {
      spBoneData* parent = nullptr;
      if (const char* parentName = Json_getString(boneMap, "parent", nullptr)) {
        // A parent must therefore stand before its children in the file, which also rules out
        // cycles and lets later code walk the bones in order.
        parent = spSkeletonData_findBone(data_, parentName);  // only the bones read so far
        if (parent == nullptr) fail("Parent bone not found: ", parentName);
      }
      // The name is checked before the bone is created, so a missing name leaves nothing behind to
      // free.
      spBoneData* bone = spBoneData_create(requiredString(boneMap, "name"), parent);
      data_->bones[data_->bonesCount++] = bone;
      // The scale applies to lengths and positions. Rotation is an angle and scaleX and scaleY are
      // factors, so they are stored as they come.
      bone->length = Json_getFloat(boneMap, "length", 0) * scale_;
      bone->x = Json_getFloat(boneMap, "x", 0) * scale_;
      bone->y = Json_getFloat(boneMap, "y", 0) * scale_;
      bone->rotation = Json_getFloat(boneMap, "rotation", 0);
      bone->scaleX = Json_getFloat(boneMap, "scaleX", 1);
      bone->scaleY = Json_getFloat(boneMap, "scaleY", 1);
      bone->inheritScale = Json_getInt(boneMap, "inheritScale", 1);
      bone->inheritRotation = Json_getInt(boneMap, "inheritRotation", 1);
    }
  }

  void readIk(Json* root) {
    Json* ik = Json_getItem(root, "ik");
    if (ik == nullptr) return;
    data_->ikConstraints = spCalloc<spIkConstraintData*>(static_cast<size_t>(ik->size));
    for (Json* ikMap = ik->child; ikMap != nullptr; ikMap = ikMap->next) {
      spIkConstraintData* constraint = spIkConstraintData_create(requiredString(ikMap, "name"));
      // Stored before its bones and target are read: if one of those is not found, the constraint
      // and its partly filled array are disposed with the data.
      data_->ikConstraints[data_->ikConstraintsCount++] = constraint;
      Json* boneNames = requiredArray(ikMap, "bones");
      constraint->bones = spCalloc<spBoneData*>(static_cast<size_t>(boneNames->size));
      for (Json* boneName = boneNames->child; boneName != nullptr; boneName = boneName->next) {
        // An element that is not a string has no text to look up and fails like an unknown name.
        spBoneData* bone = boneName->valueString ? spSkeletonData_findBone(data_, boneName->valueString) : nullptr;
        if (bone == nullptr) fail("IK bone not found: ", boneName->valueString);
        constraint->bones[constraint->bonesCount++] = bone;
      }
      const char* targetName = requiredString(ikMap, "target");
      constraint->target = spSkeletonData_findBone(data_, targetName);
      if (constraint->target == nullptr) fail("Target bone not found: ", targetName);
      // The file holds a flag and the runtime wants a sign: 0 gives -1, and another number or an
      // absent member gives 1.
      constraint->bendSign = Json_getInt(ikMap, "bendPositive", 1) ? 1 : -1;
      constraint->mix = Json_getFloat(ikMap, "mix", 1);
    }
  }

  void readSlots(Json* root) {
    Json* slots = Json_getItem(root, "slots");
    if (slots == nullptr) return;
    data_->slots = spCalloc<spSlotData*>(static_cast<size_t>(slots->size));
    for (Json* slotMap = slots->child; slotMap != nullptr; slotMap = slotMap->next) {
      const char* boneName = Json_getString(slotMap, "bone", nullptr);
      spBoneData* bone = boneName != nullptr ? spSkeletonData_findBone(data_, boneName) : nullptr;
      // A slot cannot do without a bone, so an absent name and an unknown one both end the read.
      if (bone == nullptr) fail("Slot bone not found: ", boneName);
      spSlotData* slot = spSlotData_create(requiredString(slotMap, "name"), bone);
      data_->slots[data_->slotsCount++] = slot;
      readColor(slotMap, &slot->r, &slot->g, &slot->b, &slot->a);
      Json* attachment = Json_getItem(slotMap, "attachment");
      // A JSON null or an absent member leaves the name null, which means the slot shows nothing
      // in the setup pose.
      if (attachment != nullptr && attachment->type == Json_String) spSlotData_setAttachmentName(slot, attachment->valueString);
      slot->additive = Json_getInt(slotMap, "additive", 0);
    }
  }

  void readSkins(Json* root) {
    Json* skins = Json_getItem(root, "skins");
    if (skins == nullptr) return;
    data_->skins = spCalloc<spSkin*>(static_cast<size_t>(skins->size));
    for (Json* skinMap = skins->child; skinMap != nullptr; skinMap = skinMap->next) {
      spSkin* skin = spSkin_create(skinMap->name);
      data_->skins[data_->skinsCount++] = skin;
      // The default skin is a second pointer to an element of the array, not a separate skin. If
      // the name occurs twice, the later skin is the one kept here.
      if (skinMap->name != nullptr && std::strcmp(skinMap->name, "default") == 0) data_->defaultSkin = skin;
      for (Json* slotMap = skinMap->child; slotMap != nullptr; slotMap = slotMap->next) {
        const int slotIndex = slotMap->name ? spSkeletonData_findSlotIndex(data_, slotMap->name) : -1;
        for (Json* attachmentMap = slotMap->child; attachmentMap != nullptr; attachmentMap = attachmentMap->next) {
          readAttachment(skin, slotIndex, attachmentMap);
        }
      }
    }
  }

  void readEvents(Json* root) {
    Json* events = Json_getItem(root, "events");
    if (events == nullptr) return;
    data_->events = spCalloc<spEventData*>(static_cast<size_t>(events->size));
    for (Json* eventMap = events->child; eventMap != nullptr; eventMap = eventMap->next) {
      spEventData* event = spEventData_create(eventMap->name);
      data_->events[data_->eventsCount++] = event;
      event->intValue = Json_getInt(eventMap, "int", 0);
      event->floatValue = Json_getFloat(eventMap, "float", 0);
      // Null when the event has no string. The text is copied because the parse tree is disposed
      // when reading ends.
      event->stringValue = spCopyString(Json_getString(eventMap, "string", nullptr));
    }
  }

 private:
  struct AttachmentKind {
    const char* name;
    spAttachmentType type;
  };

  void readAttachment(spSkin* skin, int slotIndex, Json* map) {
    static const AttachmentKind kinds[] = {{"region", SP_ATTACHMENT_REGION},
                                           {"mesh", SP_ATTACHMENT_MESH},
                                           {"skinnedmesh", SP_ATTACHMENT_SKINNED_MESH},
                                           {"boundingbox", SP_ATTACHMENT_BOUNDING_BOX}};
    // Three names with fallbacks: the key finds the attachment within its slot, the name is what
    // the attachment is called, and the path is what the loader looks up. For the key "head" with
    // name "face" and no path, the loader gets "face" for both, while the skin stores it under
    // "head".
    const char* key = map->name != nullptr ? map->name : "";
    const char* name = Json_getString(map, "name", nullptr);
    if (name == nullptr) name = key;
    const char* path = Json_getString(map, "path", nullptr);
    if (path == nullptr) path = name;
    // An absent type means a region, whereas a type that is present without a usable text stays
    // null and fails below.
    const char* typeName = Json_getItem(map, "type") ? Json_getString(map, "type", nullptr) : "region";
    const AttachmentKind* kind = nullptr;
    for (const AttachmentKind& candidate : kinds) {
      if (typeName != nullptr && std::strcmp(candidate.name, typeName) == 0) kind = &candidate;
    }
    if (kind == nullptr) fail("Unknown attachment type: ", typeName);

    spAttachmentLoader* loader = json_->attachmentLoader;
    // The smart pointer disposes the attachment if one of the read methods below throws.
    AttachmentPtr attachment(spAttachmentLoader_newAttachment(loader, skin, kind->type, name, path));
    if (attachment == nullptr) {
      // A null attachment without an error text is the loader's way to skip it, so the read goes
      // on with the next one.
      if (loader->error1 != nullptr) fail(loader->error1, loader->error2);
      return;
    }
    // Goes by the type of the object that came back, not by the one asked for, so the casts fit
    // what the loader actually made.
    switch (attachment->type) {
      case SP_ATTACHMENT_REGION:
        readRegion(static_cast<spRegionAttachment*>(attachment.get()), map, path);
        break;
      case SP_ATTACHMENT_BOUNDING_BOX: {
        auto* box = static_cast<spBoundingBoxAttachment*>(attachment.get());
        Json* vertices = requiredArray(map, "vertices");
        box->verticesCount = vertices->size;
        box->vertices = readFloats(vertices, scale_);
        break;
      }
      case SP_ATTACHMENT_MESH:
        readMesh(static_cast<spMeshAttachment*>(attachment.get()), map, path);
        break;
      case SP_ATTACHMENT_SKINNED_MESH:
        readSkinnedMesh(static_cast<spSkinnedMeshAttachment*>(attachment.get()), map, path);
        break;
    }
    // From here on the skin owns the attachment. It is filed under the key and not the name, since
    // slots and animations refer to the key.
    spSkin_addAttachment(skin, slotIndex, key, attachment.release());
  }

  void readRegion(spRegionAttachment* region, Json* map, const char* path) {
    region->path = spCopyString(path);
    region->x = Json_getFloat(map, "x", 0) * scale_;
    region->y = Json_getFloat(map, "y", 0) * scale_;
    region->scaleX = Json_getFloat(map, "scaleX", 1);
    region->scaleY = Json_getFloat(map, "scaleY", 1);
    region->rotation = Json_getFloat(map, "rotation", 0);
    // The default of 32 is in file units and is scaled as well: with a scale of 0.5 an absent
    // width becomes 16.
    region->width = Json_getFloat(map, "width", 32) * scale_;
    region->height = Json_getFloat(map, "height", 32) * scale_;
    readColor(map, &region->r, &region->g, &region->b, &region->a);
    // Has to come last, because it works from the size, scale, rotation and position just read,
    // along with the region fields already in the attachment.
    spRegionAttachment_updateOffset(region);
  }

  void readMesh(spMeshAttachment* mesh, Json* map, const char* path) {
    mesh->path = spCopyString(path);
    Json* vertices = requiredArray(map, "vertices");
    // A count of floats, two per vertex, so 4 vertices give 8.
    mesh->verticesCount = vertices->size;
    mesh->vertices = readFloats(vertices, scale_);
    Json* triangles = requiredArray(map, "triangles");
    mesh->trianglesCount = triangles->size;
    mesh->triangles = readInts(triangles);
    Json* uvs = requiredArray(map, "uvs");
    // Both counts are in floats and must match before the coordinates are computed, as
    // spMeshAttachment_updateUVs reads one stored coordinate for each vertex float.
    if (uvs->size != vertices->size) fail("Mesh uvs and vertices differ in count in attachment: ", mesh->name);
    checkTriangles(mesh->triangles, mesh->trianglesCount, mesh->verticesCount / 2, mesh->name);
    mesh->regionUVs = readFloats(uvs, 1);
    spMeshAttachment_updateUVs(mesh);
    readMeshLook(mesh, map);
  }

  // The texture coordinates come first because readSkinnedVertices checks its vertex count against
  // theirs. Triangles are checked after that, against the same number of vertices.
  void readSkinnedMesh(spSkinnedMeshAttachment* mesh, Json* map, const char* path) {
    mesh->path = spCopyString(path);
    Json* uvs = requiredArray(map, "uvs");
    mesh->uvsCount = uvs->size;
    mesh->regionUVs = readFloats(uvs, 1);
    readSkinnedVertices(mesh, requiredArray(map, "vertices"));
    Json* triangles = requiredArray(map, "triangles");
    mesh->trianglesCount = triangles->size;
    mesh->triangles = readInts(triangles);
    checkTriangles(mesh->triangles, mesh->trianglesCount, mesh->uvsCount / 2, mesh->name);
    spSkinnedMeshAttachment_updateUVs(mesh);
    readMeshLook(mesh, map);
  }

  // Per vertex: n, then n groups of bone index, x, y, weight. Every vertex of the uvs must be
  // there and every bone index must name a bone.
  void readSkinnedVertices(spSkinnedMeshAttachment* mesh, Json* vertices) {
    // A flat copy gives access by index, which the records of varying length need. Nothing is
    // stored in the mesh until the whole list has passed its checks.
    std::vector<float> values;
    values.reserve(static_cast<size_t>(vertices->size));
    for (Json* item = vertices->child; item != nullptr; item = item->next) values.push_back(item->valueFloat);
    std::vector<int> bones;
    std::vector<float> weights;
    int vertexCount = 0;
    for (size_t i = 0; i < values.size();) {
      const float influences = values[i++];
      // Written as a negated comparison so that NaN fails too. An influence takes 4 values, so
      // with 9 values left after the count at most 2 influences fit. Checking before the
      // conversion also keeps a huge number from overflowing the int.
      if (!(influences >= 0) || influences > static_cast<float>((values.size() - i) / 4)) {
        fail("Skinned mesh vertices are truncated in attachment: ", mesh->name);
      }
      const int n = static_cast<int>(influences);
      bones.push_back(n);
      // With scale 0.5 the values 1, 3, 10, 20, 1 describe one vertex with one influence: bones
      // receives 1 and 3, weights receives 5, 10 and 1. The weight is a share, so it is not
      // scaled.
      for (int b = 0; b < n; ++b, i += 4) {
        const float boneIndex = values[i];
        // Bones are complete by now, so their count is the limit. NaN and negative numbers fail
        // the first test.
        if (!(boneIndex >= 0) || boneIndex >= static_cast<float>(data_->bonesCount)) {
          fail("Skinned mesh bone index out of range in attachment: ", mesh->name);
        }
        bones.push_back(static_cast<int>(boneIndex));
        weights.push_back(values[i + 1] * scale_);
        weights.push_back(values[i + 2] * scale_);
        weights.push_back(values[i + 3]);
      }
      ++vertexCount;
    }
    // The texture coordinates give the expected number of vertices, and an odd count of floats
    // cannot be split into pairs.
    if (vertexCount != mesh->uvsCount / 2 || mesh->uvsCount % 2 != 0) {
      fail("Skinned mesh uvs and vertices differ in count in attachment: ", mesh->name);
    }
    // The length of the combined list, not a number of bones. Two vertices with 1 and 2 influences
    // give 2 counts and 3 indices, so 5 here and 3 * 3 = 9 for the weights.
    mesh->bonesCount = static_cast<int>(bones.size());
    mesh->bones = spMalloc<int>(bones.size());
    std::copy(bones.begin(), bones.end(), mesh->bones);
    mesh->weightsCount = static_cast<int>(weights.size());
    mesh->weights = spMalloc<float>(weights.size());
    std::copy(weights.begin(), weights.end(), mesh->weights);
  }

  // Colour, hull, edges and size, alike for both kinds of mesh.
  void readMeshLook(spMeshBase* mesh, Json* map) const {
    readColor(map, &mesh->r, &mesh->g, &mesh->b, &mesh->a);
    mesh->hullCount = Json_getInt(map, "hull", 0);
    Json* edges = Json_getItem(map, "edges");
    // The outline is optional and is skipped when it is not an array, leaving the count zero and
    // the pointer null.
    if (edges != nullptr && edges->type == Json_Array) {
      mesh->edgesCount = edges->size;
      mesh->edges = readInts(edges);
    }
    mesh->width = Json_getFloat(map, "width", 32) * scale_;
    mesh->height = Json_getFloat(map, "height", 32) * scale_;
  }

  spSkeletonJson* json_;
  spSkeletonData* data_;
  float scale_;
};

// ---------------------------------------------------------------------------
// Animations
// ---------------------------------------------------------------------------

int countMembers(Json* map) {
  // Adds up the sizes of the children, with a null map counting as 0. For one bone with rotate and
  // translate and another with scale, the result is 2 + 1 = 3, the number of timelines they need.
  int count = 0;
  for (Json* child = map != nullptr ? map->child : nullptr; child != nullptr; child = child->next) count += child->size;
  return count;
}

// Builds one animation and is then used up, since the duration and the timeline count carry over
// from section to section. Names are resolved against the finished setup data, which is only read.
class AnimationReader {
 public:
  AnimationReader(const spSkeletonData* data, float scale) : data_(data), scale_(scale) {}

  spAnimation* read(Json* root) {
    Json* bones = Json_getItem(root, "bones");
    Json* slots = Json_getItem(root, "slots");
    Json* ik = Json_getItem(root, "ik");
    Json* ffd = Json_getItem(root, "ffd");
    Json* drawOrder = Json_getItem(root, "draworder");
    Json* events = Json_getItem(root, "events");
    // Bones and slots need one timeline per kind of key under a name, and IK one per constraint.
    // The ffd section lies one level deeper, skin, slot, mesh, so it is counted skin by skin. Draw
    // order and events take one timeline apiece for the whole section.
    int capacity = countMembers(bones) + countMembers(slots) + (ik != nullptr ? ik->size : 0);
    for (Json* skin = ffd != nullptr ? ffd->child : nullptr; skin != nullptr; skin = skin->next) capacity += countMembers(skin);
    if (drawOrder != nullptr) ++capacity;
    if (events != nullptr) ++capacity;

    // The capacity sets how many timelines the animation has room for. A section added to this
    // method must be added to the sum above as well, or add will refuse its timelines.
    animation_.reset(spAnimation_create(root->name, capacity));
    capacity_ = capacity;
    readSlotTimelines(slots);
    readBoneTimelines(bones);
    readIkTimelines(ik);
    readFFDTimelines(ffd);
    if (drawOrder != nullptr) readDrawOrder(drawOrder);
    if (events != nullptr) readEvents(events);
    // Known only after the sections have been read, as each timeline may push the end further out.
    animation_->duration = duration_;
    // Gives the animation to the caller. On a failure this line is not reached and the member
    // disposes it.
    return animation_.release();
  }

 private:
  // The timeline joins the animation at once, so a failure later disposes it with the rest.
  template <class T>
  T* add(T* timeline) {
    // Keeps the array from being overrun if the count above and the reading disagree. The timeline
    // has no owner yet, so it is disposed here before the throw.
    if (animation_->timelinesCount >= capacity_) {
      spTimeline_dispose(timeline);
      fail("Too many timelines in animation: ", animation_->name);
    }
    animation_->timelines[animation_->timelinesCount++] = timeline;
    return timeline;
  }

  void lastFrameAt(const float* frames, int framesCount, int frameSize) {
    // Keys lie one after another as groups of frameSize floats with the time first, and
    // framesCount counts floats. Three rotate keys take 6 floats, so the last time is at 6 - 2 =
    // 4. The last key in the file is taken as the latest, and a timeline without keys leaves the
    // duration alone.
    if (framesCount > 0) duration_ = std::max(duration_, frames[framesCount - frameSize]);
  }

  void readSlotTimelines(Json* slots) {
    for (Json* slotMap = slots != nullptr ? slots->child : nullptr; slotMap != nullptr; slotMap = slotMap->next) {
      const int slotIndex = slotMap->name ? spSkeletonData_findSlotIndex(data_, slotMap->name) : -1;
      // An animation that names a slot the setup lacks is given up as a whole rather than played
      // in part.
      if (slotIndex == -1) fail("Slot not found: ", slotMap->name);
      for (Json* timelineArray = slotMap->child; timelineArray != nullptr; timelineArray = timelineArray->next) {
        const char* kind = timelineArray->name != nullptr ? timelineArray->name : "";
        if (std::strcmp(kind, "color") == 0) {
          spColorTimeline* timeline = add(spColorTimeline_create(timelineArray->size));
          timeline->slotIndex = slotIndex;
          int i = 0;
          for (Json* frame = timelineArray->child; frame != nullptr; frame = frame->next, ++i) {
            const char* color = Json_getString(frame, "color", nullptr);
            spColorTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), toColor(color, 0), toColor(color, 1),
                                     toColor(color, 2), toColor(color, 3));
            readCurve(timeline, i, frame);
          }
          // Time and four colour components make 5 floats per key.
          lastFrameAt(timeline->frames, timeline->framesCount, 5);
        } else if (std::strcmp(kind, "attachment") == 0) {
          spAttachmentTimeline* timeline = add(spAttachmentTimeline_create(timelineArray->size));
          timeline->slotIndex = slotIndex;
          int i = 0;
          for (Json* frame = timelineArray->child; frame != nullptr; frame = frame->next, ++i) {
            // The member has to be there, but a JSON null is a valid value: it keys an empty slot
            // from that time on.
            Json* name = required(frame, "name");
            spAttachmentTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                          name->type == Json_NULL ? nullptr : name->valueString);
          }
          lastFrameAt(timeline->frames, timeline->framesCount, 1);
        } else {
          fail("Invalid timeline type for a slot: ", kind);
        }
      }
    }
  }

  void readBoneTimelines(Json* bones) {
    for (Json* boneMap = bones != nullptr ? bones->child : nullptr; boneMap != nullptr; boneMap = boneMap->next) {
      const int boneIndex = boneMap->name ? spSkeletonData_findBoneIndex(data_, boneMap->name) : -1;
      if (boneIndex == -1) fail("Bone not found: ", boneMap->name);
      for (Json* timelineArray = boneMap->child; timelineArray != nullptr; timelineArray = timelineArray->next) {
        const char* kind = timelineArray->name != nullptr ? timelineArray->name : "";
        const bool rotate = std::strcmp(kind, "rotate") == 0;
        const bool translate = std::strcmp(kind, "translate") == 0;
        const bool scale = std::strcmp(kind, "scale") == 0;
        if (!rotate && !translate && !scale) fail("Invalid timeline type for a bone: ", kind);
        // The three kinds share a base type with the bone index and the frames, so one loop can
        // fill them. The array's size is the number of keys.
        spBaseTimeline* timeline = add(rotate      ? spRotateTimeline_create(timelineArray->size)
                                       : translate ? spTranslateTimeline_create(timelineArray->size)
                                                   : spScaleTimeline_create(timelineArray->size));
        timeline->boneIndex = boneIndex;
        // Translations are distances in file units and need the loader's scale. With scale 0.5 a
        // translate key of x = 10 is stored as 5, while a scale key of 2 stays 2.
        const float keyScale = translate ? scale_ : 1;  // scale keys are factors
        int i = 0;
        for (Json* frame = timelineArray->child; frame != nullptr; frame = frame->next, ++i) {
          const float time = Json_getFloat(frame, "time", 0);
          if (rotate) {
            spRotateTimeline_setFrame(timeline, i, time, Json_getFloat(frame, "angle", 0));
          } else {
            // Also serves scale timelines, whose keys have the same layout of time, x and y.
            spTranslateTimeline_setFrame(timeline, i, time, Json_getFloat(frame, "x", 0) * keyScale,
                                         Json_getFloat(frame, "y", 0) * keyScale);
          }
          readCurve(timeline, i, frame);
        }
        // A rotate key is time and angle, 2 floats; the other two kinds take 3.
        lastFrameAt(timeline->frames, timeline->framesCount, rotate ? 2 : 3);
      }
    }
  }

  void readIkTimelines(Json* ik) {
    for (Json* ikMap = ik != nullptr ? ik->child : nullptr; ikMap != nullptr; ikMap = ikMap->next) {
      // A constraint the data lacks animates the first one; without any there is nothing to key.
      if (data_->ikConstraintsCount == 0) fail("IK constraint not found: ", ikMap->name);
      const spIkConstraintData* constraint = ikMap->name ? spSkeletonData_findIkConstraint(data_, ikMap->name) : nullptr;
      int index = 0;
      // The timeline refers to the constraint by position, so the pointer found by name is turned
      // back into an index. When nothing was found no element matches and the index stays 0.
      for (int i = 0; i < data_->ikConstraintsCount; ++i) {
        if (data_->ikConstraints[i] == constraint) index = i;
      }
      spIkConstraintTimeline* timeline = add(spIkConstraintTimeline_create(ikMap->size));
      timeline->ikConstraintIndex = index;
      int i = 0;
      for (Json* frame = ikMap->child; frame != nullptr; frame = frame->next, ++i) {
        spIkConstraintTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), Json_getFloat(frame, "mix", 0),
                                        Json_getInt(frame, "bendPositive", 1) ? 1 : -1);
        readCurve(timeline, i, frame);
      }
      // Time, mix and bend direction make 3 floats per key.
      lastFrameAt(timeline->frames, timeline->framesCount, 3);
    }
  }

  void readFFDTimelines(Json* ffd) {
    for (Json* skinMap = ffd != nullptr ? ffd->child : nullptr; skinMap != nullptr; skinMap = skinMap->next) {
      const spSkin* skin = skinMap->name ? spSkeletonData_findSkin(data_, skinMap->name) : nullptr;
      for (Json* slotMap = skinMap->child; slotMap != nullptr; slotMap = slotMap->next) {
        const int slotIndex = slotMap->name ? spSkeletonData_findSlotIndex(data_, slotMap->name) : -1;
        for (Json* meshMap = slotMap->child; meshMap != nullptr; meshMap = meshMap->next) {
          // Each part of the path must resolve before the lookup. The mesh's name here is the key
          // it was stored under in the skin, which can differ from the attachment's own name.
          spAttachment* attachment = (skin != nullptr && slotIndex >= 0 && meshMap->name != nullptr)
                                         ? spSkin_getAttachment(skin, slotIndex, meshMap->name) : nullptr;
          if (attachment == nullptr) fail("Attachment not found: ", meshMap->name);
          readFFD(meshMap, slotIndex, attachment);
        }
      }
    }
  }

  void readFFD(Json* meshMap, int slotIndex, spAttachment* attachment) {
    // Stays null for a skinned mesh, and the code below uses that to tell the two kinds apart.
    const spMeshAttachment* mesh = attachment->type == SP_ATTACHMENT_MESH ? static_cast<spMeshAttachment*>(attachment) : nullptr;
    int vertexCount = 0;
    if (mesh != nullptr) {
      vertexCount = mesh->verticesCount;
    } else if (attachment->type == SP_ATTACHMENT_SKINNED_MESH) {
      // A count of floats: each influence has three weight values, x, y and weight, but a
      // deformation moves just x and y. A weightsCount of 9 is 3 influences and gives 6. Other
      // kinds of attachment keep 0, so a key that lists values for them fails the range check.
      vertexCount = static_cast<spSkinnedMeshAttachment*>(attachment)->weightsCount / 3 * 2;
    }
    spFFDTimeline* timeline = add(spFFDTimeline_create(meshMap->size, vertexCount));
    timeline->slotIndex = slotIndex;
    timeline->attachment = attachment;
    std::vector<float> values(static_cast<size_t>(vertexCount));
    int i = 0;
    for (Json* frame = meshMap->child; frame != nullptr; frame = frame->next, ++i) {
      // The buffer is shared by the keys, so what the previous one left is wiped. Values a key
      // does not list then count as no displacement.
      std::fill(values.begin(), values.end(), 0.0f);
      Json* vertices = Json_getItem(frame, "vertices");
      if (vertices != nullptr) {
        // The offset counts floats, not vertices. With 8 floats and an offset of 4, a key may list
        // up to 4 values. Testing for a negative offset first and then subtracting avoids a sum
        // that could overflow.
        const int offset = Json_getInt(frame, "offset", 0);
        // Listed values must fall inside the frame's vertices.
        if (offset < 0 || vertices->size > vertexCount - offset) fail("FFD vertices out of range in attachment: ", attachment->name);
        int v = offset;
        for (Json* value = vertices->child; value != nullptr; value = value->next) values[static_cast<size_t>(v++)] = value->valueFloat * scale_;
      }
      // Keys of a plain mesh hold final positions and those of a skinned mesh hold displacements.
      // The mesh's vertices are already scaled: a vertex at 10 with a listed 2 and a scale of 0.5
      // is stored as 11.
      if (mesh != nullptr) {
        for (int v = 0; v < vertexCount; ++v) values[static_cast<size_t>(v)] += mesh->vertices[v];
      }
      spFFDTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), values.data());
      readCurve(timeline, i, frame);
    }
    lastFrameAt(timeline->frames, timeline->framesCount, 1);
  }

  void readDrawOrder(Json* drawOrder) {
    const int slotsCount = data_->slotsCount;
    spDrawOrderTimeline* timeline = add(spDrawOrderTimeline_create(drawOrder->size, slotsCount));
    // Maps a drawing position to the slot drawn there. Both vectors are reused from key to key.
    std::vector<int> order(static_cast<size_t>(slotsCount));
    std::vector<int> unchanged;
    int i = 0;
    for (Json* frame = drawOrder->child; frame != nullptr; frame = frame->next, ++i) {
      Json* offsets = Json_getItem(frame, "offsets");
      // A key without offsets passes null in place of an order.
      if (offsets == nullptr) {
        spDrawOrderTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), nullptr);
        continue;
      }
      // -1 marks a position that is still free, used by the check for clashes and by the filling
      // step below.
      std::fill(order.begin(), order.end(), -1);
      unchanged.clear();
      int next = 0;
      for (Json* offsetMap = offsets->child; offsetMap != nullptr; offsetMap = offsetMap->next) {
        const char* slotName = requiredString(offsetMap, "slot");
        const int slotIndex = spSkeletonData_findSlotIndex(data_, slotName);
        if (slotIndex == -1) fail("Slot not found: ", slotName);
        // Entries in increasing slot order, each once, each to a free position inside the order.
        const long long position = static_cast<long long>(slotIndex) + Json_getInt(offsetMap, "offset", 0);
        // The sum is made in 64 bits, so a huge offset is rejected here instead of wrapping round.
        // A slot below next was already passed, which catches both repeated and unordered entries.
        if (slotIndex < next || position < 0 || position >= slotsCount || order[static_cast<size_t>(position)] != -1) {
          fail("Invalid draw order offset for slot: ", slotName);
        }
        while (next != slotIndex) unchanged.push_back(next++);
        // With 4 slots and slot 0 moved by 2, order is now -1, -1, 0, -1 and next becomes 1. Slots
        // 1, 2 and 3 then end up in unchanged.
        order[static_cast<size_t>(position)] = slotIndex;
        next = slotIndex + 1;
      }
      while (next < slotsCount) unchanged.push_back(next++);
      // Going backwards while taking from the end keeps the unmoved slots in their relative order:
      // the example gets 3 at position 3, 2 at position 1 and 1 at position 0, which is 1, 2, 0,
      // 3. An entry takes one position and one slot, so there are as many free positions as
      // unmoved slots and the list does not run out.
      for (int position = slotsCount - 1; position >= 0; --position) {
        if (order[static_cast<size_t>(position)] == -1) {
          order[static_cast<size_t>(position)] = unchanged.back();
          unchanged.pop_back();
        }
      }
      spDrawOrderTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), order.data());
    }
    lastFrameAt(timeline->frames, timeline->framesCount, 1);
  }

  void readEvents(Json* events) {
    spEventTimeline* timeline = add(spEventTimeline_create(events->size));
    int i = 0;
    for (Json* frame = events->child; frame != nullptr; frame = frame->next, ++i) {
      const char* name = requiredString(frame, "name");
      spEventData* eventData = spSkeletonData_findEvent(data_, name);
      // Checked before the event is created, so a failure leaves no event without an owner.
      if (eventData == nullptr) fail("Event not found: ", name);
      spEvent* event = spEvent_create(eventData);
      // A key lists only what differs from the event's definition, and the rest comes from there.
      // An event defined with int 5 and keyed without one fires with 5.
      event->intValue = Json_getInt(frame, "int", eventData->intValue);
      event->floatValue = Json_getFloat(frame, "float", eventData->floatValue);
      // A copy of its own even when the text is the default, because spEvent_dispose frees it.
      event->stringValue = spCopyString(Json_getString(frame, "string", eventData->stringValue));
      spEventTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), event);
    }
    lastFrameAt(timeline->frames, timeline->framesCount, 1);
  }

  const spSkeletonData* data_;
  float scale_;
  // Owns the animation until read releases it, so a throw from a section disposes it together with
  // the timelines added so far.
  AnimationPtr animation_;
  int capacity_ = 0;
  float duration_ = 0;
};

}  // namespace

spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* attachmentLoader) {
  auto* self = spCalloc<spSkeletonJson>(1);
  self->scale = 1;
  // The loader stays the caller's, since ownsLoader is left zero, and it must outlive this object.
  self->attachmentLoader = attachmentLoader;
  return self;
}

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas) {
  spSkeletonJson* self = spSkeletonJson_createWithLoader(spAtlasAttachmentLoader_create(atlas));
  // The loader was made here and the caller has no pointer to it, so disposal has to free it.
  self->ownsLoader = 1;
  return self;
}

void spSkeletonJson_dispose(spSkeletonJson* self) {
  if (self->ownsLoader) spAttachmentLoader_dispose(self->attachmentLoader);
  // Whoever wants to keep the error text must copy it before this.
  spFree(self->error);
  spFree(self);
}

// Joins the two parts, either of which may be null, and replaces the earlier text.
void _spSkeletonJson_setError(spSkeletonJson* self, const char* message, const char* value) {
  std::string text = std::string(message != nullptr ? message : "") + (value != nullptr ? value : "");
  if (text.size() > kMaxErrorLength) text.resize(kMaxErrorLength);
  spReplaceString(&self->error, text.c_str());
}

spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path) {
  int length = 0;
  char* json = _spUtil_readFile(path, &length);
  if (json == nullptr) {
    _spSkeletonJson_setError(self, "Unable to read skeleton file: ", path);
    return nullptr;
  }
  spSkeletonData* data = spSkeletonJson_readSkeletonData(self, json);
  // The parse tree is already disposed at this point and the data holds copies of its strings, so
  // the file's text can go on success and on failure alike.
  spFree(json);
  return data;
}

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json) {
  // Clears what an earlier read left, so an error found after this call belongs to this call.
  spFree(self->error);
  self->error = nullptr;
  const char* errorAt = nullptr;
  // Holds the tree until the function returns by whichever path. The readers take pointers into
  // it, so they must not keep them beyond that.
  std::unique_ptr<Json, void (*)(Json*)> root(Json_create(json, &errorAt), Json_dispose);
  if (root == nullptr) {
    _spSkeletonJson_setError(self, "Invalid skeleton JSON: ", errorAt);
    return nullptr;
  }

  spSkeletonData* data = spSkeletonData_create();
  // The order matters: constraints and slots look up bones, and skins look up slots and check bone
  // indices.
  try {
    DataReader reader(self, data);
    reader.readSkeleton(root.get());
    reader.readBones(root.get());
    reader.readIk(root.get());
    reader.readSlots(root.get());
    reader.readSkins(root.get());
    reader.readEvents(root.get());
  } catch (const ReadError& error) {
    // Frees what the sections had stored before the failure, which works because the counts cover
    // just the stored elements.
    spSkeletonData_dispose(data);
    _spSkeletonJson_setError(self, error.text.c_str(), nullptr);
    return nullptr;
  }

  Json* animations = Json_getItem(root.get(), "animations");
  if (animations != nullptr) {
    data->animations = spCalloc<spAnimation*>(static_cast<size_t>(animations->size));
    for (Json* animationMap = animations->child; animationMap != nullptr; animationMap = animationMap->next) {
      // The try sits inside the loop so that a failure ends one animation and not the rest.
      try {
        // The count grows only after the read has returned, so a failed animation leaves no gap.
        // If the second of three fails, the third goes to index 1 and the count ends at 2.
        data->animations[data->animationsCount] = AnimationReader(data, self->scale).read(animationMap);
        ++data->animationsCount;
      } catch (const ReadError& error) {
        // The animation is left out; the others are still read.
        _spSkeletonJson_setError(self, error.text.c_str(), nullptr);
      }
    }
  }
  // Data can come back together with an error text, which then tells why the last failed animation
  // was left out. Callers that need the full set must look at both.
  return data;
}

}  // namespace skel
