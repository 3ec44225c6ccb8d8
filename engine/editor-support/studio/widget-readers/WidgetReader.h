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
extern const char* const P_IgnoreSize;
extern const char* const P_SizeType;
extern const char* const P_PositionType;
extern const char* const P_SizePercentX;
extern const char* const P_SizePercentY;
extern const char* const P_PositionPercentX;
extern const char* const P_PositionPercentY;
extern const char* const P_AdaptScreen;
extern const char* const P_Width;
extern const char* const P_Height;
extern const char* const P_Tag;
extern const char* const P_ActionTag;
extern const char* const P_TouchAble;
extern const char* const P_Name;
extern const char* const P_X;
extern const char* const P_Y;
extern const char* const P_ScaleX;
extern const char* const P_ScaleY;
extern const char* const P_Rotation;
extern const char* const P_Visbile;
extern const char* const P_ZOrder;
extern const char* const P_LayoutParameter;
extern const char* const P_Type;
extern const char* const P_Gravity;
extern const char* const P_RelativeName;
extern const char* const P_RelativeToName;
extern const char* const P_Align;
extern const char* const P_MarginLeft;
extern const char* const P_MarginRight;
extern const char* const P_MarginTop;
extern const char* const P_MarginDown;
extern const char* const P_Opacity;
extern const char* const P_ColorR;
extern const char* const P_ColorG;
extern const char* const P_ColorB;
extern const char* const P_FlipX;
extern const char* const P_FlipY;
extern const char* const P_AnchorPointX;
extern const char* const P_AnchorPointY;
extern const char* const P_ResourceType;
extern const char* const P_Path;

// Attribute names and edge values of the layout component in the editor's XML source.
extern const char* const P_Layout_PositionPercentXEnabled;
extern const char* const P_Layout_PositionPercentYEnabled;
extern const char* const P_Layout_PercentWidthEnable;
extern const char* const P_Layout_PercentHeightEnable;
extern const char* const P_Layout_StretchWidthEnable;
extern const char* const P_Layout_StretchHeightEnable;
extern const char* const P_Layout_HorizontalEdge;
extern const char* const P_Layout_VerticalEdge;
extern const char* const P_Layout_LeftMargin;
extern const char* const P_Layout_RightMargin;
extern const char* const P_Layout_TopMargin;
extern const char* const P_Layout_BottomMargin;
extern const char* const P_Layout_BothEdge;
extern const char* const P_Layout_LeftEdge;
extern const char* const P_Layout_RightEdge;
extern const char* const P_Layout_TopEdge;
extern const char* const P_Layout_BottomEdge;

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
  bool setColorPropFromBinary(gx::ui::Widget* widget, const std::string& key, const char* value);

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
