/*
 * Builds the node that a scene record describes and attaches it to the component's owner.
 * serialize resolves the record's paths and lets the resource type choose between fileNode and
 * frameNode, which go by class name and file name. An armature file is first opened just to learn
 * the armature's name, in JSON or binary form. The finished node goes to setNode, which stores it;
 * onEnter makes it a child of the owner and onExit takes it out again. linkToOwner brings the link
 * on the owner in step with the stored node.
 */
#include "editor-support/studio/components/ComRender.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "2d/Node.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/TMXTiledMap.h"
#include "base/ConsoleLog.h"
#include "base/Data.h"
#include "base/RefPtr.h"
#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/JsonDocument.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/components/ComponentSerializeData.h"
#include "platform/FileUtils.h"
#include "ui/Widget.h"

namespace studio {

namespace {

// Matches anywhere in the text and in exact case: ".png" is found in "hero.png" but not in
// "hero.PNG". The checks on upperExtension ignore case instead.
bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The full path from its last dot on, upper-cased; "" without a dot.
std::string upperExtension(const std::string& path) {
  // "ui/Menu.ExportJson" gives ".EXPORTJSON". A dot in a folder name counts too: "a.b/c" gives
  // ".B/C", which matches no known extension.
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return "";
  std::string extension = path.substr(dot);
  // The parameter is unsigned char because std::toupper is undefined for negative values, which a
  // plain char can hold in non-ASCII paths.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension;
}

bool isJsonExtension(const std::string& extension) { return extension == ".JSON" || extension == ".EXPORTJSON"; }

std::string resolve(const std::string& name) { return gx::FileUtils::getInstance()->fullPathForFilename(name); }

// The armature's name in a JSON data file: "name" of element 0 of "armature_data".
bool jsonArmatureName(const std::string& path, std::string& name) {
  const std::string text = gx::FileUtils::getInstance()->getStringFromFile(path);
  rapidjson::Document document;
  if (!parseJsonDocument(document, text.data(), text.size(), path)) {
    gx::log("read json file[%s] error!\n", path.c_str());
    return false;
  }
  if (!document.IsObject()) return false;
  auto data = document.FindMember("armature_data");
  // Empty is tested before element 0 is taken, since RapidJSON does not allow indexing past the
  // end. A file with several armatures yields the first one's name.
  if (data == document.MemberEnd() || !data->value.IsArray() || data->value.Empty()) return false;
  const rapidjson::Value& first = data->value[0];
  if (!first.IsObject()) return false;
  auto member = first.FindMember("name");
  if (member == first.MemberEnd() || !member->value.IsString()) return false;
  // Copied into the caller's string, as the document and its text end with this function.
  name = member->value.GetString();
  return true;
}

// The member of a binary object named `key`, or null.
const stExpCocoNode* binaryMember(const stExpCocoNode& object, const CocoLoader& loader, const char* key) {
  const stExpCocoNode* members = object.GetChildArray(&loader);
  // The first member with the name wins, and an object without children never has its member
  // pointer read.
  for (int i = 0; i < object.GetChildNum(); ++i)
    if (std::string(members[i].GetName(&loader)) == key) return &members[i];
  return nullptr;
}

// The same name in a binary data file.
bool binaryArmatureName(const std::string& path, std::string& name) {
  // Declared before the loader, so the bytes outlive it.
  const gx::Data data = gx::FileUtils::getInstance()->getDataFromFile(path);
  CocoLoader loader;
  if (data.isNull() ||
      !loader.ReadCocoBinBuff(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize())))
    return false;
  const stExpCocoNode* root = loader.GetRootNode();
  if (root == nullptr || root->GetType(&loader) != kBinaryObject) return false;
  const stExpCocoNode* armatures = binaryMember(*root, loader, "armature_data");
  // The count check keeps the first element from being read out of an empty array.
  if (armatures == nullptr || armatures->GetType(&loader) != kBinaryArray || armatures->GetChildNum() < 1) return false;
  const stExpCocoNode* first = armatures->GetChildArray(&loader);
  if (first->GetType(&loader) != kBinaryObject) return false;
  const stExpCocoNode* member = binaryMember(*first, loader, "name");
  if (member == nullptr) return false;
  const int type = member->GetType(&loader);
  // Objects and arrays are refused, but any other kind is taken by its text, which is looser than
  // the string-only check in jsonArmatureName.
  if (type == kBinaryObject || type == kBinaryArray) return false;
  name = member->GetValue(&loader);
  return true;
}

}  // namespace

gx::ObjectFactory::TInfo ComRender::__Type("ComRender", &ComRender::createInstance);

ComRender::ComRender() { _name = "CCComRender"; }

ComRender::ComRender(gx::Node* node, const char* comName) : _render(node) {
  // A null name becomes empty text, because a std::string must not be built from a null pointer.
  _name = comName != nullptr ? comName : "";
}

ComRender::~ComRender() = default;

ComRender* ComRender::create(gx::Node* node, const char* comName) {
  return gx::createFrom(new (std::nothrow) ComRender(node, comName), &ComRender::init);
}

gx::Ref* ComRender::createInstance() { return create(); }

