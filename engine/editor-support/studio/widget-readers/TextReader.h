// The reader of text labels (class "Text"; the first editor's "Label" and "TextArea"):
// text, font, size, text area, alignments and touch scaling, on the four roads of the widget
// readers. On the 1.x roads a font name that names a file beside the layout file is that file.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class TextReader : public WidgetReader {
  GX_READER_SINGLETON(TextReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES
};

}  // namespace studio
