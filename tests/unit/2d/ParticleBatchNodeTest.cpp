// The particle batch node: children ordered by z-order with consecutive atlas ranges,
// reordering and removal that keep every other child's quads, an insertion just before the
// last child, the blend function of the first child, refused children, particles written
// into their range and hidden when they die, ranges that follow a changed particle count,
// and children that leave (or outlive) the batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "2d/Node.h"
#include "2d/ParticleBatchNode.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "renderer/TextureAtlas.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "unit/2d/ParticleTestSupport.h"

using gx::ParticleBatchNode;
using gx::ParticleSystemQuad;
using gx::V3F_C4B_T2F_Quad;

namespace {

// Each test gets a new fixture object, so the atlas starts empty every time. The raw pointers own
// nothing: a test that must outlast a removal or a cleared autorelease pool retains the system
// itself.
class ParticleBatchNodeTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body. Hanging the batch on the scene keeps it
  // alive when a test clears the autorelease pool.
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    texture_ = gxtest::solidTexture(4, 4, true);
    // Room for 10 quads is less than most tests need, so adding children also exercises the growth
    // of the atlas.
    batch_ = ParticleBatchNode::createWithTexture(texture_, 10);
    engine_.scene()->addChild(batch_);
  }

  // Settings that make results exact: a 10 s life outlasts the 0.1 s updates, white colours give
  // 255 in each channel, and a constant size of 2 puts the corners one unit from the particle's
  // centre.
  ParticleSystemQuad* system(int total) {
    ParticleSystemQuad* created = ParticleSystemQuad::createWithTotalParticles(total);
    created->setTexture(texture_);
    created->setLife(10.0f);
    created->setDuration(gx::ParticleSystem::DURATION_INFINITY);
    created->setEndSize(gx::ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    created->setStartSize(2.0f);
    created->setStartColor(gx::Color4F(1, 1, 1, 1));
    created->setEndColor(gx::Color4F(1, 1, 1, 1));
    return created;
  }

  // Fetched afresh on each call, because an added child can make the atlas grow and a kept pointer
  // might then refer to the old array.
  V3F_C4B_T2F_Quad* quads() { return batch_->getTextureAtlas()->getQuads(); }
  ssize_t totalQuads() { return batch_->getTextureAtlas()->getTotalQuads(); }

  // Marks every quad of the child's range with `mark`, so moves of the range can be followed.
  void mark(gx::ParticleSystem* child, uint8_t mark) {
    // Only the red byte of one corner is written. The index is read at the time of the call, so
    // the child must already have its range in the batch.
    for (int i = 0; i < child->getTotalParticles(); ++i)
      quads()[child->getAtlasIndex() + i].tl.colors.r = mark;
  }
  // Whether every quad of the child's range carries `mark`.
  bool carries(gx::ParticleSystem* child, uint8_t mark) {
    // Uses the child's current index. If the batch updated the index without moving the quads, or
    // the other way round, the marks would no longer match.
    for (int i = 0; i < child->getTotalParticles(); ++i) {
      if (quads()[child->getAtlasIndex() + i].tl.colors.r != mark) return false;
    }
    return true;
  }
  // The totals double as identities: tests give their systems different counts, so the list shows
  // the child order without comparing pointers.
  std::vector<int> childTotals() {
    std::vector<int> totals;
    for (gx::Node* child : batch_->getChildren()) {
      totals.push_back(static_cast<gx::ParticleSystem*>(child)->getTotalParticles());
    }
    return totals;
  }
  // Listed in child order, so with childTotals() it shows whether ranges are gapless: each index
  // should equal the sum of the totals before it.
  std::vector<int> atlasIndexes() {
    std::vector<int> indexes;
    for (gx::Node* child : batch_->getChildren()) {
      indexes.push_back(static_cast<gx::ParticleSystem*>(child)->getAtlasIndex());
    }
    return indexes;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
  gx::Texture2D* texture_ = nullptr;
  ParticleBatchNode* batch_ = nullptr;
};

TEST_F(ParticleBatchNodeTest, ChildrenFollowTheirZOrderWithConsecutiveRanges) {
  batch_->addChild(system(100), 0);
  batch_->addChild(system(50), 0);
  batch_->addChild(system(30), -1);
  EXPECT_EQ(childTotals(), (std::vector<int>{30, 100, 50}));
  // Z-order -1 goes first and equal z-orders keep their order of insertion. The starts are running
  // sums: 0, then 30, then 30 + 100 = 130.
  EXPECT_EQ(atlasIndexes(), (std::vector<int>{0, 30, 130}));
  EXPECT_EQ(totalQuads(), 180);
  EXPECT_GE(batch_->getTextureAtlas()->getCapacity(), 180);
}

TEST_F(ParticleBatchNodeTest, ReorderingMovesOneRangeAndKeepsTheOthersContent) {
  ParticleSystemQuad* hundred = system(100);
  ParticleSystemQuad* fifty = system(50);
  ParticleSystemQuad* thirty = system(30);
  batch_->addChild(hundred, 0);
  batch_->addChild(fifty, 0);
  batch_->addChild(thirty, -1);
  mark(hundred, 1);
  mark(fifty, 2);
  mark(thirty, 3);

  // The 30 quads go from 0..29 to 150..179 and the two other ranges slide down by 30. The marks
  // prove that the quads travelled with their indexes.
  batch_->reorderChild(thirty, 5);
  EXPECT_EQ(childTotals(), (std::vector<int>{100, 50, 30}));
  EXPECT_EQ(atlasIndexes(), (std::vector<int>{0, 100, 150}));
  EXPECT_EQ(thirty->getLocalZOrder(), 5);
  EXPECT_TRUE(carries(hundred, 1) && carries(fifty, 2) && carries(thirty, 3));

  // The system's own setter reaches the batch before the z-order is stored.
  thirty->setLocalZOrder(-1);
  EXPECT_EQ(childTotals(), (std::vector<int>{30, 100, 50}));
  EXPECT_EQ(atlasIndexes(), (std::vector<int>{0, 30, 130}));
  EXPECT_EQ(thirty->getLocalZOrder(), -1);
  EXPECT_TRUE(carries(hundred, 1) && carries(fifty, 2) && carries(thirty, 3));

  batch_->reorderChild(fifty, 0);  // the same z-order: nothing moves
  EXPECT_EQ(childTotals(), (std::vector<int>{30, 100, 50}));
}

TEST_F(ParticleBatchNodeTest, RemovingTheMiddleChildMovesTheLastDownAndEmptiesTheTail) {
  ParticleSystemQuad* first = system(20);
  ParticleSystemQuad* middle = system(50);
  ParticleSystemQuad* last = system(30);
  batch_->addChild(first);
  batch_->addChild(middle);
  batch_->addChild(last);
  mark(first, 1);
  mark(middle, 2);
  mark(last, 3);

  // The batch gives up its reference on removal. This one keeps the system valid for the checks on
  // its state afterwards.
  middle->retain();
  batch_->removeChild(middle, true);
  EXPECT_EQ(childTotals(), (std::vector<int>{20, 30}));
  // The last range started at 20 + 50 = 70 and closes the gap of 50 left by the middle one, so it
  // now starts at 20.
  EXPECT_EQ(last->getAtlasIndex(), 20);
  EXPECT_EQ(totalQuads(), 50);
  EXPECT_TRUE(carries(first, 1) && carries(last, 3));
  // Slots 50..99 lie past the new total but inside the room the atlas took for 100 quads. They
  // held marks 2 and 3, so a zero shows they were cleared and not just left out of the count.
  for (int i = 50; i < 100; ++i) EXPECT_EQ(quads()[i].tl.colors.r, 0) << "freed quad " << i;
  EXPECT_EQ(middle->getBatchNode(), nullptr);
  EXPECT_NE(middle->getQuads(), nullptr) << "it draws itself again";
  middle->release();
}

TEST_F(ParticleBatchNodeTest, ARangeInsertedJustBeforeTheLastChildPushesItsQuadsUp) {
  ParticleSystemQuad* low = system(100);
  ParticleSystemQuad* high = system(50);
  batch_->addChild(low, 0);
  batch_->addChild(high, 2);
  mark(high, 7);
  // 100 + 50 equals the quads in use: the last child's quads must still move up.
  batch_->addChild(system(50), 1);
  // The new range takes 100..149 and the last child moves from there to 150..199. Its mark of 7
  // must be found at the new place.
  EXPECT_EQ(atlasIndexes(), (std::vector<int>{0, 100, 150}));
  EXPECT_TRUE(carries(high, 7));
}

TEST_F(ParticleBatchNodeTest, TheFirstChildDecidesTheBlendFunction) {
  ParticleSystemQuad* additive = system(1);
  additive->setBlendAdditive(true);
  batch_->addChild(additive);
  EXPECT_EQ(batch_->getBlendFunc(), gx::BlendFunc::ADDITIVE);
  // This system is left with its own blend. If each added child set the batch's blend function,
  // the second check would no longer see ADDITIVE.
  ParticleSystemQuad* plain = system(1);
  batch_->addChild(plain);
  EXPECT_EQ(batch_->getBlendFunc(), gx::BlendFunc::ADDITIVE);
}

TEST_F(ParticleBatchNodeTest, ChildrenItCannotTakeAreRefusedAndChangeNothing) {
  batch_->addChild(system(5));
  gx::Node* adopted = gx::Node::create();
  // Given to another node first, so the batch meets a child of the right type whose only obstacle
  // is its parent.
  ParticleSystemQuad* owned = system(1);
  adopted->addChild(owned);
  struct Case {
    const char* name;
    gx::Node* child;
    const char* message;
  };
  for (const Case& c :
       {Case{"a plain node", gx::Node::create(), "only quad particle systems"},
        Case{"a simulating system", gxtest::ProbeSystem::create(1), "only quad particle systems"},
        Case{"a child of another node", owned, "already has a parent"}, Case{"null", nullptr, "null"},
        Case{"too many quads", system(static_cast<int>(gx::TextureAtlas::MAX_CAPACITY)), "do not fit"}}) {
    // A new capture for each case, so a message logged by an earlier refusal cannot satisfy a
    // later check.
    gxtest::LogCapture log;
    batch_->addChild(c.child, 0, 1);
    EXPECT_EQ(batch_->getChildrenCount(), 1) << c.name;
    EXPECT_EQ(totalQuads(), 5) << c.name;
    EXPECT_TRUE(log.contains(c.message)) << c.name;
  }
  batch_->insertChild(system(3), 6);  // past the quads in use
  EXPECT_EQ(totalQuads(), 5);
  // Only index 0 exists, and the node in the next call belongs to no batch. Both removals must be
  // ignored and leave the single child in place.
  batch_->removeChildAtIndex(4, true);
  batch_->removeChild(adopted, true);
  EXPECT_EQ(batch_->getChildrenCount(), 1);
}

TEST_F(ParticleBatchNodeTest, ParticlesWriteTheirOwnQuadsAndDyingOnesAreHidden) {
  // This neighbour occupies quads 0..3, so the emitter's range starts at 4. That is the offset
  // added to each particle's own index below.
  batch_->addChild(system(4));
  ParticleSystemQuad* emitter = system(3);
  emitter->setPosition(10, 0);
  batch_->addChild(emitter);
  for (int i = 0; i < 3; ++i) emitter->addParticle();
  emitter->update(0.1f);

  // Drawn by the batch's transform: the system's own position is in the corners.
  for (int i = 0; i < 3; ++i) {
    // A particle's atlasIndex counts from the start of its system's range, not from the start of
    // the atlas. With the centre at x = 10 and half a size of 1, the corners are at 9 and 11.
    const V3F_C4B_T2F_Quad& quad = quads()[4 + emitter->getParticles()[i].atlasIndex];
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, 9.0f) << i;
    EXPECT_FLOAT_EQ(quad.tr.vertices.x, 11.0f) << i;
    EXPECT_EQ(quad.tr.colors, gx::Color4B(255, 255, 255, 255)) << i;
  }
  // Read before the particles die, while record 0 still belongs to a live particle whose quad was
  // just checked.
  const unsigned dyingQuad = emitter->getParticles()[0].atlasIndex;
  // The particles have nearly 10 s left, so it is the reset that ends them. The next update then
  // drops them and must blank their quads.
  emitter->resetSystem();
  emitter->stopSystem();
  emitter->update(0.1f);
  EXPECT_EQ(emitter->getParticleCount(), 0);
  const V3F_C4B_T2F_Quad& hidden = quads()[4 + dyingQuad];
  // While the particle lived, this corner was at x = 11 and the bottom one at y = -1. Zeros
  // therefore mean the quad was overwritten on death.
  EXPECT_EQ(hidden.tr.vertices.x, 0.0f);
  EXPECT_EQ(hidden.bl.vertices.y, 0.0f);
  std::set<unsigned> indexes;
  // Reads the pool's records even though none is live. Two records sharing a quad would make the
  // set smaller than three.
  for (int i = 0; i < 3; ++i) indexes.insert(emitter->getParticles()[i].atlasIndex);
  EXPECT_EQ(indexes, (std::set<unsigned>{0, 1, 2})) << "the records still own one quad each";
}

