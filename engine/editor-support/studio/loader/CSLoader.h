// The one entry point through which a game loads an editor export as a node tree: a ".csb"
// file (the FlatBuffers node file) on the file road, the editor's XML project document
// converted in memory into the same layout on the simulator road, or the editor's JSON export of
// a node tree (".json", ".ExportJson") on the JSON road, whose nodes are made by loaders
// registered by class name and whose widgets are filled by the 1.x widget property readers. For
// every node of a .csb file the loader picks a node reader by class name through the object
// factory, lets it create the node and apply its options, and links the nodes into the tree;
// "ProjectNode" nodes, which embed another .csb file, and "SimpleAudio" nodes, plain nodes
// with an audio component, it builds itself. It also binds the widget callbacks a file names
// to the handler the game's root node provides.
//
// Every buffer is verified before it is read: the container by the FlatBuffers verifier with
// the limits below, then each node's options by the verifier of the reader that will read
// them, so a node whose options are not its reader's table is left out with its subtree.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <flatbuffers/flatbuffers.h>
#include <rapidjson/document.h>

#include "base/ScriptHeldObject.h"
#include "ui/Widget.h"

namespace gx {
class Component;
class Node;
}

namespace studio {

class NodeReaderProtocol;
namespace csb {
struct NodeTree;
}
namespace timeline {
class ActionTimeline;
}

// Implemented by the game's root-node classes: the loader asks the tree's root for the
// callbacks a file names. An empty answer means no callback of that name.
class WidgetCallBackHandlerProtocol {
 public:
  virtual ~WidgetCallBackHandlerProtocol() = default;

  virtual gx::ui::Widget::ccWidgetTouchCallback findTouchCallback(const std::string& callBackName) = 0;
  virtual gx::ui::Widget::ccWidgetClickCallback findClickCallback(const std::string& callBackName) = 0;
  virtual gx::ui::Widget::ccWidgetEventCallback findEventCallback(const std::string& callBackName) = 0;
};

}  // namespace studio

namespace gx {

// Scripts hold loaders as plain userdata (ScriptHeldObject), emptied when the loader dies.
class CSLoader : public ScriptHeldObject {
 public:
  // Tables may nest this deep in a .csb file; each level of the node tree takes one table
  // (NodeTree) and its options two more (Options, then the options table), and the root one.
  static constexpr flatbuffers::uoffset_t kMaxTableDepth = 64;
  // The most tables one file may hold, the options tables of every node included.
  static constexpr flatbuffers::uoffset_t kMaxTables = 1u << 20;
  // How deep project nodes and sub-graphs may embed files within files.
  static constexpr size_t kMaxEmbeddedFileDepth = 16;
  // How many embedded files (project nodes, sub-graphs) one load may read in all: files that embed others several times
  // over would otherwise multiply at every level.
  static constexpr size_t kMaxEmbeddedFiles = 4096;

  // The loader of the process, built on first use.
  static CSLoader* getInstance();
  // Deletes the loader and the timeline cache; the next getInstance builds a fresh loader.
  static void destroyInstance();

  CSLoader();
  // Registers the node readers with the object factory under their names, in the loader's
  // order. `forConversion` leaves out the readers that the XML converter never calls.
  static void registerNodeReaders(bool forConversion);
  // Fills the JSON road's registries; entries already there stay, so a second call changes nothing.
  void init();
  void purge() {}

  // The folder of the JSON export being loaded, and whether loading one records it.
  void setJsonPath(const std::string& jsonPath) { _jsonPath = jsonPath; }
  std::string getJsonPath() const { return _jsonPath; }
  void setRecordJsonPath(bool record) { _recordJsonPath = record; }
  bool isRecordJsonPath() const { return _recordJsonPath; }

  // The tree of an editor export by its suffix ("csb", "json" or "ExportJson", exactly); null otherwise.
  static Node* createNode(const std::string& filename);
  // The file road: the tree of a .csb file, then the callback handler forgotten.
  Node* createNodeWithFlatBuffersFile(const std::string& fileName);
  // The file road, leaving the callback handler set.
  Node* nodeWithFlatBuffersFile(const std::string& fileName);
  // One subtree of a buffer. Within a file load its options are verified against the
  // reader's table; called on its own it reads a buffer the caller has verified.
  Node* nodeWithFlatBuffers(const studio::csb::NodeTree* nodetree);

  // The simulator road: the tree of an editor XML project document, converted in memory;
  // project nodes embed XML documents, converted in turn. The callback handler is forgotten.
  Node* createNodeWithFlatBuffersForSimulator(const std::string& filename);
  // One subtree of a converted buffer: as nodeWithFlatBuffers, but the class name alone picks
  // the reader, project nodes embed XML documents, and each child position lays out the node.
  Node* nodeWithFlatBuffersForSimulator(const studio::csb::NodeTree* nodetree);

