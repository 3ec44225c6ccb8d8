// What a 1.x scene hands each of its components to read, and the part of a component record
// that the attribute, audio and render components read alike. A record comes either as a
// JSON object or as the consecutive member nodes of an object of the binary form; binary
// members are read by position (the editor writes them in a fixed order per kind), so every
// positional read checks the member count and the member's kind first. A record that fails a
// check is refused: the component's `serialize` answers false and the scene drops it.
#pragma once

#include <string>

#include <rapidjson/document.h>

namespace gx {
class Component;
}

namespace studio {

class CocoLoader;
struct stExpCocoNode;

// The argument of `Component::serialize` (passed as an untyped pointer). The scene fills
// either the JSON record, or the binary record with its loader and member count.
struct ComponentSerializeData {
  const rapidjson::Value* jsonRecord = nullptr;  // the record in a JSON scene
  stExpCocoNode* binaryRecord = nullptr;         // the record's first member in a binary scene
  CocoLoader* loader = nullptr;                  // the loader of the binary scene
  // How many consecutive members start at binaryRecord; positions at or past it are missing.
  int binaryMemberCount = 0;

  // The record of a JSON scene.
  static ComponentSerializeData fromJson(const rapidjson::Value& record);
  // The record of a binary scene, given as its object node: its members, their count, the loader.
  static ComponentSerializeData fromBinary(const stExpCocoNode& record, CocoLoader* loader);
};

// The common part of a component record, as read for one component class.
struct ComponentRecord {
  bool binary = false;
  std::string className;     // "classname"
  std::string name;          // "name", else the class name
  bool hasPath = false;      // fileData's path was given
  std::string path;          // fileData's path as written (not resolved)
  bool hasPlistFile = false;  // fileData's sheet was given
  std::string plistFile;
  int resourceType = -1;  // fileData's resource type; -1 when absent
  int loop = 0;           // "loop": the audio component's flag
  bool hasSelectedAction = false;
  std::string selectedAction;  // "selectedactionname": the render component's movement
};

// The binary form's kinds of a container node (stExpCocoNode::GetType).
constexpr int kBinaryObject = 3;
constexpr int kBinaryArray = 4;

// Where the binary form keeps the members a component reads.
namespace ComponentPosition {
constexpr int kClassName = 1;
constexpr int kName = 2;
constexpr int kAttributeFileData = 3;
constexpr int kFileData = 4;
constexpr int kLoop = 5;
constexpr int kSelectedAction = 6;
}  // namespace ComponentPosition

// What a class reads beyond the class name, the name and fileData.
enum class ComponentExtras { kNone, kLoop, kSelectedAction };

// Reads the class name, the name and fileData (from binary position `fileDataPosition`) of the
// ComponentSerializeData that `serializeData` points to and, when asked, the loop flag or the
// movement name. False, with a reason logged, for a record that lacks a required member or
// holds one of the wrong kind, and for a null pointer or a data without a record.
bool readComponentRecord(const void* serializeData, int fileDataPosition, ComponentExtras extras,
                         ComponentRecord& record);
// The same for the components that read one file: the path must be given and the resource
// type be 0 (a file); the component then takes the record's name.
bool readFileComponentRecord(gx::Component& component, const void* serializeData, int fileDataPosition,
                             ComponentExtras extras, ComponentRecord& record);

}  // namespace studio
