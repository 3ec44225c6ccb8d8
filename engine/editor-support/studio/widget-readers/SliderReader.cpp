/*
 * Loads a slider's five images, percent, length and display state from the 1.x forms or a .csb
 * table, and writes that table from the XML source. A single slot table drives the images on every
 * road: it pairs the 1.x key, the XML element and the slider's loader, and its order is also the
 * order of the image arrays here. In the 1.x forms the length matters only with nine-slicing on,
 * and must be applied after the bar image is loaded.
 */
#include "editor-support/studio/widget-readers/SliderReader.h"

#include "CSParseBinary_generated.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/widget-readers/ImageResource.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "ui/Slider.h"

namespace studio {

using gx::ui::Slider;

GX_DEFINE_READER_SINGLETON(SliderReader)

namespace {

// The five images, in the order of the table's fields.
const ImageSlot<Slider> kSliderImages[] = {
    {"barFileNameData", "BackGroundData", &Slider::loadBarTexture},
    {"ballNormalData", "BallNormalData", &Slider::loadSlidBallTextureNormal},
    {"ballPressedData", "BallPressedData", &Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", "BallDisabledData", &Slider::loadSlidBallTextureDisabled},
    {"progressBarData", "ProgressBarData", &Slider::loadProgressBarTexture},
};

}  // namespace

int SliderReader::getResourceType(const std::string& key) {
  return resourceTypeOfText(key);
}

void SliderReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  WidgetReader::setPropsFromJsonDictionary(widget, options);
  if (auto* slider = dynamic_cast<Slider*>(widget)) {
    DictionaryHelper* json = DictionaryHelper::getInstance();
    bool scale9 = json->getBooleanValue_json(options, "scale9Enable");
    slider->setScale9Enabled(scale9);
    slider->setPercent(json->getIntValue_json(options, "percent", 0));
    float length = json->getFloatValue_json(options, "length", 290);
    // The bar is the first slot, so its length is set before the ball and progress images load.
    // With scale9Enable true, no "length" key and a content height of 14 after the bar has loaded,
    // the size becomes 290 x 14.
    for (const ImageSlot<Slider>& image : kSliderImages) {
      loadJsonImage(*this, slider, options, image);
      // The bar's length applies once the bar image is in.
      if (image.load == &Slider::loadBarTexture && scale9) {
        slider->setContentSize(gx::Size(length, slider->getContentSize().height));
      }
    }
  }
  // Outside the cast, so the colours are applied to a widget of another type as well.
  setColorPropsFromJsonDictionary(widget, options);
}

void SliderReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  // Unlike the JSON road, a widget that is not a slider is left untouched here, common properties
  // included.
  auto* slider = dynamic_cast<Slider*>(widget);
  if (slider == nullptr) return;
  beginSetBasicProperties(widget);
  // Starts from the slider's own value, so a file without the key changes nothing.
  int percent = slider->getPercent();
  float length = 0;
  forEachBinaryOption(loader, options, [&](std::string_view key, const char* value, stExpCocoNode* node) {
    // The common properties get the first try at a key, then the colours. A key that either one
    // takes ends the visit, and only the rest reach the slider's own tests.
    if (setBasicPropFromBinary(widget, loader, node) || setColorPropFromBinary(widget, key, value)) return;
    if (key == "scale9Enable") {
      slider->setScale9Enabled(textToBool(value));
    } else if (key == "percent") {
      percent = textToInt(value);
    } else if (key == "length") {
      length = textToFloat(value);
    } else {
      // The result is ignored: a key that names no image is skipped.
      loadBinaryImage(*this, slider, loader, node, key, kSliderImages);
    }
  });
  // Waits for the end of the walk because scale9Enable, length and the bar image can come in any
  // order in the file. The height is the one the slider has once its images are in.
  if (slider->isScale9Enabled()) slider->setContentSize(gx::Size(length, slider->getContentSize().height));
  slider->setPercent(percent);
  endSetBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> SliderReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  if (objectData == nullptr || builder == nullptr) return 0;
  // The common options, like the images below, must be finished before the SliderOptionsBuilder
  // opens its table, since FlatBuffers does not allow one table to be built inside another.
  auto widgetOptions = WidgetReader::createOptionsWithFlatBuffers(objectData, builder);
  int percent = 0;
  bool displayState = true;
  forEachAttribute(objectData, [&](const std::string& name, const char* value) {
    if (name == "PercentInfo") percent = textToInt(value);
    if (name == "DisplayState") displayState = textIsTrue(value);
  });
  auto images = createImageResources(objectData, *builder, kSliderImages,
                                     [this](const std::string& type) { return getResourceType(type); });
  csb::SliderOptionsBuilder options(*builder);
  options.add_widgetOptions(flatbuffers::Offset<csb::WidgetOptions>(widgetOptions.o));
  // The indices follow kSliderImages by hand. Reordering the slots means changing these five lines
  // and the array in setPropsWithFlatBuffers, or images land in the wrong fields.
  options.add_barFileNameData(images[0]);
  options.add_ballNormalData(images[1]);
  options.add_ballPressedData(images[2]);
  options.add_ballDisabledData(images[3]);
  options.add_progressBarData(images[4]);
  // Stored even when 0: the field's default is 50.
  builder->ForceDefaults(true);
  options.add_percent(percent);
  // The setting belongs to the whole shared builder, so it is switched off again at once.
  // Otherwise later fields and tables would also store values equal to their defaults.
  builder->ForceDefaults(false);
  options.add_displayState(displayState);
  return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void SliderReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* sliderOptions) {
  auto* slider = dynamic_cast<Slider*>(node);
  if (slider == nullptr || sliderOptions == nullptr) return;
  const auto* options = reinterpret_cast<const csb::SliderOptions*>(sliderOptions);
  slider->setPercent(options->percent());
  const csb::ResourceData* const images[] = {options->barFileNameData(), options->ballNormalData(),
                                             options->ballPressedData(), options->ballDisabledData(),
                                             options->progressBarData()};
  // The array's length must equal the number of slots, or the template does not match. Its order
  // is not checked by anything.
  loadTableImages(slider, images, kSliderImages);
  // One stored flag drives both the bright look and the enabled state.
  slider->setBright(options->displayState());
  slider->setEnabled(options->displayState());
  WidgetReader::setPropsWithFlatBuffers(
      slider, reinterpret_cast<const flatbuffers::Table*>(options->widgetOptions()));
}

gx::Node* SliderReader::createNodeWithFlatBuffers(const flatbuffers::Table* sliderOptions) {
  Slider* slider = Slider::create();
  setPropsWithFlatBuffers(slider, sliderOptions);
  return slider;
}

// Names the table type that the setter casts to, and must change along with it.
bool SliderReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::SliderOptions>(verifier, options);
}

}  // namespace studio
