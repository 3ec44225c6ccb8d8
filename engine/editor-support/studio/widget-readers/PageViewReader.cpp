#include "editor-support/studio/widget-readers/PageViewReader.h"

#include "editor-support/studio/widget-readers/ImageResource.h"
#include "ui/PageView.h"

namespace studio {

using gx::ui::PageView;

GX_DEFINE_READER_SINGLETON(PageViewReader)

int PageViewReader::getResourceType(const std::string& key) {
  return resourceTypeOfText(key);
}

// A page view has no properties of its own: it is read as a layout on every road.

void PageViewReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) {
  LayoutReader::setPropsFromJsonDictionary(widget, options);
}

void PageViewReader::setPropsFromBinary(gx::ui::Widget* widget, CocoLoader* loader, stExpCocoNode* options) {
  LayoutReader::setPropsFromBinary(widget, loader, options);
}

flatbuffers::Offset<flatbuffers::Table> PageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
  // PageViewOptions holds PanelOptions' fields, field for field: a layout's table is a page
  // view's, to the byte.
  return LayoutReader::createOptionsWithFlatBuffers(objectData, builder);
}

void PageViewReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* pageViewOptions) {
  auto* pageView = dynamic_cast<PageView*>(node);
  if (pageView == nullptr || pageViewOptions == nullptr) return;
  // PageViewOptions holds PanelOptions' fields, field for field.
  LayoutReader::setPropsWithFlatBuffers(pageView, pageViewOptions);
}

gx::Node* PageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* pageViewOptions) {
  PageView* pageView = PageView::create();
  setPropsWithFlatBuffers(pageView, pageViewOptions);
  return pageView;
}

bool PageViewReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                  const flatbuffers::Table* options) const {
  return verifyOptionsTable<csb::PageViewOptions>(verifier, options);
}

}  // namespace studio
