// The reader of list views (class "ListView"): everything of a scroll view, plus the items'
// gravity across the scroll direction and the margin between items. The .csb road takes the
// direction and gravity from texts.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/ScrollViewReader.h"

namespace studio {

class ListViewReader : public ScrollViewReader {
 public:
  ListViewReader() = default;
  ~ListViewReader() override = default;

  static ListViewReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* listViewOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* listViewOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
