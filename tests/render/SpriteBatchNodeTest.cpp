// The sprite batch node and the atlas node: atlas growth, quads of a sprite subtree in draw
// order, reordering, hidden sprites, children it must refuse, equal z-orders that keep their
// order, and the tile counts and colour of the atlas node.
#include <gtest/gtest.h>

#include <vector>

#include "RenderTestHelpers.h"
#include "2d/AtlasNode.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using gx::Rect;
using gx::Sprite;
using gx::SpriteBatchNode;

namespace {

using gxtest::whiteTexture;

class SpriteBatchNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    texture_ = whiteTexture(16, 16);
    scene_ = engine_.scene();
    batch_ = SpriteBatchNode::createWithTexture(texture_, 0);
    scene_->addChild(batch_);
  }
  // A sprite whose quad is recognisable by its width.
  Sprite* sprite(float width) { return Sprite::createWithTexture(texture_, Rect(0, 0, width, 4)); }
  float quadWidth(ssize_t index) {
    const gx::V3F_C4B_T2F_Quad& quad = batch_->getTextureAtlas()->getQuads()[index];
    return quad.br.vertices.x - quad.bl.vertices.x;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
  gx::Texture2D* texture_ = nullptr;
  gx::Scene* scene_ = nullptr;
  SpriteBatchNode* batch_ = nullptr;
};

TEST_F(SpriteBatchNodeTest, TheAtlasStartsAt29AndGrowsByAThird) {
  EXPECT_EQ(batch_->getTextureAtlas()->getCapacity(), 29);
  for (int i = 0; i < 29; ++i) batch_->addChild(sprite(1));
  EXPECT_EQ(batch_->getTextureAtlas()->getCapacity(), 29);
  batch_->addChild(sprite(1));
  EXPECT_EQ(batch_->getTextureAtlas()->getCapacity(), 40);
  EXPECT_EQ(batch_->getTextureAtlas()->getTotalQuads(), 30);
}

TEST_F(SpriteBatchNodeTest, ASubtreeTakesConsecutiveQuadsAndLeavesTogether) {
  Sprite* first = sprite(1);
  batch_->addChild(first);
  Sprite* parent = sprite(2);
  parent->addChild(sprite(3));
  parent->addChild(sprite(4));
  batch_->addChild(parent);
  Sprite* last = sprite(5);
  batch_->addChild(last);
  ASSERT_EQ(batch_->getDescendants().size(), 5u);
  EXPECT_EQ(parent->getAtlasIndex(), 1);
  EXPECT_EQ(last->getAtlasIndex(), 4);

  engine_.drawFrame();
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(quadWidth(i), static_cast<float>(i + 1)) << i;
  EXPECT_EQ(engine_.drawCalls(), 1);
  EXPECT_EQ(engine_.drawnVertices(), 30);

  parent->retain();
  batch_->removeChild(parent, true);
  EXPECT_EQ(batch_->getTextureAtlas()->getTotalQuads(), 2);
  EXPECT_EQ(last->getAtlasIndex(), 1);
  EXPECT_EQ(batch_->getDescendants().size(), 2u);
  // The sprites left the batch and draw themselves again.
  EXPECT_EQ(parent->getBatchNode(), nullptr);
  EXPECT_EQ(parent->getChildren().at(0)->getParent(), parent);
  EXPECT_EQ(static_cast<Sprite*>(parent->getChildren().at(0))->getBatchNode(), nullptr);
  parent->release();
}

TEST_F(SpriteBatchNodeTest, ANestedSpritesQuadFollowsEveryAncestorsMove) {
  Sprite* parent = sprite(2);
  Sprite* child = sprite(3);
  Sprite* grandchild = sprite(4);
  child->addChild(grandchild);
  parent->addChild(child);
  batch_->addChild(parent);
  parent->setPosition(20, 10);
  child->setPosition(5, 0);
  grandchild->setPosition(3, 0);
  auto lowerLeft = [this](ssize_t index) { return batch_->getTextureAtlas()->getQuads()[index].bl.vertices; };

  // Each sprite's origin sits at its position less half its size (the anchor is the centre).
  engine_.drawFrame();
  EXPECT_FLOAT_EQ(lowerLeft(2).x, 19 + 3.5f + 1);
  EXPECT_FLOAT_EQ(lowerLeft(2).y, 8 - 2 - 2);
  // Only the parent moves: the grandchild's quad is rebuilt from the new chain, not a stale one.
  parent->setPosition(30, 10);
  engine_.drawFrame();
  EXPECT_FLOAT_EQ(lowerLeft(1).x, 29 + 3.5f);
  EXPECT_FLOAT_EQ(lowerLeft(2).x, 29 + 3.5f + 1);
  EXPECT_FLOAT_EQ(lowerLeft(2).y, 4);
}

