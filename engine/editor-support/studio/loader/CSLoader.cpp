/*
 * Builds node trees from .csb buffers, whether read from a file or converted in memory from an
 * editor XML document. Both roads meet in buildBuffer, which verifies the bytes, loads the sprite
 * sheets and has buildSubtree walk the tree, parent before children. Embedded files enter the same
 * path again in the middle of a build. The current verifier, the stack of open files, the count of
 * embedded files and the callback handler are therefore shared state that has to be saved,
 * restored or reset around each nested load.
 */
#include "editor-support/studio/loader/CSLoader.h"

#include <algorithm>
#include <cstring>

#include "CSParseBinary_generated.h"
#include "2d/Node.h"
#include "2d/SpriteFrameCache.h"
#include "base/ConsoleLog.h"
#include "base/Data.h"
#include "base/ObjectFactory.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/components/ComAudio.h"
#include "editor-support/studio/loader/ArmatureNodeReader.h"
#include "editor-support/studio/loader/ComAudioReader.h"
#include "editor-support/studio/loader/FlatBuffersSerialize.h"
#include "editor-support/studio/loader/GameMapReader.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "editor-support/studio/loader/ParticleReader.h"
#include "editor-support/studio/loader/ProjectNodeReader.h"
#include "editor-support/studio/loader/SingleNodeReader.h"
#include "editor-support/studio/loader/SpriteReader.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/widget-readers/ButtonReader.h"
#include "editor-support/studio/widget-readers/CheckBoxReader.h"
#include "editor-support/studio/widget-readers/ImageViewReader.h"
#include "editor-support/studio/widget-readers/LayoutReader.h"
#include "editor-support/studio/widget-readers/ListViewReader.h"
#include "editor-support/studio/widget-readers/LoadingBarReader.h"
#include "editor-support/studio/widget-readers/PageViewReader.h"
#include "editor-support/studio/widget-readers/ScrollViewReader.h"
#include "editor-support/studio/widget-readers/SliderReader.h"
#include "editor-support/studio/widget-readers/TextAtlasReader.h"
#include "editor-support/studio/widget-readers/TextBMFontReader.h"
#include "editor-support/studio/widget-readers/TextFieldReader.h"
#include "editor-support/studio/widget-readers/TextReader.h"
#include "platform/FileUtils.h"
#include "ui/Helper.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"

