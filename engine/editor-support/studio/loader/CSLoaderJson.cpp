// The JSON road of the loader: the editor's JSON export of a node tree, built by the node
// loaders registered by class name, its widgets filled by the 1.x widget property readers.
#include <algorithm>
#include <memory>

#include "2d/Component.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/TMXTiledMap.h"
#include "base/ObjectFactory.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/JsonDocument.h"
#include "editor-support/studio/WidgetPropertiesReader0300.h"
#include "editor-support/studio/components/ComAudio.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/ActionTimelineData.h"
#include "editor-support/studio/widget-readers/WidgetReaderProtocol.h"
#include "platform/FileUtils.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"

namespace gx {

namespace {

// The class names of the engine's widgets in an export, old names included.
const char* const kWidgetClassNames[] = {"Panel",     "Button",     "CheckBox", "ImageView",  "TextAtlas",
                                         "LabelAtlas", "LabelBMFont", "TextBMFont", "Text",   "LoadingBar",
                                         "TextField", "Slider",     "Layout",   "ScrollView", "ListView",
                                         "PageView",  "Widget",     "Label"};

studio::DictionaryHelper& json() {
  return *studio::DictionaryHelper::getInstance();
}

// The empty default matters: an absent key gives an empty string, where a null default would be
// handed to the std::string constructor.
std::string stringOf(const rapidjson::Value& object, const char* key) {
  return json().getStringValue_json(object, key, "");
}

// The low 8 bits, as the export's colour and opacity values are taken.
uint8_t lowByte(int value) {
  // Masking wraps instead of clamping: 300 (0x12C) gives 44 and -1 gives 255.
  return static_cast<uint8_t>(value & 0xFF);
}

// The four skews of a node's options, each applied when not 0.
void applySkews(Node* node, const rapidjson::Value& options) {
  // Shared by initNode and loadWidget, because widgets do not pass through initNode and would
  // otherwise lose their skews.
  const float rotationSkewX = json().getFloatValue_json(options, "rotationSkewX");
  if (rotationSkewX != 0) node->setRotationSkewX(rotationSkewX);
  const float rotationSkewY = json().getFloatValue_json(options, "rotationSkewY");
  if (rotationSkewY != 0) node->setRotationSkewY(rotationSkewY);
  const float skewX = json().getFloatValue_json(options, "skewX");
  if (skewX != 0) node->setSkewX(skewX);
  const float skewY = json().getFloatValue_json(options, "skewY");
  if (skewY != 0) node->setSkewY(skewY);
}

}  // namespace

// Fills the two tables that loadNode and loadComponent search by class name, so it must run before
// the first load. A name absent from these tables makes loadNode return null, and the node is
// dropped together with its children. The bound functions hold a raw `this`, so they must not be
// called after the loader is gone.
void CSLoader::init() {
  using namespace std::placeholders;
  const std::pair<const char*, NodeLoader> loaders[] = {
      {"Node", std::bind(&CSLoader::loadSimpleNode, this, _1)},
      {"SubGraph", std::bind(&CSLoader::loadSubGraph, this, _1)},
      {"Sprite", std::bind(&CSLoader::loadSprite, this, _1)},
      {"Particle", std::bind(&CSLoader::loadParticle, this, _1)},
      {"TMXTiledMap", std::bind(&CSLoader::loadTMXTiledMap, this, _1)},
  };
  for (const auto& entry : loaders) _funcs.emplace(entry.first, entry.second);
  // All widget names share one loader, which gets only the options and therefore reads the class
  // name again from there.
  for (const char* name : kWidgetClassNames) _funcs.emplace(name, std::bind(&CSLoader::loadWidget, this, _1));
  _componentFuncs.emplace("ComAudio", std::bind(&CSLoader::loadComAudio, this, _1));
}

// ---------------------------------------------------------------------------
// Files and documents
// ---------------------------------------------------------------------------

Node* CSLoader::createNodeFromJson(const std::string& filename) {
  // The folder keeps its trailing slash, so that names can be appended directly: "ui/main.json"
  // gives "ui/". It stays empty when the name has no slash or when recording is off, and resource
  // names are then used as they are written.
  std::string folder;
  if (_recordJsonPath) {
    const size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos) folder = filename.substr(0, slash + 1);
  }
  _jsonPath = folder;
  // The widget readers get the same folder as the loader, set before the build starts because
  // resources are resolved while nodes are made.
  studio::GUIReader::getInstance()->setFilePath(folder);
  return loadNodeWithFile(filename);
}

