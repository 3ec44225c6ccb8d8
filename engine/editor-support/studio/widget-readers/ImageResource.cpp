/*
 * Carries image and font references from XML elements into ResourceData tables, and from those
 * tables to a widget's loading callback. Writing goes through readResourceElement and then
 * createResourceData; reading takes the table apart with getters that accept null, checks the file
 * system or the sprite-frame cache, and calls the callback only for something that was found.
 * Sheets are not loaded here, so a frame's sheet must be in the cache before loadImageResource
 * runs.
 */
#include "editor-support/studio/widget-readers/ImageResource.h"

#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "2d/Label.h"
#include "2d/SpriteFrameCache.h"
#include "base/Value.h"
#include "editor-support/studio/loader/FlatBuffersSerialize.h"
#include "editor-support/studio/widget-readers/ReaderSupport.h"
#include "platform/FileUtils.h"

namespace studio {

namespace {

// The name of a sheet's image, from its "metadata" "textureFileName"; empty when absent.
std::string sheetImageName(const std::string& plistFile) {
  // Parses the whole sheet file, which happens only after a frame lookup has failed.
  gx::ValueMap sheet = gx::FileUtils::getInstance()->getValueMapFromFile(plistFile);
  auto metadata = sheet.find("metadata");
  // The type is tested before the value is read as a map, so a "metadata" entry of another kind
  // counts as absent.
  if (metadata == sheet.end() || metadata->second.getType() != gx::Value::Type::MAP) return std::string();
  const gx::ValueMap& values = metadata->second.asValueMap();
  auto name = values.find("textureFileName");
  if (name == values.end() || name->second.getType() != gx::Value::Type::STRING) return std::string();
  return name->second.asString();
}

// What is missing of a frame that the cache does not hold: the sheet when it is not there,
// else the sheet's image when that is not there, else nothing.
std::string missingOfFrame(const std::string& plistFile) {
  gx::FileUtils* files = gx::FileUtils::getInstance();
  if (!files->isFileExist(plistFile)) return plistFile;
  std::string image = sheetImageName(plistFile);
  // If "ui.plist" exists and names "ui.png", which does not, the result is "ui.png". A sheet that
  // names no image gives an empty string on either branch.
  return files->isFileExist(image) ? std::string() : image;
}

}  // namespace

int resourceTypeOfText(const std::string& typeText) {
  return FlatBuffersSerialize::getInstance()->getResourceType(typeText);
}

ResourceElement readResourceElement(const tinyxml2::XMLElement* element) {
  ResourceElement resource;
  if (element == nullptr) return resource;
  // An element without attributes still counts as present, so its empty type text is resolved like
  // any other; only a null element stays absent.
  resource.present = true;
  forEachAttribute(element, [&resource](const std::string& name, const char* value) {
    if (name == "Path") {
      resource.path = value;
    } else if (name == "Type") {
      resource.type = value;
    } else if (name == "Plist") {
      resource.plist = value;
    }
  });
  return resource;
}

flatbuffers::Offset<csb::ResourceData> createResourceData(flatbuffers::FlatBufferBuilder& builder,
                                                          const ResourceElement& element, int resourceType,
                                                          bool registersSheet) {
  // Comes before the sheet is registered: callers resolve the type from an empty text when the
  // element is absent, and a result of 1 would otherwise add an empty sheet name.
  if (!element.present) resourceType = 0;
  // Both strings must be finished before the table that refers to them is started, a rule of
  // FlatBuffers.
  auto path = builder.CreateString(element.path);
  auto plist = builder.CreateString(element.plist);
  if (registersSheet && resourceType == 1) FlatBuffersSerialize::getInstance()->addTexture(element.plist);
  return csb::CreateResourceData(builder, path, plist, resourceType);
}

std::string resourcePath(const csb::ResourceData* resource) {
  return resource != nullptr && resource->path() != nullptr ? resource->path()->str() : std::string();
}

int resourceType(const csb::ResourceData* resource) {
  return resource != nullptr ? resource->resourceType() : 0;
}

bool loadImageResource(gx::Node* widget, const csb::ResourceData* resource, const ImageLoader& loader) {
  // A null resource reads as an empty path of type 0 and so takes the file branch.
  std::string path = resourcePath(resource);
  int type = resourceType(resource);
  std::string missing;
  if (type == 0) {
    if (gx::FileUtils::getInstance()->isFileExist(path)) {
      loader(path, 0);
      return true;
    }
    missing = path;
  } else if (type == 1) {
    if (gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(path) != nullptr) {
      loader(path, 1);
      return true;
    }
    // For a frame the path is a name inside a sheet, not a file, so the search for what is missing
    // starts from the sheet.
    std::string plistFile = resource != nullptr && resource->plistFile() != nullptr
                                ? resource->plistFile()->str()
                                : std::string();
    missing = missingOfFrame(plistFile);
  }
  // A type other than 0 and 1 arrives here with `missing` still empty.
  addMissingResourceLabel(widget, missing);
  return false;
}

void loadFontResource(gx::Node* widget, const csb::ResourceData* resource,
                      const std::function<void(const std::string& path)>& setFont) {
  std::string path = resourcePath(resource);
  // An empty path means that no font file was chosen, so it is passed over without a label,
  // whereas loadImageResource checks an empty path like any other.
  if (path.empty()) return;
  if (gx::FileUtils::getInstance()->isFileExist(path)) {
    setFont(path);
  } else {
    addMissingResourceLabel(widget, path);
  }
}

void addMissingResourceLabel(gx::Node* node, const std::string& what, const std::string& problem) {
  if (node == nullptr) return;
  gx::Label* label = gx::Label::create();
  if (label == nullptr) return;
  // A missing "ui.plist" reads "ui.plist missed"; an empty name leaves " missed". Another failing
  // call adds another label, as earlier ones are not looked for.
  label->setString(what + " " + problem);
  node->addChild(label);
}

}  // namespace studio
