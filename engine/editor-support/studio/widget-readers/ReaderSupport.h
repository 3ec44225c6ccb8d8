// Small pieces that every widget reader uses on its four roads: resources of the 1.x JSON and
// binary forms, walks over a binary options node and an XML element, and the values of .csb
// tables that may be absent.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <flatbuffers/flatbuffers.h>
#include <rapidjson/document.h>
#include <tinyxml2.h>

#include "base/Types.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "ui/Widget.h"

namespace studio {

class WidgetReader;
namespace csb {
struct CapInsets;
struct Color;
struct FlatSize;
struct WidgetOptions;
}  // namespace csb

// A resource of the 1.x forms: its path as the readers resolve it, and its type.
struct WidgetResource {
  std::string path;
  int type = 0;
  gx::ui::Widget::TextureResType resType() const { return static_cast<gx::ui::Widget::TextureResType>(type); }
};

// The JSON resource object `key` of the options: its integer "resourceType" (default 0) and
// its "path" resolved for that type (empty when missing).
WidgetResource jsonResource(WidgetReader& reader, const rapidjson::Value& options, const char* key);
// A binary resource node: type from child 2 and path from child 0. A node with fewer than
// three children has no type (-1): its resource is the empty path.
WidgetResource binaryResource(WidgetReader& reader, CocoLoader* loader, stExpCocoNode* node);

// The folder of the UI layout file being read, where the 1.x forms' file names start.
std::string layoutFileFolder();
// A font name of the 1.x forms: the file of that name beside the layout file when there is
// one, else the name as written (a system font).
std::string layoutFontPath(const std::string& fontName);

// Calls visit(name, value text, node) for each child of a binary options node, in file order.
template <typename Visit>
void forEachBinaryOption(CocoLoader* loader, stExpCocoNode* options, Visit&& visit) {
  if (loader == nullptr || options == nullptr) return;
  stExpCocoNode* children = options->GetChildArray(loader);
  if (children == nullptr) return;
  for (int i = 0; i < options->GetChildNum(); ++i) {
    const char* name = children[i].GetName(loader);
    const char* value = children[i].GetValue(loader);
    visit(std::string_view(name != nullptr ? name : ""), value != nullptr ? value : "", &children[i]);
  }
}

// Calls visit(name, value) for each attribute of the element, in document order.
template <typename Visit>
void forEachAttribute(const tinyxml2::XMLElement* element, Visit&& visit) {
  if (element == nullptr) return;
  for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
       attribute = attribute->Next()) {
    visit(std::string(attribute->Name()), attribute->Value());
  }
}
// Calls visit(name, child) for each child element, in document order.
template <typename Visit>
void forEachChildElement(const tinyxml2::XMLElement* element, Visit&& visit) {
  if (element == nullptr) return;
  for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    visit(std::string(child->Name()), child);
  }
}

// One image of a widget with several (a check box's, a slider's): its key in the 1.x forms,
// its element in the XML source, and the widget's loader.
template <typename W>
struct ImageSlot {
  const char* key;
  const char* element;
  void (W::*load)(const std::string&, gx::ui::Widget::TextureResType);
};

// The slot's image from the JSON options, its loader called in every case.
template <typename W>
void loadJsonImage(WidgetReader& reader, W* widget, const rapidjson::Value& options,
                   const ImageSlot<W>& slot) {
  WidgetResource resource = jsonResource(reader, options, slot.key);
  (widget->*slot.load)(resource.path, resource.resType());
}

// The image of a binary options child, when its key is one of the slots'; false otherwise.
template <typename W, size_t N>
bool loadBinaryImage(WidgetReader& reader, W* widget, CocoLoader* loader, stExpCocoNode* node,
                     std::string_view key, const ImageSlot<W> (&slots)[N]) {
  for (const ImageSlot<W>& slot : slots) {
    if (key != slot.key) continue;
    WidgetResource resource = binaryResource(reader, loader, node);
    (widget->*slot.load)(resource.path, resource.resType());
    return true;
  }
  return false;
}

// The ResourceData tables of the slots' elements of an XML element, in slot order (the last
// element of a name wins), each typed by `typeOf` from its "Type" text. Frames register
// their sheet.
template <typename W, size_t N, typename TypeOf>
std::array<flatbuffers::Offset<csb::ResourceData>, N> createImageResources(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder& builder,
    const ImageSlot<W> (&slots)[N], TypeOf&& typeOf) {
  ResourceElement elements[N];
  forEachChildElement(element, [&](const std::string& name, const tinyxml2::XMLElement* child) {
    for (size_t i = 0; i < N; ++i) {
      if (name == slots[i].element) elements[i] = readResourceElement(child);
    }
  });
  std::array<flatbuffers::Offset<csb::ResourceData>, N> images;
  for (size_t i = 0; i < N; ++i)
    images[i] = createResourceData(builder, elements[i], typeOf(elements[i].type), true);
  return images;
}

// The images of a .csb table, in slot order, through the image-resource procedure.
template <typename W, size_t N>
void loadTableImages(W* widget, const csb::ResourceData* const (&images)[N], const ImageSlot<W> (&slots)[N]) {
  for (size_t i = 0; i < N; ++i) {
    auto load = slots[i].load;
    loadImageResource(widget, images[i], [widget, load](const std::string& path, int type) {
      (widget->*load)(path, static_cast<gx::ui::Widget::TextureResType>(type));
    });
  }
}

// The text of an absent string is empty.
inline std::string textOf(const flatbuffers::String* text) {
  return text != nullptr ? text->str() : std::string();
}
gx::Color3B color3BOf(const csb::Color& color);
gx::Rect rectOf(const csb::CapInsets& insets);
gx::Size sizeOf(const csb::FlatSize& size);
// The size of the common options onto the widget; nothing when it is absent.
void setContentSizeFromOptions(gx::ui::Widget* widget, const csb::WidgetOptions* widgetOptions);
// The XML source's cap-inset attributes ("Scale9OriginX", "Scale9OriginY", "Scale9Width",
// "Scale9Height"); false for any other attribute.
bool readCapInsetsAttribute(const std::string& name, const char* value, csb::CapInsets& insets);
// The 1.x forms' cap-inset keys ("capInsetsX", "capInsetsY", "capInsetsWidth",
// "capInsetsHeight"), the value text read by `toFloat`; false for any other key, whose
// value is left unread.
bool readCapInsetsKey(std::string_view key, const char* value,
                      const std::function<float(const char*)>& toFloat, gx::Rect& insets);
// A number of an XML attribute (atof), narrowed to float; 0 for an absent attribute.
float attributeFloat(const tinyxml2::XMLElement* element, const char* name);
// A channel of a colour read from a file: the integer's low 8 bits.
inline uint8_t channelOf(int value) {
  return static_cast<uint8_t>(value & 0xff);
}

}  // namespace studio
