/*
 * Builds a tree of nodes from a scene file, JSON or binary by its extension, and remembers the
 * root so that nodes can be found by tag. Both forms take the same path: parse, check how deep the
 * game objects nest, build the tree through a recursive createObject, then hand the scene to
 * TriggerMng. Within a game object the components are read first, because a render component may
 * supply the node itself; properties, components and children follow. The remembered root is a
 * plain pointer, kept honest by a watch component attached to that root.
 */
#include "editor-support/studio/SceneReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "2d/Component.h"
#include "2d/Node.h"
#include "audio/SimpleAudioEngine.h"
#include "base/ConsoleLog.h"
#include "base/Data.h"
#include "base/ObjectFactory.h"
#include "base/Vector.h"
#include "editor-support/studio/CocoMembers.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/JsonDocument.h"
#include "editor-support/studio/TextToNumber.h"
#include "editor-support/studio/components/ComAttribute.h"
#include "editor-support/studio/components/ComAudio.h"
#include "editor-support/studio/components/ComController.h"
#include "editor-support/studio/components/ComRender.h"
#include "editor-support/studio/components/ComponentSerializeData.h"
#include "editor-support/studio/components/TriggerMng.h"
#include "platform/FileUtils.h"

namespace studio {

// Created by getInstance and deleted by destroyInstance, neither of which takes a lock.
SceneReader* SceneReader::s_sharedReader = nullptr;

// A component the reader puts on the root of its last scene; it dies with the root (or when
// the next scene replaces it) and then tells the reader, which forgets the root.
class SceneRootWatch : public gx::Component {
 public:
  static constexpr const char* kName = "__sceneReaderRoot";

  // The first reference goes to the autorelease pool, so from then on only the node that takes the
  // watch keeps it alive.
  static SceneRootWatch* create(SceneReader* reader) {
    auto* watch = new SceneRootWatch(reader);
    watch->init();
    watch->autorelease();
    return watch;
  }

  // The reader is gone: nothing to tell.
  void detach() { _reader = nullptr; }

 protected:
  // Clears the reader's pointers without touching the node, which may itself be in the middle of
  // its destruction.
  ~SceneRootWatch() override {
    if (_reader == nullptr) return;
    _reader->_node = nullptr;
    _reader->_watch = nullptr;
  }

 private:
  explicit SceneRootWatch(SceneReader* reader) : _reader(reader) { setName(kName); }

