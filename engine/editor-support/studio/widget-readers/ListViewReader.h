// The reader of list views (class "ListView"): everything of a scroll view, plus the items'
// gravity across the scroll direction and the margin between items. The .csb road takes the
// direction and gravity from texts.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/ScrollViewReader.h"

namespace studio {

class ListViewReader : public ScrollViewReader {
  GX_READER_SINGLETON(ListViewReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);
};

}  // namespace studio
