/*
 * Converts the editor's XML document into a FlatBuffers buffer of the csb schema. The entry method
 * parses the file, finds its content element and walks its children: nodes go recursively through
 * createNodeTreeForSimulator to readers found by name, and animation goes through createTimeLine
 * to frame writers chosen by property. Texture names, nesting depth and version text are kept in
 * members during a conversion, so the builder methods depend on the document being converted.
 * Builders sit on a stack until deleteFlatBufferBuilder removes them. Strings, vectors and child
 * tables are finished before the table that refers to them, as FlatBuffers requires.
 */
#include "editor-support/studio/loader/FlatBuffersSerialize.h"

#include <cstdint>
#include <cstring>

#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "base/ConsoleLog.h"
#include "base/ObjectFactory.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/loader/ComAudioReader.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"
#include "platform/FileUtils.h"

namespace studio {

namespace {

using tinyxml2::XMLElement;

// Attribute values as the document spells them: integers as atoi reads them (saturated),
// floats as atof, booleans true exactly for "True"; an absent attribute takes `absent`.
int intAttribute(const XMLElement* element, const char* name, int absent = 0) {
  const char* text = element->Attribute(name);
  return text != nullptr ? textToInt(text) : absent;
}

float floatAttribute(const XMLElement* element, const char* name) {
  const char* text = element->Attribute(name);
  return text != nullptr ? static_cast<float>(textToDouble(text)) : 0.0f;
}

// The caller chooses what an absent flag means, since some flags, such as a key frame's "Tween",
// count as true when left out.
bool boolAttribute(const XMLElement* element, const char* name, bool absent) {
  const char* text = element->Attribute(name);
  return text != nullptr ? textIsTrue(text) : absent;
}

std::string textAttribute(const XMLElement* element, const char* name) {
  const char* text = element->Attribute(name);
  return text != nullptr ? std::string(text) : std::string();
}

bool named(const XMLElement* element, const char* name) {
  return std::strcmp(element->Name(), name) == 0;
}

// The content element: a depth-first walk down from the root's first child that never climbs
// back to a parent's siblings. A "PropertyGroup" met on the way gives the version text.
const XMLElement* findContent(const XMLElement* root, std::string& version) {
  // Suppose the root holds a PropertyGroup without children, then a Content with attributes that
  // wraps a bare Content. The walk reads the version from the first, steps to its sibling, goes
  // down into it because it has attributes, and returns the bare inner one.
  const XMLElement* element = root->FirstChildElement();
  while (element != nullptr) {
    if (named(element, "PropertyGroup")) {
      // A group without "Version" leaves the text as it was; with several groups on the path, the
      // last one that has it counts.
      if (const char* text = element->Attribute("Version")) version = text;
    } else if (named(element, "Content") && element->FirstAttribute() == nullptr) {
      return element;
    }
    const XMLElement* child = element->FirstChildElement();
    // Children come before siblings, and a sibling is tried only for an element without child
    // elements. When both are missing the search ends, even if elements remain higher up.
    element = child != nullptr ? child : element->NextSiblingElement();
  }
  return nullptr;
}

// A key frame wrapped in its Frame table, by the property of the timeline that holds it.
using FrameWriter = flatbuffers::Offset<csb::Frame> (*)(FlatBuffersSerialize& converter,
                                                          flatbuffers::FlatBufferBuilder& builder,
                                                          const XMLElement* frame);
// One row of the table that ties a timeline's property name to the function that writes its
// frames.
struct PropertyFrames {
  const char* property;
  FrameWriter write;
};

// Builds the key frame with `create` and sets it as the Frame member `add`.
template <typename Table, flatbuffers::Offset<Table> (FlatBuffersSerialize::*create)(const XMLElement*),
          void (csb::FrameBuilder::*add)(flatbuffers::Offset<Table>)>
flatbuffers::Offset<csb::Frame> writeFrame(FlatBuffersSerialize& converter, flatbuffers::FlatBufferBuilder& builder,
                                           const XMLElement* element) {
  // The key frame table is complete before the FrameBuilder opens the Frame around it; starting it
  // after that point would nest two tables, which FlatBuffers forbids.
  flatbuffers::Offset<Table> table = (converter.*create)(element);
  csb::FrameBuilder frame(builder);
  (frame.*add)(table);
  return frame.Finish();
}

using Converter = FlatBuffersSerialize;
using FrameTable = csb::FrameBuilder;
// Several properties share a table type: Scale, RotationSkew and AnchorPoint all use ScaleFrame,
// and Alpha and ZOrder use IntFrame. The frame alone does not tell them apart, so the property
// text stored with the timeline is needed to interpret it. A new property needs a row here, or its
// timeline is written without frames.
const PropertyFrames kPropertyFrames[] = {
    {"VisibleForFrame", &writeFrame<csb::BoolFrame, &Converter::createBoolFrame, &FrameTable::add_boolFrame>},
    {"Position", &writeFrame<csb::PointFrame, &Converter::createPointFrame, &FrameTable::add_pointFrame>},
    {"Scale", &writeFrame<csb::ScaleFrame, &Converter::createScaleFrame, &FrameTable::add_scaleFrame>},
    {"RotationSkew", &writeFrame<csb::ScaleFrame, &Converter::createScaleFrame, &FrameTable::add_scaleFrame>},
    {"CColor", &writeFrame<csb::ColorFrame, &Converter::createColorFrame, &FrameTable::add_colorFrame>},
    {"FileData", &writeFrame<csb::TextureFrame, &Converter::createTextureFrame, &FrameTable::add_textureFrame>},
    {"FrameEvent", &writeFrame<csb::EventFrame, &Converter::createEventFrame, &FrameTable::add_eventFrame>},
    {"Alpha", &writeFrame<csb::IntFrame, &Converter::createIntFrame, &FrameTable::add_intFrame>},
    {"AnchorPoint", &writeFrame<csb::ScaleFrame, &Converter::createScaleFrame, &FrameTable::add_scaleFrame>},
    {"ZOrder", &writeFrame<csb::IntFrame, &Converter::createIntFrame, &FrameTable::add_intFrame>},
    {"ActionValue",
     &writeFrame<csb::InnerActionFrame, &Converter::createInnerActionFrame, &FrameTable::add_innerActionFrame>},
};

struct InnerActionTypeName {
  const char* text;
  int type;
};
// A text not listed here ends up as type 0, the same as "LoopAction", because
// createInnerActionFrame starts from 0.
const InnerActionTypeName kInnerActionTypes[] = {{"LoopAction", 0}, {"NoLoopAction", 1}, {"SingleFrame", 2}};

// The two fields every key frame starts with.
struct KeyFrameHead {
  int frameIndex;
  bool tween;
};
// An absent index reads as frame 0, and an absent "Tween" as true, so only a text other than
// "True" turns tweening off.
KeyFrameHead readKeyFrameHead(const XMLElement* frame) {
  return {intAttribute(frame, "FrameIndex"), boolAttribute(frame, "Tween", true)};
}

}  // namespace

// ---------------------------------------------------------------------------
// The converter and its builders
// ---------------------------------------------------------------------------

FlatBuffersSerialize* FlatBuffersSerialize::getInstance() {
  static FlatBuffersSerialize* instance = new FlatBuffersSerialize();
  return instance;
}

// createNodeOptions looks up readers by name in the object factory, so they are registered before
// any conversion can start.
FlatBuffersSerialize::FlatBuffersSerialize() {
  gx::CSLoader::registerNodeReaders(true);
}

// Removes the most recently added builder and frees its buffer, so a pointer to that builder or
// into its data must no longer be used. With no builder left it does nothing.
void FlatBuffersSerialize::deleteFlatBufferBuilder() {
  if (!_builders.empty()) _builders.pop_back();
}

std::string FlatBuffersSerialize::getGUIClassName(const std::string& name) const {
  return WidgetPropertiesReader::getGUIClassName(name);
}

// The answer depends on the simulator flag as well as on the text, so the same key can give
// different types in the two modes.
int FlatBuffersSerialize::getResourceType(const std::string& key) const {
  return WidgetReader::getResourceType(key, _isSimulator);
}

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------

flatbuffers::FlatBufferBuilder* FlatBuffersSerialize::createFlatBuffersWithXMLFileForSimulator(
    const std::string& xmlFileName) {
  // Returns the finished builder, which stays owned by the stack; the caller reads the buffer from
  // it and then calls deleteFlatBufferBuilder. Null means that the file was missing, was not XML,
  // had no content or was nested too deeply, and in those cases no builder is left behind for the
  // caller to remove.
  gx::FileUtils* files = gx::FileUtils::getInstance();
  const std::string fullPath = files->fullPathForFilename(xmlFileName);
  if (fullPath.empty() || !files->isFileExist(fullPath)) {
    gx::log("FlatBuffersSerialize: %s cannot be read", xmlFileName.c_str());
    return nullptr;
  }
  const std::string text = files->getStringFromFile(fullPath);
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  // A document can parse without error and still have no root element, so both are tested before
  // the root is used.
  if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS || document.RootElement() == nullptr) {
    gx::log("FlatBuffersSerialize: %s is not an XML document", xmlFileName.c_str());
    return nullptr;
  }
  // Cleared first because findContent writes the version only when it meets one; otherwise the
  // text of the previous document would remain.
  _csdVersion.clear();
  const XMLElement* content = findContent(document.RootElement(), _csdVersion);
  if (content == nullptr) {
    gx::log("FlatBuffersSerialize: %s has no content", xmlFileName.c_str());
    return nullptr;
  }

