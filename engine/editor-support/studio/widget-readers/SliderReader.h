// The reader of sliders (class "Slider"): the bar, the ball's three images and the progress
// bar, nine-slicing with the bar length, the percent and the display state, on the four roads
// of the widget readers.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class SliderReader : public WidgetReader {
  GX_READER_SINGLETON(SliderReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);
};

}  // namespace studio