Node* CSLoader::loadNodeWithFile(const std::string& fileName) {
  FileUtils* files = FileUtils::getInstance();
  // The text is read once and used twice: for the node tree, then for the animation stored under
  // the same file name.
  const std::string content = files->getStringFromFile(fileName);
  // The file joins the stack of files being built, so that a sub-graph naming a file that is
  // already being built (itself, or one that embeds it) stands in as a plain node.
  if (_fileStack.empty()) _embeddedFiles = 0;
  // The emptiness test has to come before this push. An empty stack marks the outermost file, so
  // the count of embedded files restarts once for a whole tree and not for a file loaded while
  // another is being built.
  _fileStack.push_back(files->fullPathForFilename(fileName));
  Node* node = loadNodeWithContent(content);
  // Popped whether or not a node came out, so that a failed file does not stay marked as being
  // built.
  _fileStack.pop_back();
  studio::timeline::ActionTimelineCache::getInstance()->loadAnimationActionWithContent(fileName, content);
  return node;
}

Node* CSLoader::loadNodeWithContent(const std::string& content) {
  rapidjson::Document document;
  if (!studio::parseJsonDocument(document, content.data(), content.size(), "node export")) return nullptr;
  // Read before the tree is built, because loadNode compares it when it decides whether children
  // are shifted by their parent's anchor.
  _gxVersion = stringOf(document, "gxVersion");
  // The two arrays run in parallel: entry i of "textures" is the plist and entry i of
  // "texturesPng" its image. The length of the first sets the number of rounds.
  const int textures = json().getArrayCount_json(document, "textures");
  for (int i = 0; i < textures; ++i) {
    const char* plist = json().getStringValueFromArray_json(document, "textures", i, "");
    const char* image = json().getStringValueFromArray_json(document, "texturesPng", i, "");
    // Frames are registered ahead of the tree, since loadSprite looks for a cached frame by name
    // before it tries a file.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(_jsonPath + plist, _jsonPath + image);
  }
  return loadNode(json().getSubDictionary_json(document, "nodeTree"));
}

// ---------------------------------------------------------------------------
// Nodes and components
// ---------------------------------------------------------------------------

Node* CSLoader::loadNode(const rapidjson::Value& object) {
  // Builds one node and then, by recursion, everything under it. The registered loader sees only
  // the "options" object, while "children" sits beside it in the node's own object.
  const char* classname = json().getStringValue_json(object, "classname", nullptr);
  if (classname == nullptr) return nullptr;
  auto loader = _funcs.find(classname);
  if (loader == _funcs.end()) return nullptr;
  const rapidjson::Value& options = json().getSubDictionary_json(object, "options");
  Node* node = loader->second(options);
  // A loader that gives null ends the branch here: the components and children below it are not
  // built.
  if (node == nullptr) return nullptr;

  // Components are listed inside the options, unlike the children, and are attached before any
  // child is built.
  const int components = json().getArrayCount_json(options, "components");
  for (int i = 0; i < components; ++i) {
    // An unknown component type gives null and is skipped without affecting the node.
    if (Component* component = loadComponent(json().getSubDictionary_json(options, "components", i))) {
      node->addComponent(component);
    }
  }
  const int children = json().getArrayCount_json(object, "children");
  for (int i = 0; i < children; ++i) {
    Node* child = loadNode(json().getSubDictionary_json(object, "children", i));
    // A child that could not be built is left out with its own subtree; its siblings are still
    // built.
    if (child == nullptr) continue;
    // Page and list views take their children as pages or items through attachChild, and those
    // children are not shifted by the anchor.
    if (dynamic_cast<ui::PageView*>(node) != nullptr || dynamic_cast<ui::ListView*>(node) != nullptr) {
      attachChild(node, child);
    } else {
      // Only the exact text "3.x" turns the shift off; an absent or different version gets it. The
      // parent's own options have been applied by now, so its size and anchor are ready to be
      // read.
      if (_gxVersion != "3.x") shiftByParentAnchor(node, child);
      node->addChild(child);
    }
  }
  return node;
}