namespace gx {

namespace {

CSLoader* s_sharedLoader = nullptr;

// The node readers the factory knows, in the order the loader registers them. Naming their
// creators here also keeps each reader linked into programs that use the static library.
struct ReaderEntry {
  const char* name;
  ObjectFactory::Instance creator;
};
// A name here has to equal the class name as mapped by getGUIClassName plus "Reader", since
// createNodeWithReader composes its lookup key that way: "ArmatureNode" finds
// "ArmatureNodeReader".
const ReaderEntry kNodeReaders[] = {
    {"NodeReader", &studio::NodeReader::createInstance},
    {"SingleNodeReader", &studio::SingleNodeReader::createInstance},
    {"SpriteReader", &studio::SpriteReader::createInstance},
    {"ParticleReader", &studio::ParticleReader::createInstance},
    {"GameMapReader", &studio::GameMapReader::createInstance},
    {"ButtonReader", &studio::ButtonReader::createInstance},
    {"CheckBoxReader", &studio::CheckBoxReader::createInstance},
    {"ImageViewReader", &studio::ImageViewReader::createInstance},
    {"TextBMFontReader", &studio::TextBMFontReader::createInstance},
    {"TextReader", &studio::TextReader::createInstance},
    {"TextFieldReader", &studio::TextFieldReader::createInstance},
    {"TextAtlasReader", &studio::TextAtlasReader::createInstance},
    {"LoadingBarReader", &studio::LoadingBarReader::createInstance},
    {"SliderReader", &studio::SliderReader::createInstance},
    {"LayoutReader", &studio::LayoutReader::createInstance},
    {"ScrollViewReader", &studio::ScrollViewReader::createInstance},
    {"PageViewReader", &studio::PageViewReader::createInstance},
    {"ListViewReader", &studio::ListViewReader::createInstance},
    {"ArmatureNodeReader", &ArmatureNodeReader::createInstance},
};

// The text after the last "." (the whole name when there is none).
std::string suffixOf(const std::string& filename) {
  // A name without a dot is its own suffix, so "csb" alone counts as a .csb file. A dot in a
  // folder counts too: "v1.2/hero" gives "2/hero", which matches no road.
  size_t dot = filename.find_last_of('.');
  return dot == std::string::npos ? filename : filename.substr(dot + 1);
}

// FlatBuffers hands out an absent string field as null; here it becomes an empty string, so
// callers need only one test.
std::string textOf(const flatbuffers::String* text) {
  return text != nullptr ? text->str() : std::string();
}

}  // namespace

// The pointer is stored before init runs, so a call to getInstance from within init gets this same
// loader instead of building a second one.
CSLoader* CSLoader::getInstance() {
  if (s_sharedLoader == nullptr) {
    s_sharedLoader = new CSLoader();
    s_sharedLoader->init();
  }
  return s_sharedLoader;
}

// The timeline cache goes even when no loader was ever built; deleting a null loader does nothing.
void CSLoader::destroyInstance() {
  delete s_sharedLoader;
  s_sharedLoader = nullptr;
  studio::timeline::ActionTimelineCache::destroyInstance();
}

CSLoader::CSLoader() {
  registerNodeReaders(false);
}

void CSLoader::registerNodeReaders(bool forConversion) {
  for (const ReaderEntry& reader : kNodeReaders) {
    // Armature nodes have no XML mapping: the converter leaves their reader out.
    if (forConversion && std::strcmp(reader.name, "ArmatureNodeReader") == 0) continue;
    // The temporary exists only for its constructor, which enters the creator in the factory under
    // the name.
    ObjectFactory::TInfo(reader.name, reader.creator);
  }
}

// ---------------------------------------------------------------------------
// Roads by suffix
// ---------------------------------------------------------------------------

Node* CSLoader::createNode(const std::string& filename) {
  // The suffix is compared with case, so "CSB" gives null. The loader is created even then, and
  // its node readers are registered.
  CSLoader* loader = getInstance();
  const std::string suffix = suffixOf(filename);
  if (suffix == "csb") return loader->createNodeWithFlatBuffersFile(filename);
  if (suffix == "json" || suffix == "ExportJson") return loader->createNodeFromJson(filename);
  return nullptr;
}

studio::timeline::ActionTimeline* CSLoader::createTimeline(const std::string& filename) {
  // The cache picks its road by the same suffixes as createNode.
  return studio::timeline::ActionTimelineCache::createAction(filename);
}

// ---------------------------------------------------------------------------
// The file road
// ---------------------------------------------------------------------------

Node* CSLoader::createNodeWithFlatBuffersFile(const std::string& fileName) {
  Node* node = nodeWithFlatBuffersFile(fileName);
  // Clearing the handler lets the next load choose its own first node; otherwise its widgets would
  // ask a node of this tree for their callbacks.
  _rootNode = nullptr;
  return node;
}

// Embedded project nodes come through here rather than through createNodeWithFlatBuffersFile,
// because the handler of the outer tree has to survive them. A file that cannot be found or read
// gives null.
Node* CSLoader::nodeWithFlatBuffersFile(const std::string& fileName) {
  FileUtils* files = FileUtils::getInstance();
  std::string fullPath = files->fullPathForFilename(fileName);
  Data data = fullPath.empty() ? Data() : files->getDataFromFile(fullPath);
  if (data.isNull()) return nullptr;
  // FlatBuffers offsets cannot span a larger buffer, so the size is tested before a verifier is
  // made for it.
  if (static_cast<size_t>(data.getSize()) >= FLATBUFFERS_MAX_BUFFER_SIZE) {
    log("CSLoader: %s is too large for a .csb file", fileName.c_str());
    return nullptr;
  }

  // The tables are read in place from the bytes of data, which stays alive until the whole tree is
  // built.
  return buildBuffer(data.getBytes(), static_cast<size_t>(data.getSize()), fileName, fullPath, false);
}

// Verifies, loads the sheets, then builds. The verifier lives on this call's stack and _verifier
// only points at it, so the pointer has to be put back before returning.
Node* CSLoader::buildBuffer(const uint8_t* bytes, size_t size, const std::string& fileName,
                            const std::string& fullPath, bool simulator) {
  flatbuffers::Verifier verifier(bytes, size, verifierLimits());
  if (!studio::csb::VerifyCSParseBinaryBuffer(verifier)) {
    log("CSLoader: %s is not a sound .csb file", fileName.c_str());
    return nullptr;
  }
  const studio::csb::CSParseBinary* file = studio::csb::GetCSParseBinary(bytes);
  // The sheets are loaded before the first node is built, so that readers can find their frames by
  // name.
  if (const auto* textures = file->textures()) {
    for (const flatbuffers::String* plist : *textures) {
      SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist->str());
    }
  }

