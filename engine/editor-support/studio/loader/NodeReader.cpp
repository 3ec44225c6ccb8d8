/*
 * Carries the properties common to all nodes from an XML element into a WidgetOptions table, and
 * from such a table onto a node. The XML side first gathers everything in a CommonValues filled
 * with defaults, driven by two name tables, and then writes strings, the layout table and the
 * options table in that order. The node side applies the stored values and then binds the layout
 * component. Other readers such as GameMapReader embed the table in their own options and call
 * back here for the common part, the file resource and the error node.
 */
#include "editor-support/studio/loader/NodeReader.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "2d/Label.h"
#include "2d/Node.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/timeline/ActionTimelineData.h"
#include "ui/LayoutComponent.h"

namespace studio {

// Pairs the class name with createInstance, which hands back the one shared reader rather than a
// new object.
gx::ObjectFactory::TInfo NodeReader::__Type("NodeReader", &NodeReader::createInstance);

NodeReader* NodeReader::getInstance() {
  // Made on the first call; the static is a plain pointer, so program exit runs no destructor on
  // the reader.
  static NodeReader* instance = new NodeReader();
  return instance;
}

gx::Ref* NodeReader::createInstance() {
  return getInstance();
}

// ---------------------------------------------------------------------------
// XML source → WidgetOptions
// ---------------------------------------------------------------------------

namespace {

// The common properties as the XML source gives them, starting from the editor's defaults.
struct CommonValues {
  // Strings missing from the source stay empty and are still written as empty strings, except the
  // two callback ones, which depend on withCallbacks.
  std::string name, frameEvent, horizontalEdge, verticalEdge, callBackType, callBackName;
  int actionTag = 0, zOrder = 0, tag = 0;
  bool visible = true, flipX = false, flipY = false, touchEnabled = false;
  uint8_t alpha = 255;
  csb::RotationSkew rotationSkew{0, 0};
  csb::Position position{0, 0};
  csb::Scale scale{1, 1};
  // This default differs from the (0.5, 0.5) that setPropsWithFlatBuffers leaves alone: an element
  // without AnchorPoint is stored as (0, 0), and that is then set on the node, even on one whose
  // own anchor is centred.
  csb::AnchorPoint anchorPoint{0, 0};
  // The constructor takes alpha first, then red, green and blue.
  csb::Color color{255, 255, 255, 255};
  // A missing Size is still written as (0, 0), and the node side applies any size that is present,
  // so the node's content size becomes zero.
  csb::FlatSize size{0, 0};
  bool positionPercentXEnabled = false, positionPercentYEnabled = false;
  bool percentWidthEnabled = false, percentHeightEnabled = false;
  bool stretchWidthEnabled = false, stretchHeightEnabled = false;
  float positionPercentX = 0, positionPercentY = 0, percentWidth = 0, percentHeight = 0;
  float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
};

float xmlFloat(const char* text) { return static_cast<float>(textToDouble(text)); }
// For example 300 becomes 44 and -1 becomes 255; nothing is clamped.
uint8_t xmlByte(const char* text) { return static_cast<uint8_t>(textToInt(text)); }  // the low 8 bits

// One attribute name and the function that stores its value. The lambdas capture nothing, so they
// convert to plain function pointers. The text belongs to the XML document; the string members
// copy it, so the values do not depend on the document afterwards.
struct AttributeRule {
  const char* name;
  void (*apply)(CommonValues& values, const char* text);
};

// The node element's own attributes ("Rotation" and "Visible" are known and not applied).
const AttributeRule kNodeAttributes[] = {
    {"Name", [](CommonValues& v, const char* t) { v.name = t; }},
    {"ActionTag", [](CommonValues& v, const char* t) { v.actionTag = textToInt(t); }},
    {"RotationSkewX", [](CommonValues& v, const char* t) {
       // The struct is rebuilt with its other half kept, so the two skew attributes may come in
       // either order: X of 30 followed by Y of 10 gives (30, 0) and then (30, 10).
       v.rotationSkew = csb::RotationSkew(xmlFloat(t), v.rotationSkew.rotationSkewY());
     }},
    {"RotationSkewY", [](CommonValues& v, const char* t) {
       v.rotationSkew = csb::RotationSkew(v.rotationSkew.rotationSkewX(), xmlFloat(t));
     }},
    {"FlipX", [](CommonValues& v, const char* t) { v.flipX = textIsTrue(t); }},
    {"FlipY", [](CommonValues& v, const char* t) { v.flipY = textIsTrue(t); }},
    {"ZOrder", [](CommonValues& v, const char* t) { v.zOrder = textToInt(t); }},
    {"VisibleForFrame", [](CommonValues& v, const char* t) { v.visible = textIsTrue(t); }},
    {"Alpha", [](CommonValues& v, const char* t) { v.alpha = xmlByte(t); }},
    {"Tag", [](CommonValues& v, const char* t) { v.tag = textToInt(t); }},
    {"TouchEnable", [](CommonValues& v, const char* t) { v.touchEnabled = textIsTrue(t); }},
    {"FrameEvent", [](CommonValues& v, const char* t) { v.frameEvent = t; }},
    {"CallBackType", [](CommonValues& v, const char* t) { v.callBackType = t; }},
    {"CallBackName", [](CommonValues& v, const char* t) { v.callBackName = t; }},
    {"PositionPercentXEnable", [](CommonValues& v, const char* t) { v.positionPercentXEnabled = textIsTrue(t); }},
    {"PositionPercentYEnable", [](CommonValues& v, const char* t) { v.positionPercentYEnabled = textIsTrue(t); }},
    {"PercentWidthEnable", [](CommonValues& v, const char* t) { v.percentWidthEnabled = textIsTrue(t); }},
    {"PercentHeightEnable", [](CommonValues& v, const char* t) { v.percentHeightEnabled = textIsTrue(t); }},
    {"StretchWidthEnable", [](CommonValues& v, const char* t) { v.stretchWidthEnabled = textIsTrue(t); }},
    {"StretchHeightEnable", [](CommonValues& v, const char* t) { v.stretchHeightEnabled = textIsTrue(t); }},
    {"HorizontalEdge", [](CommonValues& v, const char* t) { v.horizontalEdge = t; }},
    {"VerticalEdge", [](CommonValues& v, const char* t) { v.verticalEdge = t; }},
    {"LeftMargin", [](CommonValues& v, const char* t) { v.leftMargin = xmlFloat(t); }},
    {"RightMargin", [](CommonValues& v, const char* t) { v.rightMargin = xmlFloat(t); }},
    {"TopMargin", [](CommonValues& v, const char* t) { v.topMargin = xmlFloat(t); }},
    {"BottomMargin", [](CommonValues& v, const char* t) { v.bottomMargin = xmlFloat(t); }},
};

// The child elements read through their attributes, up to the "Children" element.
struct ElementRule {
  // Works like AttributeRule, but is handed the whole child element, because its value is spread
  // over several attributes.
  const char* name;
  void (*apply)(CommonValues& values, const tinyxml2::XMLElement* element);
};

// An absent attribute keeps the current value, so a partial element changes only what it names: a
// Position with just X of 5 gives (5, 0), and a repeated element adds to the earlier one.
float attributeFloat(const tinyxml2::XMLElement* element, const char* name, float current) {
  const char* text = element->Attribute(name);
  return text != nullptr ? xmlFloat(text) : current;
}

uint8_t attributeByte(const tinyxml2::XMLElement* element, const char* name, uint8_t current) {
  const char* text = element->Attribute(name);
  return text != nullptr ? xmlByte(text) : current;
}

const ElementRule kNodeElements[] = {
    {"Position", [](CommonValues& v, const tinyxml2::XMLElement* e) {
       v.position = csb::Position(attributeFloat(e, "X", v.position.x()), attributeFloat(e, "Y", v.position.y()));
     }},
    {"Scale", [](CommonValues& v, const tinyxml2::XMLElement* e) {
       v.scale = csb::Scale(attributeFloat(e, "ScaleX", v.scale.scaleX()), attributeFloat(e, "ScaleY", v.scale.scaleY()));
     }},
    {"AnchorPoint", [](CommonValues& v, const tinyxml2::XMLElement* e) {
       // The source calls the anchor's two parts ScaleX and ScaleY, the same names as in the Scale
       // element.
       v.anchorPoint = csb::AnchorPoint(attributeFloat(e, "ScaleX", v.anchorPoint.x()),
                                        attributeFloat(e, "ScaleY", v.anchorPoint.y()));
     }},
    {"CColor", [](CommonValues& v, const tinyxml2::XMLElement* e) {
       v.color = csb::Color(attributeByte(e, "A", v.color.a()), attributeByte(e, "R", v.color.r()),
                            attributeByte(e, "G", v.color.g()), attributeByte(e, "B", v.color.b()));
     }},
    {"Size", [](CommonValues& v, const tinyxml2::XMLElement* e) {
       v.size = csb::FlatSize(attributeFloat(e, "X", v.size.width()), attributeFloat(e, "Y", v.size.height()));
     }},
    {"PrePosition", [](CommonValues& v, const tinyxml2::XMLElement* e) {
       // Only the numbers come from this element; whether they are in force is told by the
       // separate PositionPercentXEnable and PositionPercentYEnable attributes of the node
       // element.
       v.positionPercentX = attributeFloat(e, "X", v.positionPercentX);
       v.positionPercentY = attributeFloat(e, "Y", v.positionPercentY);
     }},
    {"PreSize", [](CommonValues& v, const tinyxml2::XMLElement* e) {
       v.percentWidth = attributeFloat(e, "X", v.percentWidth);
       v.percentHeight = attributeFloat(e, "Y", v.percentHeight);
     }},
};

// Makes one pass over the attributes and one over the direct child elements, looking each name up
// in its rule table. Names without a rule are ignored, which lets a reader's own attributes and
// elements stand beside the common ones. objectData must not be null; createWidgetOptions checks
// it.
CommonValues readCommonValues(const tinyxml2::XMLElement* objectData) {
  CommonValues values;
  for (const tinyxml2::XMLAttribute* a = objectData->FirstAttribute(); a != nullptr; a = a->Next()) {
    for (const AttributeRule& rule : kNodeAttributes) {
      if (std::strcmp(a->Name(), rule.name) == 0) rule.apply(values, a->Value());
    }
  }
  for (const tinyxml2::XMLElement* e = objectData->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    // Reading stops here, so a property element placed after Children keeps its default: a Size
    // written there leaves (0, 0).
    if (std::strcmp(e->Name(), "Children") == 0) break;
    for (const ElementRule& rule : kNodeElements) {
      if (std::strcmp(e->Name(), rule.name) == 0) rule.apply(values, e);
    }
  }
  return values;
}

}  // namespace

flatbuffers::Offset<flatbuffers::Table> NodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  // Plain nodes carry no callbacks, so CallBackType and CallBackName are parsed but not written on
  // this road.
  return createWidgetOptions(objectData, builder, false);
}

