// The reader of character-map texts (class "TextAtlas"; the first editor's "LabelAtlas"):
// the string, the map image, the cell size and the first character, set together and only for
// a map that is a file of its own, on the four roads of the widget readers.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "editor-support/studio/widget-readers/WidgetReader.h"

namespace studio {

class TextAtlasReader : public WidgetReader {
  GX_READER_SINGLETON(TextAtlasReader)
  GX_WIDGET_READER_PROTOCOL_OVERRIDES
  GX_NODE_READER_PROTOCOL_OVERRIDES
};

}  // namespace studio
