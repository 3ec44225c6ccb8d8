// The text and font that the text and text-field readers share, on each of their roads: the
// 1.x keys "text", "fontSize" and "fontName", the XML source's "LabelText", "FontSize" and
// "FontName" attributes with its "FontResource" element, and the matching fields of their
// options tables. What else each widget reads stays in its own reader.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <flatbuffers/flatbuffers.h>
#include <rapidjson/document.h>

#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

// The JSON options' "text" (`defaultText` when absent), "fontSize" (20) and "fontName" (the
// file of that name beside the layout file when there is one), applied in that order.
template <typename W>
void setTextFontFromJson(W* widget, const rapidjson::Value& options, const char* defaultText) {
  DictionaryHelper* json = DictionaryHelper::getInstance();
  widget->setString(json->getStringValue_json(options, "text", defaultText));
  widget->setFontSize(json->getIntValue_json(options, "fontSize", 20));
  widget->setFontName(layoutFontPath(json->getStringValue_json(options, "fontName", "")));
}

// One child of a binary options node, applied as it comes when it is "text", "fontSize" or
// "fontName"; false for any other key. The font name is `fontPath` of the value.
template <typename W>
bool setTextFontFromBinary(W* widget, std::string_view key, const char* value,
                           const std::function<int(const char*)>& toInt,
                           std::string (*fontPath)(const std::string& fontName)) {
  if (key == "text") {
    widget->setString(value);
  } else if (key == "fontSize") {
    widget->setFontSize(toInt(value));
  } else if (key == "fontName") {
    widget->setFontName(fontPath(value));
  } else {
    return false;
  }
  return true;
}

// The text and font of an XML element, and the options table's fields they become.
struct TextFontElement {
  explicit TextFontElement(std::string defaultText) : text(std::move(defaultText)) {}

  // "LabelText", "FontSize" or "FontName"; false for any other attribute.
  bool readAttribute(const std::string& name, const char* value);

  struct Offsets {
    flatbuffers::Offset<csb::ResourceData> fontResource;
    flatbuffers::Offset<flatbuffers::String> fontName;
    flatbuffers::Offset<flatbuffers::String> text;
  };
  // Writes the element's "FontResource" (a file: fonts register no sheet), the font name and
  // the text, in that order.
  Offsets write(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder& builder) const;

  std::string text;
  std::string fontName;
  int fontSize = 20;
};

// The table's text, font size and font name, applied in that order.
template <typename W, typename Options>
void setTextFontWithFlatBuffers(W* widget, const Options* options) {
  widget->setString(textOf(options->text()));
  widget->setFontSize(options->fontSize());
  widget->setFontName(textOf(options->fontName()));
}

// The rest of the run, once the widget's own fields are in: the table's font file (which
// replaces the font name when it exists), then the common options, and the widget keeps its
// own size rather than a unified one.
template <typename W, typename Options>
void setFontFileAndCommonWithFlatBuffers(WidgetReader& reader, W* widget, const Options* options) {
  loadFontResource(widget, options->fontResource(),
                   [widget](const std::string& path) { widget->setFontName(path); });
  reader.WidgetReader::setPropsWithFlatBuffers(
      widget, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
  widget->setUnifySizeEnabled(false);
}

}  // namespace studio