  _textures.clear();
  _nodeDepth = 0;
  _tooDeep = false;
  // Added only after the early returns above, so those need no clean-up. The 1024 bytes are a
  // starting size, and the buffer grows as needed.
  _builders.push_back(std::make_unique<flatbuffers::FlatBufferBuilder>(1024));
  flatbuffers::FlatBufferBuilder& out = builder();
  flatbuffers::Offset<csb::NodeTree> nodeTree;
  flatbuffers::Offset<csb::NodeAction> action;
  std::vector<flatbuffers::Offset<csb::AnimationInfo>> animationList;
  // The three parts may come in any order, and a part that is absent leaves its offset at 0 or its
  // list empty. If Animation or ObjectData appears twice, the later one is used.
  for (const XMLElement* element = content->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    if (named(element, "Animation")) {
      action = createNodeAction(element);
    } else if (named(element, "ObjectData")) {
      // The root node is given the class type "NodeObjectData" here, whatever its own "ctype"
      // says.
      nodeTree = createNodeTreeForSimulator(element, "NodeObjectData");
    } else if (named(element, "AnimationList")) {
      // A second list replaces the first instead of adding to it.
      animationList.clear();
      for (const XMLElement* info = element->FirstChildElement(); info != nullptr; info = info->NextSiblingElement()) {
        animationList.push_back(createAnimationInfo(info));
      }
    }
  }
  // A tree cut off at the limit is not handed out: the whole buffer is discarded, and its builder
  // is taken off the stack again.
  if (_tooDeep) {
    gx::log("FlatBuffersSerialize: %s nests nodes more than %d deep", xmlFileName.c_str(), kMaxNodeDepth);
    _textures.clear();
    deleteFlatBufferBuilder();
    return nullptr;
  }

