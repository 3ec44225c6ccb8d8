/*
 * Reads one component's record, from a JSON object or from the member nodes of a binary object,
 * into the same ComponentRecord, so that callers need not know which form the scene had. fromJson
 * and fromBinary wrap a record; readComponentRecord resets the output, picks the reader by which
 * pointer is set, and that reader checks kinds before it takes values. The first failed check ends
 * the read with false and can leave the output half filled, so its fields count only after true.
 * The wrapper holds bare pointers: the JSON value or the binary loader must outlive it.
 */
#include "editor-support/studio/components/ComponentSerializeData.h"

#include "2d/Component.h"
#include "base/ConsoleLog.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/TextToNumber.h"

namespace studio {

namespace {

// Why a record was refused, in the one line the scene's log gets.
bool refuse(const char* reason, const std::string& className) {
  // The name is what the record has yielded so far: a refusal at or before the class name logs
  // empty parentheses.
  gx::log("component record refused (%s): %s", className.c_str(), reason);
  return false;
}

// --- JSON --------------------------------------------------------------------------------------

enum class Member { kAbsent, kPresent, kWrongKind };

// A string member: absent (or null), present, or of another kind.
Member jsonString(const rapidjson::Value& object, const char* key, std::string& out) {
  auto found = object.FindMember(key);
  // A null member counts as missing, and `out` keeps the default the caller gave it.
  if (found == object.MemberEnd() || found->value.IsNull()) return Member::kAbsent;
  if (!found->value.IsString()) return Member::kWrongKind;
  // The length is passed along, so text with a zero character inside is kept whole.
  out.assign(found->value.GetString(), found->value.GetStringLength());
  return Member::kPresent;
}

// A number member, saturated into int.
Member jsonInt(const rapidjson::Value& object, const char* key, int& out) {
  auto found = object.FindMember(key);
  if (found == object.MemberEnd() || found->value.IsNull()) return Member::kAbsent;
  if (!found->value.IsNumber()) return Member::kWrongKind;
  // IsInt is false for a fraction or a number too wide for int; those go through double.
  // 3000000000, for example, ends up as 2147483647.
  out = found->value.IsInt() ? found->value.GetInt() : saturatedInt(found->value.GetDouble());
  return Member::kPresent;
}

// A missing member is no failure here: the path and sheet flags stay false and the resource type
// stays -1. Callers that need one of them must check for it.
bool readJsonFileData(const rapidjson::Value& fileData, ComponentRecord& record) {
  if (!fileData.IsObject()) return refuse("fileData is not an object", record.className);
  Member path = jsonString(fileData, "path", record.path);
  Member plist = jsonString(fileData, "plistFile", record.plistFile);
  Member type = jsonInt(fileData, "resourceType", record.resourceType);
  if (path == Member::kWrongKind || plist == Member::kWrongKind || type == Member::kWrongKind)
    return refuse("a fileData member of the wrong kind", record.className);
  // Text that is present but empty counts as given.
  record.hasPath = path == Member::kPresent;
  record.hasPlistFile = plist == Member::kPresent;
  return true;
}

// The class name is read first because the later refusals print it and an absent name falls back
// to it. fileData must be there even for a class that then ignores its members.
bool readJsonRecord(const rapidjson::Value& json, ComponentExtras extras, ComponentRecord& record) {
  if (!json.IsObject()) return refuse("not an object", record.className);
  if (jsonString(json, "classname", record.className) != Member::kPresent)
    return refuse("no class name", record.className);
  Member name = jsonString(json, "name", record.name);
  if (name == Member::kWrongKind) return refuse("a name that is not text", record.className);
  if (name == Member::kAbsent) record.name = record.className;
  auto fileData = json.FindMember("fileData");
  if (fileData == json.MemberEnd()) return refuse("no fileData", record.className);
  if (!readJsonFileData(fileData->value, record)) return false;
  // An absent loop passes and leaves 0; a value of another kind refuses the record.
  if (extras == ComponentExtras::kLoop && jsonInt(json, "loop", record.loop) == Member::kWrongKind)
    return refuse("a loop that is not a number", record.className);
  if (extras == ComponentExtras::kSelectedAction) {
    Member action = jsonString(json, "selectedactionname", record.selectedAction);
    if (action == Member::kWrongKind) return refuse("a movement name that is not text", record.className);
    // No movement name is a valid record, so callers look at this flag rather than at the text.
    record.hasSelectedAction = action == Member::kPresent;
  }
  return true;
}

// --- binary ------------------------------------------------------------------------------------

// The scalar member at `position` of `count` consecutive members, or null when the position
// is missing or holds an object or array.
const stExpCocoNode* scalarAt(const stExpCocoNode* members, int count, int position, const CocoLoader* loader) {
  // Positions count from 0: with 5 members, position 5 (the loop flag) is already missing.
  if (members == nullptr || position >= count) return nullptr;
  const stExpCocoNode* node = members + position;
  int type = node->GetType(loader);
  return type == kBinaryObject || type == kBinaryArray ? nullptr : node;
}

// The path, sheet and resource type are taken from positions 0, 1 and 2, and all three must be
// there, unlike in JSON, where each may be left out.
bool readBinaryFileData(const stExpCocoNode& fileData, const CocoLoader* loader, ComponentRecord& record) {
  if (fileData.GetType(loader) != kBinaryObject) return refuse("fileData is not an object", record.className);
  const stExpCocoNode* members = fileData.GetChildArray(loader);
  int count = fileData.GetChildNum();
  const stExpCocoNode* path = scalarAt(members, count, 0, loader);
  const stExpCocoNode* plist = scalarAt(members, count, 1, loader);
  const stExpCocoNode* type = scalarAt(members, count, 2, loader);
  if (path == nullptr || plist == nullptr || type == nullptr)
    return refuse("fileData lacks a member or holds one of the wrong kind", record.className);
  record.path = path->GetValue(loader);
  record.plistFile = plist->GetValue(loader);
  // Both flags follow from the check above, so a binary record that passes has them set even when
  // the text is empty.
  record.hasPath = true;
  record.hasPlistFile = true;
  record.resourceType = textToInt(type->GetValue(loader));
  return true;
}

// Follows the same steps as readJsonRecord, but by position, and it is stricter: the name has no
// fallback and a requested loop flag must exist.
bool readBinaryRecord(const ComponentSerializeData& data, int fileDataPosition, ComponentExtras extras,
                      ComponentRecord& record) {
  record.binary = true;
  const stExpCocoNode* members = data.binaryRecord;
  const CocoLoader* loader = data.loader;
  const int count = data.binaryMemberCount;
  // Reading a node's kind or value needs the loader, so this check comes before any node is
  // touched.
  if (loader == nullptr) return refuse("no loader", record.className);
  const stExpCocoNode* className = scalarAt(members, count, ComponentPosition::kClassName, loader);
  if (className == nullptr) return refuse("no class name", record.className);
  record.className = className->GetValue(loader);
  const stExpCocoNode* name = scalarAt(members, count, ComponentPosition::kName, loader);
  if (name == nullptr) return refuse("no name", record.className);
  record.name = name->GetValue(loader);
  // scalarAt would turn fileData down for being an object, so its position is checked here and its
  // kind in readBinaryFileData.
  if (fileDataPosition >= count) return refuse("no fileData", record.className);
  if (!readBinaryFileData(members[fileDataPosition], loader, record)) return false;
  if (extras == ComponentExtras::kLoop) {
    const stExpCocoNode* loop = scalarAt(members, count, ComponentPosition::kLoop, loader);
    if (loop == nullptr) return refuse("no loop", record.className);
    record.loop = textToInt(loop->GetValue(loader));
  }
  if (extras == ComponentExtras::kSelectedAction) {
    // Read only when the record has it: records that show no armature may stop before it.
    const stExpCocoNode* action = scalarAt(members, count, ComponentPosition::kSelectedAction, loader);
    record.hasSelectedAction = action != nullptr;
    if (action != nullptr) record.selectedAction = action->GetValue(loader);
  }
  return true;
}

}  // namespace

// Keeps the address of the record, so a temporary must not be passed.
ComponentSerializeData ComponentSerializeData::fromJson(const rapidjson::Value& record) {
  ComponentSerializeData data;
  data.jsonRecord = &record;
  return data;
}

// A null loader or a node that is not an object leaves binaryRecord null; readComponentRecord then
// answers false without a log line.
ComponentSerializeData ComponentSerializeData::fromBinary(const stExpCocoNode& record, CocoLoader* loader) {
  ComponentSerializeData data;
  data.loader = loader;
  if (loader != nullptr && record.GetType(loader) == kBinaryObject) {
    data.binaryRecord = record.GetChildArray(loader);
    data.binaryMemberCount = data.binaryRecord != nullptr ? record.GetChildNum() : 0;
  }
  return data;
}

bool readComponentRecord(const void* serializeData, int fileDataPosition, ComponentExtras extras,
                         ComponentRecord& record) {
  // Cleared before any check, so a reused record carries nothing over, even when the read fails at
  // once.
  record = ComponentRecord();
  if (serializeData == nullptr) return false;
  // The pointer is untyped and the cast is unchecked: the caller must pass a
  // ComponentSerializeData. If both records were set, the JSON one would be read.
  const auto& data = *static_cast<const ComponentSerializeData*>(serializeData);
  if (data.jsonRecord != nullptr) return readJsonRecord(*data.jsonRecord, extras, record);
  if (data.binaryRecord != nullptr) return readBinaryRecord(data, fileDataPosition, extras, record);
  return false;
}

bool readFileComponentRecord(gx::Component& component, const void* serializeData, int fileDataPosition,
                             ComponentExtras extras, ComponentRecord& record) {
  if (!readComponentRecord(serializeData, fileDataPosition, extras, record)) return false;
  // A JSON record without a resource type has -1 here and is refused like any type other than 0.
  // The component is renamed after this check, so a refused record leaves its name alone.
  if (!record.hasPath || record.resourceType != 0) return false;
  component.setName(record.name);
  return true;
}

}  // namespace studio
