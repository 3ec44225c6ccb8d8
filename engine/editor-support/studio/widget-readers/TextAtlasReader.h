// The reader of character-map texts (class "TextAtlas"; the first editor's "LabelAtlas"):
// the string, the map image, the cell size and the first character, set together and only for
// a map that is a file of its own, on the four roads of the widget readers.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class TextAtlasReader : public WidgetReader {
 public:
  TextAtlasReader() = default;
  ~TextAtlasReader() override = default;

  static TextAtlasReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* textAtlasOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* textAtlasOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