  // The names are turned into strings only now, because they are collected while the nodes and the
  // animation are converted. Each string must exist before the vector that holds its offset.
  std::vector<flatbuffers::Offset<flatbuffers::String>> textures, texturePngs;
  for (const std::string& name : _textures) textures.push_back(out.CreateString(name));
  for (const std::string& name : _texturePngs) texturePngs.push_back(out.CreateString(name));
  // The inner Create calls are arguments, so they are all finished before the root table is
  // started, which keeps tables and vectors from nesting.
  auto root = csb::CreateCSParseBinary(out, out.CreateString(_csdVersion), out.CreateVector(textures),
                                       out.CreateVector(texturePngs), nodeTree, action,
                                       out.CreateVector(animationList));
  // Finish closes the buffer; nothing may be added to this builder afterwards.
  out.Finish(root);
  // The strings have been copied into the buffer, so the lists can be emptied for the next
  // document.
  _textures.clear();
  _texturePngs.clear();
  return &out;
}

// ---------------------------------------------------------------------------
// The node tree
// ---------------------------------------------------------------------------

flatbuffers::Offset<csb::NodeTree> FlatBuffersSerialize::createNodeTreeForSimulator(const XMLElement* objectData,
                                                                                   const std::string& classType) {
  if (!converting(objectData)) return 0;
  // The check comes before the counter is raised, so a refused node needs no matching decrement.
  // The 0 returned does not reach a reader, since the flag makes the entry method throw the buffer
  // away.
  if (_nodeDepth >= kMaxNodeDepth) {
    _tooDeep = true;
    return 0;
  }
  ++_nodeDepth;
  // Cuts the suffix off the type: "ButtonObjectData" gives "Button". A type without the suffix is
  // kept whole, because find then returns npos and substr takes the full text.
  const std::string className = classType.substr(0, classType.find("ObjectData"));
  flatbuffers::Offset<flatbuffers::Table> options = createNodeOptions(objectData, className);

  std::vector<flatbuffers::Offset<csb::NodeTree>> children;
  if (const XMLElement* list = objectData->FirstChildElement("Children")) {
    for (const XMLElement* child = list->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
      const char* ctype = child->Attribute("ctype");
      // A child without "ctype" is converted as a plain Node. The children keep the order of the
      // document.
      children.push_back(createNodeTreeForSimulator(child, ctype != nullptr ? ctype : "NodeObjectData"));
    }
  }
  // Lowered after the last child, so the counter measures the depth of the current branch and not
  // the number of nodes seen.
  --_nodeDepth;

  // The options and all children are complete at this point; the strings and the vector follow,
  // and the node's own table comes last. The tree is thus written from the leaves up.
  flatbuffers::FlatBufferBuilder& out = builder();
  auto name = out.CreateString(className);
  auto childVector = out.CreateVector(children);
  auto customClassName = out.CreateString(textAttribute(objectData, "CustomClassName"));
  return csb::CreateNodeTree(out, name, childVector, flatbuffers::Offset<csb::Options>(options.o), customClassName);
}

