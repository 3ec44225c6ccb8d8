/*
 * Draws a tree of sprites from one texture atlas by keeping three things in step: the atlas quads,
 * the _descendants list and the index stored in the sprite. Adding reserves room for the whole
 * subtree, appends its quads and marks the order dirty; removing closes the gap and renumbers what
 * follows. The next visit sorts the children, swaps quads into draw order, lets the children
 * update and queues one command. Callers that choose positions themselves bypass this:
 * insertQuadFromSprite places a quad without a tree entry, addSpriteWithoutQuad a tree entry
 * without a quad.
 */
#include "2d/SpriteBatchNode.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "2d/Sprite.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace gx {

// A node that is not a sprite, or null, ends the count for its branch, so sprites under it go
// uncounted. appendChild skips the same branches; the two must agree, or the room reserved would
// not match the quads inserted.
ssize_t countSpritesInSubtree(Node* node) {
  if (dynamic_cast<Sprite*>(node) == nullptr) return 0;
  ssize_t count = 1;
  for (Node* child : node->getChildren()) count += countSpritesInSubtree(child);
  return count;
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

template <class Init>
SpriteBatchNode* SpriteBatchNode::createWith(Init init) {
  return createFrom(new (std::nothrow) SpriteBatchNode(), init);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
  return createWith([&](SpriteBatchNode* node) { return node->initWithTexture(texture, capacity); });
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
  return createWith([&](SpriteBatchNode* node) { return node->initWithFile(fileImage, capacity); });
}

SpriteBatchNode::SpriteBatchNode() : _placedSprites(this) {}

SpriteBatchNode::~SpriteBatchNode() {
  // Sprites that outlive the node (held elsewhere) must not keep pointers to it or its atlas.
  for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
  // Each placed sprite leaves the list as it stops naming this node.
  for (Sprite* sprite : _placedSprites.nodes()) sprite->setBatchNode(nullptr);
  GX_SAFE_RELEASE(_textureAtlas);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
  if (texture == nullptr) {
    log("SpriteBatchNode: no texture");
    return false;
  }
  if (capacity == 0) capacity = DEFAULT_CAPACITY;
  _blendFunc =
      texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;

  // The new atlas is complete before the old one is released, so a failure here keeps the atlas
  // the node had.
  auto* atlas = new (std::nothrow) TextureAtlas();
  if (atlas == nullptr || !atlas->initWithTexture(texture, capacity)) {
    log("SpriteBatchNode: cannot make an atlas of %zd quads", capacity);
    GX_SAFE_RELEASE(atlas);
    return false;
  }
  GX_SAFE_RELEASE(_textureAtlas);
  _textureAtlas = atlas;
  // Reads the texture through _textureAtlas, so it has to come after the assignment.
  updateBlendFunc();

  _children.reserve(capacity);
  _descendants.reserve(static_cast<size_t>(capacity));
  setGLProgramState(
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
  return true;
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
  Texture2D* texture = _director->getTextureCache()->addImage(fileImage);
  if (texture == nullptr) log("SpriteBatchNode: cannot load \"%s\"", fileImage.c_str());
  return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::init() {
  auto* texture = new (std::nothrow) Texture2D();
  if (texture == nullptr) return false;
  texture->autorelease();
  return initWithTexture(texture, 0);
}

// ---------------------------------------------------------------------------
// Texture and blend
// ---------------------------------------------------------------------------

bool SpriteBatchNode::hasAtlas(const char* function) const {
  if (_textureAtlas != nullptr) return true;
  log("SpriteBatchNode::%s: the node has no texture atlas", function);
  return false;
}

Texture2D* SpriteBatchNode::getTexture() const {
  return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
  if (!hasAtlas("setTexture")) return;
  _textureAtlas->setTexture(texture);
  updateBlendFunc();
}

// Blend function and opacity mode change together, since premultiplied colours have to be scaled
// by the opacity too. No atlas or no texture counts as not premultiplied.
void SpriteBatchNode::updateBlendFunc() {
  Texture2D* texture = getTexture();
  const bool premultiplied = texture != nullptr && texture->hasPremultipliedAlpha();
  _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
  setOpacityModifyRGB(premultiplied);
}

std::string SpriteBatchNode::getDescription() const {
  char text[64];
  std::snprintf(text, sizeof(text), "<SpriteBatchNode | tag = %d>", _tag);
  return text;
}

// ---------------------------------------------------------------------------
// Atlas capacity
// ---------------------------------------------------------------------------

void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas) {
  if (textureAtlas == _textureAtlas) return;
  if (textureAtlas == nullptr) {
    log("SpriteBatchNode: setTextureAtlas without an atlas");
    return;
  }
  textureAtlas->retain();
  GX_SAFE_RELEASE(_textureAtlas);
  _textureAtlas = textureAtlas;
}

void SpriteBatchNode::increaseAtlasCapacity() {
  if (!hasAtlas("increaseAtlasCapacity")) return;
  // Integer division: 29 gives 120 / 3 = 40, and the added 4 lets even 0 grow, to 1.
  const ssize_t quantity = (_textureAtlas->getCapacity() * 4 + 4) / 3;
  if (!_textureAtlas->resizeCapacity(quantity))
    log("SpriteBatchNode: cannot grow the atlas to %zd quads", quantity);
}

// Repeats the growth step of increaseAtlasCapacity but resizes only once. With 29 slots, 25 quads
// and a count of 20, 45 are needed: 29 becomes 40, then 54, and the atlas is resized to 54 unless
// the limit is lower.
bool SpriteBatchNode::reserveQuads(ssize_t count) {
  if (!hasAtlas("reserveQuads")) return false;
  const ssize_t needed = _textureAtlas->getTotalQuads() + count;
  if (needed > TextureAtlas::MAX_CAPACITY) {
    log("SpriteBatchNode: %zd quads do not fit in one atlas (at most %zd)", needed,
        TextureAtlas::MAX_CAPACITY);
    return false;
  }
  ssize_t capacity = _textureAtlas->getCapacity();
  if (needed <= capacity) return true;
  while (capacity < needed) capacity = (capacity * 4 + 4) / 3;
  capacity = std::min(capacity, TextureAtlas::MAX_CAPACITY);
  if (_textureAtlas->resizeCapacity(capacity)) return true;
  log("SpriteBatchNode: cannot grow the atlas to %zd quads", capacity);
  return false;
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

bool SpriteBatchNode::acceptsChild(Node* child) {
  if (!canAddChild(child, "SpriteBatchNode::addChild")) return false;
  if (dynamic_cast<Sprite*>(child) == nullptr) {
    log("SpriteBatchNode::addChild: only sprites can be added");
    return false;
  }
  // Room for the whole subtree is secured up front, so that appendChild does not run out halfway
  // through the children. Without an atlas this is false and the child is refused.
  return reserveQuads(countSpritesInSubtree(child));
}

// Acceptance comes before any linking, so a refused child never enters the tree. The cast relies
// on the type test in acceptsChild.
void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
  if (!acceptsChild(child)) return;
  Node::addChild(child, zOrder, tag);
  appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
  if (!acceptsChild(child)) return;
  Node::addChild(child, zOrder, name);
  appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder) {
  if (child == nullptr || !_children.contains(child)) return;
  if (zOrder == child->getLocalZOrder()) return;
  Node::reorderChild(child, zOrder);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
  if (child == nullptr || !_children.contains(child)) return;
  // The atlas goes first: removeSpriteFromAtlas reads the sprite and its children, and unlinking
  // could drop the last reference to it.
  if (auto* sprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(sprite);
  Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup) {
  if (index < 0 || index >= _children.size()) return;
  removeChild(_children.at(index), doCleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
  for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
  // Emptied before the children's handlers run: a sprite they add keeps its quad and index.
  _descendants.clear();
  if (_textureAtlas != nullptr) _textureAtlas->removeAllQuads();
  Node::removeAllChildrenWithCleanup(cleanup);
}

// Appends parent before children whatever their z-order: a sprite landing at 4 with childless
// children at z -1 and 2 gives 4, 5 and 6. The dirty flag makes the next sort move the negative
// child to 4 and the parent to 5.
void SpriteBatchNode::appendChild(Sprite* sprite) {
  if (!hasAtlas("appendChild")) return;
  _reorderChildDirty = true;
  sprite->setBatchNode(this);
  sprite->setDirty(true);

  if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) increaseAtlasCapacity();
  if (_textureAtlas->getTotalQuads() >= _textureAtlas->getCapacity()) {
    // Only a caller that skipped reserveQuads gets here.
    log("SpriteBatchNode: no room in the atlas for a sprite");
    sprite->setBatchNode(nullptr);
    return;
  }

  _descendants.push_back(sprite);
  const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
  sprite->setAtlasIndex(index);
  _textureAtlas->insertQuad(&sprite->getQuad(), index);

  for (Node* child : sprite->getChildren()) {
    if (auto* childSprite = dynamic_cast<Sprite*>(child)) appendChild(childSprite);
  }
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
  const ssize_t atlasIndex = sprite->getAtlasIndex();
  if (_textureAtlas != nullptr && atlasIndex >= 0 && atlasIndex < _textureAtlas->getTotalQuads())
    _textureAtlas->removeQuadAtIndex(atlasIndex);
  sprite->setBatchNode(nullptr);

  auto found = std::find(_descendants.begin(), _descendants.end(), sprite);
  if (found != _descendants.end()) {
    // Positions after the removed one move down by one: with entry 2 gone from five, 3 and 4
    // become 2 and 3. This runs before the children are handled, because their removal reads the
    // corrected indexes.
    for (auto later = found + 1; later != _descendants.end(); ++later) {
      (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
    }
    _descendants.erase(found);
  }

  for (Node* child : sprite->getChildren()) {
    if (auto* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(childSprite);
  }
}

// ---------------------------------------------------------------------------
// Order
// ---------------------------------------------------------------------------

void SpriteBatchNode::sortAllChildren() {
  if (!_reorderChildDirty) return;
  std::sort(_children.begin(), _children.end(), nodeComparisonLess);
  // The children's own lists must be sorted before numbering starts, since updateAtlasIndex places
  // a parent at its first child with z-order 0 or more.
  for (Node* child : _children) child->sortAllChildren();
  ssize_t index = 0;
  for (Node* child : _children) updateAtlasIndex(static_cast<Sprite*>(child), &index);
  _reorderChildDirty = false;
}

// Works like a selection sort. With A, B, C at 0, 1, 2 and draw order C, A, B: C takes 0 and A
// goes to 2; then A takes 1 and B goes to 2; B is already in place. Slots below *curIndex are
// final.
void SpriteBatchNode::assignAtlasIndex(Sprite* sprite, ssize_t* curIndex) {
  // The sprite keeps its order of arrival: equal z-orders must keep the order they were
  // added in at every later sort.
  const ssize_t oldIndex = sprite->getAtlasIndex();
  sprite->setAtlasIndex(*curIndex);
  if (oldIndex != *curIndex) swap(oldIndex, *curIndex);
  ++*curIndex;
}

// Numbers children below zero, then the sprite, then the rest, and needs the children sorted by
// z-order. Starting at 5 with childless children at z -1 and 2, the first gets 5, the sprite 6,
// the second 7. needNewIndex makes sure the sprite is numbered once, last if all its children are
// below zero.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* curIndex) {
  const Vector<Node*>& children = sprite->getChildren();
  if (children.empty()) {
    assignAtlasIndex(sprite, curIndex);
    return;
  }
  bool needNewIndex = true;
  if (children.front()->getLocalZOrder() >= 0) {
    assignAtlasIndex(sprite, curIndex);
    needNewIndex = false;
  }
  for (Node* child : children) {
    if (needNewIndex && child->getLocalZOrder() >= 0) {
      assignAtlasIndex(sprite, curIndex);
      needNewIndex = false;
    }
    updateAtlasIndex(static_cast<Sprite*>(child), curIndex);
  }
  if (needNewIndex) assignAtlasIndex(sprite, curIndex);
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex) {
  const ssize_t count = static_cast<ssize_t>(_descendants.size());
  if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) {
    log("SpriteBatchNode: atlas positions %zd and %zd out of range", oldIndex, newIndex);
    return;
  }
  if (!hasAtlas("swap")) return;
  V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
  std::swap(quads[oldIndex], quads[newIndex]);
  // The displaced sprite gets the vacated index while it is still found at newIndex, so this
  // precedes the exchange of entries. The other sprite already has its new index from
  // assignAtlasIndex.
  _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
  std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// Follows the order of updateAtlasIndex but only writes indexes: quads and _descendants stay where
// they are. Returns the next free index: started at 3 with one childless child on either side of
// zero, it hands out 3, 4 and 5 and returns 6.
ssize_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, ssize_t index) {
  const Vector<Node*>& children = parent->getChildren();
  for (Node* child : children) {
    if (child->getLocalZOrder() < 0) index = rebuildIndexInOrder(static_cast<Sprite*>(child), index);
  }
  // This node takes no slot itself, so when it is the root of the walk only the sprites below it
  // are numbered.
  if (static_cast<Node*>(parent) != this) {
    parent->setAtlasIndex(index);
    ++index;
  }
  for (Node* child : children) {
    if (child->getLocalZOrder() >= 0) index = rebuildIndexInOrder(static_cast<Sprite*>(child), index);
  }
  return index;
}

// Descends through the last child at each level and returns the index of the childless sprite it
// ends at.
ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite) {
  const Vector<Node*>& children = sprite->getChildren();
  if (children.empty()) return sprite->getAtlasIndex();
  return highestAtlasIndexInChild(static_cast<Sprite*>(children.back()));
}

ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite) {
  const Vector<Node*>& children = sprite->getChildren();
  if (children.empty()) return sprite->getAtlasIndex();
  return lowestAtlasIndexInChild(static_cast<Sprite*>(children.front()));
}

// Expects the sprite to be in its parent's list already, since the place depends on the sibling
// before it. At top level it follows that sibling's subtree, or takes 0 when it is the first.
ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z) {
  Node* parent = sprite->getParent();
  if (parent == nullptr) return 0;
  const Vector<Node*>& siblings = parent->getChildren();
  const ssize_t position = siblings.getIndex(sprite);
  Sprite* previous = position > 0 ? static_cast<Sprite*>(siblings.at(position - 1)) : nullptr;

  if (parent == this) return previous == nullptr ? 0 : highestAtlasIndexInChild(previous) + 1;

  auto* parentSprite = static_cast<Sprite*>(parent);
  // A first child below zero takes the parent's own slot, to be inserted in front of it; otherwise
  // it goes right behind. For a parent at 5 that is 5 or 6.
  if (previous == nullptr) return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
  const bool previousBelow = previous->getLocalZOrder() < 0;
  const bool zBelow = z < 0;
  if (previousBelow == zBelow) return highestAtlasIndexInChild(previous) + 1;
  // Reached in a sorted list when the sprite is the first at or above zero after siblings below
  // it, so it comes directly after the parent.
  return parentSprite->getAtlasIndex() + 1;
}

