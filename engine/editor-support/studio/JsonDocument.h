// The one parse of the editor's JSON documents (UI layouts, scenes, node exports, armature
// data). RapidJSON reads them into a DOM; the parse runs iteratively and refuses a document
// nested deeper than kMaxJsonDepth, so that neither the parse nor the readers that walk the
// DOM recursively can exhaust the stack on a hostile file.
#pragma once

#include <cstddef>
#include <string>

#include <rapidjson/document.h>

namespace studio {

// Objects and arrays may nest this deep (the root counts as 1); editor files stay far below.
constexpr int kMaxJsonDepth = 128;

// Parses `size` bytes of JSON text into `document`; false (and the document null) when the
// text is not JSON or nests deeper than kMaxJsonDepth. `what` names the file in the one line
// logged on failure.
bool parseJsonDocument(rapidjson::Document& document, const char* text, size_t size, const std::string& what);

}  // namespace studio
