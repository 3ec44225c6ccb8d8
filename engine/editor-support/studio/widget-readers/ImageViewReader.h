// The reader of image views (class "ImageView"): the image, nine-slicing with its cap insets
// and size, on the four roads of the widget readers. The JSON form defaults the nine-slice size
// to 80 x 80 and the insets to (0, 0, 1, 1); the binary form has no such defaults.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class ImageViewReader : public WidgetReader {
 public:
  ImageViewReader() = default;
  ~ImageViewReader() override = default;

  static ImageViewReader* getInstance();
  static gx::Ref* createInstance();

  void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
  void setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) override;
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* imageViewOptions) override;
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* imageViewOptions) override;
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                    const flatbuffers::Table* options) const override;

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
