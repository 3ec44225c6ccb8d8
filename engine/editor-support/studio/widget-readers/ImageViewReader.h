// The reader of image views (class "ImageView"): the image, nine-slicing with its cap insets
// and size, on the four roads of the widget readers. The JSON form defaults the nine-slice size
// to 80 x 80 and the insets to (0, 0, 1, 1); the binary form has no such defaults.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class ImageViewReader : public WidgetReader {
  GX_READER_SINGLETON(ImageViewReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);
};

}  // namespace studio
