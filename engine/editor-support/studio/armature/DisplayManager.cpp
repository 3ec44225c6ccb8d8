/*
 * Keeps a bone's list of displays, puts at most one of them on show, and builds and moves the
 * nodes behind them. Each list entry joins a node, the data it came from and an optional collider
 * detector. DisplayManager fills the list from bone data or from what a caller adds, and
 * DisplayFactory turns data into nodes by display type. Filling the list shows nothing by itself:
 * changeDisplayWithIndex picks an entry, and setCurrentDecorativeDisplay swaps the shown node, its
 * detector and the bone's child armature together. After that, updateDisplay works on the node and
 * type the bone reports as shown.
 */
#include "editor-support/studio/armature/DisplayManager.h"


#include "2d/ParticleSystemQuad.h"
#include "base/ConsoleLog.h"
#include "base/RefPtr.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/armature/TransformHelp.h"

namespace studio {

namespace {

constexpr float kSkinDataVersion = 0.3f;  // from this version a sprite display has its own skin transform

// Takes a display node out of its parent. A particle display only points at its armature as
// parent without being its child: it just forgets the pointer.
void detachDisplay(gx::Node* display) {
  gx::Node* parent = display->getParent();
  if (parent != nullptr && parent->getChildren().getIndex(display) == -1) {
    display->setParent(nullptr);
    return;
  }
  display->removeFromParentAndCleanup(true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DecorativeDisplay
// ---------------------------------------------------------------------------------------------

DecorativeDisplay* DecorativeDisplay::create() {
  return gx::create<DecorativeDisplay>([](DecorativeDisplay* display) { return display->init(); });
}

DecorativeDisplay::~DecorativeDisplay() = default;

void DecorativeDisplay::setDisplay(gx::Node* display) {
  _display = display;
}

void DecorativeDisplay::setDisplayData(DisplayData* data) {
  _displayData = data;
}

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) {
  _colliderDetector = detector;
}

// ---------------------------------------------------------------------------------------------
// DisplayManager
// ---------------------------------------------------------------------------------------------

DisplayManager* DisplayManager::create(Bone* bone) {
  return gx::create<DisplayManager>([](DisplayManager* manager, Bone* owner) { return manager->init(owner); }, bone);
}

// Clearing the list first does not free the shown node: _displayRenderNode holds its own
// reference, so the node can still be detached from its parent.
DisplayManager::~DisplayManager() {
  _decoDisplayList.clear();
  if (_displayRenderNode != nullptr) {
    detachDisplay(_displayRenderNode);
    _displayRenderNode.reset();
  }
}

// The static cast holds because only init sets _bone, and it takes a Bone.
Bone* DisplayManager::ownerBone() const {
  return static_cast<Bone*>(_bone.get());
}

bool DisplayManager::init(Bone* bone) {
  // A bone's own manager shows its displays inside that bone whatever bone it names: naming
  // another, it would judge what it is given to show (addDisplay) by the wrong bone.
  Bone* owner = ownerBone();
  // A first init finds no owner and passes; naming the same bone again also passes and rebuilds
  // the list.
  if (owner != nullptr && owner != bone && owner->getDisplayManager() == this) {
    gx::log("DisplayManager::init: the manager is another bone's display manager");
    return false;
  }
  // The bone must be named before the list is built, because initDisplayList hands ownerBone() to
  // the factory. A null bone gives an empty list and still succeeds.
  _bone.reset(bone);
  initDisplayList(bone != nullptr ? bone->getBoneData() : nullptr);
  return true;
}

void DisplayManager::initDisplayList(BoneData* boneData) {
  _decoDisplayList.clear();
  if (boneData == nullptr) return;
  for (DisplayData* displayData : boneData->displayDatas) {
    DecorativeDisplay* entry = DecorativeDisplay::create();
    // The data goes in first: createDisplay reads the display type from the entry.
    entry->setDisplayData(displayData);
    DisplayFactory::createDisplay(ownerBone(), entry);
    // The entry is kept even when the factory made no node for it, so positions in the list match
    // those in the bone data's displayDatas.
    _decoDisplayList.pushBack(entry);
  }
}

// An index outside the list is not kept as a position: with three entries, both 5 and -1 append
// the new one at 3.
DecorativeDisplay* DisplayManager::entryFor(int index) {
  if (index >= 0 && index < static_cast<int>(_decoDisplayList.size())) return _decoDisplayList.at(index);
  DecorativeDisplay* entry = DecorativeDisplay::create();
  _decoDisplayList.pushBack(entry);
  return entry;
}

// Puts a new or refilled entry on show if its index is the current one. The index is reset to -1
// first, since changeDisplayWithIndex returns early for an unchanged index and the old node would
// stay on show.
void DisplayManager::showAddedDisplay(int index) {
  if (index != _currentDisplayIndex) return;
  _currentDisplayIndex = -1;
  changeDisplayWithIndex(index, false);
}

void DisplayManager::addDisplay(DisplayData* displayData, int index) {
  DecorativeDisplay* entry = entryFor(index);
  // For the types it knows, the factory gives the entry its own copy of the data, so the caller's
  // object is not shared.
  DisplayFactory::addDisplay(ownerBone(), entry, displayData);
  showAddedDisplay(index);
}

void DisplayManager::addDisplay(gx::Node* display, int index) {
  Bone* bone = ownerBone();
  auto* armature = dynamic_cast<Armature*>(display);
  // The check runs before entryFor, which may append, so a refused display leaves the list
  // untouched. Without a bone there is nothing to check against.
  if (bone != nullptr) {
    const char* const what = "Bone::addDisplay: the display";
    if (armature != nullptr ? !bone->canShowArmature(armature, what) : !bone->canLink(display, what)) return;
  }
  DecorativeDisplay* entry = entryFor(index);
  DisplayData* displayData = nullptr;
  if (auto* skin = dynamic_cast<Skin*>(display)) {
    skin->setBone(bone);
    auto* spriteData = SpriteDisplayData::create();
    displayData = spriteData;
    // Sets the anchor and collider from the texture data found under the skin's own display name.
    DisplayFactory::initSpriteDisplay(bone, entry, skin->getDisplayName(), skin);
    // The skin keeps the offset of the sprite display it replaces, or of the nearest one before.
    SpriteDisplayData* lender = dynamic_cast<SpriteDisplayData*>(entry->getDisplayData());
    // A freshly appended entry is last and has no data yet, so the search starts just before it:
    // with four entries it tries 2, 1, then 0. This has to happen before setDisplayData below
    // replaces the entry's old data, which is the first candidate.
    for (int i = static_cast<int>(_decoDisplayList.size()) - 2; lender == nullptr && i >= 0; --i) {
      lender = dynamic_cast<SpriteDisplayData*>(_decoDisplayList.at(i)->getDisplayData());
    }
    if (lender != nullptr) {
      skin->setSkinData(lender->skinData);
      // The offset is stored in the new data too, so a skin added later can borrow it in turn.
      spriteData->skinData.copy(&lender->skinData);
    } else {
      skin->setSkinData(BaseData());
    }
  } else if (auto* particles = dynamic_cast<gx::ParticleSystemQuad*>(display)) {
    displayData = ParticleDisplayData::create();
    particles->removeFromParent();
    particles->cleanup();
    // Setting only the pointer keeps the system out of the armature's child list, which is how
    // detachDisplay recognises it later.
    if (bone != nullptr && bone->getArmature() != nullptr) particles->setParent(bone->getArmature());
  } else if (armature != nullptr) {
    auto* armatureData = ArmatureDisplayData::create();
    // Lets changeDisplayWithName find the armature by its own name.
    armatureData->displayName = armature->getName();
    displayData = armatureData;
    armature->setParentBone(bone);
  } else {
    displayData = DisplayData::create();
  }
  // Node and data must both be in place before showAddedDisplay, which leads to
  // setCurrentDecorativeDisplay reading the two of them.
  entry->setDisplay(display);
  entry->setDisplayData(displayData);
  showAddedDisplay(index);
}

void DisplayManager::removeDisplay(int index) {
  if (index < 0 || index >= static_cast<int>(_decoDisplayList.size())) return;
  // The shown entry is taken off show before it is erased, because _currentDecoDisplay does not
  // keep it alive.
  if (index == _currentDisplayIndex) {
    setCurrentDecorativeDisplay(nullptr);
    _currentDisplayIndex = -1;
  }
  _decoDisplayList.erase(index);
}

// A negative index hides the display. The force flag is stored even when the index is already
// current, but an index past the end changes nothing, the flag included.
void DisplayManager::changeDisplayWithIndex(int index, bool force) {
  if (index >= static_cast<int>(_decoDisplayList.size())) return;
  _forceChangeDisplay = force;
  if (index == _currentDisplayIndex) return;
  _currentDisplayIndex = index;
  if (index < 0) {
    if (_displayRenderNode != nullptr) {
      detachDisplay(_displayRenderNode);
      setCurrentDecorativeDisplay(nullptr);
    }
    return;
  }
  setCurrentDecorativeDisplay(_decoDisplayList.at(index));
}

// The first entry with the name wins. An unknown name changes nothing, not even the force flag.
void DisplayManager::changeDisplayWithName(const std::string& name, bool force) {
  for (int i = 0; i < static_cast<int>(_decoDisplayList.size()); ++i) {
    DisplayData* data = _decoDisplayList.at(i)->getDisplayData();
    if (data != nullptr && data->displayName == name) {
      changeDisplayWithIndex(i, force);
      return;
    }
  }
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay) {
  Bone* bone = ownerBone();
  // The old detector goes off before the new one goes on. When showAddedDisplay shows the same
  // entry again, both steps may meet one detector, and this order leaves it active.
  if (_currentDecoDisplay != nullptr && _currentDecoDisplay->getColliderDetector() != nullptr) {
    _currentDecoDisplay->getColliderDetector()->setActive(false);
  }
  _currentDecoDisplay = decoDisplay;
  if (decoDisplay != nullptr && decoDisplay->getColliderDetector() != nullptr) {
    decoDisplay->getColliderDetector()->setActive(true);
  }
  gx::Node* displayNode = decoDisplay != nullptr ? decoDisplay->getDisplay() : nullptr;
  // The entry may already hold a different node, as addDisplay replaces it before showing. The old
  // one lives on through _displayRenderNode until the assignment below, so it can still be
  // detached here.
  if (_displayRenderNode != nullptr) {
    if (dynamic_cast<Armature*>(_displayRenderNode.get()) != nullptr && bone != nullptr) bone->setChildArmature(nullptr);
    detachDisplay(_displayRenderNode);
  }
  _displayRenderNode = displayNode;
  if (displayNode == nullptr) {
    _displayType = DISPLAY_NONE;
    return;
  }
  if (auto* armature = dynamic_cast<Armature*>(displayNode)) {
    if (bone != nullptr) bone->setChildArmature(armature);
    armature->setParentBone(bone);
  } else if (auto* particles = dynamic_cast<gx::ParticleSystemQuad*>(displayNode)) {
    // A particle system starts afresh each time it is put on show.
    particles->resetSystem();
  }
  // A node takes over the bone's present colour, opacity and visibility at the moment it is shown,
  // whatever it had while waiting in the list.
  if (bone != nullptr) {
    displayNode->setColor(bone->getDisplayedColor());
    displayNode->setOpacity(bone->getDisplayedOpacity());
  }
  displayNode->setVisible(_visible);
  // The type comes from the entry's data, not from the node's class. updateDisplay casts the node
  // statically by this type, so data and node must agree.
  _displayType = decoDisplay->getDisplayData() != nullptr ? decoDisplay->getDisplayData()->displayType : DISPLAY_NONE;
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(_decoDisplayList.size())) return nullptr;
  return _decoDisplayList.at(index);
}

// Ignored while nothing is shown: _visible then keeps its value, which the next shown node
// receives.
void DisplayManager::setVisible(bool visible) {
  if (_displayRenderNode == nullptr) return;
  _visible = visible;
  _displayRenderNode->setVisible(visible);
}

gx::Size DisplayManager::getContentSize() const {
  return _displayRenderNode != nullptr ? _displayRenderNode->getContentSize() : gx::Size::ZERO;
}

gx::Rect DisplayManager::getBoundingBox() const {
  return _displayRenderNode != nullptr ? _displayRenderNode->getBoundingBox() : gx::Rect(0, 0, 0, 0);
}

gx::Vec2 DisplayManager::getAnchorPoint() const {
  return _displayRenderNode != nullptr ? _displayRenderNode->getAnchorPoint() : gx::Vec2::ZERO;
}

gx::Vec2 DisplayManager::getAnchorPointInPoints() const {
  return _displayRenderNode != nullptr ? _displayRenderNode->getAnchorPointInPoints() : gx::Vec2::ZERO;
}

// Only a shown sprite can be hit; nested armatures, particle systems and other nodes answer false.
bool DisplayManager::containPoint(gx::Vec2& point) {
  if (!_visible || _currentDisplayIndex < 0 || _currentDecoDisplay == nullptr) return false;
  DisplayData* data = _currentDecoDisplay->getDisplayData();
  if (data == nullptr || data->displayType != DISPLAY_SPRITE) return false;
  auto* sprite = dynamic_cast<gx::Sprite*>(_currentDecoDisplay->getDisplay());
  if (sprite == nullptr) return false;
  gx::Vec2 outPoint;
  return isSpriteContainPoint(sprite, point, outPoint);
}

bool DisplayManager::containPoint(float x, float y) {
  gx::Vec2 point(x, y);
  return containPoint(point);
}

// ---------------------------------------------------------------------------------------------
// DisplayFactory
// ---------------------------------------------------------------------------------------------

void DisplayFactory::addDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData) {
  // Null data, or a type without a case below, leaves the entry as it was.
  if (displayData == nullptr) return;
  switch (displayData->displayType) {
    case DISPLAY_SPRITE:
      addSpriteDisplay(bone, decoDisplay, displayData);
      break;
    case DISPLAY_ARMATURE:
      addArmatureDisplay(bone, decoDisplay, displayData);
      break;
    case DISPLAY_PARTICLE:
      addParticleDisplay(bone, decoDisplay, displayData);
      break;
    default:
      break;
  }
}

// Builds from the data already in the entry without copying it, so entries made by initDisplayList
// share the bone data's objects.
void DisplayFactory::createDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
  DisplayData* data = decoDisplay->getDisplayData();
  if (data == nullptr) return;
  switch (data->displayType) {
    case DISPLAY_SPRITE:
      createSpriteDisplay(bone, decoDisplay);
      break;
    case DISPLAY_ARMATURE:
      createArmatureDisplay(bone, decoDisplay);
      break;
    case DISPLAY_PARTICLE:
      createParticleDisplay(bone, decoDisplay);
      break;
    default:
      break;
  }
}

