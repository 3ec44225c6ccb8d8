// The reader of check boxes (class "CheckBox"): the five images (box, box while selected,
// cross, and the disabled box and cross), the selected state and the display state, on the four
// roads of the widget readers. The 1.x forms carry no selected state.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class CheckBoxReader : public WidgetReader {
  GX_READER_SINGLETON(CheckBoxReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The XML source's resource kind (see resourceTypeOfText); derived readers may refine it.
  virtual int getResourceType(const std::string& key);
};

}  // namespace studio