TEST_F(SpriteBatchNodeTest, AChildMovedBelowZeroIsDrawnBeforeItsParent) {
  Sprite* parent = sprite(1);
  Sprite* child = sprite(2);
  parent->addChild(child);
  batch_->addChild(parent);
  engine_.drawFrame();
  EXPECT_FLOAT_EQ(quadWidth(0), 1);
  EXPECT_FLOAT_EQ(quadWidth(1), 2);

  parent->reorderChild(child, -1);
  engine_.drawFrame();
  EXPECT_EQ(child->getAtlasIndex(), 0);
  EXPECT_EQ(parent->getAtlasIndex(), 1);
  EXPECT_FLOAT_EQ(quadWidth(0), 2);
  EXPECT_FLOAT_EQ(quadWidth(1), 1);
}

// The node's z-order setter stores the value before it asks the parent; the batch node must
// still hear of the change and move the quad.
TEST_F(SpriteBatchNodeTest, SettingAChildsZOrderReordersTheBatch) {
  Sprite* red = sprite(8);
  Sprite* green = sprite(8);
  red->setColor(gx::Color3B(255, 0, 0));
  green->setColor(gx::Color3B(0, 255, 0));
  for (Sprite* each : {red, green}) {
    each->setPosition(20, 20);
    batch_->addChild(each);
  }
  engine_.drawFrame();
  EXPECT_EQ(engine_.pixelAt(20, 20).g, 255) << "the later child is drawn over the earlier";

  red->setLocalZOrder(1);
  engine_.drawFrame();
  EXPECT_EQ(red->getLocalZOrder(), 1);
  EXPECT_EQ(red->getAtlasIndex(), 1);
  EXPECT_EQ(green->getAtlasIndex(), 0);
  EXPECT_EQ(engine_.pixelAt(20, 20).r, 255);
  EXPECT_EQ(engine_.pixelAt(20, 20).g, 0);
}

TEST_F(SpriteBatchNodeTest, SpritesOfEqualZKeepTheirOrderAcrossSorts) {
  std::vector<Sprite*> sprites;
  for (int i = 0; i < 40; ++i) {
    sprites.push_back(sprite(static_cast<float>(i + 1)));
    batch_->addChild(sprites.back());
  }
  engine_.drawFrame();
  // A later add sorts the children again; the earlier ones must not trade places.
  batch_->addChild(sprite(100));
  engine_.drawFrame();
  for (int i = 0; i < 40; ++i) EXPECT_EQ(sprites[static_cast<size_t>(i)]->getAtlasIndex(), i);
  for (int i = 0; i < 40; ++i) EXPECT_FLOAT_EQ(quadWidth(i), static_cast<float>(i + 1));
}

TEST_F(SpriteBatchNodeTest, HiddenSpritesCollapseAndAHiddenBatchDrawsNothing) {
  Sprite* shown = sprite(8);
  shown->setPosition(20, 20);
  batch_->addChild(shown);
  engine_.drawFrame();
  EXPECT_EQ(engine_.drawCalls(), 1);
  EXPECT_EQ(engine_.pixelAt(20, 20).r, 255);

  shown->setVisible(false);
  engine_.drawFrame();
  const gx::V3F_C4B_T2F_Quad& quad = batch_->getTextureAtlas()->getQuads()[0];
  EXPECT_FLOAT_EQ(quad.tr.vertices.x, 0);
  EXPECT_FLOAT_EQ(quad.tr.vertices.y, 0);
  EXPECT_EQ(engine_.pixelAt(20, 20).r, 0);

  shown->setVisible(true);
  batch_->setVisible(false);
  engine_.drawFrame();
  EXPECT_EQ(engine_.drawCalls(), 0);
}

TEST_F(SpriteBatchNodeTest, RefusesWhatItCannotDraw) {
  gxtest::LogCapture logs;
  gx::Node* plain = gx::Node::create();
  batch_->addChild(plain);
  EXPECT_EQ(plain->getParent(), nullptr);
  Sprite* batched = sprite(1);
  batch_->addChild(batched);
  batched->addChild(gx::Node::create());
  EXPECT_EQ(batched->getChildrenCount(), 0);

  // A sprite whose subtree would not fit in one atlas stays out, and the atlas stays sound.
  Sprite* big = sprite(1);
  for (ssize_t i = 0; i < gx::TextureAtlas::MAX_CAPACITY; ++i) big->addChild(sprite(1));
  batch_->addChild(big);
  EXPECT_EQ(big->getParent(), nullptr);
  EXPECT_EQ(batch_->getTextureAtlas()->getTotalQuads(), 1);
  EXPECT_TRUE(logs.contains("do not fit"));

  EXPECT_EQ(SpriteBatchNode::create("no_such_image.png"), nullptr);
}