TEST_F(ParticleBatchNodeTest, ASystemAttachedWithoutARangeWritesNothingOutsideTheAtlas) {
  // Scripts can attach a system or move its atlas index without the batch reserving room.
  ParticleSystemQuad* stray = system(4);
  stray->setBatchNode(batch_);
  // With a capacity of 10 the range would start at 8, so four particles would need slots 8..11,
  // two of them past the end. Emission, reset, resizing and detaching must all cope with that.
  stray->setAtlasIndex(static_cast<int>(batch_->getTextureAtlas()->getCapacity()) - 2);
  for (int i = 0; i < 4; ++i) stray->addParticle();
  stray->update(0.1f);
  stray->resetSystem();
  stray->update(0.1f);
  stray->setTotalParticles(2);
  stray->setBatchNode(nullptr);
  // No range was reserved for this system, so detaching it has nothing to subtract and the total
  // must still be 0.
  EXPECT_EQ(totalQuads(), 0);
}

TEST_F(ParticleBatchNodeTest, ARangeFollowsItsSystemsParticleCount) {
  ParticleSystemQuad* growing = system(10);
  ParticleSystemQuad* after = system(5);
  batch_->addChild(growing);
  batch_->addChild(after);
  mark(after, 9);

  // Growing by 30 pushes the next range from 10 to 40 and the total from 15 to 45, with that
  // neighbour's marks intact.
  growing->setTotalParticles(40);
  EXPECT_EQ(atlasIndexes(), (std::vector<int>{0, 40}));
  EXPECT_EQ(totalQuads(), 45);
  EXPECT_TRUE(carries(after, 9));
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(growing->addParticle());
  growing->update(0.1f);
  // The range starts at 0, so i is the atlas index too. A written quad has its right edge at x =
  // 1, and zero would mean a particle had no quad of its own.
  for (int i = 0; i < 40; ++i) EXPECT_NE(quads()[i].tr.vertices.x, 0.0f) << i;

  growing->setTotalParticles(8);
  EXPECT_EQ(atlasIndexes(), (std::vector<int>{0, 8}));
  EXPECT_EQ(totalQuads(), 13);
  EXPECT_TRUE(carries(after, 9));
  // The 40 live particles do not survive the cut to 8, so this update has none to write and cannot
  // reach into the neighbour's range at 8.
  growing->update(0.1f);
  EXPECT_EQ(growing->getParticleCount(), 0);

  gxtest::LogCapture log;
  growing->setTotalParticles(static_cast<int>(gx::TextureAtlas::MAX_CAPACITY));
  EXPECT_EQ(growing->getTotalParticles(), 8) << "no room in the atlas: refused";
  EXPECT_TRUE(log.contains("do not fit"));
}

