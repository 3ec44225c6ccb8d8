/*
 * Fills a Button from three stored forms: a JSON dictionary, the nodes of a binary file and a
 * ButtonOptions table. It also builds that table from an XML element. The first two forms let
 * WidgetReader set the common widget properties before the button's own, while the table form does
 * so near its end, just before the size. In every form the nine-slice values depend on the scale9
 * flag, so that flag has to be known before the insets and size are used. The values of one pass
 * live in locals, so nothing collected for one button reaches the next.
 */
#include "editor-support/studio/widget-readers/ButtonReader.h"

#include "CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "ui/Button.h"

namespace studio {

using gx::ui::Button;

GX_DEFINE_READER_SINGLETON(ButtonReader)

int ButtonReader::getResourceType(const std::string& key) {
  // The XML pass below calls this for the three images and the font alike, so all four type texts
  // go through the same mapping.
  return resourceTypeOfText(key);
}

// ---------------------------------------------------------------------------
// The 1.x forms
// ---------------------------------------------------------------------------

void ButtonReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  // Runs before the cast, so a widget that is not a Button still gets the common properties and
  // only the button part is skipped.
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  auto* button = dynamic_cast<Button*>(widget);
  if (button == nullptr) return;
  DictionaryHelper* json = DictionaryHelper::getInstance();

  // Kept in a local because it also decides further down whether insets and a nine-slice size are
  // read at all.
  bool scale9 = json->getBooleanValue_json(options, "scale9Enable");
  button->setScale9Enabled(scale9);
  WidgetResource normal = jsonResource(*this, options, "normalData");
  button->loadTextureNormal(normal.path, normal.resType());
  WidgetResource pressed = jsonResource(*this, options, "pressedData");
  button->loadTexturePressed(pressed.path, pressed.resType());
  WidgetResource disabled = jsonResource(*this, options, "disabledData");
  button->loadTextureDisabled(disabled.path, disabled.resType());
  if (scale9) {
    button->setCapInsets(gx::Rect(json->getFloatValue_json(options, "capInsetsX"),
                                  json->getFloatValue_json(options, "capInsetsY"),
                                  json->getFloatValue_json(options, "capInsetsWidth"),
                                  json->getFloatValue_json(options, "capInsetsHeight")));
    // Both sides must be present. With only scale9Width in the dictionary the content size stays
    // as it was, rather than being set from half a pair.
    if (json->checkObjectExist_json(options, "scale9Width") &&
        json->checkObjectExist_json(options, "scale9Height")) {
      button->setContentSize(gx::Size(json->getFloatValue_json(options, "scale9Width"),
                                      json->getFloatValue_json(options, "scale9Height")));
    }
  }
  // A null text skips the call and leaves the present title in place.
  if (const char* text = json->getStringValue_json(options, "text")) button->setTitleText(text);
  // Each channel falls back to 255 on its own: a dictionary that holds only textColorR = 0 asks
  // for (0, 255, 255), and one without any channel asks for white.
  button->setTitleColor(gx::Color3B(channelOf(json->getIntValue_json(options, "textColorR", 255)),
                                    channelOf(json->getIntValue_json(options, "textColorG", 255)),
                                    channelOf(json->getIntValue_json(options, "textColorB", 255))));
  button->setTitleFontSize(static_cast<float>(json->getIntValue_json(options, "fontSize", 14)));
  button->setTitleFontName(json->getStringValue_json(options, "fontName", ""));
  setColorPropsFromJsonDictionary(widget, options);
}

void ButtonReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  WidgetReader::setPropsFromBinary(widget, loader, options);
  auto* button = dynamic_cast<Button*>(widget);
  if (button == nullptr) return;

  // Cap insets, the nine-slice size and the title colour are kept for the end of the pass.
  gx::Rect capInsets;
  // These values arrive under separate keys, one option at a time, and the scale9Enable key may
  // come after them. Collecting them first makes the result independent of the order of the
  // options.
  gx::Size scale9Size;
  int red = 255, green = 255, blue = 255;
  // Opens the bracket that endSetBasicProperties closes after the walk; the setBasicPropFromBinary
  // calls belong between the two.
  beginSetBasicProperties(widget);
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode* node) {
    // The shared handlers get each option first, so a key they accept never reaches the button
    // branches. The return leaves only the lambda, and the walk goes on with the next option.
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    if (readCapInsetsKey(key, value, textToFloat, capInsets)) return;
    if (key == "scale9Enable") {
      button->setScale9Enabled(textToBool(value));
    } else if (key == "normalData" || key == "pressedData" || key == "disabledData") {
      // An image is read from the option's node, not from its value text, which is why the lambda
      // needs both.
      WidgetResource image = binaryResource(*this, loader, node);
      if (key == "normalData") button->loadTextureNormal(image.path, image.resType());
      if (key == "pressedData") button->loadTexturePressed(image.path, image.resType());
      if (key == "disabledData") button->loadTextureDisabled(image.path, image.resType());
    } else if (key == "text") {
      button->setTitleText(value);
    } else if (key == "scale9Width") {
      scale9Size.width = textToFloat(value);
    } else if (key == "scale9Height") {
      scale9Size.height = textToFloat(value);
    } else if (key == "textColorR") {
      red = textToInt(value);
    } else if (key == "textColorG") {
      green = textToInt(value);
    } else if (key == "textColorB") {
      blue = textToInt(value);
    } else if (key == "fontSize") {
      button->setTitleFontSize(textToFloat(value));
    } else if (key == "fontName") {
      button->setTitleFontName(value);
    }
  });
  endSetBasicProperties(widget);
  // Asks the button rather than the options, since by now the flag has its final value. The
  // content size set here comes after endSetBasicProperties and is the last one this method
  // writes.
  if (button->isScale9Enabled()) {
    button->setCapInsets(capInsets);
    button->setContentSize(scale9Size);
  }
  button->setTitleColor(gx::Color3B(channelOf(red), channelOf(green), channelOf(blue)));
}

// ---------------------------------------------------------------------------
// The XML source into ButtonOptions
// ---------------------------------------------------------------------------

flatbuffers::Offset<flatbuffers::Table> ButtonReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  // A zero offset stands for no table, so a caller has to check for it before using the result.
  if (objectData == nullptr || builder == nullptr) return 0;
  // FlatBuffers does not allow a nested table to be started while another is under construction.
  // The widget options, the resources and the strings are therefore all finished before
  // CreateButtonOptions starts its own table.
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, builder);

  csb::CapInsets capInsets(0, 0, 0, 0);
  csb::FlatSize scale9Size(0, 0);
  std::string text, fontName;
  int fontSize = 14;
  csb::Color textColor(255, 255, 255, 255);
  bool scale9Enabled = false;
  bool displayState = true;
  // The attributes must be read before the child elements, because the Size child below is taken
  // only when Scale9Enable has already been seen as true.
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (readCapInsetsAttribute(name, value, capInsets)) return;
    if (name == "Scale9Enable") {
      scale9Enabled = textIsTrue(value);
    } else if (name == "ButtonText") {
      text = value;
    } else if (name == "FontSize") {
      fontSize = textToInt(value);
    } else if (name == "FontName") {
      fontName = value;
    } else if (name == "DisplayState") {
      displayState = textIsTrue(value);
    }
  });

  ResourceElement normal, pressed, disabled, font;
  forEachChildElement(objectData, [&](const std::string& name, const tinyxml2::XMLElement* child) {
    // Without nine-slice the size stays (0, 0) in the table; loading then takes the size from the
    // widget options instead.
    if (name == "Size" && scale9Enabled) {
      scale9Size = csb::FlatSize(attributeFloat(child, "X"), attributeFloat(child, "Y"));
    } else if (name == "TextColor") {
      // The first component is fixed at 255 and the colour channels follow it, so R = 10, G = 20,
      // B = 30 is stored as (255, 10, 20, 30).
      textColor = csb::Color(255, channelOf(textToInt(child->Attribute("R"))),
                             channelOf(textToInt(child->Attribute("G"))),
                             channelOf(textToInt(child->Attribute("B"))));
    } else if (name == "NormalFileData") {
      normal = readResourceElement(child);
    } else if (name == "PressedFileData") {
      pressed = readResourceElement(child);
    } else if (name == "DisabledFileData") {
      disabled = readResourceElement(child);
    } else if (name == "FontResource") {
      font = readResourceElement(child);
    }
  });

  // A resource is created for each image even if its child element was missing; the default-made
  // ResourceElement is passed on then.
  auto normalData = createResourceData(*builder, normal, getResourceType(normal.type), true);
  auto pressedData = createResourceData(*builder, pressed, getResourceType(pressed.type), true);
  auto disabledData = createResourceData(*builder, disabled, getResourceType(disabled.type), true);
  auto fontResource = createResourceData(*builder, font, getResourceType(font.type), false);
  // The base reader returns an untyped table offset. Rewrapping its number gives it the type this
  // call expects, and the return below does the reverse.
  auto options = csb::CreateButtonOptions(
      *builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o), normalData, pressedData,
      disabledData, fontResource, builder->CreateString(text), builder->CreateString(fontName), fontSize,
      &textColor, &capInsets, &scale9Size, scale9Enabled, displayState);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// ---------------------------------------------------------------------------
