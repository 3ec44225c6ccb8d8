// The reader of a plain widget, and the base of every specific widget reader. It owns the
// properties all widgets share (size and position modes, size, tags, name, transform,
// visibility, layout parameter, colour, anchor, flips, callbacks, layout component) and
// applies them on the four roads: the JSON and binary forms of 1.x layouts, and the XML
// source and flatbuffers tables of .csb files.
//
// A specific reader (the widget's class name followed by "Reader") is a singleton registered
// with the object factory under its name, derives from this class and:
// - JSON: runs WidgetReader::setPropsFromJsonDictionary (or its parent reader's JSON pass),
//   reads its own keys (resources through getResourcePath), then setColorPropsFromJsonDictionary;
// - binary: calls beginSetBasicProperties, walks the options node's children offering each to
//   setBasicPropFromBinary and setColorPropFromBinary before its own keys, then
//   endSetBasicProperties;
// - XML: builds the common table with WidgetReader::createOptionsWithFlatBuffers on the same
//   element, then its own options table holding it;
// - flatbuffers: applies its own fields and WidgetReader::setPropsWithFlatBuffers with its
//   widgetOptions sub-table; createNodeWithFlatBuffers creates its widget and applies them.
//
// The binary road's scratch values live in the reader instance: a widget that omits the
// size or percent keys gets the values the same reader's previous widget left, which is what
// stored layouts expect.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"
#include "editor-support/studio/widget-readers/WidgetReaderProtocol.h"
#include "math/Vec2.h"

namespace gx::ui {
class Widget;
}

namespace studio {

// Keys of the common properties, in the JSON and the binary form alike.
inline constexpr char P_IgnoreSize[] = "ignoreSize";
inline constexpr char P_SizeType[] = "sizeType";
inline constexpr char P_PositionType[] = "positionType";
inline constexpr char P_SizePercentX[] = "sizePercentX";
inline constexpr char P_SizePercentY[] = "sizePercentY";
inline constexpr char P_PositionPercentX[] = "positionPercentX";
inline constexpr char P_PositionPercentY[] = "positionPercentY";
inline constexpr char P_AdaptScreen[] = "adaptScreen";
inline constexpr char P_Width[] = "width";
inline constexpr char P_Height[] = "height";
inline constexpr char P_Tag[] = "tag";
inline constexpr char P_ActionTag[] = "actiontag";
inline constexpr char P_TouchAble[] = "touchAble";
inline constexpr char P_Name[] = "name";
inline constexpr char P_X[] = "x";
inline constexpr char P_Y[] = "y";
inline constexpr char P_ScaleX[] = "scaleX";
inline constexpr char P_ScaleY[] = "scaleY";
inline constexpr char P_Rotation[] = "rotation";
inline constexpr char P_Visbile[] = "visible";
inline constexpr char P_ZOrder[] = "ZOrder";
inline constexpr char P_LayoutParameter[] = "layoutParameter";
inline constexpr char P_Type[] = "type";
inline constexpr char P_Gravity[] = "gravity";
inline constexpr char P_RelativeName[] = "relativeName";
inline constexpr char P_RelativeToName[] = "relativeToName";
inline constexpr char P_Align[] = "align";
inline constexpr char P_MarginLeft[] = "marginLeft";
inline constexpr char P_MarginRight[] = "marginRight";
inline constexpr char P_MarginTop[] = "marginTop";
inline constexpr char P_MarginDown[] = "marginDown";
inline constexpr char P_Opacity[] = "opacity";
inline constexpr char P_ColorR[] = "colorR";
inline constexpr char P_ColorG[] = "colorG";
inline constexpr char P_ColorB[] = "colorB";
inline constexpr char P_FlipX[] = "flipX";
inline constexpr char P_FlipY[] = "flipY";
inline constexpr char P_AnchorPointX[] = "anchorPointX";
inline constexpr char P_AnchorPointY[] = "anchorPointY";
inline constexpr char P_ResourceType[] = "resourceType";
inline constexpr char P_Path[] = "path";

// Attribute names and edge values of the layout component in the editor's XML source.
inline constexpr char P_Layout_PositionPercentXEnabled[] = "PositionPercentXEnable";
inline constexpr char P_Layout_PositionPercentYEnabled[] = "PositionPercentYEnable";
inline constexpr char P_Layout_PercentWidthEnable[] = "PercentWidthEnable";
inline constexpr char P_Layout_PercentHeightEnable[] = "PercentHeightEnable";
inline constexpr char P_Layout_StretchWidthEnable[] = "StretchWidthEnable";
inline constexpr char P_Layout_StretchHeightEnable[] = "StretchHeightEnable";
inline constexpr char P_Layout_HorizontalEdge[] = "HorizontalEdge";
inline constexpr char P_Layout_VerticalEdge[] = "VerticalEdge";
inline constexpr char P_Layout_LeftMargin[] = "LeftMargin";
inline constexpr char P_Layout_RightMargin[] = "RightMargin";
inline constexpr char P_Layout_TopMargin[] = "TopMargin";
inline constexpr char P_Layout_BottomMargin[] = "BottomMargin";
inline constexpr char P_Layout_BothEdge[] = "BothEdge";
inline constexpr char P_Layout_LeftEdge[] = "LeftEdge";
inline constexpr char P_Layout_RightEdge[] = "RightEdge";
inline constexpr char P_Layout_TopEdge[] = "TopEdge";
inline constexpr char P_Layout_BottomEdge[] = "BottomEdge";

class WidgetReader : public gx::Ref, public WidgetReaderProtocol, public NodeReaderProtocol {
 public:
  WidgetReader();
  ~WidgetReader() override = default;

