// The reader of sliders (class "Slider"): the bar, the ball's three images and the progress
// bar, nine-slicing with the bar length, the percent and the display state, on the four roads
// of the widget readers.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class SliderReader : public WidgetReader {
 public:
  SliderReader() = default;
  ~SliderReader() override = default;

  static SliderReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* sliderOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* sliderOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
