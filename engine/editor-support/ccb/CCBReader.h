// Reads a .ccbi file (the binary export of a scene-editor document) into a node tree: the
// bit-packed stream, the document's string cache, its timelines (handed to the document's
// animation manager), its node records (each made by the loader its class name is registered
// under) and the sub-documents it embeds through placeholder nodes. Named nodes and handlers
// go to the document's owner, or, for documents saved for a script controller, into lists the
// script walks after loading.
//
// Every read goes through one bounds-checked cursor. A read past the end, a string index
// outside the cache, an unknown property type, a count larger than the bytes left, nesting
// beyond the limits or a document that embeds itself ends the read: the result is null and
// nothing more is read.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "2d/SpriteFrame.h"
#include "base/Data.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "editor-support/ccb/CCBAnimationManager.h"
#include "editor-support/ccb/CCBSequence.h"
#include "extensions/Control.h"
#include "host/ByteReader.h"

namespace ccb {

class CCBMemberVariableAssigner;
class CCBSelectorResolver;
class NodeLoader;
class NodeLoaderLibrary;
class NodeLoaderListener;

// Stands for an embedded sub-document while its parent document is read; the reader then
// puts the sub-document's root in its place.
class CCBFile : public gx::Node {
 public:
  static CCBFile* create();
  gx::Node* getCCBFileNode() const { return _ccbFileNode.get(); }
  // Refused, logged, the one before kept, when `node` is this node or one of its ancestors, or
  // leads back to one (Node::canLink).
  void setCCBFileNode(gx::Node* node) {
    gx::linkIfAllowed(*this, _ccbFileNode, node, "CCBFile::setCCBFileNode: the node");
  }
  // The sub-document's root: a link (see NodeLink.h).
  void appendLinkedNodes(std::vector<const gx::Node*>& nodes) const override {
    gx::appendLinks(nodes, {_ccbFileNode});
  }

 private:
  // The sub-document's root, until it takes this node's place.
  gx::NodeLink<gx::Node> _ccbFileNode{this};
};

class CCBReader : public gx::Ref {
 public:
  // The type codes of node properties; each names the parse and handle operations of a loader.
  enum class PropertyType : int {
    POSITION = 0,
    SIZE,
    POINT,
    POINT_LOCK,
    SCALE_LOCK,
    DEGREES,
    INTEGER,
    FLOAT,
    FLOAT_VAR,
    CHECK,
    SPRITEFRAME,
    TEXTURE,
    BYTE,
    COLOR3,
    COLOR4F_VAR,
    FLIP,
    BLEND_MODE,
    FNT_FILE,
    TEXT,
    FONT_TTF,
    INTEGER_LABELED,
    BLOCK,
    ANIMATION,
    CCB_FILE,
    STRING,
    BLOCK_CONTROL,
    FLOAT_SCALE,
    FLOAT_XY,
  };
  enum class PositionType : int {
    RELATIVE_BOTTOM_LEFT = 0,
    RELATIVE_TOP_LEFT,
    RELATIVE_TOP_RIGHT,
    RELATIVE_BOTTOM_RIGHT,
    PERCENT,
    MULTIPLY_RESOLUTION,
  };
  enum class SizeType : int {
    ABSOLUTE = 0,
    PERCENT,
    RELATIVE_CONTAINER,
    HORIZONTAL_PERCENT,
    VERTICAL_PERCENT,
    MULTIPLY_RESOLUTION,
  };
  enum class ScaleType : int { ABSOLUTE = 0, MULTIPLY_RESOLUTION };
  enum class TargetType : int { NONE = 0, DOCUMENT_ROOT, OWNER };

  // Limits on what a file can make the reader do: node records inside node records, and
  // sub-documents inside sub-documents.
  static constexpr int kMaxNodeDepth = 128;
  static constexpr int kMaxDocumentDepth = 16;

  using AnimationManagerMap = gx::Map<gx::Node*, CCBAnimationManager*>;

