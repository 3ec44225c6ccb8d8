// The node-to-parent matrix from position, anchor, rotation, scale and skew; the derived
// matrices, conversions and bounding box; colour and opacity cascading.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "2d/Node.h"
#include "math/TransformUtils.h"
#include "unit/2d/NodeTestSupport.h"

using gx::Mat4;
using gx::Node;
using gx::Vec2;
using gxtest::NodeTest;

namespace {

constexpr float kTolerance = 1e-4f;

Vec2 apply(const Mat4& m, const Vec2& p) {
  return gx::PointApplyTransform(p, m);
}

void expectNear(const Vec2& actual, const Vec2& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
}

// A node that keeps the model-view matrix its visit hands to draw.
class DrawnTransform : public Node {
 public:
  static DrawnTransform* create() {
    auto* node = new DrawnTransform();
    node->autorelease();
    return node;
  }
  void draw(gx::Renderer*, const Mat4& transform, uint32_t) override { drawn = transform; }
  Mat4 drawn;
};

void expectMatricesNear(const Mat4& actual, const Mat4& expected, float tolerance, const std::string& what) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(actual.m[i], expected.m[i], tolerance * std::max(1.0f, std::fabs(expected.m[i])))
        << what << ", element " << i;
  }
}

}  // namespace

TEST_F(NodeTest, AnchorPointShiftsTheLocalOrigin) {
  auto* node = Node::create();
  node->setPosition(10, 20);
  node->setContentSize(gx::Size(100, 50));
  node->setAnchorPoint(Vec2(0.5f, 0.5f));
  expectNear(apply(node->getNodeToParentTransform(), Vec2(0, 0)), Vec2(-40, -5), "origin");
  expectNear(apply(node->getNodeToParentTransform(), Vec2(50, 25)), Vec2(10, 20), "anchor");

  node->ignoreAnchorPointForPosition(true);
  expectNear(apply(node->getNodeToParentTransform(), Vec2(0, 0)), Vec2(10, 20), "ignored anchor");
}

TEST_F(NodeTest, TransformPropertiesMapPointsAsExpected) {
  struct Case {
    const char* what;
    void (*setUp)(Node*);
    Vec2 local;
    Vec2 parent;
  };
  const Case cases[] = {
      // Rotation is clockwise in degrees.
      {"rotation 90", [](Node* n) { n->setRotation(90); }, Vec2(1, 0), Vec2(0, -1)},
      {"scale 2,3 at anchor (0.5,0.5) of 10x10",
       [](Node* n) {
         n->setContentSize(gx::Size(10, 10));
         n->setAnchorPoint(Vec2(0.5f, 0.5f));
         n->setPosition(100, 100);
         n->setScale(2, 3);
       },
       Vec2(10, 10), Vec2(110, 115)},
      {"skew x 45", [](Node* n) { n->setSkewX(45); }, Vec2(0, 1), Vec2(1, 1)},
      {"skew y 45 around the anchor",
       [](Node* n) {
         n->setContentSize(gx::Size(2, 2));
         n->setAnchorPoint(Vec2(0.5f, 0.5f));
         n->setSkewY(45);
       },
       Vec2(1, 1), Vec2(0, 0)},
      // The X rotation skew turns the Y axis, the Y rotation skew the X axis, clockwise.
      {"rotation skew x only", [](Node* n) { n->setRotationSkewX(30); }, Vec2(0, 1), Vec2(0.5f, 0.8660254f)},
      {"rotation skew y only", [](Node* n) { n->setRotationSkewY(30); }, Vec2(1, 0), Vec2(0.8660254f, -0.5f)},
      {"additional transform",
       [](Node* n) {
         n->setPosition(5, 0);
         n->setAdditionalTransform(gx::AffineTransformMake(2, 0, 0, 2, 1, 1));
       },
       Vec2(1, 1), Vec2(8, 3)},
      {"skew set and cleared",
       [](Node* n) {
         n->setSkewX(45);
         n->setSkewX(0);
         n->setRotation(90);
       },
       Vec2(1, 0), Vec2(0, -1)},
  };
  for (const Case& c : cases) {
    auto* node = Node::create();
    c.setUp(node);
    expectNear(apply(node->getNodeToParentTransform(), c.local), c.parent, c.what);
    // The inverse takes the point back.
    expectNear(apply(node->getParentToNodeTransform(), c.parent), c.local, c.what);
  }
}