void DisplayFactory::updateDisplay(Bone* bone, float dt, bool dirty) {
  gx::Node* display = bone->getDisplayRenderNode();
  if (display == nullptr) return;
  switch (bone->getDisplayRenderNodeType()) {
    case DISPLAY_SPRITE:
      // A sprite follows the bone only when something moved, while particles and nested armatures
      // below need every tick because they run on time of their own.
      if (dirty) static_cast<Skin*>(display)->updateArmatureTransform();
      break;
    case DISPLAY_PARTICLE:
      updateParticleDisplay(bone, display, dt);
      break;
    case DISPLAY_ARMATURE: {
      auto* armature = static_cast<Armature*>(display);
      armature->sortAllChildren();
      armature->update(dt);
      break;
    }
    default: {
      // The bone's transform is handed over as an additional one, so the node's own position and
      // scale are not overwritten.
      gx::Mat4 transform = bone->getNodeToArmatureTransform();
      display->setAdditionalTransform(&transform);
      break;
    }
  }
  // Comes after the switch because it reads the display's transform, which the cases above may
  // just have changed.
  ColliderDetector* detector = bone->getColliderDetector();
  if (!dirty || detector == nullptr) return;
  gx::Mat4 t = display->getNodeToParentTransform();
  // Moves the matrix's origin to the display's anchor point: with no rotation or scale, a
  // translation of (100, 50) and an anchor at (10, 5) give (110, 55).
  const gx::Vec2 anchor = gx::PointApplyTransform(display->getAnchorPointInPoints(), t);
  t.m[12] = anchor.x;
  t.m[13] = anchor.y;
  Armature* armature = bone->getArmature();
  const gx::Mat4 armatureTransform = armature != nullptr ? armature->getNodeToParentTransform() : gx::Mat4::IDENTITY;
  // Joining the armature's own transform takes the collider from the armature's space to that of
  // the armature's parent.
  detector->updateTransform(gx::TransformConcat(armatureTransform, t));
}

