/*
 * Maps the properties common to all widgets from JSON, binary nodes and FlatBuffers tables onto a
 * Widget, and is the base the specific readers call into. JSON is applied directly from the
 * dictionary. Binary keys arrive one by one, so values that belong together are gathered in
 * members of the reader between beginSetBasicProperties and endSetBasicProperties; the two must be
 * paired around one widget at a time. The table path sets defaults first and then overrides them
 * with what the table holds. Resource helpers turn a stored name and type into a path.
 */
#include "editor-support/studio/widget-readers/WidgetReader.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "CSParseBinary_generated.h"
#include "base/Director.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "editor-support/studio/timeline/ActionTimelineData.h"
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

namespace studio {

using gx::ui::Widget;

GX_DEFINE_READER_SINGLETON(WidgetReader)

WidgetReader::WidgetReader()
    : textToInt([](const char* text) { return studio::textToInt(text); }),
      textToBool([](const char* text) { return studio::textIsOne(text); }),
      textToFloat([](const char* text) { return studio::textToFloat(text); }) {}

// ---------------------------------------------------------------------------
// JSON road
// ---------------------------------------------------------------------------

namespace {

// Does not create a Director just to ask for its size; without one the result is zero by zero.
gx::Size windowSize() {
  gx::Director* director = gx::Director::getInstanceIfCreated();
  return director != nullptr ? director->getWinSize() : gx::Size::ZERO;
}

// Builds the parameter named by the block's type and returns null for any type but 1 and 2, in
// which case the caller leaves the widget's parameter alone.
gx::ui::LayoutParameter* layoutParameterFromJson(const rapidjson::Value& options) {
  DictionaryHelper* dic = DictionaryHelper::getInstance();
  const rapidjson::Value& layout = dic->getSubDictionary_json(options, P_LayoutParameter);
  gx::ui::LayoutParameter* parameter = nullptr;
  switch (dic->getIntValue_json(layout, P_Type)) {
    case 1: {
      auto* linear = gx::ui::LinearLayoutParameter::create();
      linear->setGravity(
          static_cast<gx::ui::LinearLayoutParameter::LinearGravity>(dic->getIntValue_json(layout, P_Gravity)));
      parameter = linear;
      break;
    }
    case 2: {
      auto* relative = gx::ui::RelativeLayoutParameter::create();
      relative->setRelativeName(dic->getStringValue_json(layout, P_RelativeName, ""));
      relative->setRelativeToWidgetName(dic->getStringValue_json(layout, P_RelativeToName, ""));
      relative->setAlign(
          static_cast<gx::ui::RelativeLayoutParameter::RelativeAlign>(dic->getIntValue_json(layout, P_Align)));
      parameter = relative;
      break;
    }
    default:
      return nullptr;
  }
  // Shared by both kinds, so it waits until the switch has produced a parameter. The arguments run
  // left, top, right, bottom, with P_MarginDown as the bottom.
  parameter->setMargin(gx::ui::Margin(
      dic->getFloatValue_json(layout, P_MarginLeft), dic->getFloatValue_json(layout, P_MarginTop),
      dic->getFloatValue_json(layout, P_MarginRight), dic->getFloatValue_json(layout, P_MarginDown)));
  return parameter;
}

}  // namespace

// Most properties are written even when their key is absent, using the dictionary helper's
// default; ignore-size, visibility and the layout parameter are the ones touched only if stored.
// Derived readers call this before applying their own keys.
void WidgetReader::setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
  if (widget == nullptr) return;
  DictionaryHelper* dic = DictionaryHelper::getInstance();
  if (dic->checkObjectExist_json(options, P_IgnoreSize)) {
    widget->ignoreContentAdaptWithSize(dic->getBooleanValue_json(options, P_IgnoreSize));
  }
  widget->setSizeType(static_cast<Widget::SizeType>(dic->getIntValue_json(options, P_SizeType)));
  widget->setPositionType(static_cast<Widget::PositionType>(dic->getIntValue_json(options, P_PositionType)));
  widget->setSizePercent(
      gx::Vec2(dic->getFloatValue_json(options, P_SizePercentX), dic->getFloatValue_json(options, P_SizePercentY)));
  widget->setPositionPercent(gx::Vec2(dic->getFloatValue_json(options, P_PositionPercentX),
                                      dic->getFloatValue_json(options, P_PositionPercentY)));
  // The window's size takes the place of the stored one: a layout stored as 480 by 320 becomes 960
  // by 640 in a window of that size.
  if (dic->getBooleanValue_json(options, P_AdaptScreen)) {
    widget->setContentSize(windowSize());
  } else {
    widget->setContentSize(
        gx::Size(dic->getFloatValue_json(options, P_Width), dic->getFloatValue_json(options, P_Height)));
  }
  widget->setTag(dic->getIntValue_json(options, P_Tag));
  widget->setActionTag(dic->getIntValue_json(options, P_ActionTag));
  widget->setTouchEnabled(dic->getBooleanValue_json(options, P_TouchAble));
  widget->setName(dic->getStringValue_json(options, P_Name, "default"));
  widget->setPosition(gx::Vec2(dic->getFloatValue_json(options, P_X), dic->getFloatValue_json(options, P_Y)));
  // The default of 1 keeps a widget without scale keys at its natural size.
  widget->setScaleX(dic->getFloatValue_json(options, P_ScaleX, 1.0f));
  widget->setScaleY(dic->getFloatValue_json(options, P_ScaleY, 1.0f));
  widget->setRotation(dic->getFloatValue_json(options, P_Rotation));
  // Checked for presence so that a missing key does not hide the widget or show one already
  // hidden.
  if (dic->checkObjectExist_json(options, P_Visbile)) {
    widget->setVisible(dic->getBooleanValue_json(options, P_Visbile));
  }
  widget->setLocalZOrder(dic->getIntValue_json(options, P_ZOrder));
  if (dic->checkObjectExist_json(options, P_LayoutParameter)) {
    if (gx::ui::LayoutParameter* parameter = layoutParameterFromJson(options)) widget->setLayoutParameter(parameter);
  }
}

