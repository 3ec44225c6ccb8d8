// The reader of loading bars (class "LoadingBar"): the bar image, nine-slicing, the direction
// and the percent, on the four roads of the widget readers. A JSON bar without a percent is
// full, a table without one is at 80, and a binary bar keeps its own.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class LoadingBarReader : public WidgetReader {
  GX_READER_SINGLETON(LoadingBarReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);
};

}  // namespace studio
