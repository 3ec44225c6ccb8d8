// The reader of bitmap-font texts (class "TextBMFont"; the first editor's "LabelBMFont"):
// the .fnt file and the text, on the four roads of the widget readers. On the .csb road a font
// that cannot be used shows a label: "<path> missed" or "<path> has problem".
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class TextBMFontReader : public WidgetReader {
  GX_READER_SINGLETON(TextBMFontReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES
};

}  // namespace studio
