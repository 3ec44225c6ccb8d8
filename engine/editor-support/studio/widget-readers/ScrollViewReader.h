// The reader of scroll views (class "ScrollView"): everything of a layout, plus the inner
// container's size, the scroll direction and bouncing.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/LayoutReader.h"

namespace studio {

class ScrollViewReader : public LayoutReader {
  GX_READER_SINGLETON(ScrollViewReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);
};

}  // namespace studio
