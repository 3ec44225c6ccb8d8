/*
 * Applies the image, direction, percent and common widget settings of a loading bar from JSON,
 * binary options or a FlatBuffers table, and builds that table from an XML element. The JSON
 * method reads its keys by name and fills gaps with defaults. The binary method walks the options
 * in stored order, so it collects the values that depend on others and sets them after the walk.
 * Nine-slicing is handled by the JSON and binary methods; the table built here gets just the
 * common options, image, percent and direction.
 */
#include "editor-support/studio/widget-readers/LoadingBarReader.h"

#include "CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "ui/LoadingBar.h"

namespace studio {

using gx::ui::LoadingBar;

GX_DEFINE_READER_SINGLETON(LoadingBarReader)

int LoadingBarReader::getResourceType(const std::string& key) {
  return resourceTypeOfText(key);
}

void LoadingBarReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  if (auto* bar = dynamic_cast<LoadingBar*>(widget)) {
    DictionaryHelper* json = DictionaryHelper::getInstance();
    WidgetResource image = jsonResource(*this, options, "textureData");
    bar->loadTexture(image.path, image.resType());
    bool scale9 = json->getBooleanValue_json(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    // Without inset keys the rectangle is at 0, 0 with size 1 by 1. It reaches the bar only when
    // nine-slicing is on, and after it has been switched on.
    gx::Rect capInsets(json->getFloatValue_json(options, "capInsetsX", 0),
                       json->getFloatValue_json(options, "capInsetsY", 0),
                       json->getFloatValue_json(options, "capInsetsWidth", 1),
                       json->getFloatValue_json(options, "capInsetsHeight", 1));
    if (scale9) bar->setCapInsets(capInsets);
    bar->setContentSize(
        gx::Size(json->getFloatValue_json(options, "width"), json->getFloatValue_json(options, "height")));
    bar->setDirection(static_cast<LoadingBar::Direction>(json->getIntValue_json(options, "direction", 0)));
    bar->setPercent(static_cast<float>(json->getIntValue_json(options, "percent", 100)));
  }
  // Stands outside the cast check, so the colour settings are applied even if the widget is not a
  // LoadingBar.
  setColorPropsFromJsonDictionary(widget, options);
}

void LoadingBarReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader,
                                          stExpCocoNode* options) {
  WidgetReader::setPropsFromBinary(widget, loader, options);
  auto* bar = dynamic_cast<LoadingBar*>(widget);
  if (bar == nullptr) return;
  // The four insets arrive under separate keys, so they are gathered here and set together once
  // the walk is over.
  gx::Rect capInsets;
  // Opens the span in which setBasicPropFromBinary may be called; endSetBasicProperties closes it.
  // The null return stands before this line so that no begin is left without its end.
  beginSetBasicProperties(widget);
  // A bar whose options carry no percent keeps its own, as a whole number.
  int percent = saturatedInt(bar->getPercent());
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode* node) {
    // An option taken by the common or colour helpers is finished. The return leaves only the
    // callback, and the walk goes on with the next option.
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    if (readCapInsetsKey(key, value, textToFloat, capInsets)) return;
    if (key == "scale9Enable") {
      bar->setScale9Enabled(textToBool(value));
    } else if (key == "textureData") {
      WidgetResource image = binaryResource(*this, loader, node);
      bar->loadTexture(image.path, image.resType());
    } else if (key == "direction") {
      bar->setDirection(static_cast<LoadingBar::Direction>(textToInt(value)));
    } else if (key == "percent") {
      percent = textToInt(value);
    }
  });
  // Asks the bar rather than the options, so a bar that was nine-sliced beforehand gets the insets
  // even without a scale9Enable key. Waiting until now also makes the order of that key and the
  // inset keys irrelevant.
  if (bar->isScale9Enabled()) bar->setCapInsets(capInsets);
  bar->setPercent(static_cast<float>(percent));
  endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  // The common options are a table of their own and must be complete in the builder before the
  // loading bar's table is started.
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, builder);
  int percent = 80;
  int direction = 0;
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    // Only the exact text "Left_To_Right" gives 0 and any other text gives 1, while an element
    // without ProgressType keeps the 0 set above.
    if (name == "ProgressType") direction = std::string(value) == "Left_To_Right" ? 0 : 1;
    if (name == "ProgressInfo") percent = textToInt(value);
  });
  // Stays default-constructed when there is no ImageFileData child; resource data is still created
  // from it. If the child is repeated, the last one counts.
  ResourceElement image;
  forEachChildElement(objectData, [&](const std::string& name, const tinyxml2::XMLElement* child) {
    if (name == "ImageFileData") image = readResourceElement(child);
  });
  auto textureData = createResourceData(*builder, image, getResourceType(image.type), true);
  auto options = csb::CreateLoadingBarOptions(
      *builder, flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o), textureData, percent, direction);
  return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LoadingBarReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* loadingBarOptions) {
  auto* bar = dynamic_cast<LoadingBar*>(node);
  if (bar == nullptr || loadingBarOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::LoadingBarOptions*>(loadingBarOptions);
  // The helper hands over the type as a plain int, and the callback turns it into the bar's own
  // enum.
  loadImageResource(bar, options->textureData(), [bar](const std::string& path, int type) {
    bar->loadTexture(path, static_cast<LoadingBar::TextureResType>(type));
  });
  bar->setDirection(static_cast<LoadingBar::Direction>(options->direction()));
  bar->setPercent(static_cast<float>(options->percent()));
  // Qualified on purpose: the plain name would re-enter this override with the common options
  // mistaken for a loading bar table.
  WidgetReader::setPropsWithFlatBuffers(
      bar, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

// Null options leave the new bar with the settings it was created with.
gx::Node* LoadingBarReader::createNodeWithFlatBuffers(const flatbuffers::Table* loadingBarOptions) {
  LoadingBar* bar = LoadingBar::create();
  setPropsWithFlatBuffers(bar, loadingBarOptions);
  return bar;
}

// Checks against the same table type that setPropsWithFlatBuffers casts to; the two must change
// together.
bool LoadingBarReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                    const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::LoadingBarOptions>(verifier, options);
}

}  // namespace studio