TEST_F(NodeTest, SetRotationComparesWithTheXSkewOnly) {
  auto* node = Node::create();
  node->setRotationSkewY(30);
  node->setRotation(0);  // equals the X skew: nothing changes, the Y skew stays
  EXPECT_EQ(node->getRotationSkewY(), 30);
  node->setRotation(45);
  EXPECT_EQ(node->getRotationSkewX(), 45);
  EXPECT_EQ(node->getRotationSkewY(), 45);
}

TEST_F(NodeTest, RotationQuaternionRoundTripsTheAngles) {
  auto* node = Node::create();
  node->setRotation3D(gx::Vec3(20, 30, 40));
  auto* copy = Node::create();
  copy->setRotationQuat(node->getRotationQuat());
  const gx::Vec3 angles = copy->getRotation3D();
  EXPECT_NEAR(angles.x, 20, 1e-3);
  EXPECT_NEAR(angles.y, 30, 1e-3);
  EXPECT_NEAR(angles.z, 40, 1e-3);
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(copy->getNodeToParentTransform().m[i], node->getNodeToParentTransform().m[i], 1e-5) << i;
  }
}

// A quaternion set directly is the rotation, even where the angles read back from it (an
// arc tangent, so within +-90 degrees) would turn the node another way.
TEST_F(NodeTest, AQuaternionSetDirectlyIsTheRotation) {
  auto* node = Node::create();
  const float half = 120 * 0.017453292f / 2;
  node->setRotationQuat(gx::Quaternion(0, 0, std::sin(half), std::cos(half)));  // 120 degrees about Z
  expectNear(apply(node->getNodeToParentTransform(), Vec2(1, 0)), Vec2(-0.5f, 0.8660254f), "quaternion");
  node->setRotation(90);  // the angles rule again
  expectNear(apply(node->getNodeToParentTransform(), Vec2(1, 0)), Vec2(0, -1), "angle");
  const gx::Quaternion quat = node->getRotationQuat();
  EXPECT_NEAR(quat.z, -std::sin(45 * 0.017453292f), kTolerance);
  EXPECT_NEAR(quat.w, std::cos(45 * 0.017453292f), kTolerance);
}

// Matrices are compared byte for byte: a node left as made is the identity, without a -0.
TEST_F(NodeTest, AnUnturnedNodeIsExactlyTheIdentity) {
  for (float scale : {1.0f, 2.0f}) {
    auto* node = Node::create();
    node->setScale(scale, scale);
    Mat4 expected = Mat4::IDENTITY;
    expected.m[0] = expected.m[5] = scale;
    EXPECT_EQ(node->getNodeToParentTransform(), expected) << "scale " << scale;
  }
}