  // An empty stack marks the outermost load, which starts the count afresh; nested loads go on
  // adding to it.
  if (_fileStack.empty()) _embeddedFiles = 0;
  // Each buffer needs its own verifier, as a verifier checks positions against one block of bytes.
  // Once an embedded file is built, the remaining nodes of the outer file are checked with the
  // outer verifier again.
  flatbuffers::Verifier* outerVerifier = _verifier;
  _verifier = &verifier;
  // The path is pushed before the tree is built, so that canEmbed can recognise a file that is
  // still open further out.
  _fileStack.push_back(fullPath);
  Node* node = buildSubtree(file->nodeTree(), simulator);
  _fileStack.pop_back();
  _verifier = outerVerifier;
  return node;
}

flatbuffers::Verifier::Options CSLoader::verifierLimits() {
  flatbuffers::Verifier::Options limits;
  // The depth limit also bounds the recursion of buildSubtree within one file. The table limit of
  // 1u << 20 allows 1,048,576 tables.
  limits.max_depth = kMaxTableDepth;
  limits.max_tables = kMaxTables;
  limits.check_alignment = true;
  return limits;
}

// Tests the container alone; the options of each node are checked by verifyOptions while a tree is
// built. Null, empty and oversized input is refused before a verifier is made.
bool CSLoader::verifyBuffer(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size == 0 || size >= FLATBUFFERS_MAX_BUFFER_SIZE) return false;
  flatbuffers::Verifier verifier(bytes, size, verifierLimits());
  return studio::csb::VerifyCSParseBinaryBuffer(verifier);
}

Node* CSLoader::nodeWithFlatBuffers(const studio::csb::NodeTree* nodetree) {
  return buildSubtree(nodetree, false);
}

Node* CSLoader::nodeWithFlatBuffersForSimulator(const studio::csb::NodeTree* nodetree) {
  return buildSubtree(nodetree, true);
}

// Creates the node, then its children depth first, attaching each to its parent once the child's
// own subtree is complete. A null result drops the node together with its children, which are then
// never visited.
Node* CSLoader::buildSubtree(const studio::csb::NodeTree* nodetree, bool simulator) {
  if (nodetree == nullptr) return nullptr;
  std::string classname = textOf(nodetree->classname());
  // The real type of the options depends on the class name, so the pointer stays generic here and
  // must pass verifyOptions before a reader casts it.
  const auto* options =
      nodetree->options() != nullptr ? reinterpret_cast<const flatbuffers::Table*>(nodetree->options()->data()) : nullptr;

  Node* node = nullptr;
  // The two classes built by the loader itself are tested before the custom class name is read, so
  // a custom name cannot redirect them to another reader.
  if (classname == "ProjectNode") {
    node = createProjectNode(options, simulator);
  } else if (classname == "SimpleAudio") {
    node = createAudioNode(options);
  } else {
    // The simulator road picks the reader by the class name alone.
    std::string customClassName = textOf(nodetree->customClassName());
    // A custom class name replaces the editor's class, so a node of class "Button" with the custom
    // name "Hero" is built by whatever the factory holds as "HeroReader".
    if (!simulator && !customClassName.empty()) classname = customClassName;
    node = createNodeWithReader(classname, options);
  }
  if (node == nullptr) return nullptr;

  if (const auto* children = nodetree->children()) {
    for (const studio::csb::NodeTree* childTree : *children) {
      Node* child = buildSubtree(childTree, simulator);
      if (child != nullptr) attachChild(node, child);
      // The editor's source lays the children out as it goes, whether or not one came back.
      if (simulator) ui::Helper::doLayout(node);
    }
  }
  return node;
}

