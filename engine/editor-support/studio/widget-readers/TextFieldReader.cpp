/*
 * Applies stored options to a ui TextField and builds the options table from an XML element. Every
 * path wraps the field's own settings in the widget work of WidgetReader and the text and font
 * work of TextFont.h, but the order differs. JSON sets the basic properties first and the colours
 * last, the binary form collects both between a begin and an end call, and the table form applies
 * the common options after the field's own. The table form sets the content size as its last step.
 */
#include "editor-support/studio/widget-readers/TextFieldReader.h"

#include "CSParseBinary_generated.h"
#include "2d/Label.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "editor-support/studio/widget-readers/TextFont.h"
#include "ui/TextField.h"

namespace studio {

using gx::ui::TextField;

GX_DEFINE_READER_SINGLETON(TextFieldReader)

namespace {

// Has the plain function pointer signature that setTextFontFromBinary needs for its path step; the
// text reader passes layoutFontPath in the same place.
std::string fontNameAsWritten(const std::string& fontName) {
  return fontName;
}

}  // namespace

void TextFieldReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  if (auto* field = dynamic_cast<TextField*>(widget)) {
    DictionaryHelper* json = DictionaryHelper::getInstance();
    // Without the key the field keeps the placeholder it already has, whereas the text, font size
    // and font name below are set even when absent.
    if (json->checkObjectExist_json(options, "placeHolder")) {
      field->setPlaceHolder(json->getStringValue_json(options, "placeHolder", "input words here"));
    }
    setTextFontFromJson(field, options, "Text Tield");
    // Both sides must be present; one alone leaves the touch size as it was.
    if (json->checkObjectExist_json(options, "touchSizeWidth") &&
        json->checkObjectExist_json(options, "touchSizeHeight")) {
      field->setTouchSize(gx::Size(json->getFloatValue_json(options, "touchSizeWidth"),
                                   json->getFloatValue_json(options, "touchSizeHeight")));
    }
    // The switch is set in either case, but the length only when the limit is on, so a stored
    // length beside a disabled limit is ignored.
    bool maxLengthEnabled = json->getBooleanValue_json(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled) field->setMaxLength(json->getIntValue_json(options, "maxLength", 10));
    bool passwordEnabled = json->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
      field->setPasswordStyleText(json->getStringValue_json(options, "passwordStyleText", "*"));
  }
  // Stands outside the cast, so colour, opacity, anchor and flips reach a widget that is not a
  // TextField too.
  setColorPropsFromJsonDictionary(widget, options);
}

// The cast also rejects a null widget, which matters because beginSetBasicProperties reads from
// the widget without a check.
void TextFieldReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  auto* field = dynamic_cast<TextField*>(widget);
  if (field == nullptr) return;
  beginSetBasicProperties(widget);
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode* node) {
    // The first handler that knows a key ends the step. The basic handler gets the whole node
    // because a layout parameter is a block with children of its own, not a single value.
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    // The binary form takes the font name as written: a system font or a searched file.
    if (setTextFontFromBinary(field, key, value, textToInt, fontNameAsWritten)) return;
    if (key == "placeHolder") {
      field->setPlaceHolder(value);
    } else if (key == "touchSizeWidth") {
      // Keys arrive one at a time, so each replaces its own side and reads the other back: from 0
      // by 0, a width of 100 gives 100 by 0, then a height of 40 gives 100 by 40, in either order.
      field->setTouchSize(gx::Size(textToFloat(value), field->getTouchSize().height));
    } else if (key == "touchSizeHeight") {
      field->setTouchSize(gx::Size(field->getTouchSize().width, textToFloat(value)));
    } else if (key == "maxLengthEnable") {
      field->setMaxLengthEnabled(textToBool(value));
    } else if (key == "maxLength") {
      // Set whether or not the limit is on, because the enabling key may come later in the node.
      field->setMaxLength(textToInt(value));
    } else if (key == "passwordEnable") {
      field->setPasswordEnabled(textToBool(value));
    } else if (key == "passwordStyleText") {
      field->setPasswordStyleText(value);
    }
  });
  // Position, size, colour, opacity and anchor were only collected in the reader during the loop;
  // this call puts them on the widget.
  endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  // Zero is the null offset in FlatBuffers.
  if (objectData == nullptr || builder == nullptr) return 0;
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, builder);
  // These values stand for attributes the element does not have.
  TextFontElement textFont("");
  std::string placeHolder = "Text Field", passwordStyleText = "*";
  int maxLength = 10;
  bool maxLengthEnabled = false, passwordEnabled = false, isCustomSize = false;
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (textFont.readAttribute(name, value)) return;
    if (name == "PlaceHolderText") {
      placeHolder = value;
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
  // FlatBuffers does not allow a string or table to be built inside another, so every child is
  // finished before CreateTextFieldOptions starts.
  TextFontElement::Offsets written = textFont.write(objectData, *builder);
  auto placeHolderText = builder->CreateString(placeHolder);
  auto passwordStyle = builder->CreateString(passwordStyleText);
  auto options = csb::CreateTextFieldOptions(
      *builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o), written.fontResource,
      written.fontName, textFont.fontSize, written.text, placeHolderText, passwordEnabled, passwordStyle,
      maxLengthEnabled, maxLength, 0, 0, isCustomSize);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextFieldReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* textFieldOptions) {
  auto* field = dynamic_cast<TextField*>(node);
  if (field == nullptr || textFieldOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::TextFieldOptions*>(textFieldOptions);
  field->setPlaceHolder(textOf(options->placeHolder()));
  setTextFontWithFlatBuffers(field, options);
  field->setMaxLengthEnabled(options->maxLengthEnabled());
  if (options->maxLengthEnabled()) field->setMaxLength(options->maxLength());
  field->setPasswordEnabled(options->passwordEnabled());
  if (options->passwordEnabled()) field->setPasswordStyleText(textOf(options->passwordStyleText()).c_str());
  // Has to follow setTextFontWithFlatBuffers, since a font file that exists replaces the font name
  // set there.
  setFontFileAndCommonWithFlatBuffers(*this, field, options);
  // A field keeps a fixed size rather than taking that of its text.
  field->ignoreContentAdaptWithSize(false);
  if (auto* renderer = dynamic_cast<gx::Label*>(field->getVirtualRenderer()))
    renderer->setLineBreakWithoutSpace(true);
  // Repeats the size from the common options now that content adaptation is off and the line
  // breaking is set.
  setContentSizeFromOptions(field, options->widgetOptions());
}

// With a null table the setter returns early and the caller gets a field with its creation
// defaults.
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