// ButtonOptions onto a button
// ---------------------------------------------------------------------------

void ButtonReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* buttonOptions) {
  // The cast also yields null for a null node, so this one test covers a missing node and a node
  // of another kind.
  auto* button = dynamic_cast<Button*>(node);
  if (button == nullptr || buttonOptions == nullptr) return;
  // This cast checks nothing: the caller must pass a table that really is a ButtonOptions.
  const auto* options = reinterpret_cast<const csb::ButtonOptions*>(buttonOptions);

  bool scale9Enabled = options->scale9Enabled();
  button->setScale9Enabled(scale9Enabled);
  loadImageResource(button, options->normalData(), [button](const std::string& path, int type) {
    button->loadTextureNormal(path, static_cast<Button::TextureResType>(type));
  });
  loadImageResource(button, options->pressedData(), [button](const std::string& path, int type) {
    button->loadTexturePressed(path, static_cast<Button::TextureResType>(type));
  });
  loadImageResource(button, options->disabledData(), [button](const std::string& path, int type) {
    button->loadTextureDisabled(path, static_cast<Button::TextureResType>(type));
  });

  button->setTitleText(textOf(options->text()));
  if (const csb::Color* color = options->textColor()) button->setTitleColor(color3BOf(*color));
  button->setTitleFontSize(static_cast<float>(options->fontSize()));
  button->setTitleFontName(textOf(options->fontName()));
  // Comes after the plain font name, so a path handed to the callback replaces the name set just
  // above.
  loadFontResource(button, options->fontResource(),
                   [button](const std::string& path) { button->setTitleFontName(path); });
  // One stored flag drives both the look and the input state: a false displayState makes the
  // button neither bright nor enabled.
  button->setBright(options->displayState());
  button->setEnabled(options->displayState());

  const csb::WidgetOptions* widgetOptions = options->widgetOptions();
  // Has to precede the branch below, so that the size chosen there is written after the common
  // widget properties.
  WidgetReader::setPropsWithFlatBuffers(button, reinterpret_cast<const flatbuffers::Table*>(widgetOptions));
  if (scale9Enabled) {
    button->setUnifySizeEnabled(false);
    button->ignoreContentAdaptWithSize(false);
    // Insets and size are structs in the table, and their accessors return null when the field is
    // absent; the button then keeps what it has.
    if (const csb::CapInsets* insets = options->capInsets()) button->setCapInsets(rectOf(*insets));
    if (const csb::FlatSize* size = options->scale9Size()) button->setContentSize(sizeOf(*size));
  } else {
    setContentSizeFromOptions(button, widgetOptions);
  }
}

gx::Node* ButtonReader::createNodeWithFlatBuffers(const flatbuffers::Table* buttonOptions) {
  Button* button = Button::create();
  // With null options this returns at once, and the caller receives a button just as
  // Button::create made it.
  setPropsWithFlatBuffers(button, buttonOptions);
  return button;
}

bool ButtonReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                const flatbuffers::Table* options) const {
  // The type named here must stay the same as the one setPropsWithFlatBuffers casts to, or the
  // check would cover a different layout from the one that is read.
  return verifyOptionsTable<csb::ButtonOptions>(verifier, options);
}

}  // namespace studio