// Adds the sprite to neither _children nor _descendants, so the loop in draw does not reach it
// through this call and its quad is brought up to date here. An index equal to the number of quads
// appends.
void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
  if (!hasAtlas("insertQuadFromSprite")) return;
  if (!_placedSprites.contains(sprite) && !canLink(sprite, "SpriteBatchNode::insertQuadFromSprite: the sprite")) {
    return;
  }
  if (sprite == nullptr || index < 0 || index > _textureAtlas->getTotalQuads()) {
    log("SpriteBatchNode: cannot insert a quad at %zd", index);
    return;
  }
  while (index >= _textureAtlas->getCapacity() ||
         _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
    const ssize_t before = _textureAtlas->getCapacity();
    increaseAtlasCapacity();
    // An atlas that cannot grow any more takes no further quads.
    if (_textureAtlas->getCapacity() <= before) return;
  }
  sprite->setBatchNode(this);
  if (!_placedSprites.contains(sprite)) _placedSprites.pushBack(sprite);
  sprite->setAtlasIndex(index);
  _textureAtlas->insertQuad(&sprite->getQuad(), index);
  // The slot and the index have to be in place before the update, which writes the sprite's quad
  // there.
  sprite->setDirty(true);
  sprite->updateTransform();
}

void SpriteBatchNode::forgetPlacedSprite(Sprite* sprite) { _placedSprites.erase(sprite); }