flatbuffers::Offset<flatbuffers::Table> FlatBuffersSerialize::createNodeOptions(const XMLElement* objectData,
                                                                               const std::string& className) {
  // Chooses who writes the options. Embedded projects and audio have their own paths, and other
  // classes go to the reader registered under the mapped class name plus "Reader".
  flatbuffers::FlatBufferBuilder& out = builder();
  flatbuffers::Offset<flatbuffers::Table> data;
  if (className == "ProjectNode") {
    data.o = createProjectNodeOptionsForSimulator(objectData).o;
  } else if (className == "SimpleAudio") {
    // The audio node's reader is no node reader and is not registered: it is asked directly.
    data = ComAudioReader::getInstance()->createOptionsWithFlatBuffers(objectData, &out);
  } else {
    gx::Ref* object = gx::ObjectFactory::getInstance()->createObject(getGUIClassName(className) + "Reader");
    auto* reader = dynamic_cast<NodeReaderProtocol*>(object);
    // Without a matching reader the node stays in the tree with its name and children but has no
    // options.
    if (reader == nullptr) return 0;
    data = reader->createOptionsWithFlatBuffers(objectData, &out);
  }
  // The class's own table is wrapped in an Options table, whose data field has one type for all
  // classes. Only the class name stored in the node tells which table is really inside.
  auto options = csb::CreateOptions(out, flatbuffers::Offset<csb::OptionsData>(data.o));
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Stores the common node options and the path of the embedded document for a node that stands for
// another project file.
flatbuffers::Offset<csb::ProjectNodeOptions> FlatBuffersSerialize::createProjectNodeOptionsForSimulator(
    const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  flatbuffers::FlatBufferBuilder& out = builder();
  auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, &out);
  // The embedded document as written: the simulator road converts it in turn.
  auto fileName = out.CreateString(NodeReader::readFileData(objectData).path);
  return csb::CreateProjectNodeOptions(out, flatbuffers::Offset<csb::WidgetOptions>(nodeOptions.o), fileName);
}