void CSLoader::attachChild(Node* parent, Node* child) {
  // Page views take layouts as pages and list views widgets as items; a child of another kind
  // has no place in them and is dropped (the autorelease pool frees it).
  if (auto* pageView = dynamic_cast<ui::PageView*>(parent)) {
    if (auto* page = dynamic_cast<ui::Layout*>(child)) pageView->addPage(page);
    return;
  }
  if (auto* listView = dynamic_cast<ui::ListView*>(parent)) {
    if (auto* item = dynamic_cast<ui::Widget*>(child)) listView->pushBackCustomItem(item);
    return;
  }
  parent->addChild(child);
}

// The cast yields null both for a name the factory does not know and for an object that is no node
// reader; either way the node is left out. The options are verified before the reader touches
// them.
Node* CSLoader::createNodeWithReader(const std::string& classname, const flatbuffers::Table* options) {
  Ref* object = ObjectFactory::getInstance()->createObject(getGUIClassName(classname) + "Reader");
  auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(object);
  if (reader == nullptr || !verifyOptions(*reader, options, classname)) return nullptr;

  Node* node = reader->createNodeWithFlatBuffers(options);
  if (auto* widget = dynamic_cast<ui::Widget*>(node)) {
    // The first node built by a reader is not yet the handler at this point, so its own callback
    // finds no handler and stays unbound. Widgets built after it ask that first node.
    bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _rootNode);
  }
  // Set once per tree and only by nodes that come from a reader: project and audio nodes do not
  // become the handler themselves.
  if (_rootNode == nullptr) _rootNode = node;
  return node;
}

// Builds the embedded file's tree and applies this node's own options to its root, so no extra
// node stands between the outer tree and the embedded one. With no usable file name a plain node
// takes its place and keeps the children.
Node* CSLoader::createProjectNode(const flatbuffers::Table* options, bool simulator) {
  studio::ProjectNodeReader* reader = studio::ProjectNodeReader::getInstance();
  if (!verifyOptions(*reader, options, "ProjectNode")) return nullptr;
  const auto* projectOptions = reinterpret_cast<const studio::csb::ProjectNodeOptions*>(options);
  std::string fileName = projectOptions != nullptr ? textOf(projectOptions->fileName()) : std::string();

  Node* node = nullptr;
  studio::timeline::ActionTimeline* action = nullptr;
  // canEmbed comes last because it counts the file when it agrees; an empty name or a missing file
  // must not use up the allowance.
  if (!fileName.empty() && FileUtils::getInstance()->isFileExist(fileName) && canEmbed(fileName)) {
    // The outer tree's handler stays the handler of the nodes built after the embedded tree.
    Node* outerRoot = _rootNode;
    // The simulator call ends by clearing _rootNode, and the file call can leave a node of the
    // embedded tree there when no handler was set yet. Restoring the saved value undoes both.
    node = simulator ? createNodeWithFlatBuffersForSimulator(fileName) : nodeWithFlatBuffersFile(fileName);
    _rootNode = outerRoot;
    // A file that exists but does not load drops this node and its children, unlike a missing
    // file, which leaves a plain node.
    if (node == nullptr) return nullptr;
    studio::timeline::ActionTimelineCache* timelines = studio::timeline::ActionTimelineCache::getInstance();
    // The simulator's timeline converts the embedded document once more.
    action = simulator ? timelines->createActionWithFlatBuffersForSimulator(fileName)
                       : timelines->createActionWithFlatBuffersFile(fileName);
  } else {
    node = Node::create();
  }
  reader->setPropsWithFlatBuffers(node, options);
  if (action != nullptr) {
    // The embedded animation stands at its first frame until someone plays it.
    node->runAction(action);
    action->gotoFrameAndPause(0);
  }
  return node;
}

Node* CSLoader::createAudioNode(const flatbuffers::Table* options) {
  studio::ComAudioReader* reader = studio::ComAudioReader::getInstance();
  if (!verifyOptions(*reader, options, "SimpleAudio")) return nullptr;
  Node* node = Node::create();
  // When the reader makes no component the plain node is still returned, so the children below it
  // are kept.
  if (studio::ComAudio* audio = reader->createComAudioWithFlatBuffers(options)) {
    node->addComponent(audio);
    reader->setPropsWithFlatBuffers(node, options);
  }
  return node;
}

