/*
 * Applies stored check box settings to a widget and, from XML, writes them into a CheckBoxOptions
 * table. One ordered list, kImages, ties an image's stored name, its XML element and its loading
 * method together, so its order must match the position-based lists in
 * createOptionsWithFlatBuffers and setPropsWithFlatBuffers. When a node is built from a table,
 * createNodeWithFlatBuffers makes the widget and setPropsWithFlatBuffers fills it.
 */
#include "editor-support/studio/widget-readers/CheckBoxReader.h"

#include "CSParseBinary_generated.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "editor-support/studio/TextToNumber.h"
#include "ui/CheckBox.h"

namespace studio {

using gx::ui::CheckBox;

GX_DEFINE_READER_SINGLETON(CheckBoxReader)

namespace {

// The five images, in the order of the table's fields.
const ImageSlot<CheckBox> kImages[] = {
    {"backGroundBoxData", "NormalBackFileData", &CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", "PressedBackFileData", &CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", "NodeNormalFileData", &CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", "DisableBackFileData", &CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", "NodeDisableFileData", &CheckBox::loadTextureFrontCrossDisabled},
};

}  // namespace

int CheckBoxReader::getResourceType(const std::string& key) {
  return resourceTypeOfText(key);
}

// The common and the colour properties are applied outside the cast, so they reach a widget of
// another class too; only the images need a real check box.
void CheckBoxReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  if (auto* checkBox = dynamic_cast<CheckBox*>(widget)) {
    for (const ImageSlot<CheckBox>& image : kImages) loadJsonImage(*this, checkBox, options, image);
  }
  setColorPropsFromJsonDictionary(widget, options);
}

// Unlike the JSON road, this one leaves a widget of another class untouched: the cast is tested
// before anything is set.
void CheckBoxReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  auto* checkBox = dynamic_cast<CheckBox*>(widget);
  if (checkBox == nullptr) return;
  beginSetBasicProperties(widget);
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode* node) {
    // A key goes to the basic handler, then to the colour handler, and only what both decline is
    // tried as an image.
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    loadBinaryImage(*this, checkBox, loader, node, key, kImages);
  });
  endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, builder);
  bool selectedState = false;
  bool displayState = true;
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (name == "CheckedState") selectedState = textIsTrue(value);
    if (name == "DisplayState") displayState = textIsTrue(value);
  });
  // Made before the options builder below starts its table, since FlatBuffers cannot build a
  // string or table inside another one. The lambda calls the virtual getResourceType, so a derived
  // reader's override decides the type.
  auto images = createImageResources(objectData, *builder, kImages,
                                     [this](const std::string& type) { return getResourceType(type); });
  csb::CheckBoxOptionsBuilder options(*builder);
  options.add_widgetOptions(flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o));
  // The indices are positions in kImages: "NodeNormalFileData" is its third entry, so its resource
  // is images[2] and goes to frontCrossData.
  options.add_backGroundBoxData(images[0]);
  options.add_backGroundBoxSelectedData(images[1]);
  options.add_frontCrossData(images[2]);
  options.add_backGroundBoxDisabledData(images[3]);
  options.add_frontCrossDisabledData(images[4]);
  // Stored even when false: the field's default is true.
  builder->ForceDefaults(true);
  options.add_selectedState(selectedState);
  // The flag belongs to the builder, not to this table; left on, later fields equal to their
  // defaults would be stored too.
  builder->ForceDefaults(false);
  options.add_displayState(displayState);
  return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void CheckBoxReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* checkBoxOptions) {
  auto* checkBox = dynamic_cast<CheckBox*>(node);
  if (checkBox == nullptr || checkBoxOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::CheckBoxOptions*>(checkBoxOptions);
  // Must keep the order of kImages: the entries carry no names, so position alone pairs a resource
  // with its loading method.
  const csb::ResourceData* const images[] = {
      options->backGroundBoxData(), options->backGroundBoxSelectedData(), options->frontCrossData(),
      options->backGroundBoxDisabledData(), options->frontCrossDisabledData()};
  loadTableImages(checkBox, images, kImages);
  checkBox->setSelected(options->selectedState());
  // One stored flag drives both the look and the response to input: false gives a dimmed and
  // disabled check box.
  checkBox->setBright(options->displayState());
  checkBox->setEnabled(options->displayState());
  WidgetReader::setPropsWithFlatBuffers(
      checkBox, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

gx::Node* CheckBoxReader::createNodeWithFlatBuffers(const flatbuffers::Table* checkBoxOptions) {
  CheckBox* checkBox = CheckBox::create();
  // A null table leaves the check box as create() made it, because setPropsWithFlatBuffers then
  // returns at once.
  setPropsWithFlatBuffers(checkBox, checkBoxOptions);
  return checkBox;
}

bool CheckBoxReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                  const flatbuffers::Table* options) const {
  // Must name the same table type that setPropsWithFlatBuffers casts to, since that cast checks
  // nothing.
  return verifyOptionsTable<csb::CheckBoxOptions>(verifier, options);
}

}  // namespace studio
