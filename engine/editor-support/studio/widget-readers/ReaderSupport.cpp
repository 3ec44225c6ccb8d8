/*
 * Small helpers shared by the widget readers. They turn a resource entry into a type and path,
 * look up fonts beside the layout file, convert FlatBuffers structs to engine types, and parse cap
 * insets and float attributes. The two cap inset parsers take one name and value per call and
 * report whether the name was theirs, so a reader can offer them each setting it meets and handle
 * the rest itself.
 */
#include "editor-support/studio/widget-readers/ReaderSupport.h"

#include "CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"
#include "editor-support/studio/GUIReader.h"
#include "platform/FileUtils.h"

namespace studio {

// The type is read first because the path lookup takes it as an argument; a missing resourceType
// counts as 0.
WidgetResource jsonResource(WidgetReader& reader, const rapidjson::Value& options, const char* key) {
  DictionaryHelper* dictionary = DictionaryHelper::getInstance();
  const rapidjson::Value& resource = dictionary->getSubDictionary_json(options, key);
  WidgetResource result;
  result.type = dictionary->getIntValue_json(resource, "resourceType", 0);
  result.path = reader.getResourcePath(resource, "path", result.type);
  return result;
}

WidgetResource binaryResource(WidgetReader& reader, CocoLoader* loader, stExpCocoNode* node) {
  WidgetResource result;
  result.type = WidgetReader::getResourceType(loader, node);
  result.path = reader.getResourcePath(loader, node, result.type);
  return result;
}

std::string layoutFileFolder() {
  return GUIReader::getInstance()->getFilePath();
}

std::string layoutFontPath(const std::string& fontName) {
  // No name is the default font: the bare folder exists too, but is no font file.
  if (fontName.empty()) return fontName;
  // Folder and name are joined without a separator, so the folder has to end in one: "ui/" and
  // "a.ttf" give "ui/a.ttf". If no such file exists the name is returned unchanged.
  std::string candidate = layoutFileFolder() + fontName;
  return gx::FileUtils::getInstance()->isFileExist(candidate) ? candidate : fontName;
}

// Alpha is dropped; a caller that needs it must take it from the source colour.
gx::Color3B color3BOf(const csb::Color& color) {
  return gx::Color3B(color.r(), color.g(), color.b());
}

gx::Rect rectOf(const csb::CapInsets& insets) {
  return gx::Rect(insets.x(), insets.y(), insets.width(), insets.height());
}

gx::Size sizeOf(const csb::FlatSize& size) {
  return gx::Size(size.width(), size.height());
}

// Does nothing if the widget, the options or their size field is missing, so the widget keeps its
// present size.
void setContentSizeFromOptions(gx::ui::Widget* widget, const csb::WidgetOptions* widgetOptions) {
  if (widget != nullptr && widgetOptions != nullptr && widgetOptions->size() != nullptr) {
    widget->setContentSize(sizeOf(*widgetOptions->size()));
  }
}

// Each match rebuilds the struct with one value replaced and three kept, so the attributes may
// come in any order. From 0, 0, 0, 0 a Scale9Width of "12" gives 0, 0, 12, 0. On another name the
// insets stay untouched.
bool readCapInsetsAttribute(const std::string& name, const char* value, csb::CapInsets& insets) {
  auto number = static_cast<float>(textToDouble(value));
  if (name == "Scale9OriginX") {
    insets = csb::CapInsets(number, insets.y(), insets.width(), insets.height());
  } else if (name == "Scale9OriginY") {
    insets = csb::CapInsets(insets.x(), number, insets.width(), insets.height());
  } else if (name == "Scale9Width") {
    insets = csb::CapInsets(insets.x(), insets.y(), number, insets.height());
  } else if (name == "Scale9Height") {
    insets = csb::CapInsets(insets.x(), insets.y(), insets.width(), number);
  } else {
    return false;
  }
  return true;
}

// The caller supplies the number parser, and it runs only after a key has matched. An unknown key
// returns false with the insets unchanged.
bool readCapInsetsKey(std::string_view key, const char* value,
                      const std::function<float(const char*)>& toFloat, gx::Rect& insets) {
  float* field = nullptr;
  if (key == "capInsetsX") {
    field = &insets.origin.x;
  } else if (key == "capInsetsY") {
    field = &insets.origin.y;
  } else if (key == "capInsetsWidth") {
    field = &insets.size.width;
  } else if (key == "capInsetsHeight") {
    field = &insets.size.height;
  } else {
    return false;
  }
  *field = toFloat(value);
  return true;
}

// A null element is treated like a missing attribute: in both cases textToDouble receives a null
// pointer.
float attributeFloat(const tinyxml2::XMLElement* element, const char* name) {
  return static_cast<float>(textToDouble(element != nullptr ? element->Attribute(name) : nullptr));
}

}  // namespace studio
