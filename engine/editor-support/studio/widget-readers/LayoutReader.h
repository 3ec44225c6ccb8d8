// The reader of layouts (class "Layout"; the first editor's "Panel"): clipping, the
// background colour (none, solid or gradient, with opacity and direction), the background image
// (plain or nine-sliced) and the layout type, on the four roads of the widget readers. The
// scroll, page and list view readers build on it; the JSON form's colour defaults depend on
// which of them the widget is.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class LayoutReader : public WidgetReader {
 public:
  LayoutReader() = default;
  ~LayoutReader() override = default;

  static LayoutReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* layoutOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* layoutOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