void DisplayFactory::addSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData) {
  auto* data = SpriteDisplayData::create();
  data->copy(displayData);
  decoDisplay->setDisplayData(data);
  createSpriteDisplay(bone, decoDisplay);
}

void DisplayFactory::createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
  auto* displayData = static_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
  const std::string textureName = DisplayData::changeDisplayToTexture(displayData->displayName);
  // A texture name of "arm" asks for the sprite frame "arm.png"; an empty name gives a skin
  // without a frame.
  Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
  // Stored before the null check, so a failed creation empties the entry instead of leaving an
  // earlier node in it.
  decoDisplay->setDisplay(skin);
  if (skin == nullptr) return;
  skin->setBone(bone);
  initSpriteDisplay(bone, decoDisplay, displayData->displayName, skin);
  Armature* armature = bone != nullptr ? bone->getArmature() : nullptr;
  if (armature == nullptr) return;
  ArmatureData* armatureData = armature->getArmatureData();
  // Data of version 1.0 places the skin by the display's own skinData; version 0.2, or an armature
  // without data, falls back to the bone's pose.
  if (armatureData != nullptr && armatureData->dataVersion >= kSkinDataVersion) {
    skin->setSkinData(displayData->skinData);
  } else if (bone->getBoneData() != nullptr) {
    skin->setSkinData(*bone->getBoneData());
  }
}

