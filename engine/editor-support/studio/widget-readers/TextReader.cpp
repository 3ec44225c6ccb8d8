/*
 * Applies stored options to a ui Text and builds the options table from an XML element, sharing
 * the text and font steps with the text-field reader. The JSON and binary paths put the label's
 * settings between the basic properties and the final colours. The table path sets the label's own
 * fields first, then the font file and common options, and only then decides whether the label is
 * sized by its text or by the stored size. That last decision depends on the order, because the
 * common options change the same flag.
 */
#include "editor-support/studio/widget-readers/TextReader.h"

#include "CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "editor-support/studio/widget-readers/TextFont.h"
#include "ui/Text.h"

namespace studio {

using gx::ui::Text;

GX_DEFINE_READER_SINGLETON(TextReader)

namespace {

// An alignment text of the XML source: its value among `names`, or `current` for any other.
int alignmentOf(const char* text, const char* const (&names)[3], int current) {
  // The position in the list is the value: "HT_Right" gives 2.
  for (int i = 0; i < 3; ++i) {
    if (std::string(text) == names[i]) return i;
  }
  return current;
}
// The order is part of the stored format, since the index goes into the table and is later cast to
// TextHAlignment or, for the second list, TextVAlignment.
const char* const kHorizontalAlignments[3] = {"HT_Left", "HT_Center", "HT_Right"};
const char* const kVerticalAlignments[3] = {"VT_Top", "VT_Center", "VT_Bottom"};

}  // namespace

void TextReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  // A null widget passes through the whole method harmlessly: the base calls return at once and
  // the cast gives null.
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  if (auto* label = dynamic_cast<Text*>(widget)) {
    DictionaryHelper* json = DictionaryHelper::getInstance();
    label->setTouchScaleChangeEnabled(json->getBooleanValue_json(options, "touchScaleEnable"));
    setTextFontFromJson(label, options, "Text Label");
    // The area is set only when both sides are stored; a lone width is ignored here, while the
    // binary path would apply it.
    if (json->checkObjectExist_json(options, "areaWidth") &&
        json->checkObjectExist_json(options, "areaHeight")) {
      label->setTextAreaSize(gx::Size(json->getFloatValue_json(options, "areaWidth"),
                                      json->getFloatValue_json(options, "areaHeight")));
    }
    // An absent alignment leaves the label's own in place.
    if (json->checkObjectExist_json(options, "hAlignment")) {
      label->setTextHorizontalAlignment(
          static_cast<gx::TextHAlignment>(json->getIntValue_json(options, "hAlignment")));
    }
    if (json->checkObjectExist_json(options, "vAlignment")) {
      label->setTextVerticalAlignment(
          static_cast<gx::TextVAlignment>(json->getIntValue_json(options, "vAlignment")));
    }
  }
  // Runs even if the widget is not a Text, as these properties belong to Widget.
  setColorPropsFromJsonDictionary(widget, options);
}

void TextReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  auto* label = dynamic_cast<Text*>(widget);
  // Returns before the begin call, which needs a real widget and overwrites the values the reader
  // is collecting.
  if (label == nullptr) return;
  beginSetBasicProperties(widget);
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode* node) {
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    // Here layoutFontPath resolves the font name against the layout file's place, unlike in the
    // text-field reader, which takes the name as written.
    if (setTextFontFromBinary(label, key, value, textToInt, layoutFontPath)) return;
    if (key == "touchScaleEnable") {
      label->setTouchScaleChangeEnabled(textToBool(value));
    } else if (key == "areaWidth") {
      // Width and height come as separate keys, so each keeps the other side as it stands: after a
      // width of 200, a height of 50 turns 200 by 0 into 200 by 50.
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
  TextFontElement textFont("Text Label");
  // Zero alignments mean left and top, the first entries of the two name lists, and a zero area is
  // read back as no area.
  int areaWidth = 0, areaHeight = 0, hAlignment = 0, vAlignment = 0;
  bool touchScaleEnable = false, isCustomSize = false;
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (textFont.readAttribute(name, value)) return;
    if (name == "TouchScaleChangeAble") {
      touchScaleEnable = textIsTrue(value);
    } else if (name == "AreaWidth") {
      areaWidth = textToInt(value);
    } else if (name == "AreaHeight") {
      areaHeight = textToInt(value);
    } else if (name == "HorizontalAlignmentType") {
      // The current value is passed as the fallback, so an unknown name changes nothing.
      hAlignment = alignmentOf(value, kHorizontalAlignments, hAlignment);
    } else if (name == "VerticalAlignmentType") {
      vAlignment = alignmentOf(value, kVerticalAlignments, vAlignment);
    } else if (name == "IsCustomSize") {
      isCustomSize = textIsTrue(value);
    }
  });
  // Writes the font resource and strings before the table is begun, as FlatBuffers forbids nesting
  // them.
  TextFontElement::Offsets written = textFont.write(objectData, *builder);
  auto options =
      csb::CreateTextOptions(*builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o),
                             written.fontResource, written.fontName, textFont.fontSize, written.text,
                             areaWidth, areaHeight, hAlignment, vAlignment, touchScaleEnable, isCustomSize);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* textOptions) {
  auto* label = dynamic_cast<Text*>(node);
  if (label == nullptr || textOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::TextOptions*>(textOptions);
  label->setTouchScaleChangeEnabled(options->touchScaleEnable());
  setTextFontWithFlatBuffers(label, options);
  // Only 0 by 0 leaves the label's area alone; 200 by 0 is applied with its zero height.
  if (options->areaWidth() != 0 || options->areaHeight() != 0) {
    label->setTextAreaSize(
        gx::Size(static_cast<float>(options->areaWidth()), static_cast<float>(options->areaHeight())));
  }
  label->setTextHorizontalAlignment(static_cast<gx::TextHAlignment>(options->hAlignment()));
  label->setTextVerticalAlignment(static_cast<gx::TextVAlignment>(options->vAlignment()));
  setFontFileAndCommonWithFlatBuffers(*this, label, options);
  // Must come after the common options, which switch content adaptation off. With isCustomSize
  // false it is switched on again and the text decides the size; with true it stays off and the
  // stored size is set below.
  label->ignoreContentAdaptWithSize(!options->isCustomSize());
  // Asks the label for the flag rather than the table, so the stored size is applied only if the
  // label really stopped adapting to its content.
  if (!label->isIgnoreContentAdaptWithSize()) setContentSizeFromOptions(label, options->widgetOptions());
}

gx::Node* TextReader::createNodeWithFlatBuffers(const flatbuffers::Table* textOptions) {
  Text* label = Text::create();
  setPropsWithFlatBuffers(label, textOptions);
  return label;
}

// The setter casts the generic table to TextOptions without checking, so this check has to use the
// same table type.
bool TextReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                              const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::TextOptions>(verifier, options);
}

}  // namespace studio