// Plain 2D nodes take a shorter path to their matrices than nodes with skew, 3D rotation or an
// additional transform; on the same properties both must agree, and so must the model-view
// matrix a visit computes from a 3D parent matrix.
TEST_F(NodeTest, TheTwoDimensionalPathAgreesWithTheGeneralOne) {
  std::mt19937 random(31);
  auto between = [&random](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
  };
  Mat4 perspective;
  Mat4::createPerspective(60, 1.5f, 10, 1000, &perspective);
  for (int round = 0; round < 500; ++round) {
    auto* fast = DrawnTransform::create();
    auto* general = DrawnTransform::create();
    const bool skewedRotation = round % 4 == 3;
    const float rotation = between(-720, 720);
    for (Node* node : {static_cast<Node*>(fast), static_cast<Node*>(general)}) {
      std::mt19937 same(static_cast<unsigned>(round));
      auto pick = [&same](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(same);
      };
      node->setContentSize(gx::Size(pick(0, 300), pick(0, 300)));
      node->setAnchorPoint(Vec2(pick(-0.5f, 1.5f), pick(-0.5f, 1.5f)));
      node->setPosition(pick(-2000, 2000), pick(-2000, 2000));
      node->setPositionZ(round % 3 == 0 ? pick(-50, 50) : 0);
      node->setScale(pick(-3, 3), pick(-3, 3));
      if (round % 5 == 0) node->setScaleZ(pick(0.5f, 2));
      node->setRotation(rotation);
      if (skewedRotation) node->setRotationSkewY(rotation + pick(-90, 90));
      node->ignoreAnchorPointForPosition(round % 7 == 0);
    }
    Mat4 identity = Mat4::IDENTITY;
    general->setAdditionalTransform(&identity);  // takes the general path, changes nothing

    const std::string what = "round " + std::to_string(round);
    // A node moved since its last visit computes its matrix in the visit without keeping it,
    // one read before has it kept: the visit must give the same either way, and so must a
    // read after it.
    const bool readBeforeVisit = round % 2 == 0;
    if (readBeforeVisit) {
      expectMatricesNear(fast->getNodeToParentTransform(), general->getNodeToParentTransform(), 1e-5f, what);
    }

    Mat4 parent = perspective;
    parent.translate(between(-100, 100), between(-100, 100), between(-900, -100));
    parent.rotate(gx::Quaternion(gx::Vec3(0, 0, 1), between(-3, 3)));
    fast->visit(nullptr, parent, Node::DIRTY_TRANSFORM);
    general->visit(nullptr, parent, Node::DIRTY_TRANSFORM);
    if (!readBeforeVisit) {
      expectMatricesNear(fast->getNodeToParentTransform(), general->getNodeToParentTransform(), 1e-5f, what);
    }
    expectMatricesNear(fast->drawn, parent * general->getNodeToParentTransform(), 1e-5f,
                       what + " model-view");
    expectMatricesNear(fast->drawn, general->drawn, 1e-5f, what + " model-view of both");
  }
}

TEST_F(NodeTest, WorldConversionsWalkTheAncestors) {
  auto* root = Node::create();
  root->setPosition(100, 50);
  root->setScale(2);
  auto* child = Node::create();
  child->setPosition(10, 10);
  child->setRotation(90);
  child->setContentSize(gx::Size(20, 10));
  child->setAnchorPoint(Vec2(0.5f, 0.5f));
  root->addChild(child);

  // Child's local (10, 5) is its anchor: at (10, 10) in the root, (120, 70) in the world.
  expectNear(child->convertToWorldSpace(Vec2(10, 5)), Vec2(120, 70), "to world");
  expectNear(child->convertToNodeSpace(Vec2(120, 70)), Vec2(10, 5), "to node");
  expectNear(child->convertToNodeSpaceAR(Vec2(120, 70)), Vec2(0, 0), "to node AR");
  expectNear(child->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(120, 70), "to world AR");

  // The affine forms agree with the matrices.
  const gx::AffineTransform affine = child->getNodeToWorldAffineTransform();
  expectNear(gx::PointApplyAffineTransform(Vec2(3, 4), affine), child->convertToWorldSpace(Vec2(3, 4)),
             "affine");
  const gx::AffineTransform inverse = child->getWorldToNodeAffineTransform();
  expectNear(gx::PointApplyAffineTransform(Vec2(120, 70), inverse), Vec2(10, 5), "affine inverse");
}

TEST_F(NodeTest, BoundingBoxIsTheContentRectInTheParent) {
  auto* node = Node::create();
  node->setContentSize(gx::Size(20, 10));
  node->setAnchorPoint(Vec2(0.5f, 0.5f));
  node->setPosition(100, 100);
  node->setRotation(90);
  const gx::Rect box = node->getBoundingBox();
  EXPECT_NEAR(box.origin.x, 95, kTolerance);
  EXPECT_NEAR(box.origin.y, 90, kTolerance);
  EXPECT_NEAR(box.size.width, 10, kTolerance);
  EXPECT_NEAR(box.size.height, 20, kTolerance);
}

TEST_F(NodeTest, NormalizedPositionFollowsTheParentSizeAtTheVisit) {
  auto* parent = Node::create();
  parent->setContentSize(gx::Size(200, 100));
  auto* child = Node::create();
  parent->addChild(child);
  child->setNormalizedPosition(Vec2(0.5f, 0.25f));
  parent->visit(nullptr, Mat4::IDENTITY, 0);
  expectNear(child->getPosition(), Vec2(100, 25), "first visit");
  parent->setContentSize(gx::Size(400, 100));
  parent->visit(nullptr, Mat4::IDENTITY, 0);
  expectNear(child->getPosition(), Vec2(200, 25), "after a resize");
  child->setPosition(1, 1);  // a plain position ends the normalised one
  parent->setContentSize(gx::Size(10, 10));
  parent->visit(nullptr, Mat4::IDENTITY, 0);
  expectNear(child->getPosition(), Vec2(1, 1), "plain position");
}