// Builds the table from the inside out, as FlatBuffers requires: every string and the layout table
// must be finished before the options table is started. The caller must likewise have no table
// open on this builder. Null input gives offset 0, which stands for no table.
flatbuffers::Offset<flatbuffers::Table> NodeReader::createWidgetOptions(const tinyxml2::XMLElement* objectData,
                                                                        flatbuffers::FlatBufferBuilder* builder,
                                                                        bool withCallbacks) {
  if (objectData == nullptr || builder == nullptr) return 0;
  const CommonValues v = readCommonValues(objectData);
  // The two edge strings are created while the arguments are evaluated, hence before the table
  // itself is opened. This table is written even when the source names no layout property, so a
  // node made from these options gets a layout component bound.
  auto layout = csb::CreateLayoutComponentTable(
      *builder, v.positionPercentXEnabled, v.positionPercentYEnabled, v.positionPercentX, v.positionPercentY,
      v.percentWidthEnabled, v.percentHeightEnabled, v.percentWidth, v.percentHeight, v.stretchWidthEnabled,
      v.stretchHeightEnabled, builder->CreateString(v.horizontalEdge), builder->CreateString(v.verticalEdge),
      v.leftMargin, v.rightMargin, v.topMargin, v.bottomMargin);
  auto name = builder->CreateString(v.name);
  auto frameEvent = builder->CreateString(v.frameEvent);
  auto customProperty = builder->CreateString("");
  // Left at offset 0 without callbacks; FlatBuffers then omits the fields, and their accessors
  // return null rather than an empty string.
  flatbuffers::Offset<flatbuffers::String> callBackType, callBackName;
  if (withCallbacks) {
    callBackType = builder->CreateString(v.callBackType);
    callBackName = builder->CreateString(v.callBackName);
  }
  // The arguments are positional and several neighbours share a type, so swapping two of them
  // would still compile; check the order against the schema when adding a field. The structs
  // passed by address are copied into the table, so v need not outlive the call.
  auto options = csb::CreateWidgetOptions(*builder, name, v.actionTag, &v.rotationSkew, v.zOrder, v.visible, v.alpha,
                                          v.tag, &v.position, &v.scale, &v.anchorPoint, &v.color, &v.size, v.flipX,
                                          v.flipY, false, v.touchEnabled, frameEvent, customProperty, callBackType,
                                          callBackName, layout);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Looks at every direct FileData child, and unlike readCommonValues does not stop at Children.
// Later elements overwrite attribute by attribute: a first one with Path a.png and Plist b.plist,
// then a second with only Path c.png, gives c.png with b.plist. A null element gives the default
// values.
NodeReader::FileDataAttributes NodeReader::readFileData(const tinyxml2::XMLElement* objectData) {
  FileDataAttributes file;
  if (objectData == nullptr) return file;
  for (const tinyxml2::XMLElement* e = objectData->FirstChildElement("FileData"); e != nullptr;
       e = e->NextSiblingElement("FileData")) {
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a != nullptr; a = a->Next()) {
      if (std::strcmp(a->Name(), "Path") == 0) file.path = a->Value();
      else if (std::strcmp(a->Name(), "Type") == 0) file.type = a->Value();
      else if (std::strcmp(a->Name(), "Plist") == 0) file.plist = a->Value();
    }
  }
  return file;
}

