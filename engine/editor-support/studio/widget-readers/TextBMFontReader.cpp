/*
 * Gives a bitmap-font label its font file and text from the 1.x forms or a .csb table, and writes
 * that table from the XML source. The font is taken only when its resource type is 0, while the
 * text is set whether or not the font was. The 1.x roads skip a font of another type silently; the
 * .csb road also tests that the file exists and loads, and puts a missing-resource label on the
 * node when it does not.
 */
#include "editor-support/studio/widget-readers/TextBMFontReader.h"

#include "CSParseBinary_generated.h"
#include "2d/FontAtlasCache.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "platform/FileUtils.h"
#include "ui/Text.h"

namespace studio {

using gx::ui::TextBMFont;

GX_DEFINE_READER_SINGLETON(TextBMFontReader)

void TextBMFontReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  if (auto* label = dynamic_cast<TextBMFont*>(widget)) {
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const rapidjson::Value& font = json->getSubDictionary_json(options, "fileNameData");
    const char* path = json->getStringValue_json(font, "path");
    // The path is read without a default and may be null. It is tested first because adding a null
    // pointer to a std::string is undefined.
    if (path != nullptr && json->getIntValue_json(font, "resourceType", 0) == 0) {
      label->setFntFile(layoutFileFolder() + path);
    }
    // Outside the font test, so the text is set even when the font was skipped.
    label->setString(json->getStringValue_json(options, "text", "Text Label"));
  }
  setColorPropsFromJsonDictionary(widget, options);
}

void TextBMFontReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader,
                                          stExpCocoNode* options) {
  auto* label = dynamic_cast<TextBMFont*>(widget);
  if (label == nullptr) return;
  beginSetBasicProperties(widget);
  // Font and text are applied as their keys turn up, in file order. A missing key leaves what the
  // label already has.
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode* node) {
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    if (key == "fileNameData") {
      WidgetResource font = binaryResource(*this, loader, node);
      // Also turns away an incomplete node, whose type is -1.
      if (font.type == 0) label->setFntFile(font.path);
    } else if (key == "text") {
      label->setString(value);
    }
  });
  endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextBMFontReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, builder);
  std::string text = "Fnt Text Label";
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (name == "LabelText") text = value;
  });
  // Without a font child this stays at its defaults, and a resource table is written all the same.
  ResourceElement font;
  forEachChildElement(objectData, [&](const std::string& name, const tinyxml2::XMLElement* child) {
    if (name == "LabelBMFontFile_CNB") font = readResourceElement(child);
  });
  // The type is written as 0 whatever the element says, and 0 is the one type that the reading
  // side accepts. The table has to be finished before the options table is opened.
  auto fileNameData = createResourceData(*builder, font, 0, false);
  auto options =
      csb::CreateTextBMFontOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                   fileNameData, builder->CreateString(text));
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextBMFontReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* textBMFontOptions) {
  auto* label = dynamic_cast<TextBMFont*>(node);
  if (label == nullptr || textBMFontOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::TextBMFontOptions*>(textBMFontOptions);
  std::string path = resourcePath(options->fileNameData());
  // The tests run from cheap to costly, and each relies on the one before: type, then existence,
  // then an actual load of the font. An existing file that yields no atlas ends in the last
  // branch, "has problem".
  if (resourceType(options->fileNameData()) != 0) {
    addMissingResourceLabel(label, path, "");
  } else if (!gx::FileUtils::getInstance()->isFileExist(path)) {
    addMissingResourceLabel(label, path, "missed");
  } else if (gx::FontAtlas* atlas = gx::FontAtlasCache::getFontAtlasFNT(path)) {
    // Must come before the release below: until the label takes the font, the probe's reference
    // may be the only one holding the atlas.
    label->setFntFile(path);
    // The probe's own reference: the label holds the atlas now, and the cache keeps it.
    gx::FontAtlasCache::releaseFontAtlas(atlas);
  } else {
    addMissingResourceLabel(label, path, "has problem");
  }
  // Set after each of the four outcomes, so a label with a missing font still carries its text.
  label->setString(textOf(options->text()));
  WidgetReader::setPropsWithFlatBuffers(
      label, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
  // Last on purpose: the common options above can no longer change this setting.
  label->ignoreContentAdaptWithSize(true);
}

// A null table leaves the label as create() made it, and it is still returned.
gx::Node* TextBMFontReader::createNodeWithFlatBuffers(const flatbuffers::Table* textBMFontOptions) {
  TextBMFont* label = TextBMFont::create();
  setPropsWithFlatBuffers(label, textBMFontOptions);
  return label;
}

// Has to name the type the setter casts to, because that cast does no checking of its own.
bool TextBMFontReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                    const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::TextBMFontOptions>(verifier, options);
}

}  // namespace studio