// Moves a child whose position was given relative to the parent's anchor point so that it is
// relative to the parent's lower left corner. It applies only to a widget inside a widget that is
// not a Layout; other pairs are left as they are.
void CSLoader::shiftByParentAnchor(Node* parent, Node* child) const {
  auto* widget = dynamic_cast<ui::Widget*>(child);
  if (widget == nullptr || dynamic_cast<ui::Widget*>(parent) == nullptr ||
      dynamic_cast<ui::Layout*>(parent) != nullptr) {
    return;
  }
  const Vec2& anchor = parent->getAnchorPoint();
  // Percent positions are fractions of the parent, so the anchor is added as it stands: 0.1 under
  // an anchor of 0.5 becomes 0.6. The position in points is moved as well, by the anchor in
  // points, so that both forms describe the same place.
  if (widget->getPositionType() == ui::Widget::PositionType::PERCENT) {
    const Vec2 percent = widget->getPositionPercent();
    widget->setPositionPercent(Vec2(percent.x + anchor.x, percent.y + anchor.y));
    const Vec2 position = widget->getPosition();
    const Vec2& inPoints = parent->getAnchorPointInPoints();
    widget->setPosition(Vec2(position.x + inPoints.x, position.y + inPoints.y));
  } else {
    const Vec2 position = widget->getPosition();
    const Size& size = parent->getContentSize();
    // With a parent of 200 by 100 and an anchor of (0.5, 0.5), a child at (-20, 10) moves to (80,
    // 60).
    widget->setPosition(Vec2(position.x + size.width * anchor.x, position.y + size.height * anchor.y));
  }
}

// Picks the component's loader by "componentType". A missing or unregistered type gives null,
// which loadNode skips.
Component* CSLoader::loadComponent(const rapidjson::Value& object) {
  const char* type = json().getStringValue_json(object, "componentType", nullptr);
  if (type == nullptr) return nullptr;
  auto loader = _componentFuncs.find(type);
  return loader != _componentFuncs.end() ? loader->second(object) : nullptr;
}

// Applies the options common to nodes that are not widgets. Most values are set only when they
// differ from the default, so a node that already has its own, such as the root of an embedded
// file, keeps them when the options say nothing. Tag and action data are set without a test.
void CSLoader::initNode(Node* node, const rapidjson::Value& options) {
  studio::DictionaryHelper& j = json();
  const float x = j.getFloatValue_json(options, "x"), y = j.getFloatValue_json(options, "y");
  // Position is set as a pair when either part is not 0: x 0 with y 5 sets (0, 5). Anchor and
  // content size follow the same pattern, while the two scales are tested separately.
  if (x != 0 || y != 0) node->setPosition(Vec2(x, y));
  // Scale needs the explicit default of 1, or an absent key would read as some other factor and
  // shrink or hide the node.
  const float scaleX = j.getFloatValue_json(options, "scaleX", 1), scaleY = j.getFloatValue_json(options, "scaleY", 1);
  if (scaleX != 1) node->setScaleX(scaleX);
  if (scaleY != 1) node->setScaleY(scaleY);
  const float rotation = j.getFloatValue_json(options, "rotation");
  if (rotation != 0) node->setRotation(rotation);
  applySkews(node, options);
  const float anchorX = j.getFloatValue_json(options, "anchorPointX", 0.5f);
  const float anchorY = j.getFloatValue_json(options, "anchorPointY", 0.5f);
  if (anchorX != 0.5f || anchorY != 0.5f) node->setAnchorPoint(Vec2(anchorX, anchorY));
  const float width = j.getFloatValue_json(options, "width"), height = j.getFloatValue_json(options, "height");
  if (width != 0 || height != 0) node->setContentSize(Size(width, height));
  const int zOrder = j.getIntValue_json(options, "ZOrder");
  if (zOrder != 0) node->setLocalZOrder(zOrder);
  // An absent "visible" counts as false and hides the node. A true value does not show a node that
  // is already hidden.
  if (!j.getBooleanValue_json(options, "visible", false)) node->setVisible(false);
  // The mask works before the comparison, so 256 becomes 0 and makes the node fully transparent,
  // while 511 becomes 255 and changes nothing.
  const uint8_t opacity = lowByte(j.getIntValue_json(options, "opacity", 255));
  if (opacity != 255) node->setOpacity(opacity);
  const Color3B color(lowByte(j.getIntValue_json(options, "colorR", 255)),
                      lowByte(j.getIntValue_json(options, "colorG", 255)),
                      lowByte(j.getIntValue_json(options, "colorB", 255)));
  // The three channels are applied together when any one of them is not 255, so plain white leaves
  // the node's colour alone.
  if (color.r != 255 || color.g != 255 || color.b != 255) node->setColor(color);
  node->setTag(j.getIntValue_json(options, "tag"));
  // Replaces whatever user object the node had, including the one an embedded file's root was
  // given by its own load.
  node->setUserObject(studio::timeline::ActionTimelineData::create(j.getIntValue_json(options, "actionTag")));
}