void ComRender::onEnter() {
  if (_owner == nullptr || _render == nullptr) return;
  if (!_owner->canLink(_render, "ComRender::onEnter: the render node")) {
    // A node the owner refuses is forgotten, so getNode then returns null and later enters do
    // nothing.
    _render.reset();
    return;
  }
  _owner->addChild(_render);
  linkToOwner();
}

void ComRender::onExit() {
  // Only the link and the parenthood end here. _render keeps its node, so the next onEnter adds
  // the same one again.
  _ownerLink.reset();
  if (_owner != nullptr && _render != nullptr) _owner->removeChild(_render, true);
}

void ComRender::linkToOwner() {
  if (_owner == nullptr || _render == nullptr) {
    _ownerLink.reset();
    return;
  }
  // The link is made on first need, because it takes the owner, which the component may not have
  // when it is constructed.
  if (_ownerLink == nullptr) _ownerLink = std::make_unique<gx::NodeLink<gx::Node>>(_owner);
  *_ownerLink = _render.get();
}

void ComRender::appendLinkedNodes(std::vector<const gx::Node*>& nodes) const {
  gx::appendLinks(nodes, {_render.get()});
}

gx::Node* ComRender::getNode() { return _render; }

void ComRender::setNode(gx::Node* node) {
  // A refused node leaves the current one in place. Without an owner there is nothing to ask yet,
  // and onEnter makes the check.
  if (_owner != nullptr && !_owner->canLink(node, "ComRender::setNode: the render node")) return;
  // This does not make the node a child of the owner; onEnter does that.
  _render = node;
  linkToOwner();
}

bool ComRender::serialize(void* r) {
  ComponentRecord record;
  if (!readComponentRecord(r, ComponentPosition::kFileData, ComponentExtras::kSelectedAction, record)) return false;
  if (!record.hasPath && !record.hasPlistFile) return false;
  setName(record.name);
  // A path the record does not have stays empty. It then matches no extension in fileNode or
  // frameNode, so the node stays null and the read fails.
  const std::string path = record.hasPath ? resolve(record.path) : "";
  const std::string plistPath = record.hasPlistFile ? resolve(record.plistFile) : "";
  gx::Node* node = nullptr;
  // Type 0 is a file of its own and type 1 a frame in a sprite sheet; any other type leaves the
  // node null.
  if (record.resourceType == 0) node = fileNode(record, path);
  if (record.resourceType == 1) node = frameNode(record, plistPath);
  if (node == nullptr) return false;
  setNode(node);
  return true;
}

gx::Node* ComRender::fileNode(const ComponentRecord& record, const std::string& path) {
  const std::string& kind = record.className;
  const std::string extension = upperExtension(path);
  // Class name and file name must agree here and below: a "CCSprite" whose path contains neither
  // ".png" nor ".pvr.ccz" falls through to null.
  if (kind == "CCSprite" && (contains(path, ".png") || contains(path, ".pvr.ccz"))) return gx::Sprite::create(path);
  if (kind == "CCTMXTiledMap" && contains(path, ".tmx")) return gx::TMXTiledMap::create(path);
  if (kind == "CCParticleSystemQuad" && contains(path, ".plist")) {
    gx::ParticleSystemQuad* particles = gx::ParticleSystemQuad::create(path);
    // Puts the system at its parent's origin, whatever position create left it with.
    if (particles != nullptr) particles->setPosition(0.0f, 0.0f);
    return particles;
  }
  if (kind == "CCArmature" && (isJsonExtension(extension) || extension == ".CSB"))
    return armatureNode(record, path, extension == ".CSB");
  if (kind == "GUIComponent" && isJsonExtension(extension))
    return GUIReader::getInstance()->widgetFromJsonFile(path.c_str());
  if (kind == "GUIComponent" && extension == ".CSB") return GUIReader::getInstance()->widgetFromBinaryFile(path.c_str());
  return nullptr;
}

gx::Node* ComRender::frameNode(const ComponentRecord& record, const std::string& plistPath) {
  const size_t sheet = plistPath.find(".plist");
  if (record.className != "CCSprite" || sheet == std::string::npos) return nullptr;
  // The image is expected beside the sheet under the same name: "ui/hero.plist" gives
  // "ui/hero.png". The cut is at the first ".plist", and anything after it is dropped.
  const std::string imagePath = plistPath.substr(0, sheet) + ".png";
  // The frames must be in the cache before the sprite is created, since it is looked up there by
  // frame name.
  gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
  // The sheet lists its frames by the names the editor wrote, so the frame is asked for by
  // the record's path as written: resolved, it would be a file's full path, or empty.
  return gx::Sprite::createWithSpriteFrameName(record.path);
}

gx::Node* ComRender::armatureNode(const ComponentRecord& record, const std::string& path, bool binary) {
  std::string name;
  if (!(binary ? binaryArmatureName(path, name) : jsonArmatureName(path, name))) return nullptr;
  // The file's data is registered before Armature::create, which is given only the name and not
  // the file.
  ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
  Armature* armature = Armature::create(name);
  if (armature == nullptr) return nullptr;
  // An empty action name, or an armature without an animation, is no failure: the armature is
  // returned with nothing started.
  if (record.hasSelectedAction && !record.selectedAction.empty() && armature->getAnimation() != nullptr)
    armature->getAnimation()->play(record.selectedAction, -1, -1);
  return armature;
}

}  // namespace studio