// Kept apart from the basic properties so that a derived reader can apply it after its own
// settings, as the text readers do.
void WidgetReader::setColorPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) {
  if (widget == nullptr) return;
  DictionaryHelper* dic = DictionaryHelper::getInstance();
  if (dic->checkObjectExist_json(options, P_Opacity)) {
    // The cast keeps the low eight bits, so 255 is the largest value that survives unchanged and
    // 256 becomes 0.
    widget->setOpacity(static_cast<uint8_t>(dic->getIntValue_json(options, P_Opacity)));
  }
  // A missing channel counts as full, and the colour is written every time: red 0 with no other
  // channel gives (0, 255, 255), and no channels at all give white.
  auto channel = [&](const char* key) {
    return dic->checkObjectExist_json(options, key) ? static_cast<uint8_t>(dic->getIntValue_json(options, key))
                                                    : uint8_t{255};
  };
  widget->setColor(gx::Color3B(channel(P_ColorR), channel(P_ColorG), channel(P_ColorB)));
  const bool hasX = dic->checkObjectExist_json(options, P_AnchorPointX);
  const bool hasY = dic->checkObjectExist_json(options, P_AnchorPointY);
  // One stored coordinate is enough; the other is taken from the widget. With a current anchor of
  // (0, 1) and only x stored as 0.5, the result is (0.5, 1).
  if (hasX || hasY) {
    const gx::Vec2& current = widget->getAnchorPoint();
    widget->setAnchorPoint(gx::Vec2(hasX ? dic->getFloatValue_json(options, P_AnchorPointX) : current.x,
                                    hasY ? dic->getFloatValue_json(options, P_AnchorPointY) : current.y));
  }
  widget->setFlippedX(dic->getBooleanValue_json(options, P_FlipX));
  widget->setFlippedY(dic->getBooleanValue_json(options, P_FlipY));
}

// ---------------------------------------------------------------------------
// Binary road
// ---------------------------------------------------------------------------

void WidgetReader::beginSetBasicProperties(Widget* widget) {
  // Starts the collected values from the widget, so a node that stores only x keeps the widget's
  // y. The end call writes them back whether or not a key changed them.
  _position = widget->getPosition();
  _opacity = widget->getOpacity();
  _originalAnchorPoint = widget->getAnchorPoint();
  // The colour starts from white instead of the widget's colour, so missing channels end at 255 as
  // they do in JSON.
  _color = gx::Color3B::WHITE;
  widget->setColor(_color);
}

// Writes the collected values to the widget. Call it once every child has been read, since keys
// may come in any order and the size depends on both the ignore-size flag and the screen setting.
void WidgetReader::endSetBasicProperties(Widget* widget) {
  widget->setPositionPercent(gx::Vec2(_positionPercentX, _positionPercentY));
  widget->setSizePercent(gx::Vec2(_sizePercentX, _sizePercentY));
  // Replaces the collected width and height before the size is applied below.
  if (_isAdaptScreen) {
    const gx::Size window = windowSize();
    _width = window.width;
    _height = window.height;
  }
  widget->setColor(_color);
  widget->setOpacity(static_cast<uint8_t>(_opacity));
  // A widget that takes its size from its content keeps that size; the stored one is dropped.
  if (!widget->isIgnoreContentAdaptWithSize()) widget->setContentSize(gx::Size(_width, _height));
  widget->setPosition(_position);
  widget->setAnchorPoint(_originalAnchorPoint);
}

