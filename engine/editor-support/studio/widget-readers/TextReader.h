// The reader of text labels (class "Text"; the first editor's "Label" and "TextArea"):
// text, font, size, text area, alignments and touch scaling, on the four roads of the widget
// readers. On the 1.x roads a font name that names a file beside the layout file is that file.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class TextReader : public WidgetReader {
 public:
  TextReader() = default;
  ~TextReader() override = default;

  static TextReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* textOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* textOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