// ---------------------------------------------------------------------------
// The animation
// ---------------------------------------------------------------------------

flatbuffers::Offset<csb::NodeAction> FlatBuffersSerialize::createNodeAction(const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  std::vector<flatbuffers::Offset<csb::TimeLine>> timelines;
  // Each child element is taken as a timeline, whatever its tag name, and the order is kept.
  for (const XMLElement* line = objectData->FirstChildElement(); line != nullptr; line = line->NextSiblingElement()) {
    timelines.push_back(createTimeLine(line));
  }
  flatbuffers::FlatBufferBuilder& out = builder();
  auto timelineVector = out.CreateVector(timelines);
  auto name = out.CreateString(textAttribute(objectData, "ActivedAnimationName"));
  // Duration and speed fall back to 0 when their attributes are absent, not to a playing speed of
  // 1.
  return csb::CreateNodeAction(out, intAttribute(objectData, "Duration"), floatAttribute(objectData, "Speed"),
                               timelineVector, name);
}

// Turns one entry of the animation list into a named range of frames; a missing start or end index
// counts as 0.
flatbuffers::Offset<csb::AnimationInfo> FlatBuffersSerialize::createAnimationInfo(const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  flatbuffers::FlatBufferBuilder& out = builder();
  auto name = out.CreateString(textAttribute(objectData, "Name"));
  return csb::CreateAnimationInfo(out, name, intAttribute(objectData, "StartIndex"),
                                  intAttribute(objectData, "EndIndex"));
}

flatbuffers::Offset<csb::TimeLine> FlatBuffersSerialize::createTimeLine(const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  flatbuffers::FlatBufferBuilder& out = builder();
  const std::string property = textAttribute(objectData, "Property");
  // Stays null for an unlisted property, and the loop below tests it before each frame, so no null
  // function is called.
  FrameWriter write = nullptr;
  for (const PropertyFrames& entry : kPropertyFrames) {
    if (property == entry.property) write = entry.write;
  }
  // A property outside the table keeps its timeline, without frames.
  std::vector<flatbuffers::Offset<csb::Frame>> frames;
  for (const XMLElement* frame = objectData->FirstChildElement(); write != nullptr && frame != nullptr;
       frame = frame->NextSiblingElement()) {
    // The writer fetches nothing from the timeline itself, so what kind of frame comes out is
    // decided by the property alone.
    frames.push_back(write(*this, out, frame));
  }
  auto frameVector = out.CreateVector(frames);
  // The property text is stored even when it is unknown, and a reader needs it to tell which value
  // the frames change.
  auto propertyText = out.CreateString(property);
  return csb::CreateTimeLine(out, propertyText, intAttribute(objectData, "ActionTag"), frameVector);
}

// ---------------------------------------------------------------------------
// Key frames
// ---------------------------------------------------------------------------

flatbuffers::Offset<csb::BoolFrame> FlatBuffersSerialize::createBoolFrame(const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  const KeyFrameHead head = readKeyFrameHead(objectData);
  // An absent "Value" counts as true, so a visibility frame without one shows the node.
  return csb::CreateBoolFrame(builder(), head.frameIndex, head.tween, boolAttribute(objectData, "Value", true));
}

flatbuffers::Offset<csb::PointFrame> FlatBuffersSerialize::createPointFrame(const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  const KeyFrameHead head = readKeyFrameHead(objectData);
  // Position is a FlatBuffers struct, copied into the table during the call, so a local variable
  // is enough and no offset is created beforehand.
  const csb::Position position(floatAttribute(objectData, "X"), floatAttribute(objectData, "Y"));
  return csb::CreatePointFrame(builder(), head.frameIndex, head.tween, &position);
}

flatbuffers::Offset<csb::ScaleFrame> FlatBuffersSerialize::createScaleFrame(const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  const KeyFrameHead head = readKeyFrameHead(objectData);
  // An absent X or Y becomes 0, not 1, although the same table also serves for scales.
  const csb::Scale scale(floatAttribute(objectData, "X"), floatAttribute(objectData, "Y"));
  return csb::CreateScaleFrame(builder(), head.frameIndex, head.tween, &scale);
}