flatbuffers::Offset<csb::ResourceData> NodeReader::createFileResource(const tinyxml2::XMLElement* objectData,
                                                                    flatbuffers::FlatBufferBuilder& builder) {
  FileDataAttributes file = readFileData(objectData);
  // The type is written as 0, a file of its own, whatever the Type attribute says; GameMapReader
  // accepts no other type on load. Both strings are finished before the table is opened, and are
  // empty when there is no FileData.
  return csb::CreateResourceData(builder, builder.CreateString(file.path), builder.CreateString(file.plist), 0);
}

// ---------------------------------------------------------------------------
// WidgetOptions → node
// ---------------------------------------------------------------------------

void NodeReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) {
  // Null options leave the node as it was; createErrorNode and createNodeWithFlatBuffers rely on
  // this to return a bare node.
  if (node == nullptr || nodeOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::WidgetOptions*>(nodeOptions);

  // Unlike the properties tested against a default below, the name is set in any case, and a
  // missing one becomes empty.
  node->setName(options->name() != nullptr ? options->name()->str() : std::string());
  const csb::Position* position = options->position();
  if (position != nullptr) node->setPosition(gx::Vec2(position->x(), position->y()));
  // Properties at their node default are left alone, so a subclass's own default stays (a
  // sprite's centred anchor survives an anchor of (0.5, 0.5) in the file).
  if (const csb::Scale* scale = options->scale()) {
    if (scale->scaleX() != 1.0f) node->setScaleX(scale->scaleX());
    if (scale->scaleY() != 1.0f) node->setScaleY(scale->scaleY());
  }
  if (const csb::RotationSkew* skew = options->rotationSkew()) {
    if (skew->rotationSkewX() != 0.0f) node->setRotationSkewX(skew->rotationSkewX());
    if (skew->rotationSkewY() != 0.0f) node->setRotationSkewY(skew->rotationSkewY());
  }
  if (const csb::AnchorPoint* anchor = options->anchorPoint()) {
    // Both halves are set together once either differs, so (0.5, 0) is applied whole.
    if (anchor->x() != 0.5f || anchor->y() != 0.5f) node->setAnchorPoint(gx::Vec2(anchor->x(), anchor->y()));
  }
  if (options->zOrder() != 0) node->setLocalZOrder(options->zOrder());
  // This can only hide the node; a visible flag in the file does not show a node that was hidden
  // before.
  if (!options->visible()) node->setVisible(false);
  if (const csb::FlatSize* size = options->size()) node->setContentSize(gx::Size(size->width(), size->height()));
  if (options->alpha() != 255) node->setOpacity(options->alpha());
  // The alpha of the colour is not used here; opacity comes from the separate alpha field above.
  if (const csb::Color* color = options->color()) node->setColor(gx::Color3B(color->r(), color->g(), color->b()));
  node->setTag(options->tag());
  // The action tag is kept apart from the node's tag, inside the node's user object, so that slot
  // is taken on any node that went through here.
  node->setUserObject(timeline::ActionTimelineData::create(options->actionTag()));
  node->setCascadeColorEnabled(true);
  node->setCascadeOpacityEnabled(true);

  setLayoutComponentPropsWithFlatBuffers(node, nodeOptions);
}

namespace {

struct EdgeName {
  const char* text;
  int edge;  // the layout component's enumeration value
};
// The numbers are cast straight to the layout component's enumerations, so they must follow any
// change there. A name counts only in its own table: TopEdge gives 2 as a vertical edge and 0 as a
// horizontal one.
const EdgeName kHorizontalEdges[] = {{"LeftEdge", 1}, {"RightEdge", 2}, {"BothEdge", 3}};
const EdgeName kVerticalEdges[] = {{"BottomEdge", 1}, {"TopEdge", 2}, {"BothEdge", 3}};

// The edge a text names; NONE (0) for any other text, the empty one and an absent one.
template <size_t N>
int edgeOf(const EdgeName (&names)[N], const flatbuffers::String* text) {
  if (text == nullptr) return 0;
  for (const EdgeName& name : names) {
    if (std::strcmp(text->c_str(), name.text) == 0) return name.edge;
  }
  return 0;
}

}  // namespace

// Needs a non-null node and options; setPropsWithFlatBuffers has checked both before calling.
void NodeReader::setLayoutComponentPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) {
  const auto* options = reinterpret_cast<const csb::WidgetOptions*>(nodeOptions);
  const csb::LayoutComponentTable* table = options->layoutComponent();
  // Without a stored layout table no component is bound, and the node keeps only its plain
  // position and size.
  if (table == nullptr) return;
  gx::ui::LayoutComponent* layout = gx::ui::LayoutComponent::bindLayoutComponent(node);
  if (layout == nullptr) return;
  layout->setPositionPercentXEnabled(table->positionPercentXEnabled());
  layout->setPositionPercentYEnabled(table->positionPercentYEnabled());
  // Percentages, like the margins below, are handed over even when their enabled flag is false.
  layout->setPositionPercentX(table->positionPercentX());
  layout->setPositionPercentY(table->positionPercentY());
  layout->setPercentWidthEnabled(table->percentWidthEnabled());
  layout->setPercentHeightEnabled(table->percentHeightEnabled());
  layout->setPercentWidth(table->percentWidth());
  layout->setPercentHeight(table->percentHeight());
  layout->setStretchWidthEnabled(table->stretchWidthEnabled());
  layout->setStretchHeightEnabled(table->stretchHeightEnabled());
  layout->setHorizontalEdge(
      static_cast<gx::ui::LayoutComponent::HorizontalEdge>(edgeOf(kHorizontalEdges, table->horizontalEdge())));
  layout->setVerticalEdge(
      static_cast<gx::ui::LayoutComponent::VerticalEdge>(edgeOf(kVerticalEdges, table->verticalEdge())));
  layout->setTopMargin(table->topMargin());
  layout->setBottomMargin(table->bottomMargin());
  layout->setLeftMargin(table->leftMargin());
  layout->setRightMargin(table->rightMargin());
}

gx::Node* NodeReader::createErrorNode(const flatbuffers::Table* nodeOptions, const std::string& text) {
  gx::Node* node = gx::Node::create();
  getInstance()->setPropsWithFlatBuffers(node, nodeOptions);
  // The label's text is set, never used as a format: a path may hold '%'.
  if (gx::Label* label = gx::Label::create()) {
    label->setString(text);
    node->addChild(label);
  }
  return node;
}

gx::Node* NodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) {
  gx::Node* node = gx::Node::create();
  setPropsWithFlatBuffers(node, nodeOptions);
  return node;
}

bool NodeReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                              const flatbuffers::Table* options) const {
  // The casts above check nothing by themselves, so the type named here must be the one they use.
  return verifyOptionsTable<csb::WidgetOptions>(verifier, options);
}

}  // namespace studio