void SpriteBatchNode::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  _placedSprites.appendTo(nodes);
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int tag) {
  // A sprite the tree refuses (a child elsewhere, or one of this node's ancestors) must not be
  // listed: the list does not keep it alive.
  if (child == nullptr || !canAddChild(child, "SpriteBatchNode::addSpriteWithoutQuad")) return this;
  child->setAtlasIndex(z);
  // Inserts before the first entry whose index is z or more, so the list stays ordered: into 0, 3,
  // 7 a sprite with 3 goes between 0 and 3. Later entries are not renumbered.
  auto position = std::find_if(_descendants.begin(), _descendants.end(),
                               [z](Sprite* sprite) { return sprite->getAtlasIndex() >= z; });
  _descendants.insert(position, child);
  // Calls the base version, since this class's own addChild would insert a quad.
  Node::addChild(child, z, tag);
  // A sort would number the sprites from 0 and overwrite the index chosen above.
  _reorderChildDirty = false;
  return this;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  // The children are never visited: their quads are drawn here.
  if (!_visible || !isVisitableByVisitingCamera()) return;
  sortAllChildren();
  const uint32_t flags = processParentFlags(parentTransform, parentFlags);
  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);
  draw(renderer, _modelViewTransform, flags);
  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  if (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) return;
  const ssize_t count = _children.size();
  for (ssize_t i = 0; i < count; ++i) {
    if (i + kChildrenAhead < count) prefetchForVisit(_children.at(i + kChildrenAhead));
    _children.at(i)->updateTransform();
  }
  _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
  // Queued by address: the command lives in the node, so the node must outlast the renderer's use
  // of it.
  renderer->addCommand(&_batchCommand);
}

}  // namespace gx