void DisplayFactory::initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                                       Skin* skin) {
  const std::string textureName = DisplayData::changeDisplayToTexture(displayName);
  TextureData* textureData = ArmatureDataManager::getInstance()->getTextureData(textureName);
  // Without texture data the skin keeps its anchor and the entry its detector.
  if (textureData == nullptr) return;
  skin->setAnchorPoint(gx::Vec2(textureData->pivotX, textureData->pivotY));
  // A texture without contours gets no detector, so updateDisplay has no collider to move for it.
  if (textureData->contourDatas.empty()) return;
  ColliderDetector* detector = ColliderDetector::create(bone);
  detector->addContourDataList(textureData->contourDatas);
  decoDisplay->setColliderDetector(detector);
}

void DisplayFactory::addArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData) {
  auto* data = ArmatureDisplayData::create();
  data->copy(displayData);
  decoDisplay->setDisplayData(data);
  createArmatureDisplay(bone, decoDisplay);
}

void DisplayFactory::createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
  const std::string& name = decoDisplay->getDisplayData()->displayName;
  // Asked before Armature::create, since an armature that shows itself by name would otherwise be
  // built without end.
  if (!Armature::admitNested(name)) {
    gx::log("Armature: the display %s nests armatures too deeply, in a cycle or too many times; it is left empty",
            name.c_str());
    return;
  }
  decoDisplay->setDisplay(Armature::create(name, bone));
}

void DisplayFactory::addParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay, DisplayData* displayData) {
  auto* data = ParticleDisplayData::create();
  data->copy(displayData);
  decoDisplay->setDisplayData(data);
  createParticleDisplay(bone, decoDisplay);
}

void DisplayFactory::createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
  gx::ParticleSystemQuad* system = gx::ParticleSystemQuad::create(decoDisplay->getDisplayData()->displayName);
  // On failure the entry keeps its data and its place in the list, but receives no node.
  if (system == nullptr) return;
  system->removeFromParent();
  system->cleanup();
  if (bone != nullptr && bone->getArmature() != nullptr) system->setParent(bone->getArmature());
  decoDisplay->setDisplay(system);
}

void DisplayFactory::updateParticleDisplay(Bone* bone, gx::Node* display, float dt) {
  BaseData pose;
  // The bone's matrix is split into a pose, of which only position and scale reach the particle
  // system. They are set before update, so this tick already runs at the bone's new place.
  TransformHelp::matrixToNode(bone->getNodeToArmatureTransform(), pose);
  display->setPosition(pose.x, pose.y);
  display->setScaleX(pose.scaleX);
  display->setScaleY(pose.scaleY);
  display->update(dt);
}

}  // namespace studio