// The sprites a subclass places itself join the list of descendants, which does not keep them
// alive: a sprite the tree refuses (one of the batch node's ancestors, one with another parent)
// stays out of the list, and the batch node draws on once that sprite is freed.
TEST_F(SpriteBatchNodeTest, ASpritePlacedWithoutAQuadIsListedOnlyWhenTheTreeTakesIt) {
  Sprite* holder = sprite(1);  // a sprite not under a batch takes any child
  holder->retain();
  batch_->retain();
  batch_->removeFromParent();
  holder->addChild(batch_);
  Sprite* elsewhere = sprite(2);
  elsewhere->retain();
  Sprite* taken = sprite(3);
  elsewhere->addChild(taken);
  gxtest::LogCapture logs;
  batch_->addSpriteWithoutQuad(holder, 0, 0);
  EXPECT_TRUE(logs.contains(
      "SpriteBatchNode::addSpriteWithoutQuad: the child is this node, one of its ancestors or draws one"));
  batch_->addSpriteWithoutQuad(taken, 0, 0);
  EXPECT_TRUE(
      logs.contains("SpriteBatchNode::addSpriteWithoutQuad: the child is null or already has a parent"));
  EXPECT_TRUE(batch_->getDescendants().empty());
  EXPECT_EQ(batch_->getChildrenCount(), 0);

  Sprite* placed = sprite(4);
  batch_->addSpriteWithoutQuad(placed, 0, 7);
  EXPECT_EQ(placed->getParent(), batch_);
  ASSERT_EQ(batch_->getDescendants().size(), 1u);

  // The refused sprites go; the batch node goes on drawing what it holds.
  batch_->removeFromParent();
  holder->release();
  elsewhere->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  scene_->addChild(batch_);
  batch_->release();
  engine_.drawFrame();
  EXPECT_EQ(batch_->getDescendants().size(), 1u);
}

TEST_F(SpriteBatchNodeTest, SpritesThatOutliveTheirBatchNodeDrawThemselves) {
  Sprite* kept = sprite(6);
  batch_->addChild(kept);
  kept->retain();
  batch_->removeFromParent();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the batch node is gone
  EXPECT_EQ(kept->getBatchNode(), nullptr);
  EXPECT_EQ(kept->getTextureAtlas(), nullptr);
  kept->removeFromParent();
  kept->addChild(gx::Node::create());
  kept->setColor(gx::Color3B(1, 2, 3));
  scene_->addChild(kept);
  engine_.drawFrame();
  EXPECT_EQ(engine_.drawCalls(), 1);
  kept->release();
}

// An atlas node made from a texture (the engine makes them only through subclasses).
class TestAtlasNode : public gx::AtlasNode {
 public:
  static TestAtlasNode* make(gx::Texture2D* texture, int width, int height, int items) {
    auto* node = new TestAtlasNode();
    node->autorelease();
    return node->initWithTexture(texture, width, height, items) ? node : nullptr;
  }
};

TEST(AtlasNodeTest, CountsTilesAndKeepsTheUnmodifiedColour) {
  gxtest::SceneHarness engine(64, 64, gxtest::SceneHarness::View::Flat2D);
  ASSERT_TRUE(engine.ok());
  TestAtlasNode* tiles = TestAtlasNode::make(whiteTexture(512, 256), 32, 32, 10);
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->getItemsPerRow(), 16);
  EXPECT_EQ(tiles->getItemsPerColumn(), 8);
  EXPECT_EQ(tiles->getQuadsToDraw(), 10);

  // Decoded PNG files are premultiplied: the colour shown carries the opacity.
  gx::Texture2D* premultiplied =
      engine.director()->getTextureCache()->addImage(gxtest::dataPath("sprite/sheet.png"));
  ASSERT_NE(premultiplied, nullptr);
  ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
  TestAtlasNode* node = TestAtlasNode::make(premultiplied, 8, 8, 4);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->isOpacityModifyRGB());
  node->setOpacity(128);
  node->setColor(gx::Color3B(255, 255, 255));
  EXPECT_EQ(node->getDisplayedColor(), gx::Color3B(128, 128, 128));
  EXPECT_EQ(node->getColor(), gx::Color3B(255, 255, 255));

  gxtest::LogCapture logs;
  EXPECT_EQ(TestAtlasNode::make(premultiplied, 0, 8, 4), nullptr);
  EXPECT_TRUE(logs.contains("AtlasNode: needs a texture, a positive tile size"));
  EXPECT_EQ(gx::AtlasNode::create("no_such_image.png", 8, 8, 4), nullptr);
  EXPECT_TRUE(logs.contains("AtlasNode: cannot load \"no_such_image.png\""));
}

}  // namespace