  // A new timeline of an export, by the same suffixes as createNode.
  static studio::timeline::ActionTimeline* createTimeline(const std::string& filename);

  // Binds the callback `callbackName` of kind `callbackType` ("Click", "Touch", "Event") that
  // the handler (a WidgetCallBackHandlerProtocol) provides to the widget.
  bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                    Node* handler);
  // The first editor's class names, mapped to the current ones.
  std::string getGUIClassName(const std::string& name);

  // The JSON road: the export's folder recorded (when recordJsonPath is set), then the file.
  Node* createNodeFromJson(const std::string& filename);
  // The tree of a JSON export file; the file's timeline is cached for createTimeline.
  Node* loadNodeWithFile(const std::string& fileName);
  // The tree of a JSON export's text; null when it is not JSON.
  Node* loadNodeWithContent(const std::string& content);
  // One node object ("classname", "options", "children") of an export, with its components
  // and children; null when its class has no loader or the loader makes nothing.
  Node* loadNode(const rapidjson::Value& json);
  // One component object, by its "componentType"; null when no loader has the type.
  Component* loadComponent(const rapidjson::Value& json);
  // The common node properties of a node's options.
  void initNode(Node* node, const rapidjson::Value& json);

  // The node loaders of the registry; each takes the node's options.
  Node* loadSimpleNode(const rapidjson::Value& json);
  Node* loadSubGraph(const rapidjson::Value& json);
  Node* loadSprite(const rapidjson::Value& json);
  Node* loadParticle(const rapidjson::Value& json);
  Node* loadTMXTiledMap(const rapidjson::Value& json);
  Node* loadWidget(const rapidjson::Value& json);
  // The component loader of the registry; it takes the component object.
  Component* loadComAudio(const rapidjson::Value& json);

  // Whether a class name of an export is one of the engine's widgets.
  bool isWidget(const std::string& type);
  // Whether the object factory makes a widget under the class name.
  bool isCustomWidget(const std::string& type);
  // The name of the reader of a widget's kind; empty for no widget.
  std::string getWidgetReaderClassName(ui::Widget* widget);

  // The handler of the callbacks of the tree being built (the first node a reader built).
  Node* getRootNode() const { return _rootNode; }

  // Whether `size` bytes are a sound .csb buffer under the limits above.
  static bool verifyBuffer(const uint8_t* bytes, size_t size);

 private:
  using NodeLoader = std::function<Node*(const rapidjson::Value& options)>;
  using ComponentLoader = std::function<Component*(const rapidjson::Value& component)>;

  static flatbuffers::Verifier::Options verifierLimits();
  // Verifies a buffer and builds its tree with `fullPath` on the stack of files being loaded.
  Node* buildBuffer(const uint8_t* bytes, size_t size, const std::string& fileName, const std::string& fullPath,
                    bool simulator);
  Node* buildSubtree(const studio::csb::NodeTree* nodetree, bool simulator);
  Node* createProjectNode(const flatbuffers::Table* options, bool simulator);
  // A plain node carrying the audio component its options describe.
  Node* createAudioNode(const flatbuffers::Table* options);
  Node* createNodeWithReader(const std::string& classname, const flatbuffers::Table* options);
  bool verifyOptions(const studio::NodeReaderProtocol& reader, const flatbuffers::Table* options,
                     const std::string& classname);
  bool canEmbed(const std::string& fileName);
  // Shifts a widget child by its widget parent's anchor, as exports of engines before "3.x" place them.
  void shiftByParentAnchor(Node* parent, Node* child) const;
  static void attachChild(Node* parent, Node* child);

  std::unordered_map<std::string, NodeLoader> _funcs;                // the JSON road's node loaders
  std::unordered_map<std::string, ComponentLoader> _componentFuncs;  // and its component loaders
  bool _recordJsonPath = true;           // loading a JSON export records its folder
  std::string _jsonPath;                 // folder of the JSON export being loaded, ending in "/"
  std::string _gxVersion;                // the engine version the JSON export being loaded declares
  Node* _rootNode = nullptr;             // not owned: a node of the tree being built
  std::string _csBuildID = "2.1.0.0";    // the loader's build; nothing compares it
  flatbuffers::Verifier* _verifier = nullptr;  // the verifier of the file being built, or null
  std::vector<std::string> _fileStack;   // full paths of the files being built, outermost first (XML
                                         // documents of the simulator road too)
  size_t _embeddedFiles = 0;             // embedded files read by the current load
};

}  // namespace gx
