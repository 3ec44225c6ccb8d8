// The resources of widget options: the image and font files a widget names, in the editor's
// XML source (a resource element with "Path", "Type" and "Plist") and in a .csb options table
// (a ResourceData). On the .csb road an image that cannot be used is shown rather than
// reported: the widget gets a child label naming what is missing, and keeps the image it had.
//
// On the XML road the resource type of a "Type" text depends on whether the XML project
// converter runs for the simulator, and a frame's sprite sheet joins the converter's textures.
#pragma once

#include <functional>
#include <string>

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace gx {
class Node;
}

namespace studio {

namespace csb {
struct ResourceData;
}

// The resource type of an XML "Type" text: "Normal" and "Default" are files of their own (0),
// "MarkedSubImage" is a file for the simulator and a frame otherwise, any other text a frame
// of a sprite sheet (1).
int resourceTypeOfText(const std::string& typeText);

// The attributes of a resource element (the last of a name wins).
struct ResourceElement {
  bool present = false;  // the element was there; an absent one is an empty file (type 0)
  std::string path;
  std::string type;
  std::string plist;
};
ResourceElement readResourceElement(const tinyxml2::XMLElement* element);

// Writes a ResourceData of the element with `resourceType` (0 for an absent element, whatever
// its "Type" would have given). An image resource of type 1
// (`registersSheet`) also adds its sheet, even an empty name, to the conversion's textures.
flatbuffers::Offset<csb::ResourceData> createResourceData(flatbuffers::FlatBufferBuilder& builder,
                                                          const ResourceElement& element, int resourceType,
                                                          bool registersSheet);

// The fields of a ResourceData; an absent table or string reads as empty, type 0.
std::string resourcePath(const csb::ResourceData* resource);
int resourceType(const csb::ResourceData* resource);

// Loads an image resource of a .csb table with `loader` (path, resource type): a file of type
// 0 that exists, or a frame of type 1 that the sprite-frame cache holds. Anything else loads
// nothing and adds the missing-resource label naming what was missing: the file, the sheet,
// the sheet's image, or nothing (a sheet whose image exists but lacks the frame, or a type
// other than 0 and 1). Returns whether the image was loaded.
using ImageLoader = std::function<void(const std::string& path, int resourceType)>;
bool loadImageResource(gx::Node* widget, const csb::ResourceData* resource, const ImageLoader& loader);

// Applies a font resource of a .csb table: a non-empty path that names a file goes to
// `setFont`; one that names none adds the missing-resource label. An empty path does nothing.
void loadFontResource(gx::Node* widget, const csb::ResourceData* resource,
                      const std::function<void(const std::string& path)>& setFont);

// Adds a child label "<what> <problem>" to the node. The text is joined, never used as a
// format: a path may hold '%'.
void addMissingResourceLabel(gx::Node* node, const std::string& what, const std::string& problem = "missed");

}  // namespace studio
