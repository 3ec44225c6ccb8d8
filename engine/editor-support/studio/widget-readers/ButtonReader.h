// The reader of buttons (class "Button"; the first editor's "TextButton"): the three state
// images, nine-slicing with its cap insets and size, the title's text, colour, size and font,
// and the display state, on the four roads of the widget readers (the 1.x JSON and binary
// forms, the XML source into ButtonOptions, and ButtonOptions onto a button). The JSON and the
// binary form keep their own defaults: stored files rely on them.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class ButtonReader : public WidgetReader {
 public:
  ButtonReader() = default;
  ~ButtonReader() override = default;

  static ButtonReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* buttonOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* buttonOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
