/*
 * Keeps three things in step: the sorted child list, the atlas index of each system, and the quads
 * in the shared atlas. A new system passes acceptChild, enters the list at insertionPosition and
 * only then gets its range from insertChild, because the renumbering in updateAllAtlasIndexes
 * walks the list. Removing, reordering and resizing also shift quads and then renumber, so an
 * index that is still needed has to be read before that. setBatchNode ties a system to the node
 * once the list holds it and unties it before it leaves. Drawing is one command over the whole
 * atlas.
 */
#include "2d/ParticleBatchNode.h"

#include <new>

#include "2d/ParticleSystemQuad.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/ListWalk.h"
#include "base/RefPtr.h"
#include "base/StringUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace gx {

namespace {

// Every child passed the admission check, so it is a particle system.
ParticleSystem* asSystem(Node* child) {
  return static_cast<ParticleSystem*>(child);
}

// Grows the atlas to hold `quads` quads; new slots come zeroed, that is empty.
bool reserveAtlas(TextureAtlas* atlas, ssize_t quads) {
  if (quads <= atlas->getCapacity()) return true;
  if (atlas->resizeCapacity(quads)) return true;
  log("ParticleBatchNode: cannot grow the atlas to %zd quads", quads);
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
  return createFrom(new (std::nothrow) ParticleBatchNode(), [&](ParticleBatchNode* batchNode) {
    return batchNode->initWithTexture(texture, capacity);
  });
}

ParticleBatchNode* ParticleBatchNode::create(const std::string& fileImage, int capacity) {
  Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(fileImage);
  if (texture == nullptr) log("ParticleBatchNode: cannot load \"%s\"", fileImage.c_str());
  return createWithTexture(texture, capacity);
}

// The child list belongs to Node, whose destructor runs after this one, so it can still be walked
// here.
ParticleBatchNode::~ParticleBatchNode() {
  // Systems that outlive the node (held elsewhere) draw themselves again instead of
  // writing into a freed atlas.
  for (Node* child : _children) asSystem(child)->setBatchNode(nullptr);
  _textureAtlas.reset();
}

// The atlas is built in a local first, so a failure leaves the node's members as they were. The
// blend function set here lasts until the first child brings its own.
bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity) {
  auto* atlas = new (std::nothrow) TextureAtlas();
  if (atlas == nullptr || !atlas->initWithTexture(texture, capacity)) {
    log("ParticleBatchNode: cannot make an atlas of %d quads", capacity);
    GX_SAFE_RELEASE(atlas);
    return false;
  }
  _textureAtlas = RefPtr<TextureAtlas>::adopt(atlas);  // made here: its one reference
  _children.reserve(capacity);
  _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  setGLProgramState(
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
  return true;
}

bool ParticleBatchNode::initWithFile(const std::string& fileImage, int capacity) {
  return initWithTexture(_director->getTextureCache()->addImage(fileImage), capacity);
}

std::string ParticleBatchNode::getDescription() const {
  return StringUtils::format("<ParticleBatchNode | Tag = %d>", _tag);
}

// ---------------------------------------------------------------------------
// Texture, atlas, drawing
// ---------------------------------------------------------------------------

Texture2D* ParticleBatchNode::getTexture() const {
  return _textureAtlas->getTexture();
}

// Only the premultiplied default is replaced, when the new texture has no premultiplied alpha; a
// blend function chosen otherwise stays. The switch goes one way: a premultiplied texture set
// later does not bring the default back.
void ParticleBatchNode::setTexture(Texture2D* texture) {
  _textureAtlas->setTexture(texture);
  if (texture != nullptr && !texture->hasPremultipliedAlpha() &&
      _blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
  }
}

void ParticleBatchNode::setTextureAtlas(TextureAtlas* atlas) {
  if (atlas == _textureAtlas) return;
  _textureAtlas = atlas;
}

// The node's own transform is on the director's stack while draw runs and is popped after, so the
// caller finds the stack as it left it.
void ParticleBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  // The children write into the atlas from their updates; they are never visited.
  if (!_visible || !isVisitableByVisitingCamera()) return;
  const uint32_t flags = processParentFlags(parentTransform, parentFlags);
  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);
  draw(renderer, _modelViewTransform, flags);
  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

void ParticleBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // The total counts whole ranges, not live particles, so it is zero when no child has a range,
  // not when the particles have died.
  if (_textureAtlas->getTotalQuads() == 0) return;
  _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
  // The renderer receives the address of a member, so the node has to live until the queued
  // command has been carried out.
  renderer->addCommand(&_batchCommand);
}

// The index counts from the start of the atlas, so a system adds its own atlas index to the
// particle's. Putting all four corners on one x and y leaves a quad without area; its colours and
// texture coordinates stay.
void ParticleBatchNode::disableParticle(int particleIndex) {
  if (particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity()) return;
  V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
  quad.br.vertices.x = quad.br.vertices.y = 0.0f;
  quad.tr.vertices.x = quad.tr.vertices.y = 0.0f;
  quad.tl.vertices.x = quad.tl.vertices.y = 0.0f;
  quad.bl.vertices.x = quad.bl.vertices.y = 0.0f;
}