flatbuffers::Offset<csb::ColorFrame> FlatBuffersSerialize::createColorFrame(const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  const KeyFrameHead head = readKeyFrameHead(objectData);
  // Each channel keeps its low byte; a later child element overwrites what an earlier gave.
  uint8_t channels[3] = {0, 0, 0};
  const char* const names[3] = {"R", "G", "B"};
  for (const XMLElement* e = objectData->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    for (int i = 0; i < 3; ++i) {
      // Conversion to a byte keeps the low 8 bits: "300" is stored as 44. A child with only R and
      // G leaves the third channel at its earlier value, or at 0 if none was given.
      if (const char* text = e->Attribute(names[i])) channels[i] = static_cast<uint8_t>(textToInt(text));
    }
  }
  // The first component is fixed at 255; only the other three come from the document.
  const csb::Color color(255, channels[0], channels[1], channels[2]);
  return csb::CreateColorFrame(builder(), head.frameIndex, head.tween, &color);
}

flatbuffers::Offset<csb::TextureFrame> FlatBuffersSerialize::createTextureFrame(const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  const KeyFrameHead head = readKeyFrameHead(objectData);
  std::string path, plist;
  int resourceType = 0;
  // Path, type and plist are collected over all child elements, so a later child overrides only
  // the attributes it has and the rest carry over.
  for (const XMLElement* e = objectData->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    if (const char* text = e->Attribute("Path")) path = text;
    if (const char* text = e->Attribute("Type")) resourceType = getResourceType(text);
    if (const char* text = e->Attribute("Plist")) plist = text;
    // Type and plist of this child are read before the test, so the name passed on belongs to the
    // current state. For type 1 the plist is reported to addTexture, so the document's texture
    // list can name the sheets the animation needs.
    if (resourceType == 1) addTexture(plist);
  }
  flatbuffers::FlatBufferBuilder& out = builder();
  auto pathText = out.CreateString(path);
  auto plistText = out.CreateString(plist);
  // Three steps inside out: both strings, then the resource table that refers to them, then the
  // frame that refers to the resource.
  auto resource = csb::CreateResourceData(out, pathText, plistText, resourceType);
  return csb::CreateTextureFrame(out, head.frameIndex, head.tween, resource);
}

flatbuffers::Offset<csb::EventFrame> FlatBuffersSerialize::createEventFrame(const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  const KeyFrameHead head = readKeyFrameHead(objectData);
  // The event text becomes a string in the buffer before the frame's table is started; an absent
  // value is stored as an empty text.
  auto value = builder().CreateString(textAttribute(objectData, "Value"));
  return csb::CreateEventFrame(builder(), head.frameIndex, head.tween, value);
}

flatbuffers::Offset<csb::IntFrame> FlatBuffersSerialize::createIntFrame(const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  const KeyFrameHead head = readKeyFrameHead(objectData);
  // Used for both Alpha and ZOrder, with an absent "Value" read as 0. No range is applied here, so
  // an opacity above 255 is written as it stands.
  return csb::CreateIntFrame(builder(), head.frameIndex, head.tween, intAttribute(objectData, "Value"));
}

flatbuffers::Offset<csb::InnerActionFrame> FlatBuffersSerialize::createInnerActionFrame(
    const XMLElement* objectData) {
  if (!converting(objectData)) return 0;
  const KeyFrameHead head = readKeyFrameHead(objectData);
  int innerActionType = 0;
  const std::string typeText = textAttribute(objectData, "InnerActionType");
  for (const InnerActionTypeName& entry : kInnerActionTypes) {
    // "SingleFrame" gives 2, for example, and the frame index read below is stored whatever the
    // type is.
    if (typeText == entry.text) innerActionType = entry.type;
  }
  // The attribute name is looked up with exactly this spelling; with any other, the animation name
  // would come out empty.
  auto name = builder().CreateString(textAttribute(objectData, "CurrentAniamtionName"));
  return csb::CreateInnerActionFrame(builder(), head.frameIndex, head.tween, innerActionType, name,
                                     intAttribute(objectData, "SingleFrameIndex"));
}

}  // namespace studio