// Decides whether one more file may be opened within the current load, and counts it if so. A
// refusal is not an error: createProjectNode goes on with a plain node.
bool CSLoader::canEmbed(const std::string& fileName) {
  std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
  // Full paths are compared, so one file reached under two relative names is still recognised. If
  // a.csb embeds b.csb and that embeds a.csb, the stack holds a and b, and the second a is
  // refused.
  if (std::find(_fileStack.begin(), _fileStack.end(), fullPath) != _fileStack.end()) {
    log("CSLoader: %s embeds itself; a plain node stands in for it", fileName.c_str());
    return false;
  }
  // The outermost file is on the stack as well, so the limit of 16 leaves room for 15 levels of
  // embedded files beneath it.
  if (_fileStack.size() >= kMaxEmbeddedFileDepth) {
    log("CSLoader: %s is embedded more than %zu files deep; a plain node stands in for it", fileName.c_str(),
        kMaxEmbeddedFileDepth);
    return false;
  }
  // With 4095 files counted one more passes and brings the count to 4096; the next is refused as
  // number 4097.
  if (_embeddedFiles >= kMaxEmbeddedFiles) {
    log("CSLoader: %s would be the embedded file number %zu of one load; a plain node stands in for it",
        fileName.c_str(), kMaxEmbeddedFiles + 1);
    return false;
  }
  // Counted before the file is read, so a file that then fails to load counts too.
  ++_embeddedFiles;
  return true;
}

bool CSLoader::verifyOptions(const studio::NodeReaderProtocol& reader, const flatbuffers::Table* options,
                             const std::string& classname) {
  // _verifier is null outside buildBuffer, and the options then pass unchecked: a caller handing
  // in a subtree directly must have verified its buffer.
  if (_verifier == nullptr || reader.verifyOptionsWithFlatBuffers(*_verifier, options)) return true;
  log("CSLoader: %s: the options of a \"%s\" node are not its reader's table; the node is left out",
      _fileStack.empty() ? "" : _fileStack.back().c_str(), classname.c_str());
  return false;
}

// ---------------------------------------------------------------------------
// The simulator road
// ---------------------------------------------------------------------------

Node* CSLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename) {
  studio::FlatBuffersSerialize* converter = studio::FlatBuffersSerialize::getInstance();
  // The converter is a shared instance, so its mode is set before each conversion rather than
  // assumed.
  converter->setSimulator();
  flatbuffers::FlatBufferBuilder* builder = converter->createFlatBuffersWithXMLFileForSimulator(filename);
  if (builder == nullptr) return nullptr;
  // The converted buffer is read like a file's: verified, its sheets loaded, its tree built.
  Node* node = buildBuffer(builder->GetBufferPointer(), builder->GetSize(), filename,
                           FileUtils::getInstance()->fullPathForFilename(filename), true);
  _rootNode = nullptr;
  // The builder owns the bytes the tree was read from, so it is released only after buildBuffer
  // has returned.
  converter->deleteFlatBufferBuilder();
  return node;
}

// ---------------------------------------------------------------------------
// Class names and callbacks
// ---------------------------------------------------------------------------

std::string CSLoader::getGUIClassName(const std::string& name) {
  return studio::WidgetPropertiesReader::getGUIClassName(name);
}

// Asks the handler for a callback of the given kind and adds it to the widget as a listener. False
// means nothing was bound: the handler is null or provides no callbacks, the name is unknown to
// it, or the kind is not one of the three. createNodeWithReader ignores the result, so a missing
// callback does not stop a load.
bool CSLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                            Node* handler) {
  auto* callbacks = dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(handler);
  if (callbacks == nullptr || sender == nullptr) return false;
  if (callbackType == "Click") {
    ui::Widget::ccWidgetClickCallback callback = callbacks->findClickCallback(callbackName);
    // An empty answer is not added, so the widget never holds a listener that cannot be called;
    // the other two kinds do the same.
    if (!callback) return false;
    sender->addClickEventListener(callback);
    return true;
  }
  if (callbackType == "Touch") {
    ui::Widget::ccWidgetTouchCallback callback = callbacks->findTouchCallback(callbackName);
    if (!callback) return false;
    sender->addTouchEventListener(callback);
    return true;
  }
  if (callbackType == "Event") {
    ui::Widget::ccWidgetEventCallback callback = callbacks->findEventCallback(callbackName);
    if (!callback) return false;
    sender->addCCSEventListener(callback);
    return true;
  }
  // Widgets that name no callback kind also end here, since an empty type matches none of the
  // three.
  return false;
}

}  // namespace gx
