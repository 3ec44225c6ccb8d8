// The 1.x scene reader: turns a scene file of the editor, JSON or its binary form, into a tree
// of engine nodes. Every game object becomes a node with its properties; its components are
// created by class name through the object factory, read their own records and are attached;
// the scene's triggers go to the trigger manager last.
//
// The reader keeps the root of its last scene without owning it (the caller keeps the scene
// alive): a small watch component on the root tells the reader when the root dies, so a later
// search answers null instead of reaching a freed node.
#pragma once

#include <functional>
#include <string>

#include <rapidjson/document.h>

#include "base/ScriptHeldObject.h"

namespace gx {
class Component;
class Node;
class Ref;
}  // namespace gx

namespace studio {

class CocoLoader;
class SceneRootWatch;
struct stExpCocoNode;

// Scripts hold the reader as plain userdata, emptied when the reader is destroyed.
class SceneReader : public gx::ScriptHeldObject {
 public:
  // 0 puts every game object's components on a new empty node; any other value makes a game
  // object whose render component built a node use that node as the game object's node.
  enum AttachComponentType { EMPTY_NODE = 0, RENDER_NODE = 1, DEFAULT = EMPTY_NODE };

  // Game objects nest at most this deep, the root counting as 1; a deeper scene is refused
  // whole (the reader recurses once per level).
  static constexpr int kMaxSceneDepth = 32;
  // Where the editor writes the structural members in the binary form.
  static constexpr int kRootGameObjectsMember = 11;
  static constexpr int kRootComponentsMember = 15;
  static constexpr int kClassNameMember = 1;
  static constexpr int kGameObjectsMember = 12;
  static constexpr int kComponentsMember = 13;

  // Called with each component created while reading (null when none was made or its record
  // was refused) and, in binary scenes, the record it was handed.
  using ComponentCallback = std::function<void(gx::Ref*, void*)>;

  static SceneReader* getInstance();
  // Also destroys the JSON accessor helper and the trigger manager, and ends the simple audio
  // engine.
  static void destroyInstance();
  static const char* sceneReaderVersion();

  // The root of the scene, or null.
  gx::Node* createNodeWithSceneFile(const std::string& fileName,
                                    AttachComponentType attachComponent = AttachComponentType::EMPTY_NODE);
  void setTarget(const ComponentCallback& callback) { _fnSelector = callback; }
  // Depth first through the last scene, its root first; null without a live scene.
  gx::Node* getNodeByTag(int tag);
  AttachComponentType getAttachComponentType() const { return _attachComponentType; }

  virtual ~SceneReader();

 private:
  friend class SceneRootWatch;

  SceneReader();
  SceneReader(const SceneReader&) = delete;
  SceneReader& operator=(const SceneReader&) = delete;

  gx::Node* nodeFromJsonFile(const std::string& fileName, AttachComponentType attach);
  gx::Node* nodeFromBinaryFile(const std::string& fileName, AttachComponentType attach);
  gx::Node* createObject(const rapidjson::Value& record, gx::Node* parent, AttachComponentType attach);
  gx::Node* createObject(CocoLoader* loader, stExpCocoNode* record, gx::Node* parent, AttachComponentType attach);
  gx::Component* createComponent(const char* className);
  void setPropertyFromJsonDict(const rapidjson::Value& record, gx::Node* node);
  void setPropertyFromBinary(CocoLoader* loader, stExpCocoNode* record, gx::Node* node);
  void setCurrentNode(gx::Node* node);
  void forgetCurrentNode();

  ComponentCallback _fnSelector;  // the component callback; empty by default
  gx::Node* _node = nullptr;      // the root of the last scene, not retained (see the watch)
  SceneRootWatch* _watch = nullptr;  // the watch on _node, owned by that node
  AttachComponentType _attachComponentType = AttachComponentType::EMPTY_NODE;

  static SceneReader* s_sharedReader;
};

}  // namespace studio
