// The reader of page views (class "PageView"): read exactly as a layout. Its pages are the
// node's children, which the loaders add as pages.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/LayoutReader.h"

namespace studio {

class PageViewReader : public LayoutReader {
  GX_READER_SINGLETON(PageViewReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);
};

}  // namespace studio