// ---------------------------------------------------------------------------
// The node loaders
// ---------------------------------------------------------------------------

Node* CSLoader::loadSimpleNode(const rapidjson::Value& options) {
  Node* node = Node::create();
  initNode(node, options);
  return node;
}

// An embeddable file is loaded and its root takes the place of the node. An empty name, or a file
// that canEmbed refuses, gives a plain node instead, so the options and children of this entry
// still have something to apply to.
Node* CSLoader::loadSubGraph(const rapidjson::Value& options) {
  const std::string fileName = stringOf(options, "fileName");
  Node* node = nullptr;
  if (!fileName.empty() && canEmbed(fileName)) {
    node = createNode(fileName);
    // A file that was accepted but gave no node is treated differently from a refused one: null
    // drops the entry and its children.
    if (node == nullptr) return nullptr;
  } else {
    node = Node::create();
  }
  // The options of the referring entry come after those of the file's own root and win where both
  // set a value.
  initNode(node, options);
  return node;
}

// The name is looked up among the cached sprite frames first and only then taken as an image file
// under the export's folder.
Node* CSLoader::loadSprite(const rapidjson::Value& options) {
  const char* fileName = json().getStringValue_json(options, "fileName", nullptr);
  Sprite* sprite = nullptr;
  if (fileName != nullptr) {
    if (SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(fileName)) {
      sprite = Sprite::createWithSpriteFrame(frame);
    } else {
      sprite = Sprite::create(_jsonPath + fileName);
    }
  }
  // Without a name or a usable image an empty sprite stands in, so the entry keeps its properties
  // and children.
  if (sprite == nullptr) sprite = Sprite::create();
  initNode(sprite, options);
  if (json().getBooleanValue_json(options, "flipX")) sprite->setFlippedX(true);
  if (json().getBooleanValue_json(options, "flipY")) sprite->setFlippedY(true);
  return sprite;
}

Node* CSLoader::loadParticle(const rapidjson::Value& options) {
  // Unlike a sprite's file, the plist path is used as written, without the export's folder in
  // front.
  const char* plist = json().getStringValue_json(options, "plistFile", nullptr);
  if (plist == nullptr) return nullptr;
  ParticleSystemQuad* particles = ParticleSystemQuad::create(plist);
  if (particles == nullptr) return nullptr;
  // The count sizes the system's buffers: held to what a particle file may ask for.
  const int count = std::clamp(json().getIntValue_json(options, "particleNum"), 0,
                               ParticleSystem::MAX_PARTICLES_FROM_FILE);
  // Replaces the count that came with the plist. A negative number becomes 0 and one above the
  // limit becomes the limit.
  particles->setTotalParticles(count);
  initNode(particles, options);
  return particles;
}

// A map file wins over inline XML when both are given. The inline text is used only together with
// a resource path, and with neither form complete the entry is dropped.
Node* CSLoader::loadTMXTiledMap(const rapidjson::Value& options) {
  const std::string tmxFile = stringOf(options, "tmxFile");
  const std::string tmxString = stringOf(options, "tmxString");
  const std::string resourcePath = stringOf(options, "resourcePath");
  // The map keeps its own position and properties: no initNode.
  if (!tmxFile.empty()) return TMXTiledMap::create(tmxFile);
  if (!tmxString.empty() && !resourcePath.empty()) return TMXTiledMap::createWithXML(tmxString, resourcePath);
  return nullptr;
}

