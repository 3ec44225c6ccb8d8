// The reader of check boxes (class "CheckBox"): the five images (box, box while selected,
// cross, and the disabled box and cross), the selected state and the display state, on the four
// roads of the widget readers. The 1.x forms carry no selected state.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class CheckBoxReader : public WidgetReader {
 public:
  CheckBoxReader() = default;
  ~CheckBoxReader() override = default;

  static CheckBoxReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* checkBoxOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* checkBoxOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

  // The XML source's resource kind (see resourceTypeOfText); derived readers may refine it.
  virtual int getResourceType(const std::string& key);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