// The quaternion and the normalised position are kept only once a node uses them: before, a
// node reads the defaults, and a normalised position equal to the default still changes nothing.
TEST_F(NodeTest, ANewNodeReadsTheDefaultQuaternionAndNormalizedPosition) {
  auto* node = Node::create();
  const gx::Quaternion quat = node->getRotationQuat();
  EXPECT_EQ(quat.x, 0);
  EXPECT_EQ(quat.y, 0);
  EXPECT_EQ(quat.z, 0);
  EXPECT_EQ(quat.w, 1);
  EXPECT_EQ(node->getNormalizedPosition(), Vec2::ZERO);

  auto* parent = Node::create();
  parent->setContentSize(gx::Size(200, 100));
  parent->addChild(node);
  node->setPosition(5, 7);
  node->setNormalizedPosition(Vec2::ZERO);
  parent->visit(nullptr, Mat4::IDENTITY, 0);
  expectNear(node->getPosition(), Vec2(5, 7), "the default normalised position");

  // Turned in the plane first, then read as a quaternion: computed from the angle on demand.
  auto* turned = Node::create();
  turned->setRotation(90);
  const gx::Quaternion fromAngle = turned->getRotationQuat();
  EXPECT_NEAR(fromAngle.z, -std::sin(45 * 0.017453292f), kTolerance);
  EXPECT_NEAR(fromAngle.w, std::cos(45 * 0.017453292f), kTolerance);
}

TEST_F(NodeTest, ExplicitAndAdditionalTransforms) {
  auto* node = Node::create();
  node->setPosition(5, 5);
  gx::AffineTransform scaleTwo = gx::AffineTransformMake(2, 0, 0, 2, 0, 0);
  node->setAdditionalTransform(scaleTwo);
  expectNear(apply(node->getNodeToParentTransform(), Vec2(1, 1)), Vec2(7, 7), "additional");
  node->setAdditionalTransform(static_cast<Mat4*>(nullptr));
  expectNear(apply(node->getNodeToParentTransform(), Vec2(1, 1)), Vec2(6, 6), "additional off");

  Mat4 explicitMatrix;
  Mat4::createTranslation(-3, 0, 0, &explicitMatrix);
  node->setNodeToParentTransform(explicitMatrix);
  expectNear(apply(node->getNodeToParentTransform(), Vec2(0, 0)), Vec2(-3, 0), "explicit");
}

TEST_F(NodeTest, OpacityAndColourCascade) {
  auto* parent = Node::create();
  auto* child = Node::create();
  parent->addChild(child);
  child->setOpacity(128);
  parent->setCascadeOpacityEnabled(true);
  parent->setOpacity(128);
  EXPECT_EQ(child->getDisplayedOpacity(), 64);
  parent->setOpacity(255);
  EXPECT_EQ(child->getDisplayedOpacity(), 128);

  child->setColor(gx::Color3B(200, 100, 50));
  parent->setCascadeColorEnabled(true);
  parent->setColor(gx::Color3B(128, 255, 0));
  EXPECT_EQ(child->getDisplayedColor(), gx::Color3B(100, 100, 0));
  parent->setCascadeColorEnabled(false);
  EXPECT_EQ(child->getDisplayedColor(), gx::Color3B(200, 100, 50));
  EXPECT_EQ(parent->getDisplayedColor(), gx::Color3B(128, 255, 0));  // its own stays
}

TEST(TransformUtils, AffineRoundTripKeepsTheTwoDimensionalPart) {
  const gx::AffineTransform t = gx::AffineTransformMake(1, 2, 3, 4, 5, 6);
  Mat4 m;
  gx::CGAffineToGL(t, m.m);
  EXPECT_EQ(m.m[10], 1);
  EXPECT_EQ(m.m[15], 1);
  EXPECT_EQ(m.m[14], 0);
  gx::AffineTransform back;
  gx::GLToCGAffine(m.m, &back);
  EXPECT_TRUE(gx::AffineTransformEqualToTransform(t, back));
}
