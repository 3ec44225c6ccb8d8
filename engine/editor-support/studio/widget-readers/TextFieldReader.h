// The reader of text fields (class "TextField"): placeholder, text, font, touch area,
// maximum length and password mode, on the four roads of the widget readers.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class TextFieldReader : public WidgetReader {
  GX_READER_SINGLETON(TextFieldReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES
};

}  // namespace studio