// Handles the basic keys only. Colour keys are not offered to setColorPropFromBinary here, so the
// colour ends white, and opacity and anchor return to the values read at the start; derived
// readers run their own loop for those.
void WidgetReader::setPropsFromBinary(Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* cocoNode) {
  if (widget == nullptr || cocoLoader == nullptr || cocoNode == nullptr) return;
  beginSetBasicProperties(widget);
  stExpCocoNode* children = cocoNode->GetChildArray(cocoLoader);
  for (int i = 0; i < cocoNode->GetChildNum(); ++i) setBasicPropFromBinary(widget, cocoLoader, &children[i]);
  endSetBasicProperties(widget);
}

// Returns true when the key was one of the basic ones, so a caller can pass unclaimed keys to its
// next handler. Size, position and percentages are only stored in members and reach the widget in
// endSetBasicProperties; the other properties are set at once.
bool WidgetReader::setBasicPropFromBinary(Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* child) {
  const char* key = child->GetName(cocoLoader);
  const char* value = child->GetValue(cocoLoader);
  if (key == nullptr) return false;
  const std::string_view name(key);
  // A null or empty name becomes "default", the same fallback the JSON path uses.
  if (name == P_IgnoreSize) widget->ignoreContentAdaptWithSize(textToBool(value));
  else if (name == P_SizeType) widget->setSizeType(static_cast<Widget::SizeType>(textToInt(value)));
  else if (name == P_PositionType) widget->setPositionType(static_cast<Widget::PositionType>(textToInt(value)));
  else if (name == P_SizePercentX) _sizePercentX = textToFloat(value);
  else if (name == P_SizePercentY) _sizePercentY = textToFloat(value);
  else if (name == P_PositionPercentX) _positionPercentX = textToFloat(value);
  else if (name == P_PositionPercentY) _positionPercentY = textToFloat(value);
  else if (name == P_Width) _width = textToFloat(value);
  else if (name == P_Height) _height = textToFloat(value);
  else if (name == P_Tag) widget->setTag(textToInt(value));
  else if (name == P_ActionTag) widget->setActionTag(textToInt(value));
  else if (name == P_TouchAble) widget->setTouchEnabled(textToBool(value));
  else if (name == P_Name) widget->setName(value != nullptr && *value != '\0' ? value : "default");
  else if (name == P_X) _position.x = textToFloat(value);
  else if (name == P_Y) _position.y = textToFloat(value);
  else if (name == P_ScaleX) widget->setScaleX(textToFloat(value));
  else if (name == P_ScaleY) widget->setScaleY(textToFloat(value));
  else if (name == P_Rotation) widget->setRotation(textToFloat(value));
  else if (name == P_Visbile) widget->setVisible(textToBool(value));
  else if (name == P_ZOrder) widget->setLocalZOrder(textToInt(value));
  else if (name == P_LayoutParameter) setLayoutParameterFromBinary(widget, cocoLoader, child);
  else return false;
  return true;
}

// Follows the same true-if-claimed rule as setBasicPropFromBinary. Opacity, colour channels and
// anchor wait in members for the end call, while the flips go straight to the widget.
bool WidgetReader::setColorPropFromBinary(Widget* widget, std::string_view key, const char* value) {
  if (key == P_Opacity) _opacity = textToInt(value);
  else if (key == P_ColorR) _color.r = static_cast<uint8_t>(textToInt(value));
  else if (key == P_ColorG) _color.g = static_cast<uint8_t>(textToInt(value));
  else if (key == P_ColorB) _color.b = static_cast<uint8_t>(textToInt(value));
  else if (key == P_FlipX) widget->setFlippedX(textToBool(value));
  else if (key == P_FlipY) widget->setFlippedY(textToBool(value));
  else if (key == P_AnchorPointX) _originalAnchorPoint.x = textToFloat(value);
  else if (key == P_AnchorPointY) _originalAnchorPoint.y = textToFloat(value);
  else return false;
  return true;
}

