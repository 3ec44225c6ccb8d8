/*
 * Sets up a character-map text from the 1.x forms or a .csb table, and writes that table from the
 * XML source. The string, map image, cell size and first character go to the atlas in a single
 * setProperty call, so each road first gathers the values and then makes the call. That call is
 * made only for a map of resource type 0; for other types the common properties are still applied,
 * but the string is not set either.
 */
#include "editor-support/studio/widget-readers/TextAtlasReader.h"

#include "CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "ui/Text.h"

namespace studio {

using gx::ui::TextAtlas;

GX_DEFINE_READER_SINGLETON(TextAtlasReader)

void TextAtlasReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  // Comes before the cast and the map test, so the common properties are applied whatever the map
  // turns out to be.
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  auto* atlas = dynamic_cast<TextAtlas*>(widget);
  DictionaryHelper* json = DictionaryHelper::getInstance();
  const rapidjson::Value& charMap = json->getSubDictionary_json(options, "charMapFileData");
  // A map given as a frame of a sheet is not supported: the atlas stays unset.
  if (atlas != nullptr && json->getIntValue_json(charMap, "resourceType", 0) == 0) {
    // The folder and the path are joined with nothing between them, so the folder has to bring its
    // own separator: "ui/" and "digits.png" give "ui/digits.png".
    std::string charMapFile = layoutFileFolder() + json->getStringValue_json(charMap, "path", "");
    // Missing keys fall back to "12345678" in cells of 24 x 32 with an empty first character.
    // These defaults differ from those of the XML road.
    atlas->setProperty(json->getStringValue_json(options, "stringValue", "12345678"), charMapFile,
                       json->getIntValue_json(options, "itemWidth", 24),
                       json->getIntValue_json(options, "itemHeight", 32),
                       json->getStringValue_json(options, "startCharMap", ""));
  }
  setColorPropsFromJsonDictionary(widget, options);
}

void TextAtlasReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  auto* atlas = dynamic_cast<TextAtlas*>(widget);
  if (atlas == nullptr) return;
  std::string stringValue, startCharMap;
  WidgetResource charMap;
  // Needed because a fresh WidgetResource already has type 0. Without the flag, a file with no map
  // key would pass the test below and set the atlas with an empty path.
  bool hasCharMap = false;
  // The binary form gives the cell size no default; a missing one is 0, as in the XML source.
  float itemWidth = 0, itemHeight = 0;
  beginSetBasicProperties(widget);
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode* node) {
    // Keys taken by the common or colour properties end the visit here, so the tests below see
    // only what is left.
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    if (key == "stringValue") {
      stringValue = value;
    } else if (key == "charMapFileData") {
      // A node with fewer than three children comes back as type -1, which also keeps the atlas
      // unset.
      charMap = binaryResource(*this, loader, node);
      hasCharMap = true;
    } else if (key == "itemWidth") {
      itemWidth = textToFloat(value);
    } else if (key == "itemHeight") {
      itemHeight = textToFloat(value);
    } else if (key == "startCharMap") {
      startCharMap = value;
    }
  });
  if (hasCharMap && charMap.type == 0) {
    // The cell size was read as floats, so it is narrowed here, with saturatedInt limiting values
    // that an int cannot hold.
    atlas->setProperty(stringValue, charMap.path, saturatedInt(itemWidth), saturatedInt(itemHeight),
                       startCharMap);
  }
  endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextAtlasReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, builder);
  // The string written when the element has no LabelText attribute. An attribute that is present
  // but empty replaces it with an empty string.
  std::string stringValue = "0123456789", startCharMap;
  int itemWidth = 0, itemHeight = 0;
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (name == "LabelText") {
      stringValue = value;
    } else if (name == "CharWidth") {
      itemWidth = textToInt(value);
    } else if (name == "CharHeight") {
      itemHeight = textToInt(value);
    } else if (name == "StartChar") {
      startCharMap = value;
    }
  });
  // Stays at its defaults when the element has no map child, and a resource table is still written
  // from it. With several such children the last one wins.
  ResourceElement charMap;
  forEachChildElement(objectData, [&](const std::string& name, const tinyxml2::XMLElement* child) {
    if (name == "LabelAtlasFileImage_CNB") charMap = readResourceElement(child);
  });
  // The map is always a file of its own, whatever its "Type" says.
  auto charMapFileData = createResourceData(*builder, charMap, 0, false);
  // Both strings are created as arguments, before the function body opens the table, which keeps
  // them from being nested in it. Moving them inside an open table builder would break
  // FlatBuffers' rule.
  auto options = csb::CreateTextAtlasOptions(
      *builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o), charMapFileData,
      builder->CreateString(stringValue), builder->CreateString(startCharMap), itemWidth, itemHeight);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextAtlasReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* textAtlasOptions) {
  auto* atlas = dynamic_cast<TextAtlas*>(node);
  if (atlas == nullptr || textAtlasOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::TextAtlasOptions*>(textAtlasOptions);
  // The string, cell size and first character depend on this test as well, so a map of another
  // type leaves all of them as create() set them on a new atlas.
  if (resourceType(options->charMapFileData()) == 0) {
    atlas->setProperty(textOf(options->stringValue()), resourcePath(options->charMapFileData()),
                       options->itemWidth(), options->itemHeight(), textOf(options->startCharMap()));
  }
  WidgetReader::setPropsWithFlatBuffers(
      atlas, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
  // Comes after the common options so that this setting stands, whatever they set before.
  atlas->ignoreContentAdaptWithSize(true);
}

// A null table still yields an atlas, in the state create() gives it.
gx::Node* TextAtlasReader::createNodeWithFlatBuffers(const flatbuffers::Table* textAtlasOptions) {
  TextAtlas* atlas = TextAtlas::create();
  setPropsWithFlatBuffers(atlas, textAtlasOptions);
  return atlas;
}

// The setter casts without checking, so this must name the same table type.
bool TextAtlasReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                   const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::TextAtlasOptions>(verifier, options);
}

}  // namespace studio
