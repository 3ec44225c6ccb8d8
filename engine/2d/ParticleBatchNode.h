// Draws the particles of all its child systems with one batch command: the children share
// one texture atlas (one texture, one blend function, one program), in which each child owns
// a contiguous range of quads as long as its total particles. The ranges follow the children
// order (local z-order, then order of addition) without gaps. The children keep simulating
// on their own schedule and write their quads into their range; the batch node never visits
// them. The atlas grows on demand (up to TextureAtlas::MAX_CAPACITY quads; a child that would
// not fit is refused, logged) and never shrinks.
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/Protocols.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/BatchCommand.h"
#include "renderer/TextureAtlas.h"

namespace gx {

class ParticleSystem;
class Texture2D;
class TextureAtlas;

class ParticleBatchNode : public Node, public TextureProtocol {
 public:
  // The capacity scripts get when they name none.
  static const int DEFAULT_CAPACITY = 500;

  static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);
  static ParticleBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);

  bool initWithTexture(Texture2D* texture, int capacity);
  bool initWithFile(const std::string& fileImage, int capacity);

  // Children must be quad particle systems without a parent; anything else is refused
  // (logged) and changes nothing.
  using Node::addChild;
  void addChild(Node* child, int zOrder, int tag) override;
  void addChild(Node* child, int zOrder, const std::string& name) override;
  // Both addChild forms end here: the system goes before the first child of a greater
  // z-order and its range into the atlas there.
  void addChildByTagOrName(ParticleSystem* child, int zOrder, int tag, const std::string& name, bool setTag);
  // Makes room for the system's range at `index` (0 .. total quads) and renumbers the
  // children's ranges.
  void insertChild(ParticleSystem* system, int index);

  void removeChild(Node* child, bool cleanup) override;
  void removeChildAtIndex(int index, bool doCleanup);
  void removeAllChildrenWithCleanup(bool doCleanup) override;
  void reorderChild(Node* child, int zOrder) override;

  // Hides one quad of the atlas (a particle that died).
  void disableParticle(int particleIndex);

  // Whether the atlas can take `extraQuads` more quads (logged when not).
  bool hasRoomFor(int extraQuads) const;
  // Resizes a child's range from `oldTotal` quads to its current total particles, emptied,
  // and moves the ranges after it.
  void resizeChildRange(ParticleSystem* child, int oldTotal);

  TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
  void setTextureAtlas(TextureAtlas* atlas);

  // --- TextureProtocol ------------------------------------------------------------------
  Texture2D* getTexture() const override;
  void setTexture(Texture2D* texture) override;
  void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
  const BlendFunc& getBlendFunc() const override { return _blendFunc; }

  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

  std::string getDescription() const override;

 protected:
  ParticleBatchNode() = default;
  ~ParticleBatchNode() override;

  // The child as a quad system that may join, or null (logged).
  ParticleSystem* acceptChild(Node* child) const;
  // The index in the children list before which a child of z-order `zOrder` goes.
  ssize_t insertionPosition(int zOrder, const Node* ignored) const;
  // Gives every child the sum of the total particles of the children before it.
  void updateAllAtlasIndexes();

  RefPtr<TextureAtlas> _textureAtlas;
  BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  BatchCommand _batchCommand;  // reused every frame

 private:
  ParticleBatchNode(const ParticleBatchNode&) = delete;
  ParticleBatchNode& operator=(const ParticleBatchNode&) = delete;
};

}  // namespace gx