void WidgetReader::setLayoutParameterFromBinary(Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* block) {
  // The keys may come in any order, the type last: collect them, then build the one kind of
  // parameter the type names.
  int type = -1;
  // Optional values tell a missing key from a stored 0, so the created parameter keeps its own
  // default unless the file gives one.
  std::optional<int> gravity;
  std::optional<int> align;
  // Null means the key was absent; a key without a value is stored as an empty string and is still
  // applied.
  const char* relativeName = nullptr;
  const char* relativeToName = nullptr;
  gx::ui::Margin margin;
  stExpCocoNode* children = block->GetChildArray(cocoLoader);
  for (int i = 0; i < block->GetChildNum(); ++i) {
    const char* keyText = children[i].GetName(cocoLoader);
    const char* value = children[i].GetValue(cocoLoader);
    // A string_view must not be built from a null pointer, so a child without a name gets an empty
    // key.
    const std::string_view key(keyText != nullptr ? keyText : "");
    if (key == P_Type) type = textToInt(value);
    else if (key == P_Gravity) gravity = textToInt(value);
    else if (key == P_RelativeName) relativeName = value != nullptr ? value : "";
    else if (key == P_RelativeToName) relativeToName = value != nullptr ? value : "";
    else if (key == P_Align) align = textToInt(value);
    else if (key == P_MarginLeft) margin.left = textToFloat(value);
    else if (key == P_MarginTop) margin.top = textToFloat(value);
    else if (key == P_MarginRight) margin.right = textToFloat(value);
    else if (key == P_MarginDown) margin.bottom = textToFloat(value);
  }
  gx::ui::LayoutParameter* parameter = nullptr;
  if (type == 1) {
    auto* linear = gx::ui::LinearLayoutParameter::create();
    if (gravity) linear->setGravity(static_cast<gx::ui::LinearLayoutParameter::LinearGravity>(*gravity));
    parameter = linear;
  } else if (type == 2) {
    auto* relative = gx::ui::RelativeLayoutParameter::create();
    if (relativeName != nullptr) relative->setRelativeName(relativeName);
    if (relativeToName != nullptr) relative->setRelativeToWidgetName(relativeToName);
    if (align) relative->setAlign(static_cast<gx::ui::RelativeLayoutParameter::RelativeAlign>(*align));
    parameter = relative;
  } else {
    // A missing type, still -1, or an unknown one leaves the widget's layout parameter unchanged.
    return;
  }
  parameter->setMargin(margin);
  widget->setLayoutParameter(parameter);
}

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------

namespace {

// Type 0 is a file beside the layout: "ui/" and "a.png" give "ui/a.png". Type 1 is returned as the
// bare name. Any other type, including the -1 of getResourceType, gives an empty path.
std::string resolveResource(const char* name, int type) {
  if (name == nullptr) return std::string();
  if (type == 0) return GUIReader::getInstance()->getFilePath() + name;
  if (type == 1) return name;
  return std::string();
}

}  // namespace

std::string WidgetReader::getResourcePath(const rapidjson::Value& dict, const std::string& key, int type) {
  return resolveResource(DictionaryHelper::getInstance()->getStringValue_json(dict, key.c_str()), type);
}

// The first child of the resource node holds the name; a node without children gives an empty
// path.
std::string WidgetReader::getResourcePath(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, int type) {
  if (cocoLoader == nullptr || cocoNode == nullptr || cocoNode->GetChildNum() < 1) return std::string();
  const char* name = cocoNode->GetChildArray(cocoLoader)[0].GetValue(cocoLoader);
  // Names shorter than three characters count as no resource, so "ab" yields an empty path.
  if (name == nullptr || std::strlen(name) < 3) return std::string();
  return resolveResource(name, type);
}

// The type is the value of the third child, so a node with fewer children gives -1, which
// getResourcePath turns into an empty path.
int WidgetReader::getResourceType(CocoLoader* cocoLoader, stExpCocoNode* cocoNode) {
  if (cocoLoader == nullptr || cocoNode == nullptr || cocoNode->GetChildNum() < 3) return -1;
  // Qualified with the namespace because the bare name would find the member of the same name
  // first.
  return studio::textToInt(cocoNode->GetChildArray(cocoLoader)[2].GetValue(cocoLoader));
}

// Gives the numbers resolveResource understands. A marked sub-image counts as a plain file in the
// simulator and as type 1 elsewhere; any unlisted text is 1 as well.
int WidgetReader::getResourceType(const std::string& type, bool simulator) {
  if (type == "Normal" || type == "Default") return 0;
  if (type == "MarkedSubImage") return simulator ? 0 : 1;
  return 1;
}

