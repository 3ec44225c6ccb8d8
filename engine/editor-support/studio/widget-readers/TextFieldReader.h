// The reader of text fields (class "TextField"): placeholder, text, font, touch area,
// maximum length and password mode, on the four roads of the widget readers.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class TextFieldReader : public WidgetReader {
 public:
  TextFieldReader() = default;
  ~TextFieldReader() override = default;

  static TextFieldReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* textFieldOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* textFieldOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
