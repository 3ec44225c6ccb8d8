#include "editor-support/studio/widget-readers/TextFieldReader.h"

#include "CSParseBinary_generated.h"
#include "2d/Label.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "ui/TextField.h"

namespace studio {

using gx::ui::TextField;

gx::ObjectFactory::TInfo TextFieldReader::__Type("TextFieldReader", &TextFieldReader::createInstance);

TextFieldReader* TextFieldReader::getInstance() {
  static TextFieldReader* instance = new TextFieldReader();
  return instance;
}

gx::Ref* TextFieldReader::createInstance() {
  return getInstance();
}

void TextFieldReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  if (auto* field = dynamic_cast<TextField*>(widget)) {
    DictionaryHelper* json = DictionaryHelper::getInstance();
    if (json->checkObjectExist_json(options, "placeHolder")) {
      field->setPlaceHolder(json->getStringValue_json(options, "placeHolder", "input words here"));
    }
    field->setString(json->getStringValue_json(options, "text", "Text Tield"));
    field->setFontSize(json->getIntValue_json(options, "fontSize", 20));
    field->setFontName(layoutFontPath(json->getStringValue_json(options, "fontName", "")));
    if (json->checkObjectExist_json(options, "touchSizeWidth") &&
        json->checkObjectExist_json(options, "touchSizeHeight")) {
      field->setTouchSize(gx::Size(json->getFloatValue_json(options, "touchSizeWidth"),
                                   json->getFloatValue_json(options, "touchSizeHeight")));
    }
    bool maxLengthEnabled = json->getBooleanValue_json(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled) field->setMaxLength(json->getIntValue_json(options, "maxLength", 10));
    bool passwordEnabled = json->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
      field->setPasswordStyleText(json->getStringValue_json(options, "passwordStyleText", "*"));
  }
  setColorPropsFromJsonDictionary(widget, options);
}

void TextFieldReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  auto* field = dynamic_cast<TextField*>(widget);
  if (field == nullptr) return;
  beginSetBasicProperties(widget);
  forEachBinaryOption(loader, options, [&](const std::string& key, const char* value, stExpCocoNode* node) {
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    if (key == "placeHolder") {
      field->setPlaceHolder(value);
    } else if (key == "text") {
      field->setString(value);
    } else if (key == "fontSize") {
      field->setFontSize(textToInt(value));
    } else if (key == "fontName") {
      field->setFontName(value);
    } else if (key == "touchSizeWidth") {
      field->setTouchSize(gx::Size(textToFloat(value), field->getTouchSize().height));
    } else if (key == "touchSizeHeight") {
      field->setTouchSize(gx::Size(field->getTouchSize().width, textToFloat(value)));
    } else if (key == "maxLengthEnable") {
      field->setMaxLengthEnabled(textToBool(value));
    } else if (key == "maxLength") {
      field->setMaxLength(textToInt(value));
    } else if (key == "passwordEnable") {
      field->setPasswordEnabled(textToBool(value));
    } else if (key == "passwordStyleText") {
      field->setPasswordStyleText(value);
    }
  });
  endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, builder);
  std::string placeHolder = "Text Field", passwordStyleText = "*", text, fontName;
  int fontSize = 20, maxLength = 10;
  bool maxLengthEnabled = false, passwordEnabled = false, isCustomSize = false;
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (name == "PlaceHolderText") {
      placeHolder = value;
    } else if (name == "LabelText") {
      text = value;
    } else if (name == "FontSize") {
      fontSize = textToInt(value);
    } else if (name == "FontName") {
      fontName = value;
    } else if (name == "MaxLengthEnable") {
      maxLengthEnabled = textIsTrue(value);
    } else if (name == "MaxLengthText") {
      maxLength = textToInt(value);
    } else if (name == "PasswordEnable") {
      passwordEnabled = textIsTrue(value);
    } else if (name == "PasswordStyleText") {
      passwordStyleText = value;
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
  auto placeHolderText = builder->CreateString(placeHolder);
  auto passwordStyle = builder->CreateString(passwordStyleText);
  auto options = csb::CreateTextFieldOptions(
      *builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o), fontResource, fontNameText,
      fontSize, textText, placeHolderText, passwordEnabled, passwordStyle, maxLengthEnabled, maxLength, 0, 0,
      isCustomSize);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextFieldReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* textFieldOptions) {
  auto* field = dynamic_cast<TextField*>(node);
  if (field == nullptr || textFieldOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::TextFieldOptions*>(textFieldOptions);
  field->setPlaceHolder(textOf(options->placeHolder()));
  field->setString(textOf(options->text()));
  field->setFontSize(options->fontSize());
  field->setFontName(textOf(options->fontName()));
  field->setMaxLengthEnabled(options->maxLengthEnabled());
  if (options->maxLengthEnabled()) field->setMaxLength(options->maxLength());
  field->setPasswordEnabled(options->passwordEnabled());
  if (options->passwordEnabled()) field->setPasswordStyleText(textOf(options->passwordStyleText()).c_str());
  loadFontResource(field, options->fontResource(),
                   [field](const std::string& path) { field->setFontName(path); });

  const csb::WidgetOptions* widgetOptions = options->widgetOptions();
  WidgetReader::setPropsWithFlatBuffers(field, reinterpret_cast<const flatbuffers::Table*>(widgetOptions));
  field->setUnifySizeEnabled(false);
  field->ignoreContentAdaptWithSize(false);
  if (auto* renderer = dynamic_cast<gx::Label*>(field->getVirtualRenderer()))
    renderer->setLineBreakWithoutSpace(true);
  setContentSizeFromOptions(field, widgetOptions);
}

gx::Node* TextFieldReader::createNodeWithFlatBuffers(const flatbuffers::Table* textFieldOptions) {
  TextField* field = TextField::create();
  setPropsWithFlatBuffers(field, textFieldOptions);
  return field;
}

bool TextFieldReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                   const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::TextFieldOptions>(verifier, options);
}

}  // namespace studio