  CCBReader(NodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner = nullptr,
            CCBSelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
  // The reader of a sub-document; a null parent gives a reader without library.
  explicit CCBReader(CCBReader* parent);
  CCBReader();
  ~CCBReader() override;
  bool init();

  // ---- reading ----
  gx::Node* readNodeGraphFromFile(const char* fileName);
  gx::Node* readNodeGraphFromFile(const char* fileName, gx::Ref* owner);
  gx::Node* readNodeGraphFromFile(const char* fileName, gx::Ref* owner, const gx::Size& parentSize);
  gx::Node* readNodeGraphFromData(std::shared_ptr<gx::Data> data, gx::Ref* owner, const gx::Size& parentSize);
  // Points the cursor at the start of the bytes, for readFileWithCleanUp and the stream reads.
  void setData(std::shared_ptr<gx::Data> data);
  gx::Node* readFileWithCleanUp(bool cleanUp, const std::shared_ptr<AnimationManagerMap>& animationManagers);
  // Reads the sub-document of a placeholder property (the file name as read, root path in
  // front); null when it does not load.
  gx::Node* readSubDocument(const std::string& fileName, gx::Node* placeholderParent);

  // ---- the stream ----
  // Reads after a failure give 0, false or the empty string.
  int readInt(bool isSigned);
  float readFloat();
  unsigned char readByte();
  bool readBool();
  std::string readUTF8();
  std::string readCachedString();
  bool getBit();
  // The frame of a sprite-frame value: the whole image `file` without a sheet, otherwise the
  // sheet's frame of that name (the sheet loaded once per reader); null when neither loads.
  gx::SpriteFrame* readSpriteFrame(const std::string& sheet, const std::string& file);
  bool readCallbackKeyframesForSeq(CCBSequence* sequence);
  bool readSoundKeyframesForSeq(CCBSequence* sequence);
  // True once the read has ended on bad data.
  bool failed() const { return _failed || !_cursor.ok(); }
  // Ends the read as a format error, with a message.
  void fail(const char* reason);
  // False (and the read ended) when `count` items of at least `minimumBytes` each cannot fit
  // in the bytes left.
  bool checkCount(int count, size_t minimumBytes);

  // ---- accessors ----
  const std::string& getCCBRootPath() const { return _ccbRootPath; }
  void setCCBRootPath(const char* path) { _ccbRootPath = path ? path : ""; }
  CCBAnimationManager* getAnimationManager() const { return _animationManager.get(); }
  void setAnimationManager(CCBAnimationManager* manager) { _animationManager = manager; }
  std::shared_ptr<AnimationManagerMap> getAnimationManagers() const { return _animationManagers; }
  void setAnimationManagers(std::shared_ptr<AnimationManagerMap> managers) { _animationManagers = std::move(managers); }
  CCBSelectorResolver* getCCBSelectorResolver() const { return _selectorResolver; }
  CCBMemberVariableAssigner* getCCBMemberVariableAssigner() const { return _memberVariableAssigner; }
  NodeLoaderLibrary* getNodeLoaderLibrary() const { return _nodeLoaderLibrary.get(); }
  std::set<std::string>* getAnimatedProperties() const { return _animatedProps.get(); }
  std::set<std::string>& getLoadedSpriteSheet() { return _loadedSpriteSheets; }
  gx::Ref* getOwner() const { return _owner.get(); }
  bool isJSControlled() const { return _jsControlled; }
  gx::Vector<gx::Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }
  gx::Vector<CCBAnimationManager*>& getAnimationManagersForNodes() { return _animationManagersForNodes; }

  // ---- owner outlets and callbacks ----
  void addOwnerOutletName(const std::string& name) { _ownerOutletNames.push_back(name); }
  void addOwnerOutletNode(gx::Node* node);
  gx::ValueVector getOwnerOutletNames() const;
  gx::Vector<gx::Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }
  void addOwnerCallbackName(const std::string& name) { _ownerCallbackNames.push_back(name); }
  void addOwnerCallbackNode(gx::Node* node);
  void addOwnerCallbackControlEvents(gx::extension::Control::EventType events) {
    _ownerCallbackControlEvents.emplace_back(static_cast<int>(events));
  }
  gx::ValueVector getOwnerCallbackNames() const;
  gx::Vector<gx::Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
  gx::ValueVector& getOwnerCallbackControlEvents() { return _ownerCallbackControlEvents; }

  void addDocumentCallbackName(const std::string& name);
  void addDocumentCallbackNode(gx::Node* node);
  void addDocumentCallbackControlEvents(gx::extension::Control::EventType events);

  // ---- process-wide ----
  static float getResolutionScale();
  static void setResolutionScale(float scale);
  static std::string lastPathComponent(const std::string& path);
  static std::string deletePathExtension(const std::string& path);
  static bool endsWith(const std::string& text, const std::string& ending);

 private:
  bool readHeader();
  bool readStringCache();
  bool readSequences();
  CCBKeyframe* readKeyframe(PropertyType type);
  gx::Node* readNodeGraph(gx::Node* parent, int depth);
  bool readAnimatedProperties(gx::Node* node);
  void assignOutlet(gx::Node* node, int assignmentType, const std::string& name);
  void offerCustomProperties(gx::Node* node, NodeLoader* loader);
  // Forgets the root nodes that a failed read made, so no manager keeps a pointer to them.
  void dropManagersOfFailedRead();

  std::shared_ptr<gx::Data> _data;   // the bytes being read, shared with whoever made them
  host::ByteReader _cursor{nullptr, 0};  // the byte position; the one way into the bytes
  int _currentBit = -1;                  // bit 0-7 of the byte at the cursor; -1 before a read
  bool _failed = false;                  // the read ended on bad data
  bool _refusedDocument = false;         // a sub-document embedded itself or nested too deeply
  std::vector<std::string> _stringCache;
  std::set<std::string> _loadedSpriteSheets;  // full names already given to the frame cache
  gx::RefPtr<gx::Ref> _owner;
  gx::RefPtr<CCBAnimationManager> _animationManager;
  std::shared_ptr<AnimationManagerMap> _animationManagers;  // shared with parent and sub-readers
  std::unique_ptr<std::set<std::string>> _animatedProps;   // only while one node record is read
  gx::RefPtr<NodeLoaderLibrary> _nodeLoaderLibrary;
  NodeLoaderListener* _nodeLoaderListener = nullptr;              // not retained
  CCBMemberVariableAssigner* _memberVariableAssigner = nullptr;  // not retained
  CCBSelectorResolver* _selectorResolver = nullptr;              // not retained
  std::vector<std::string> _ownerOutletNames;
  gx::Vector<gx::Node*> _ownerOutletNodes;
  gx::Vector<gx::Node*> _nodesWithAnimationManagers;
  gx::Vector<CCBAnimationManager*> _animationManagersForNodes;
  std::vector<std::string> _ownerCallbackNames;
  gx::Vector<gx::Node*> _ownerCallbackNodes;
  gx::ValueVector _ownerCallbackControlEvents;
  std::string _ccbRootPath;
  bool _jsControlled = false;
  // The full paths of the documents being read, outermost first (shared with sub-readers), so
  // that a document embedding itself, directly or through others, is refused.
  std::shared_ptr<std::vector<std::string>> _documentStack;
  int _nodeDepth = 0;  // node records open in this document
};

}  // namespace ccb