// ---------------------------------------------------------------------------
// The .csb road
// ---------------------------------------------------------------------------

flatbuffers::Offset<flatbuffers::Table> WidgetReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  // NodeReader writes the common table. The offset comes back in its generic form, and derived
  // readers rewrap it as WidgetOptions to embed it in their own table.
  return NodeReader::createWidgetOptions(objectData, builder, true);
}

// Derived readers call this for the nested common options after their own fields, so anything set
// here, such as the name, size or content flag, wins over what they set before.
void WidgetReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* widgetOptions) {
  auto* widget = dynamic_cast<Widget*>(node);
  if (widget == nullptr || widgetOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::WidgetOptions*>(widgetOptions);

  // Lets the widget's colour and opacity carry down to its children.
  widget->setCascadeColorEnabled(true);
  widget->setCascadeOpacityEnabled(true);
  // A table without an anchor leaves the widget at (0, 0); a stored anchor replaces this further
  // down.
  widget->setAnchorPoint(gx::Vec2::ZERO);

  // The stored flag is applied while unified sizing is on. Both settings are then switched off, so
  // whatever the table says, the widget no longer adapts to its content when the size is set
  // below. A reader that wants adaptation turns it back on afterwards, as the text reader does.
  widget->setUnifySizeEnabled(true);
  widget->ignoreContentAdaptWithSize(options->ignoreSize());
  widget->setUnifySizeEnabled(false);
  widget->setLayoutComponentEnabled(true);
  widget->ignoreContentAdaptWithSize(false);

  // Nested structs are null when the table lacks them, so size, position, scale, rotation and
  // colour then keep the widget's present values.
  if (const csb::FlatSize* size = options->size()) widget->setContentSize(gx::Size(size->width(), size->height()));

  widget->setTag(options->tag());
  widget->setActionTag(options->actionTag());
  // Takes the place of any user object the widget had; the action tag is carried here as well as
  // on the widget.
  widget->setUserObject(timeline::ActionTimelineData::create(options->actionTag()));

  widget->setTouchEnabled(options->touchEnabled());
  // An absent name becomes empty here, not "default" as on the JSON and binary paths.
  widget->setName(options->name() != nullptr ? options->name()->str() : std::string());

  if (const csb::Position* position = options->position()) {
    widget->setPosition(gx::Vec2(position->x(), position->y()));
  }
  if (const csb::Scale* scale = options->scale()) {
    widget->setScaleX(scale->scaleX());
    widget->setScaleY(scale->scaleY());
  }
  // The two axes are set separately, so a stored skew survives; equal values amount to a plain
  // rotation.
  if (const csb::RotationSkew* skew = options->rotationSkew()) {
    widget->setRotationSkewX(skew->rotationSkewX());
    widget->setRotationSkewY(skew->rotationSkewY());
  }

  widget->setVisible(options->visible());
  widget->setLocalZOrder(options->zOrder());

  if (const csb::Color* color = options->color()) widget->setColor(gx::Color3B(color->r(), color->g(), color->b()));
  widget->setOpacity(options->alpha());

  if (const csb::AnchorPoint* anchor = options->anchorPoint()) {
    widget->setAnchorPoint(gx::Vec2(anchor->x(), anchor->y()));
  }
  widget->setFlippedX(options->flipX());
  widget->setFlippedY(options->flipY());

  widget->setCallbackType(options->callBackType() != nullptr ? options->callBackType()->str() : std::string());
  widget->setCallbackName(options->callBackName() != nullptr ? options->callBackName()->str() : std::string());

  // Comes last, once size, position and anchor are in place.
  setLayoutComponentPropsWithFlatBuffers(widget, widgetOptions);
}

// Checks for null itself because it can be called on its own with any node, not only a Widget.
void WidgetReader::setLayoutComponentPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* widgetOptions) {
  if (node == nullptr || widgetOptions == nullptr) return;
  // The layout component is the same on every node; the node reader owns its mapping.
  NodeReader::getInstance()->setLayoutComponentPropsWithFlatBuffers(node, widgetOptions);
}

// Specific readers override this to create their own widget type. A null table still yields a
// widget, with its creation defaults.
gx::Node* WidgetReader::createNodeWithFlatBuffers(const flatbuffers::Table* widgetOptions) {
  Widget* widget = Widget::create();
  setPropsWithFlatBuffers(widget, widgetOptions);
  return widget;
}

// The setter reinterprets the table without a check, so the type verified here must be the one it
// casts to.
bool WidgetReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::WidgetOptions>(verifier, options);
}

}  // namespace studio
