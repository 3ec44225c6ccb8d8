// The reader of buttons (class "Button"; the first editor's "TextButton"): the three state
// images, nine-slicing with its cap insets and size, the title's text, colour, size and font,
// and the display state, on the four roads of the widget readers (the 1.x JSON and binary
// forms, the XML source into ButtonOptions, and ButtonOptions onto a button). The JSON and the
// binary form keep their own defaults: stored files rely on them.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class ButtonReader : public WidgetReader {
  GX_READER_SINGLETON(ButtonReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The XML source's resource kind (see resourceTypeOfText).
  int getResourceType(const std::string& key);
};

}  // namespace studio