// Creates a widget and its reader by name through the object factory, then lets the reader fill
// the widget from the options. Any missing piece gives null, so a widget is not returned half
// configured.
Node* CSLoader::loadWidget(const rapidjson::Value& options) {
  const char* classname = json().getStringValue_json(options, "classname", nullptr);
  if (classname == nullptr) return nullptr;
  // The properties reader is reference counted, so the pointer's deleter calls release() instead
  // of delete. It runs on every return path below.
  std::unique_ptr<studio::WidgetPropertiesReader0300, void (*)(studio::WidgetPropertiesReader0300*)> guiReader(
      new studio::WidgetPropertiesReader0300(), [](studio::WidgetPropertiesReader0300* reader) { reader->release(); });
  ObjectFactory* factory = ObjectFactory::getInstance();

  ui::Widget* widget = nullptr;
  if (isWidget(classname)) {
    // Old class names are mapped to current ones first; the reader is registered under the mapped
    // name with "Reader" appended.
    const std::string mapped = getGUIClassName(classname);
    widget = dynamic_cast<ui::Widget*>(factory->createObject(mapped));
    auto* reader = dynamic_cast<studio::WidgetReaderProtocol*>(factory->createObject(mapped + "Reader"));
    if (widget == nullptr || reader == nullptr) return nullptr;
    guiReader->setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
  } else if (isCustomWidget(classname)) {
    // The object made inside isCustomWidget served only as a test, so the widget that is kept is
    // created here.
    widget = dynamic_cast<ui::Widget*>(factory->createObject(classname));
    auto* reader =
        dynamic_cast<studio::WidgetReaderProtocol*>(factory->createObject(getWidgetReaderClassName(widget)));
    if (widget == nullptr || reader == nullptr) return nullptr;
    guiReader->setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    // Custom properties come last, after the general ones, and so have the final word on a value
    // both set.
    guiReader->applyCustomProperty(classname, widget, stringOf(options, "customProperty"));
  } else {
    return nullptr;
  }

  // The property readers take the place of initNode for widgets; only the skews and the action
  // data are added here.
  applySkews(widget, options);
  widget->setUserObject(studio::timeline::ActionTimelineData::create(json().getIntValue_json(options, "actionTag")));
  return widget;
}

// Builds the audio component from its options. An absent "componentEnabled" leaves it disabled and
// an absent loop flag means it plays once.
Component* CSLoader::loadComAudio(const rapidjson::Value& object) {
  studio::ComAudio* audio = studio::ComAudio::create();
  if (audio == nullptr) return nullptr;
  audio->setName(stringOf(object, "componentName"));
  audio->setEnabled(json().getBooleanValue_json(object, "componentEnabled", false));
  audio->setFile(stringOf(object, "comAudioFilePath").c_str());
  // The key is spelled with a small "l" in "loop"; the lookup depends on that exact spelling.
  audio->setLoop(json().getBooleanValue_json(object, "comAudioloop", false));
  return audio;
}

// ---------------------------------------------------------------------------
// Widget kinds
// ---------------------------------------------------------------------------

bool CSLoader::isWidget(const std::string& type) {
  // The comparison is exact and case sensitive, against the same list that init registers, so a
  // name added there is known in both places.
  return std::any_of(std::begin(kWidgetClassNames), std::end(kWidgetClassNames),
                     [&type](const char* name) { return type == name; });
}

// Finds out by creating an object of that name and testing its type, so each call builds a whole
// widget when the name is registered.
bool CSLoader::isCustomWidget(const std::string& type) {
  // The probe is autoreleased by its creator; it is left to the pool.
  return dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(type)) != nullptr;
}

std::string CSLoader::getWidgetReaderClassName(ui::Widget* widget) {
  return studio::WidgetPropertiesReader::getWidgetReaderClassName(widget);
}

}  // namespace gx
