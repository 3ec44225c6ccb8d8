// The reader of layouts (class "Layout"; the first editor's "Panel"): clipping, the
// background colour (none, solid or gradient, with opacity and direction), the background image
// (plain or nine-sliced) and the layout type, on the four roads of the widget readers. The
// scroll, page and list view readers build on it; the JSON form's colour defaults depend on
// which of them the widget is.
#pragma once

#include <functional>
#include <string>

#include "CSParseBinary_generated.h"
#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace gx::ui {
class Layout;
}

namespace studio {

class LayoutReader : public WidgetReader {
  GX_READER_SINGLETON(LayoutReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);

 protected:
  // The layout's part of an XML element (attributes and child elements), with the common
  // options and the background image already in the builder. The container readers hand
  // the attributes and elements that are not the layout's to `other...`.
  struct PanelElement {
    flatbuffers::Offset<csb::WidgetOptions> widgetOptions;
    flatbuffers::Offset<csb::ResourceData> backGroundImageData;
    bool clipEnabled = false;
    csb::Color bgColor{255, 0, 0, 0};
    csb::Color bgStartColor{255, 0, 0, 0};
    csb::Color bgEndColor{255, 0, 0, 0};
    int colorType = 0;
    uint8_t bgColorOpacity = 255;
    csb::ColorVector colorVector{0.0f, -0.5f};
    csb::CapInsets capInsets{0, 0, 0, 0};
    csb::FlatSize scale9Size{0, 0};
    bool backGroundScale9Enabled = false;
  };
  using OtherAttribute = std::function<void(const std::string& name, const char* value)>;
  using OtherElement = std::function<void(const std::string& name, const tinyxml2::XMLElement* child)>;
  PanelElement readPanelElement(const tinyxml2::XMLElement* objectData,
                                flatbuffers::FlatBufferBuilder& builder, const OtherAttribute& otherAttribute,
                                const OtherElement& otherElement);

  // The layout fields of a .csb table (fields 0 to 11, which the layout, page view, scroll
  // view and list view tables share field for field): clipping, colours and the background
  // image, then, after the common options, the size.
  void setBackgroundWithFlatBuffers(gx::ui::Layout* layout, const csb::PanelOptions* options);
  void setSizeWithFlatBuffers(gx::ui::Layout* layout, const csb::PanelOptions* options);
};

}  // namespace studio
