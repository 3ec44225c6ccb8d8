// A bone's displays: the list it chooses from by index (sprites, nested armatures, particle
// systems, any node a script hands in), the display shown now, visibility and the hit test; and
// the factory that builds display nodes from display data and updates them with their bone.
//
// Display nodes are never node children of anything: the armature draws them directly.
#pragma once

#include <string>

#include "2d/NodeLink.h"
#include "2d/WeakNodePtr.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "math/Geometry.h"
#include "math/Vec2.h"

namespace gx {
class Node;
}

namespace studio {

class Bone;
class ColliderDetector;
class Skin;

// One entry of a bone's display list.
class DecorativeDisplay : public gx::Ref {
 public:
  static DecorativeDisplay* create();

  DecorativeDisplay() = default;
  ~DecorativeDisplay() override;

  virtual bool init() { return true; }
  virtual void setDisplay(gx::Node* display);
  virtual gx::Node* getDisplay() const { return _display; }
  virtual void setDisplayData(DisplayData* data);
  virtual DisplayData* getDisplayData() const { return _displayData; }
  virtual void setColliderDetector(ColliderDetector* detector);
  virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

 private:
  // Drawn by the bone's armature while shown. Counted on no node: an entry knows no bone, which
  // counts its displays itself.
  gx::NodeLink<gx::Node> _display{nullptr};
  gx::RefPtr<DisplayData> _displayData;
  gx::RefPtr<ColliderDetector> _colliderDetector;
};

class DisplayManager : public gx::Ref {
 public:
  static DisplayManager* create(Bone* bone);

  DisplayManager() = default;
  ~DisplayManager() override;

  // Names the bone shown and builds the list from its data. Refused (logged, false, nothing
  // changed) for the manager of a bone, given any other bone.
  virtual bool init(Bone* bone);
  virtual void initDisplayList(BoneData* boneData);

  void addDisplay(DisplayData* displayData, int index);
  // Refuses (logs, changes nothing) the bone's own armature or one it is nested in: an
  // armature shown inside itself would update and draw itself without end. So is any display
  // that leads back to the bone or one of its ancestors (the armature's parent, say): see
  // Bone::canShowArmature.
  void addDisplay(gx::Node* display, int index);
  void removeDisplay(int index);
  // An index at or past the list's end keeps the display shown now.
  void changeDisplayWithIndex(int index, bool force);
  void changeDisplayWithName(const std::string& name, bool force);

  virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
  virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
  // Null for an index outside the list.
  virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;
  const gx::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }

  gx::Node* getDisplayRenderNode() const { return _displayRenderNode; }
  int getDisplayRenderNodeType() const { return _displayType; }
  int getCurrentDisplayIndex() const { return _currentDisplayIndex; }

  virtual void setVisible(bool visible);
  virtual bool isVisible() const { return _visible; }
  virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
  virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

  gx::Size getContentSize() const;
  gx::Rect getBoundingBox() const;
  gx::Vec2 getAnchorPoint() const;
  gx::Vec2 getAnchorPointInPoints() const;

  // Whether the shown sprite covers the point (world coordinates).
  virtual bool containPoint(gx::Vec2& point);
  virtual bool containPoint(float x, float y);

 private:
  // The entry at `index` when it is in the list, else a new entry appended.
  DecorativeDisplay* entryFor(int index);
  void showAddedDisplay(int index);

  gx::Vector<DecorativeDisplay*> _decoDisplayList;
  // While current. Under the link rule through the bone: Bone::appendLinkedNodes lists it with
  // the entries' displays, and the bone counts one standing link for them (see NodeLink.h).
  gx::RefPtr<gx::Node> _displayRenderNode;
  int _displayType = DISPLAY_NONE;
  DecorativeDisplay* _currentDecoDisplay = nullptr;  // weak: the list holds it
  int _currentDisplayIndex = -1;
  bool _forceChangeDisplay = false;
  bool _visible = true;
  // The bone shown; weak (a script may make a manager for any bone): null once it is freed.
  Bone* ownerBone() const;

  gx::WeakNodePtr _bone;
};

class DisplayFactory {
 public:
  static void addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
  static void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
  // Once per bone update: moves the display with its bone.
  static void updateDisplay(Bone* bone, float dt, bool dirty);

  static void addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
  static void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
  static void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName, Skin* skin);

  static void addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
  static void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay);

  static void addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData);
  static void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
  static void updateParticleDisplay(Bone* bone, gx::Node* display, float dt);
};

}  // namespace studio
