/*
 * Collects the text and font of an XML element through readAttribute, then write turns them into
 * offsets for the caller's options table, which must not be started before write returns.
 */
#include "editor-support/studio/widget-readers/TextFont.h"

#include <tinyxml2.h>

#include "editor-support/studio/TextToNumber.h"

namespace studio {

bool TextFontElement::readAttribute(const std::string& name, const char* value) {
  if (name == "LabelText") {
    text = value;
  } else if (name == "FontSize") {
    fontSize = textToInt(value);
  } else if (name == "FontName") {
    fontName = value;
  } else {
    return false;
  }
  return true;
}

TextFontElement::Offsets TextFontElement::write(const tinyxml2::XMLElement* objectData,
                                                flatbuffers::FlatBufferBuilder& builder) const {
  ResourceElement font;
  forEachChildElement(objectData, [&](const std::string& name, const tinyxml2::XMLElement* child) {
    // A later FontResource replaces an earlier one; without one, a default ResourceElement is
    // written.
    if (name == "FontResource") font = readResourceElement(child);
  });
  Offsets offsets;
  offsets.fontResource = createResourceData(builder, font, 0, false);
  offsets.fontName = builder.CreateString(fontName);
  offsets.text = builder.CreateString(text);
  return offsets;
}

}  // namespace studio