  SceneReader* _reader;  // the reader that watches, cleared when it goes first
};

namespace {

// The editor's component class names and the factory names of the classes that read them.
struct ComponentClass {
  // Several editor classes may share one reading class: "CCSprite" and "CCArmature" both lead to
  // ComRender.
  const char* editorClass;
  const char* creationName;
};
constexpr ComponentClass kComponentClasses[] = {
    {"CCSprite", "ComRender"},        {"CCTMXTiledMap", "ComRender"}, {"CCParticleSystemQuad", "ComRender"},
    {"CCArmature", "ComRender"},      {"GUIComponent", "ComRender"},  {"CCComAudio", "ComAudio"},
    {"CCBackgroundAudio", "ComAudio"}, {"CCComController", "ComController"}, {"CCComAttribute", "ComAttribute"},
    {"CCScene", "Scene"},
};

// The four component classes, registered with the object factory under their creation names.
struct ComponentRegistration {
  // A name for the object factory and the function that makes an instance under it.
  const char* creationName;
  gx::ObjectFactory::Instance create;
};
const ComponentRegistration kComponentRegistrations[] = {
    {"ComAttribute", &ComAttribute::createInstance},
    {"ComAudio", &ComAudio::createInstance},
    {"ComRender", &ComRender::createInstance},
    {"ComController", &ComController::createInstance},
};

// The part of the file name from its last dot on, upper-cased; empty without a dot.
std::string upperExtension(const std::string& fileName) {
  // Only the last dot counts: "level.v2.json" gives ".JSON". A dot in a folder name counts too, so
  // "maps.d/level" gives ".D/LEVEL", which createNodeWithSceneFile rejects.
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string extension = fileName.substr(dot);
  // The lambda takes unsigned char because toupper is undefined for negative values, which a plain
  // char above 127 can be.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension;
}

// Accepts a null text, which strcmp does not; a missing class name thus simply fails to match.
bool textIs(const char* text, const char* expected) {
  return text != nullptr && std::strcmp(text, expected) == 0;
}

// The member at `position` when it bears `name`, else null.
stExpCocoNode* namedMember(CocoLoader* loader, const CocoMembers& members, int position, const char* name) {
  // Members of a binary record are addressed by fixed position. Comparing the name as well keeps a
  // record laid out differently from being read as something else.
  stExpCocoNode* member = members.at(position);
  return member != nullptr && cocoNamed(loader, *member, name) ? member : nullptr;
}

// The components array at `position`: it must bear the name and be an array.
stExpCocoNode* componentsMember(CocoLoader* loader, const CocoMembers& members, int position) {
  stExpCocoNode* member = namedMember(loader, members, position, "components");
  return cocoIsKind(loader, member, rapidjson::kArrayType) ? member : nullptr;
}

// The member at `position` when it is an array, else null.
stExpCocoNode* arrayMember(CocoLoader* loader, const CocoMembers& members, int position) {
  // Only the kind is tested here; unlike componentsMember, this does not look at the name.
  stExpCocoNode* member = members.at(position);
  return cocoIsKind(loader, member, rapidjson::kArrayType) ? member : nullptr;
}

// Whether the game objects below `record` (a JSON game object at `level`) stay within the cap.
bool jsonDepthFits(const rapidjson::Value& record, int level) {
  // The caller passes level 1 for the scene itself. Testing before descending bounds this
  // recursion too, and the whole check runs before a node is made, so createObject can recurse
  // without counting.
  if (level > SceneReader::kMaxSceneDepth) return false;
  DictionaryHelper* dictionary = DictionaryHelper::getInstance();
  const int count = dictionary->getArrayCount_json(record, "gameobjects");
  for (int i = 0; i < count; ++i) {
    const rapidjson::Value& child = dictionary->getSubDictionary_json(record, "gameobjects", i);
    // Stops at the same point as the loop in createObject, so both visit the same children.
    if (child.IsNull()) break;
    if (!jsonDepthFits(child, level + 1)) return false;
  }
  return true;
}

// The same for a binary game object, whose children are the elements of member `position`.
bool binaryDepthFits(CocoLoader* loader, stExpCocoNode* record, int position, int level) {
  if (level > SceneReader::kMaxSceneDepth) return false;
  // The root keeps its children at another position than the game objects below it, so the first
  // call names the root's position and the recursion passes kGameObjectsMember.
  const CocoMembers children =
      CocoMembers::of(loader, arrayMember(loader, CocoMembers::of(loader, record), position));
  for (int i = 0; i < children.count; ++i) {
    if (!binaryDepthFits(loader, &children.first[i], SceneReader::kGameObjectsMember, level + 1)) return false;
  }
  return true;
}

// The components a game object collects while its records are read.
struct ReadComponents {
  ComRender* render = nullptr;            // the last render component that read its record
  gx::Vector<gx::Component*> others;      // every other one, in order
  void take(gx::Component* component) {
    // A later render component takes the place of an earlier one, which is not moved to `others`.
    if (auto* render_ = dynamic_cast<ComRender*>(component)) {
      render = render_;
    } else {
      others.pushBack(component);
    }
  }
};

// The node of a game object under `parent`: the render component's own node when the attach
// type asks for it and the component built one, else a new empty node that will carry the
// render component.
gx::Node* gameObjectNode(ReadComponents& read, gx::Node* parent, SceneReader::AttachComponentType attach) {
  gx::Node* node = nullptr;
  // All three conditions must hold to reuse the component's node: there is a render component, the
  // caller did not ask for EMPTY_NODE, and the component did build a node.
  if (read.render != nullptr && attach != SceneReader::EMPTY_NODE && read.render->getNode() != nullptr) {
    node = read.render->getNode();
    // setNode(nullptr) may drop the last reference to the node. The retain carries it over that
    // call, and the autorelease balances it later, by which time the parent holds the node.
    node->retain();
    read.render->setNode(nullptr);
    node->autorelease();
  } else {
    node = gx::Node::create();
    // Joins the end of the list, so attachComponents adds the render component after the others.
    if (read.render != nullptr) read.others.pushBack(read.render);
  }
  // Settled either way: its node was taken and the component is not attached, or it now waits in
  // `others`.
  read.render = nullptr;
  parent->addChild(node);
  return node;
}

// Attaches only what is in `others`. The scene's root does not pass through gameObjectNode, so a
// render component in the root's own record is not attached.
void attachComponents(gx::Node* node, const ReadComponents& read) {
  for (gx::Component* component : read.others) node->addComponent(component);
}

// The node properties a binary record names, each set by its own setter.
struct BinaryProperty {
  // A member name and the setter for its value, which the binary form holds as text.
  const char* name;
  void (*apply)(gx::Node* node, const char* value);
};
const BinaryProperty kBinaryProperties[] = {
    {"x", [](gx::Node* node, const char* value) { node->setPositionX(textToFloat(value)); }},
    {"y", [](gx::Node* node, const char* value) { node->setPositionY(textToFloat(value)); }},
    {"visible", [](gx::Node* node, const char* value) { node->setVisible(textToInt(value) != 0); }},
    {"objecttag", [](gx::Node* node, const char* value) { node->setTag(textToInt(value)); }},
    {"zorder", [](gx::Node* node, const char* value) { node->setLocalZOrder(textToInt(value)); }},
    {"scalex", [](gx::Node* node, const char* value) { node->setScaleX(textToFloat(value)); }},
    {"scaley", [](gx::Node* node, const char* value) { node->setScaleY(textToFloat(value)); }},
    {"rotation", [](gx::Node* node, const char* value) { node->setRotation(textToFloat(value)); }},
    {"name", [](gx::Node* node, const char* value) { node->setName(value); }},
};

// Depth first: a child is compared before its descendants, and its whole subtree before the next
// sibling, so with duplicate tags the first in that order is found. The tag of `parent` itself is
// left to getNodeByTag.
gx::Node* searchByTag(gx::Node* parent, int tag) {
  for (gx::Node* child : parent->getChildren()) {
    if (child->getTag() == tag) return child;
    if (gx::Node* found = searchByTag(child, tag)) return found;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The reader
// ---------------------------------------------------------------------------

SceneReader* SceneReader::getInstance() {
  if (s_sharedReader == nullptr) s_sharedReader = new SceneReader();
  return s_sharedReader;
}

// Ends more than the reader: the JSON helper, the trigger manager and the audio engine go too,
// whether or not a reader was ever created. The nodes of the last scene are not touched.
void SceneReader::destroyInstance() {
  DictionaryHelper::destroyInstance();
  TriggerMng::destroyInstance();
  SimpleAudio::SimpleAudioEngine::end();
  delete s_sharedReader;
  s_sharedReader = nullptr;
}

const char* SceneReader::sceneReaderVersion() {
  return "1.0.0.0";
}

SceneReader::SceneReader() {
  // A name registered already (the classes register themselves at start) stays as it is.
  for (const ComponentRegistration& registration : kComponentRegistrations) {
    // Constructing the object does the registering; the variable is not used afterwards.
    const gx::ObjectFactory::TInfo info(registration.creationName, registration.create);
  }
}

SceneReader::~SceneReader() {
  // The root may outlive the reader. Without this its watch would later write into a deleted
  // reader.
  if (_watch != nullptr) _watch->detach();
}

// Replaces the remembered root; null just forgets the old one. The reader takes no reference to
// the node, so the caller decides how long the scene lives.
void SceneReader::setCurrentNode(gx::Node* node) {
  forgetCurrentNode();
  if (node == nullptr) return;
  SceneRootWatch* watch = SceneRootWatch::create(this);
  // A scene whose root already has a component of the watch's name is not remembered.
  if (!node->addComponent(watch)) return;
  // Set only after the node has accepted the watch, so that a remembered root comes with something
  // that will clear the pointer.
  _node = node;
  _watch = watch;
}

void SceneReader::forgetCurrentNode() {
  if (_watch != nullptr) {
    SceneRootWatch* watch = _watch;
    // Detached before removal, because removing may destroy the watch and its destructor would
    // otherwise write to the reader.
    watch->detach();
    // A watch without an owner is on no node any more. After the removal `watch` may be gone and
    // must not be used.
    if (watch->getOwner() != nullptr) watch->getOwner()->removeComponent(watch);
  }
  _node = nullptr;
  _watch = nullptr;
}

gx::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachComponent) {
  // Happens before the file is looked at, so after a failed load getNodeByTag finds nothing
  // instead of searching the previous scene.
  forgetCurrentNode();
  const std::string extension = upperExtension(fileName);
  gx::Node* root = nullptr;
  // The extension arrives upper-cased, so "a.json" and "a.Json" both match.
  if (extension == ".JSON") {
    root = nodeFromJsonFile(fileName, attachComponent);
  } else if (extension == ".CSB") {
    root = nodeFromBinaryFile(fileName, attachComponent);
  } else {
    gx::log("read file [%s] error!\n", fileName.c_str());
    return nullptr;
  }
  // `root` may be null here when the load failed; setCurrentNode then leaves no scene remembered.
  setCurrentNode(root);
  return root;
}

gx::Node* SceneReader::getNodeByTag(int tag) {
  if (_node == nullptr) return nullptr;
  // The root is compared first, so it wins over a descendant with the same tag.
  if (_node->getTag() == tag) return _node;
  return searchByTag(_node, tag);
}

// Takes the editor's class name, translates it and asks the object factory for an instance. A null
// or unlisted name gives null; "ComRender" itself is unlisted, as the table is searched by editor
// names only.
gx::Component* SceneReader::createComponent(const char* className) {
  if (className == nullptr) return nullptr;
  for (const ComponentClass& entry : kComponentClasses) {
    if (std::strcmp(entry.editorClass, className) == 0) {
      return dynamic_cast<gx::Component*>(gx::ObjectFactory::getInstance()->createObject(entry.creationName));
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// JSON scenes
// ---------------------------------------------------------------------------

gx::Node* SceneReader::nodeFromJsonFile(const std::string& fileName, AttachComponentType attach) {
  gx::FileUtils* files = gx::FileUtils::getInstance();
  const std::string content = files->getStringFromFile(files->fullPathForFilename(fileName));
  rapidjson::Document document;
  if (!parseJsonDocument(document, content.data(), content.size(), fileName)) return nullptr;
  // Checked before the first node is created, so a scene that nests too deep leaves nothing half
  // built.
  if (!jsonDepthFits(document, 1)) {
    gx::log("%s: game objects nest deeper than %d levels", fileName.c_str(), kMaxSceneDepth);
    return nullptr;
  }
  gx::Node* root = createObject(document, nullptr, attach);
  // The triggers are read after the tree, and also when the root was refused and is null.
  TriggerMng::getInstance()->parse(document);
  return root;
}

// Builds one game object and everything below it. A null parent marks the scene's root. A record
// whose class is not "CCNode" gives null and is left out together with its children.
gx::Node* SceneReader::createObject(const rapidjson::Value& record, gx::Node* parent, AttachComponentType attach) {
  DictionaryHelper* dictionary = DictionaryHelper::getInstance();
  if (!textIs(dictionary->getStringValue_json(record, "classname"), "CCNode")) return nullptr;
  // The root gets its node at once; any other object has to wait until its components show whether
  // one of them brings a node.
  gx::Node* node = parent == nullptr ? gx::Node::create() : nullptr;

  ReadComponents read;
  const int count = dictionary->getArrayCount_json(record, "components");
  for (int i = 0; i < count; ++i) {
    const rapidjson::Value& element = dictionary->getSubDictionary_json(record, "components", i);
    if (element.IsNull()) break;
    gx::Component* component = createComponent(dictionary->getStringValue_json(element, "classname"));
    if (component != nullptr) {
      ComponentSerializeData data = ComponentSerializeData::fromJson(element);
      // A component that could not read its record is not attached.
      if (component->serialize(&data)) read.take(component);
    }
    // Called for each element, with null when no component could be made. In JSON scenes the
    // second argument is null, and a component whose serialize failed is still passed on.
    if (_fnSelector) _fnSelector(component, nullptr);
  }

  if (parent != nullptr) node = gameObjectNode(read, parent, attach);
  // Comes after the choice of node, so the record's values replace those the render component gave
  // its node.
  setPropertyFromJsonDict(record, node);
  attachComponents(node, read);

  const int children = dictionary->getArrayCount_json(record, "gameobjects");
  for (int i = 0; i < children; ++i) {
    const rapidjson::Value& child = dictionary->getSubDictionary_json(record, "gameobjects", i);
    if (child.IsNull()) break;
    // The result is not needed: gameObjectNode has already added the child to `node`.
    createObject(child, node, attach);
  }

  const rapidjson::Value& canvas = dictionary->getSubDictionary_json(record, "CanvasSize");
  if (!canvas.IsNull()) {
    // The sizes are read as integers, so a width of 960.5 becomes 960; a side that is missing
    // becomes 0.
    node->setContentSize(gx::Size(static_cast<float>(dictionary->getIntValue_json(canvas, "_width")),
                                  static_cast<float>(dictionary->getIntValue_json(canvas, "_height"))));
  }
  return node;
}

// Sets each property even when the record lacks it. A node taken from a render component is
// thereby reset to scale 1, rotation 0, tag -1 and so on, which setPropertyFromBinary does not do.
void SceneReader::setPropertyFromJsonDict(const rapidjson::Value& record, gx::Node* node) {
  DictionaryHelper* dictionary = DictionaryHelper::getInstance();
  node->setPosition(dictionary->getFloatValue_json(record, "x"), dictionary->getFloatValue_json(record, "y"));
  node->setVisible(dictionary->getIntValue_json(record, "visible", 1) != 0);
  node->setTag(dictionary->getIntValue_json(record, "objecttag", -1));
  node->setLocalZOrder(dictionary->getIntValue_json(record, "zorder"));
  node->setScaleX(dictionary->getFloatValue_json(record, "scalex", 1.0f));
  node->setScaleY(dictionary->getFloatValue_json(record, "scaley", 1.0f));
  node->setRotation(dictionary->getFloatValue_json(record, "rotation"));
  // The default is an empty text, so setName is not handed a null pointer.
  node->setName(dictionary->getStringValue_json(record, "name", ""));
}

// ---------------------------------------------------------------------------
// Binary scenes
// ---------------------------------------------------------------------------

gx::Node* SceneReader::nodeFromBinaryFile(const std::string& fileName, AttachComponentType attach) {
  gx::FileUtils* files = gx::FileUtils::getInstance();
  const gx::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
  if (data.isNull()) return nullptr;
  CocoLoader loader;
  if (!loader.ReadCocoBinBuff(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()))) {
    return nullptr;
  }
  stExpCocoNode* root = loader.GetRootNode();
  // The root must be an object with at least one member; anything else is refused before its
  // members are read by position.
  if (!cocoIsKind(&loader, root, rapidjson::kObjectType) || root->GetChildNum() < 1) return nullptr;
  if (!binaryDepthFits(&loader, root, kRootGameObjectsMember, 1)) {
    gx::log("%s: game objects nest deeper than %d levels", fileName.c_str(), kMaxSceneDepth);
    return nullptr;
  }
  // The null parent tells createObject to use the root's member positions.
  gx::Node* node = createObject(&loader, root, nullptr, attach);
  TriggerMng::getInstance()->parse(&loader, root->GetChildArray(&loader));
  return node;
}

// The binary counterpart of the JSON createObject, with the same order of steps. Members are found
// by position, and the positions of components and children differ between the root and the
// objects below it.
gx::Node* SceneReader::createObject(CocoLoader* loader, stExpCocoNode* record, gx::Node* parent,
                                    AttachComponentType attach) {
  const CocoMembers members = CocoMembers::of(loader, record);
  // The class name is required of game objects below the root only; the JSON form tests its root
  // as well.
  if (parent != nullptr) {
    stExpCocoNode* className = namedMember(loader, members, kClassNameMember, "classname");
    if (className == nullptr || !textIs(className->GetValue(loader), "CCNode")) return nullptr;
  }
  gx::Node* node = parent == nullptr ? gx::Node::create() : nullptr;

  ReadComponents read;
  const int componentsPosition = parent == nullptr ? kRootComponentsMember : kComponentsMember;
  const CocoMembers components = CocoMembers::of(loader, componentsMember(loader, members, componentsPosition));
  for (int i = 0; i < components.count; ++i) {
    stExpCocoNode& element = components.first[i];
    const CocoMembers fields = CocoMembers::of(loader, &element);
    // An element without members is skipped entirely, so the selector is not called for it either.
    if (fields.count == 0) continue;
    stExpCocoNode* className = namedMember(loader, fields, kClassNameMember, "classname");
    gx::Component* component = createComponent(className != nullptr ? className->GetValue(loader) : nullptr);
    // Prepared even when there is no component, because the selector below receives it.
    ComponentSerializeData data = ComponentSerializeData::fromBinary(element, loader);
    if (component != nullptr && component->serialize(&data)) {
      read.take(component);
    } else {
      // The selector gets null both for an unknown class and for a component that could not read
      // its record.
      component = nullptr;
    }
    // `data` lives for this pass of the loop only, so the selector must not keep the pointer.
    if (_fnSelector) _fnSelector(component, &data);
  }

  if (parent != nullptr) node = gameObjectNode(read, parent, attach);
  setPropertyFromBinary(loader, record, node);
  attachComponents(node, read);

  const int childrenPosition = parent == nullptr ? kRootGameObjectsMember : kGameObjectsMember;
  const CocoMembers children = CocoMembers::of(loader, arrayMember(loader, members, childrenPosition));
  for (int i = 0; i < children.count; ++i) createObject(loader, &children.first[i], node, attach);
  return node;
}

// Applies the members the record has, in their order; if a name occurs twice, the later value
// stands. A property that is absent keeps the value the node already had, such as one set by its
// render component.
void SceneReader::setPropertyFromBinary(CocoLoader* loader, stExpCocoNode* record, gx::Node* node) {
  const CocoMembers members = CocoMembers::of(loader, record);
  for (int i = 0; i < members.count; ++i) {
    const char* value = members.first[i].GetValue(loader);
    // A member without a value is passed over, so the setters can rely on having a text.
    if (value == nullptr) continue;
    for (const BinaryProperty& property : kBinaryProperties) {
      if (cocoNamed(loader, members.first[i], property.name)) property.apply(node, value);
    }
  }
}

}  // namespace studio
