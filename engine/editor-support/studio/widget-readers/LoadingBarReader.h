// The reader of loading bars (class "LoadingBar"): the bar image, nine-slicing, the direction
// and the percent, on the four roads of the widget readers. A JSON bar without a percent is
// full, a table without one is at 80, and a binary bar keeps its own.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class LoadingBarReader : public WidgetReader {
 public:
  LoadingBarReader() = default;
  ~LoadingBarReader() override = default;

  static LoadingBarReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* loadingBarOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* loadingBarOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
