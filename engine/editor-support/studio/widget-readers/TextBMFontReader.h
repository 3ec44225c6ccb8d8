// The reader of bitmap-font texts (class "TextBMFont"; the first editor's "LabelBMFont"):
// the .fnt file and the text, on the four roads of the widget readers. On the .csb road a font
// that cannot be used shows a label: "<path> missed" or "<path> has problem".
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class TextBMFontReader : public WidgetReader {
 public:
  TextBMFontReader() = default;
  ~TextBMFontReader() override = default;

  static TextBMFontReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* textBMFontOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* textBMFontOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