// ---------------------------------------------------------------------------
// Atlas ranges
// ---------------------------------------------------------------------------

bool ParticleBatchNode::hasRoomFor(int extraQuads) const {
  const ssize_t needed = _textureAtlas->getTotalQuads() + extraQuads;
  if (needed <= TextureAtlas::MAX_CAPACITY) return true;
  log("ParticleBatchNode: %zd quads do not fit in one atlas (at most %zd)", needed,
      TextureAtlas::MAX_CAPACITY);
  return false;
}

// The system must already be in the child list, since the renumbering at the end walks that list.
// Example: children of 3 and 5 quads, and a system of 4 inserted at index 3. Quads 3 to 7 move to
// 7 to 11, the total goes from 8 to 12, and the indexes become 0, 3 and 7.
void ParticleBatchNode::insertChild(ParticleSystem* system, int index) {
  const ssize_t totalQuads = _textureAtlas->getTotalQuads();
  if (system == nullptr || index < 0 || index > totalQuads) {
    log("ParticleBatchNode::insertChild: index %d is outside 0..%zd", index, totalQuads);
    return;
  }
  const int count = system->getTotalParticles();
  // Both checks come before the first change, so a refused range leaves the quads and the total
  // alone.
  if (!hasRoomFor(count) || !reserveAtlas(_textureAtlas, totalQuads + count)) return;
  system->setAtlasIndex(index);
  // Every range from the index on moves up, also when the new range ends exactly where the
  // used quads end (a range inserted before the last child).
  if (index < totalQuads) {
    // Moved while the total still counts only the old quads; it is raised afterwards.
    _textureAtlas->moveQuadsFromIndex(index, index + count);
    _textureAtlas->setDirty(true);
  }
  _textureAtlas->increaseTotalQuadsWith(count);
  updateAllAtlasIndexes();
}

// The child must already report its new total but still have its old atlas index. Growing from 4
// to 6 at index 3 with 12 quads in use moves the quads from 7 on to 9 and makes the total 14.
// Shrinking from 4 to 1 removes the 3 quads at index 4, and the quads behind them close up.
void ParticleBatchNode::resizeChildRange(ParticleSystem* child, int oldTotal) {
  if (_children.getIndex(child) < 0) return;
  const int newTotal = child->getTotalParticles();
  const ssize_t index = child->getAtlasIndex();
  const ssize_t totalQuads = _textureAtlas->getTotalQuads();
  if (newTotal > oldTotal) {
    const ssize_t extra = newTotal - oldTotal;
    if (!reserveAtlas(_textureAtlas, totalQuads + extra)) return;
    if (index + oldTotal < totalQuads) _textureAtlas->moveQuadsFromIndex(index + oldTotal, index + newTotal);
    _textureAtlas->increaseTotalQuadsWith(extra);
  } else if (newTotal < oldTotal) {
    _textureAtlas->removeQuadsAtIndex(index + newTotal, oldTotal - newTotal);
    // The slots just past the new total still hold leftovers of the quads that closed up, so they
    // are emptied.
    _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), oldTotal - newTotal);
  }
  // The whole range is cleared, the surviving part too, so the system has to write its quads
  // again.
  _textureAtlas->fillWithEmptyQuadsFromIndex(index, newTotal);
  _textureAtlas->setDirty(true);
  updateAllAtlasIndexes();
}

// Totals of 3, 4 and 5 give indexes 0, 3 and 7. Only the numbers change here: the caller has to
// move the quads so that they match.
void ParticleBatchNode::updateAllAtlasIndexes() {
  int index = 0;
  for (Node* child : _children) {
    ParticleSystem* system = asSystem(child);
    system->setAtlasIndex(index);
    index += system->getTotalParticles();
  }
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

ParticleSystem* ParticleBatchNode::acceptChild(Node* child) const {
  // Each refusal happens before the list or the atlas is touched. The type check matters because
  // asSystem later casts the children without one.
  if (!canAddChild(child, "ParticleBatchNode::addChild")) return nullptr;
  auto* system = dynamic_cast<ParticleSystemQuad*>(child);
  if (system == nullptr) {
    log("ParticleBatchNode::addChild: only quad particle systems can be added");
    return nullptr;
  }
  return hasRoomFor(system->getTotalParticles()) ? system : nullptr;
}

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag) {
  if (ParticleSystem* system = acceptChild(child)) addChildByTagOrName(system, zOrder, tag, "", true);
}

void ParticleBatchNode::addChild(Node* child, int zOrder, const std::string& name) {
  if (ParticleSystem* system = acceptChild(child)) addChildByTagOrName(system, zOrder, 0, name, false);
}

