// A sprite batch node draws a whole subtree of sprites of one texture with one batch
// command. It owns a texture atlas in which every descendant sprite keeps its quad at an
// index that follows the draw order; when the order changes it sorts the children and moves
// quads so that the atlas order is the draw order again, and every frame it lets its children
// write their transformed quads into the atlas before it queues the command. The atlas holds
// at most TextureAtlas::MAX_CAPACITY quads; a sprite that would not fit is refused (logged).
// A subclass may run without an atlas (a label that draws a system font, or no text yet): then
// what would read or change the atlas is refused with a logged message, and nothing is drawn
// from it.
#pragma once

#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "base/Protocols.h"
#include "base/Types.h"
#include "renderer/BatchCommand.h"

namespace gx {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
 public:
  // The capacity used when 0 is asked for.
  static const int DEFAULT_CAPACITY = 29;

  static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
  static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

  bool initWithTexture(Texture2D* texture, ssize_t capacity);
  bool initWithFile(const std::string& fileImage, ssize_t capacity);
  bool init() override;

  TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
  // Takes another atlas (retained); null is refused, the node always draws from one.
  void setTextureAtlas(TextureAtlas* textureAtlas);
  // Every sprite under the node, in atlas order (entry i has atlas index i).
  const std::vector<Sprite*>& getDescendants() const { return _descendants; }

  // Grows the atlas by a third (and 1).
  void increaseAtlasCapacity();
  // Grows the atlas until it has room for `count` more quads; false (logged) when it cannot.
  bool reserveQuads(ssize_t count);
  void removeChildAtIndex(ssize_t index, bool doCleanup);

  // Gives the sprite and its sprite children quads at the end of the atlas.
  void appendChild(Sprite* sprite);
  // Takes the sprite and its children out of the atlas; they draw themselves again.
  void removeSpriteFromAtlas(Sprite* sprite);

  // Gives a sprite subtree consecutive atlas positions in draw order.
  void updateAtlasIndex(Sprite* sprite, ssize_t* curIndex);
  ssize_t rebuildIndexInOrder(Sprite* parent, ssize_t index);
  ssize_t highestAtlasIndexInChild(Sprite* sprite);
  ssize_t lowestAtlasIndexInChild(Sprite* sprite);
  ssize_t atlasIndexForChild(Sprite* sprite, int z);
  void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

  // For subclasses that place sprites themselves (tile layers): the quad goes in at `index`
  // without the sprite joining the tree, or the sprite joins the tree without a quad. A sprite
  // placed so is held by this node, which it names, until it names another or this node goes
  // (which tells it first); one that is this node or one of its ancestors, or leads back to
  // one, is refused, logged.
  void insertQuadFromSprite(Sprite* sprite, ssize_t index);
  // Lets go of a sprite placed by insertQuadFromSprite that names another batch node, or none.
  void forgetPlacedSprite(Sprite* sprite);
  virtual SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);

  // --- TextureProtocol ------------------------------------------------------------------
  Texture2D* getTexture() const override;
  void setTexture(Texture2D* texture) override;
  void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
  const BlendFunc& getBlendFunc() const override { return _blendFunc; }

  // --- node overrides -------------------------------------------------------------------
  std::string getDescription() const override;
  // The sprites placed by insertQuadFromSprite, as links (see NodeLink.h).
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;
  using Node::addChild;
  void addChild(Node* child, int zOrder, int tag) override;
  void addChild(Node* child, int zOrder, const std::string& name) override;
  void removeChild(Node* child, bool cleanup) override;
  void removeAllChildrenWithCleanup(bool cleanup) override;
  void reorderChild(Node* child, int zOrder) override;
  void sortAllChildren() override;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

 protected:
  // Out of line: the placed sprites' list needs the sprite class, which this header only declares.
  SpriteBatchNode();
  ~SpriteBatchNode() override;

  void updateBlendFunc();
  // Whether the node has an atlas; without one, `function` is refused (logged).
  bool hasAtlas(const char* function) const;
  // Exchanges the quads and descendant entries at two atlas positions.
  void swap(ssize_t oldIndex, ssize_t newIndex);
  // Gives a sprite atlas position *curIndex (moving the quad there) and advances it.
  void assignAtlasIndex(Sprite* sprite, ssize_t* curIndex);
  // Whether `child` may join: a sprite without a parent whose subtree fits in the atlas.
  bool acceptsChild(Node* child);

  template <class Init>
  static SpriteBatchNode* createWith(Init init);

  TextureAtlas* _textureAtlas = nullptr;  // owned (one reference)
  BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  BatchCommand _batchCommand;         // reused every frame
  std::vector<Sprite*> _descendants;  // every sprite below, in atlas order; not retained
  // The sprites insertQuadFromSprite placed that name this node, retained: each tells this node
  // when it stops naming it, and this node tells each when it goes.
  NodeLinkList<Sprite> _placedSprites;

 private:
  SpriteBatchNode(const SpriteBatchNode&) = delete;
  SpriteBatchNode& operator=(const SpriteBatchNode&) = delete;
};

// The number of sprites in a subtree (the sprite and every sprite below it).
ssize_t countSpritesInSubtree(Node* node);

}  // namespace gx
