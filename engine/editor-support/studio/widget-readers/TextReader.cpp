#include "editor-support/studio/widget-readers/TextReader.h"

#include "CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "ui/Text.h"

namespace studio {

using gx::ui::Text;

gx::ObjectFactory::TInfo TextReader::__Type("TextReader", &TextReader::createInstance);

namespace {

// An alignment text of the XML source: its value among `names`, or `current` for any other.
int alignmentOf(const char* text, const char* const (&names)[3], int current) {
  for (int i = 0; i < 3; ++i) {
    if (std::string(text) == names[i]) return i;
  }
  return current;
}
const char* const kHorizontalAlignments[3] = {"HT_Left", "HT_Center", "HT_Right"};
const char* const kVerticalAlignments[3] = {"VT_Top", "VT_Center", "VT_Bottom"};

}  // namespace

TextReader* TextReader::getInstance() {
  static TextReader* instance = new TextReader();
  return instance;
}

gx::Ref* TextReader::createInstance() {
  return getInstance();
}

void TextReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  if (auto* label = dynamic_cast<Text*>(widget)) {
    DictionaryHelper* json = DictionaryHelper::getInstance();
    label->setTouchScaleChangeEnabled(json->getBooleanValue_json(options, "touchScaleEnable"));
    label->setString(json->getStringValue_json(options, "text", "Text Label"));
    label->setFontSize(json->getIntValue_json(options, "fontSize", 20));
    label->setFontName(layoutFontPath(json->getStringValue_json(options, "fontName", "")));
    if (json->checkObjectExist_json(options, "areaWidth") &&
        json->checkObjectExist_json(options, "areaHeight")) {
      label->setTextAreaSize(gx::Size(json->getFloatValue_json(options, "areaWidth"),
                                      json->getFloatValue_json(options, "areaHeight")));
    }
    if (json->checkObjectExist_json(options, "hAlignment")) {
      label->setTextHorizontalAlignment(
          static_cast<gx::TextHAlignment>(json->getIntValue_json(options, "hAlignment")));
    }
    if (json->checkObjectExist_json(options, "vAlignment")) {
      label->setTextVerticalAlignment(
          static_cast<gx::TextVAlignment>(json->getIntValue_json(options, "vAlignment")));
    }
  }
  setColorPropsFromJsonDictionary(widget, options);
}

void TextReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  auto* label = dynamic_cast<Text*>(widget);
  if (label == nullptr) return;
  beginSetBasicProperties(widget);
  forEachBinaryOption(loader, options, [&](const std::string& key, const char* value, stExpCocoNode* node) {
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    if (key == "touchScaleEnable") {
      label->setTouchScaleChangeEnabled(textToBool(value));
    } else if (key == "text") {
      label->setString(value);
    } else if (key == "fontSize") {
      label->setFontSize(textToInt(value));
    } else if (key == "fontName") {
      label->setFontName(layoutFontPath(value));
    } else if (key == "areaWidth") {
      label->setTextAreaSize(gx::Size(textToFloat(value), label->getTextAreaSize().height));
    } else if (key == "areaHeight") {
      label->setTextAreaSize(gx::Size(label->getTextAreaSize().width, textToFloat(value)));
    } else if (key == "hAlignment") {
      label->setTextHorizontalAlignment(static_cast<gx::TextHAlignment>(textToInt(value)));
    } else if (key == "vAlignment") {
      label->setTextVerticalAlignment(static_cast<gx::TextVAlignment>(textToInt(value)));
    }
  });
  endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, builder);
  std::string text = "Text Label", fontName;
  int fontSize = 20, areaWidth = 0, areaHeight = 0, hAlignment = 0, vAlignment = 0;
  bool touchScaleEnable = false, isCustomSize = false;
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (name == "TouchScaleChangeAble") {
      touchScaleEnable = textIsTrue(value);
    } else if (name == "LabelText") {
      text = value;
    } else if (name == "FontSize") {
      fontSize = textToInt(value);
    } else if (name == "FontName") {
      fontName = value;
    } else if (name == "AreaWidth") {
      areaWidth = textToInt(value);
    } else if (name == "AreaHeight") {
      areaHeight = textToInt(value);
    } else if (name == "HorizontalAlignmentType") {
      hAlignment = alignmentOf(value, kHorizontalAlignments, hAlignment);
    } else if (name == "VerticalAlignmentType") {
      vAlignment = alignmentOf(value, kVerticalAlignments, vAlignment);
    } else if (name == "IsCustomSize") {
      isCustomSize = textIsTrue(value);
    }
  });
  ResourceElement font;
  forEachChildElement(objectData, [&](const std::string& name, const tinyxml2::XMLElement* child) {
    if (name == "FontResource") font = readResourceElement(child);
  });
  auto fontResource = createResourceData(*builder, font, 0, false);
  auto fontNameText = builder->CreateString(fontName);
  auto textText = builder->CreateString(text);
  auto options = csb::CreateTextOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                                        fontResource, fontNameText, fontSize, textText, areaWidth, areaHeight,
                                        hAlignment, vAlignment, touchScaleEnable, isCustomSize);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* textOptions) {
  auto* label = dynamic_cast<Text*>(node);
  if (label == nullptr || textOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::TextOptions*>(textOptions);
  label->setTouchScaleChangeEnabled(options->touchScaleEnable());
  label->setString(textOf(options->text()));
  label->setFontSize(options->fontSize());
  label->setFontName(textOf(options->fontName()));
  if (options->areaWidth() != 0 || options->areaHeight() != 0) {
    label->setTextAreaSize(
        gx::Size(static_cast<float>(options->areaWidth()), static_cast<float>(options->areaHeight())));
  }
  label->setTextHorizontalAlignment(static_cast<gx::TextHAlignment>(options->hAlignment()));
  label->setTextVerticalAlignment(static_cast<gx::TextVAlignment>(options->vAlignment()));
  loadFontResource(label, options->fontResource(),
                   [label](const std::string& path) { label->setFontName(path); });

  const csb::WidgetOptions* widgetOptions = options->widgetOptions();
  WidgetReader::setPropsWithFlatBuffers(label, reinterpret_cast<const flatbuffers::Table*>(widgetOptions));
  label->setUnifySizeEnabled(false);
  label->ignoreContentAdaptWithSize(!options->isCustomSize());
  if (!label->isIgnoreContentAdaptWithSize()) setContentSizeFromOptions(label, widgetOptions);
}

gx::Node* TextReader::createNodeWithFlatBuffers(const flatbuffers::Table* textOptions) {
  Text* label = Text::create();
  setPropsWithFlatBuffers(label, textOptions);
  return label;
}

bool TextReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                              const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::TextOptions>(verifier, options);
}

}  // namespace studio