  GX_READER_SINGLETON(WidgetReader)

  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  virtual void setColorPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);

  GX_NODE_READER_PROTOCOL_OVERRIDES

  void setLayoutComponentPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* widgetOptions);

  // The bracket of a binary pass: begin stores the widget's position, opacity and anchor and
  // makes it white; end applies the scratch values.
  void beginSetBasicProperties(gx::ui::Widget* widget);
  void endSetBasicProperties(gx::ui::Widget* widget);

  // A resource name resolved against the current layout's folder: type 0 is a file (folder +
  // name), type 1 a sprite-frame name as it is, anything else (or no name) the empty text.
  std::string getResourcePath(const rapidjson::Value& dict, const std::string& key, int type);
  // The binary form: the name is the value of the resource node's child 0; a name shorter
  // than three characters is no name.
  std::string getResourcePath(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, int type);
  // The resource type of a binary resource node (its child 2); -1, which resolves to no
  // resource, for a node with fewer than three children.
  static int getResourceType(CocoLoader* cocoLoader, stExpCocoNode* cocoNode);
  // The resource type of an XML resource element's "Type": "Normal" and "Default" are files,
  // "MarkedSubImage" a file only for the simulator's converter, anything else a frame.
  static int getResourceType(const std::string& type, bool simulator = false);

 protected:
  // One child of a binary options node, offered to the common keys (the layout-parameter
  // block included) and then to the colour block; true when the key was one of them.
  bool setBasicPropFromBinary(gx::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* child);
  bool setColorPropFromBinary(gx::ui::Widget* widget, std::string_view key, const char* value);

  // The binary road's text converters; a specific reader may replace them.
  std::function<int(const char*)> textToInt;
  std::function<bool(const char*)> textToBool;
  std::function<float(const char*)> textToFloat;

  // Scratch values of the binary road, applied by endSetBasicProperties.
  float _sizePercentX = 0.0f;
  float _sizePercentY = 0.0f;
  float _positionPercentX = 0.0f;
  float _positionPercentY = 0.0f;
  float _width = 0.0f;
  float _height = 0.0f;
  gx::Color3B _color = gx::Color3B::WHITE;
  int _opacity = 255;
  gx::Vec2 _position;
  bool _isAdaptScreen = false;
  gx::Vec2 _originalAnchorPoint;

 private:
  void setLayoutParameterFromBinary(gx::ui::Widget* widget, CocoLoader* cocoLoader, stExpCocoNode* block);
};

}  // namespace studio
