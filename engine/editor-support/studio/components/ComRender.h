// What a 1.x scene's game object draws: a sprite, a tile map, a particle system, an armature
// or a UI widget tree, built from the component's record and held by the component. Adding
// the component to a node puts the render node under that node; removing it takes the node
// out again. The scene may instead take the node out of the component and use it as the game
// object itself.
//
// The owner holds the component, which holds the render node: a render node that is the owner,
// one of its ancestors or leads back to one would hold them all in a circle (and free the
// owner's parent inside its own removeChild). Such a node is refused as the tree refuses it,
// with a logged reason, and the component does not keep it. While an owner holds the component,
// the render node is a link of the owner (see NodeLink.h): taken out of the owner's children by
// a script, it refuses the owner, or a node that leads to it, as a child.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "2d/Component.h"
#include "2d/NodeLink.h"
#include "base/Macros.h"
#include "base/ObjectFactory.h"
#include "base/RefPtr.h"

namespace gx {
class Node;
}

namespace studio {

struct ComponentRecord;

class ComRender : public gx::Component {
 public:
  GX_CREATE_FUNC(ComRender)
  static ComRender* create(gx::Node* node, const char* comName);
  static gx::Ref* createInstance();
  static gx::ObjectFactory::TInfo __Type;

  // Adds the render node under the owner. One that leads back to the owner (see above) is
  // logged and let go: the component stays, without a node.
  void onEnter() override;
  void onExit() override;
  // Builds the render node that the record names; false when it names none or it fails.
  bool serialize(void* r) override;
  virtual gx::Node* getNode();
  // While the component has an owner, a node that leads back to it is refused (logged) and
  // the one before stays.
  virtual void setNode(gx::Node* node);
  // The render node, while an owner holds the component.
  void appendLinkedNodes(std::vector<const gx::Node*>& nodes) const override;

 protected:
  ComRender();
  ComRender(gx::Node* node, const char* comName);
  ~ComRender() override;

 private:
  // The node of a resource of type 0 (a file) or 1 (a frame of a sheet); null for none.
  gx::Node* fileNode(const ComponentRecord& record, const std::string& path);
  gx::Node* frameNode(const ComponentRecord& record, const std::string& plistPath);
  // An armature from its JSON or binary data file, playing the record's movement.
  gx::Node* armatureNode(const ComponentRecord& record, const std::string& path, bool binary);

  // Holds the render node as a link counted on the owner while there is one, none otherwise.
  void linkToOwner();

  gx::RefPtr<gx::Node> _render;  // the node shown
  // The render node again while an owner holds the component: a link counted on the owner.
  std::unique_ptr<gx::NodeLink<gx::Node>> _ownerLink;
};

}  // namespace studio
