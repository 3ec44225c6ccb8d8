// The reader of scroll views (class "ScrollView"): everything of a layout, plus the inner
// container's size, the scroll direction and bouncing.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/LayoutReader.h"

namespace studio {

class ScrollViewReader : public LayoutReader {
 public:
  ScrollViewReader() = default;
  ~ScrollViewReader() override = default;

  static ScrollViewReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* scrollViewOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* scrollViewOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