// Children of equal z-order are passed over, so a newcomer goes after them: among z-orders 0, 1,
// 1, 2 a new 1 gets position 3. The ignored child is not compared but still counted, so the result
// is an index into the list as it stands, with that child in it.
ssize_t ParticleBatchNode::insertionPosition(int zOrder, const Node* ignored) const {
  ssize_t position = 0;
  for (Node* child : _children) {
    if (child != ignored && child->getLocalZOrder() > zOrder) return position;
    ++position;
  }
  return position;
}

void ParticleBatchNode::addChildByTagOrName(ParticleSystem* candidate, int zOrder, int tag,
                                            const std::string& name, bool setTag) {
  // Checked here as well: scripts may call this directly.
  ParticleSystem* child = acceptChild(candidate);
  if (child == nullptr) return;
  // The first child decides the blend function; later ones are drawn with it.
  if (_children.empty()) setBlendFunc(child->getBlendFunc());

  // Found before the child's z-order is set, which is safe for the sorting because the child is
  // not in the list yet.
  const ssize_t position = insertionPosition(zOrder, nullptr);
  _children.insert(position, child);
  ListWalk::inserted(&_children, position);
  if (setTag) {
    child->setTag(tag);
  } else {
    child->setName(name);
  }
  child->_setLocalZOrder(zOrder);
  adopt(child, this);
  // The list stays sorted by z-order, then arrival: what the node's own sort would make.
  child->setOrderOfArrival(s_globalOrderOfArrival++);
  enterAddedChild(child);

  // The first child starts at 0, any other where the range before it ends: a previous system at
  // index 3 with 4 particles gives 7.
  int atlasIndex = 0;
  if (position > 0) {
    ParticleSystem* previous = asSystem(_children.at(position - 1));
    atlasIndex = previous->getAtlasIndex() + previous->getTotalParticles();
  }
  insertChild(child, atlasIndex);
  // Comes last, when the steps that assign the range have run, because a system with a batch node
  // writes into the atlas.
  child->setBatchNode(this);
}

// Moves the child in the list and its quads in the atlas. Example: A, B and C have z-orders 0, 1
// and 2, and A is set to 1. The place found is 2, counted with A still in the list, and becomes 1
// once A is out, giving B, A, C. If the place stays the same, only the z-order changes.
void ParticleBatchNode::reorderChild(Node* child, int zOrder) {
  if (child == nullptr || zOrder == child->getLocalZOrder()) return;
  const ssize_t oldPosition = _children.getIndex(child);
  if (oldPosition < 0) return;
  ssize_t newPosition = insertionPosition(zOrder, child);
  // The child's own removal closes a gap before the place found.
  if (oldPosition < newPosition) --newPosition;

  if (oldPosition != newPosition) {
    ParticleSystem* system = asSystem(child);
    // This reference keeps the child alive between its erase and its insert.
    child->retain();
    _children.erase(oldPosition);
    ListWalk::erased(&_children, oldPosition);
    _children.insert(newPosition, child);
    ListWalk::inserted(&_children, newPosition);
    child->release();
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // Read before the renumbering overwrites it. With A of 3 quads and B of 4 trading places, A's
    // block moves from 0 to 4.
    const int oldAtlasIndex = system->getAtlasIndex();
    updateAllAtlasIndexes();
    _textureAtlas->moveQuadsFromIndex(oldAtlasIndex, system->getTotalParticles(), system->getAtlasIndex());
    system->updateWithNoTime();
  }
  // Node's setter: the system's own one would come back here.
  child->Node::setLocalZOrder(zOrder);
}

// The total and the index are read while the child is sure to exist. Taking 4 quads at index 3 out
// of 12 slides the last 5 down to 3, and the 4 slots from 8 on are emptied so that no old
// particles remain in them.
void ParticleBatchNode::removeChild(Node* child, bool cleanup) {
  if (child == nullptr || _children.getIndex(child) < 0) return;
  ParticleSystem* system = asSystem(child);
  const int count = system->getTotalParticles();
  _textureAtlas->removeQuadsAtIndex(system->getAtlasIndex(), count);
  _textureAtlas->fillWithEmptyQuadsFromIndex(_textureAtlas->getTotalQuads(), count);
  system->setBatchNode(nullptr);
  // The child may be freed here (a system that removes itself when done): not touched after.
  Node::removeChild(child, cleanup);
  // Runs after the child has left the list, so its total no longer counts towards the ranges
  // behind it.
  updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChildAtIndex(int index, bool doCleanup) {
  if (index < 0 || index >= _children.size()) return;
  removeChild(_children.at(index), doCleanup);
}

// The systems are detached while the list still names them, and before the quads they wrote are
// dropped.
void ParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup) {
  for (Node* child : _children) asSystem(child)->setBatchNode(nullptr);
  // Emptied before the children's handlers run: a system they add keeps its quads.
  _textureAtlas->removeAllQuads();
  Node::removeAllChildrenWithCleanup(doCleanup);
}

}  // namespace gx