TEST_F(ParticleBatchNodeTest, ASystemThatRemovesItselfFromTheBatchMayBeFreedInItsUpdate) {
  batch_->addChild(system(2));
  ParticleSystemQuad* finishing = system(2);
  finishing->setLife(0.1f);
  finishing->setAutoRemoveOnFinish(true);
  batch_->addChild(finishing);
  ParticleSystemQuad* after = system(3);
  batch_->addChild(after);
  finishing->addParticle();
  // Drops the references held by the pool, so the batch is the sole owner of the system. Its
  // removal inside update() can then free it while that call is still running.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();

  // The 0.2 s step outlasts the only particle's 0.1 s life, which triggers the removal. The
  // pointer must not be used after this call.
  finishing->update(0.2f);
  EXPECT_EQ(childTotals(), (std::vector<int>{2, 3}));
  EXPECT_EQ(after->getAtlasIndex(), 2);
}

TEST_F(ParticleBatchNodeTest, ChildrenThatLeaveOrOutliveTheBatchDrawThemselvesAgain) {
  ParticleSystemQuad* kept = system(3);
  // The test's own reference carries the system through the first batch and the destruction of the
  // second, until the release at the end.
  kept->retain();
  batch_->addChild(kept);
  batch_->addChild(system(2));
  batch_->removeAllChildrenWithCleanup(true);
  EXPECT_EQ(totalQuads(), 0);
  EXPECT_NE(kept->getQuads(), nullptr);

  ParticleBatchNode* doomed = ParticleBatchNode::createWithTexture(texture_, 4);
  // This batch has no parent. The release and the cleared pool below remove its last two
  // references, so it is destroyed while it still has a child.
  doomed->retain();
  doomed->addChild(kept);
  // A batched system owns no quads. The non-null check after the batch is gone therefore proves
  // that they were allocated again.
  EXPECT_EQ(kept->getQuads(), nullptr);
  doomed->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  EXPECT_EQ(kept->getBatchNode(), nullptr);
  ASSERT_NE(kept->getQuads(), nullptr);
  kept->addParticle();
  kept->update(0.1f);  // writes its own quads, not a freed atlas
  EXPECT_FLOAT_EQ(kept->getQuads()[0].tr.vertices.x, 1.0f);
  kept->release();
}

}  // namespace
