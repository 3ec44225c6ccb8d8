// Links by which a node draws another besides its children (a clipping node's stencil, a
// grid's target, a render texture's sprite, a nine-slice sprite's image, a bone's display)
// never lead back to the node: a link to the node itself, to its parent or to the ancestor
// above that is refused, and so is an addChild that would put the node under what it links
// (set first). Each refusal is logged and keeps the earlier state, which the next frames of a
// running director draw. A transition made again inside the scenes it draws is refused too.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RenderTestHelpers.h"
#include "2d/ClippingNode.h"
#include "2d/Layer.h"
#include "2d/NodeGrid.h"
#include "2d/RenderTexture.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/TransitionPageTurn.h"
#include "base/Director.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "ui/Scale9Sprite.h"

using gx::Node;
using gx::Vec2;
using gxtest::Pixel;

namespace {

const char kChildRefused[] = "the child is this node, one of its ancestors or draws one";

// A white 16 x 16 square centred on (16, 16): what every linked node below draws.
gx::Sprite* whiteSquare() {
  gx::Sprite* sprite = gx::Sprite::createWithTexture(gxtest::whiteTexture(16, 16));
  sprite->setPosition(Vec2(16, 16));
  return sprite;
}

// One kind of link. The linking node draws the white square at (8..24)² through a linked node
// that `makeDrawn` makes, and nothing without it (the nine-slice sprite: until its first image).
struct LinkKind {
  const char* name;
  const char* refusal;  // part of the logged reason when the link is refused
  std::function<Node*()> makeLinking;
  // The node to put under the tree for the linking node (an armature for its bone).
  std::function<Node*(Node* linking)> topOf;
  std::function<Node*()> makeDrawn;
  // A node of the link's type that draws nothing, to stand above the linking node.
  std::function<Node*()> makeAncestor;
  std::function<void(Node* linking, Node* linked)> link;
  bool linkingIsOfTheLinksType;  // so that the node itself can be offered
  bool drawsBeforeAnyLink;       // false: the earlier state of a refused first link draws nothing
};

Node* itself(Node* linking) {
  return linking;
}

const LinkKind kLinks[] = {
    {"stencil", "ClippingNode::setStencil: the stencil is this node, one of its ancestors or draws one",
     [] {
       auto* clip = gx::ClippingNode::create();
       clip->addChild(gx::LayerColor::create(gx::Color4B(255, 255, 255, 255), 64, 64));
       return clip;
     },
     itself, [] { return whiteSquare(); }, [] { return Node::create(); },
     [](Node* linking, Node* linked) { static_cast<gx::ClippingNode*>(linking)->setStencil(linked); }, true, true},
    {"grid target", "NodeGrid::setTarget: the target is this node, one of its ancestors or draws one",
     [] { return gx::NodeGrid::create(); }, itself, [] { return whiteSquare(); }, [] { return Node::create(); },
     [](Node* linking, Node* linked) { static_cast<gx::NodeGrid*>(linking)->setTarget(linked); }, true, true},
    {"render texture's sprite", "RenderTexture::setSprite: the sprite is this node, one of its ancestors or draws one",
     [] { return gx::RenderTexture::create(64, 64); }, itself, [] { return whiteSquare(); },
     [] { return gx::Sprite::create(); },
     [](Node* linking, Node* linked) {
       static_cast<gx::RenderTexture*>(linking)->setSprite(static_cast<gx::Sprite*>(linked));
     },
     false, true},
    {"nine-slice image",
     "Scale9Sprite::updateWithSprite: the sprite is this node, one of its ancestors or draws one",
     [] { return gx::ui::Scale9Sprite::create(); }, itself,
     [] { return gx::Sprite::createWithTexture(gxtest::whiteTexture(16, 16)); }, [] { return gx::Sprite::create(); },
     [](Node* linking, Node* linked) {
       auto* nineSlice = static_cast<gx::ui::Scale9Sprite*>(linking);
       nineSlice->updateWithSprite(static_cast<gx::Sprite*>(linked), gx::Rect::ZERO, false, gx::Rect::ZERO);
       nineSlice->setPosition(Vec2(16, 16));
     },
     false, false},
    // The armature draws the bone's display: the bone's parent is the armature (refused by
    // the armature's own rule), the ancestor above it the tree's.
    {"bone's display", "addDisplay: ",
     [] {
       auto* armature = studio::Armature::create();
       armature->addBone(studio::Bone::create("bone"), "");
       return armature->getBone("bone");
     },
     [](Node* linking) { return linking->getParent(); }, [] { return whiteSquare(); },
     [] { return Node::create(); },
     [](Node* linking, Node* linked) {
       auto* bone = static_cast<studio::Bone*>(linking);
       bone->addDisplay(linked, 0);
       bone->changeDisplayWithIndex(0, true);
     },
     true, true},
};

int linesWith(const gxtest::LogCapture& log, const std::string& text) {
  int count = 0;
  for (const std::string& line : log.lines()) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

class NodeLinksTest : public ::testing::TestWithParam<LinkKind> {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }

  // Draws two frames (the second shows what an update of the first placed) and checks what
  // the linking node shows: the white square, or nothing.
  void expectDrawn(bool square, const std::string& label) {
    harness.drawFrame();
    harness.drawFrame();
    const Pixel inside = harness.pixelAt(16, 16);
    if (square) {
      EXPECT_TRUE(gxtest::pixelNear(label.c_str(), inside, gxtest::kWhite, 8));
    } else {
      EXPECT_TRUE(gxtest::pixelNear(label.c_str(), inside, gxtest::kBlack, 8));
    }
    EXPECT_TRUE(gxtest::pixelNear((label + ", outside the square").c_str(), harness.pixelAt(40, 40), gxtest::kBlack, 8));
  }

  gxtest::SceneHarness harness{64, 64, gxtest::SceneHarness::View::Flat2D};
};

}  // namespace

// The tree first: scene, ancestor, parent, linking node. Then links to the node, its parent
// and the ancestor, each refused; the link before stays and draws.
TEST_P(NodeLinksTest, ALinkToTheNodeOrAnAncestorIsRefusedAndTheEarlierLinkDraws) {
  const LinkKind& kind = GetParam();
  Node* linking = kind.makeLinking();
  Node* ancestor = kind.makeAncestor();
  Node* parent = kind.makeAncestor();
  harness.scene()->addChild(ancestor);
  ancestor->addChild(parent);
  parent->addChild(kind.topOf(linking));
  if (kind.drawsBeforeAnyLink) kind.link(linking, kind.makeDrawn());
  expectDrawn(kind.drawsBeforeAnyLink, std::string(kind.name) + ": before");

  struct Case {
    const char* name;
    Node* linked;
  };
  Node* linkingParent = linking->getParent();
  const Case cases[] = {{"the node itself", kind.linkingIsOfTheLinksType ? linking : nullptr},
                        {"its parent", linkingParent},
                        {"the ancestor above its parent", linkingParent->getParent()}};
  for (const Case& c : cases) {
    if (c.linked == nullptr) continue;
    const std::string label = std::string(kind.name) + " set to " + c.name;
    gxtest::LogCapture log;
    kind.link(linking, c.linked);
    EXPECT_EQ(linesWith(log, kind.refusal), 1) << label;
    expectDrawn(kind.drawsBeforeAnyLink, label);
  }
}

// The link first, then an addChild that would put the linking node under the linked one,
// directly or through a node between them: refused, and the linking node draws through its
// link where it is put instead.
TEST_P(NodeLinksTest, AnAddChildThatWouldPutTheNodeUnderWhatItLinksIsRefused) {
  const LinkKind& kind = GetParam();
  for (const bool throughAnotherNode : {false, true}) {
    const std::string label =
        std::string(kind.name) + (throughAnotherNode ? ", under a node under the linked one" : ", under the linked one");
    Node* linking = kind.makeLinking();
    Node* linked = kind.makeDrawn();
    {
      gxtest::LogCapture log;
      kind.link(linking, linked);
      EXPECT_TRUE(log.lines().empty()) << label << ": a node outside the tree may be linked";
    }
    Node* top = kind.topOf(linking);
    if (throughAnotherNode) {
      Node* between = Node::create();
      between->addChild(top);
      top = between;
    }
    gxtest::LogCapture log;
    linked->addChild(top);
    EXPECT_EQ(linesWith(log, kChildRefused), 1) << label;
    EXPECT_EQ(top->getParent(), nullptr) << label;
    harness.scene()->addChild(top);
    expectDrawn(true, label);
    top->removeFromParent();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLink, NodeLinksTest, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<LinkKind>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// A sibling, or any node outside the ancestors, may be the stencil: it clips as before.
TEST(NodeLinksSiblingStencil, ASiblingStencilClips) {
  gxtest::SceneHarness harness{64, 64, gxtest::SceneHarness::View::Flat2D};
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  Node* panel = Node::create();
  gx::Sprite* sibling = whiteSquare();
  sibling->setVisible(false);  // drawn only as the stencil
  auto* clip = gx::ClippingNode::create();
  clip->addChild(gx::LayerColor::create(gx::Color4B(255, 0, 0, 255), 64, 64));
  panel->addChild(sibling);
  panel->addChild(clip);
  harness.scene()->addChild(panel);
  gxtest::LogCapture log;
  clip->setStencil(sibling);
  EXPECT_EQ(clip->getStencil(), sibling);
  EXPECT_TRUE(log.lines().empty());
  sibling->setVisible(true);
  harness.drawFrame();
  EXPECT_TRUE(gxtest::pixelNear("inside the sibling", harness.pixelAt(16, 16), gxtest::kRed, 8));
  EXPECT_TRUE(gxtest::pixelNear("outside it", harness.pixelAt(40, 40), gxtest::kBlack, 8));
}

// A node has one render command for all its draws of a frame: a stencil drawn twice (by two
// clipping nodes, or as the stencil and as a node of the tree) is drawn both times where its
// last visit of the frame put it, and every clipping node using it clips there.
TEST(NodeLinksSiblingStencil, AStencilDrawnTwiceIsDrawnWhereItsLastVisitPutIt) {
  gxtest::SceneHarness harness{64, 64, gxtest::SceneHarness::View::Flat2D};
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  // A clipping node at (x, 0) over red that fills the view; the stencil square sits at (16, 16)
  // under it, so at (16 + x, 16) in the view.
  auto clipAt = [](float x, Node* stencil) {
    auto* clip = gx::ClippingNode::create(stencil);
    auto* red = gx::LayerColor::create(gx::Color4B(255, 0, 0, 255), 64, 64);
    red->setPosition(Vec2(-x, 0));
    clip->addChild(red);
    clip->setPosition(Vec2(x, 0));
    return clip;
  };
  struct Case {
    const char* name;
    bool asSibling;       // else as the stencil of a second clipping node
    Pixel atFirstPlace;   // at (16, 16)
    Pixel atSecondPlace;  // at (48, 16)
  };
  const Case cases[] = {
      // Clipping nodes at 0 and 32 share the stencil: the second one's visit is the last.
      {"shared by two clipping nodes", false, gxtest::kBlack, gxtest::kRed},
      // A clipping node at 32, then the stencil as its sibling at (16, 16): white over red.
      {"drawn as a sibling after its clipping node", true, gxtest::kWhite, gxtest::kBlack},
  };
  for (const Case& c : cases) {
    Node* panel = Node::create();
    gx::Sprite* stencil = whiteSquare();
    if (c.asSibling) {
      panel->addChild(clipAt(32, stencil));
      panel->addChild(stencil);
    } else {
      panel->addChild(clipAt(0, stencil));
      panel->addChild(clipAt(32, stencil));
    }
    harness.scene()->addChild(panel);
    harness.drawFrame();
    harness.drawFrame();
    EXPECT_TRUE(gxtest::pixelNear(c.name, harness.pixelAt(16, 16), c.atFirstPlace, 8));
    EXPECT_TRUE(gxtest::pixelNear(c.name, harness.pixelAt(48, 16), c.atSecondPlace, 8));
    panel->removeFromParent();
  }
}

// A transition draws and enters both its scenes: made again with a scene that holds it, or
// with itself, it is refused and keeps the scenes it had.
TEST(NodeLinksTransition, ATransitionMadeAgainInsideItsScenesIsRefused) {
  gxtest::SceneHarness harness{64, 64, gxtest::SceneHarness::View::Flat2D};
  ASSERT_TRUE(harness.ok()) << "no headless GL surface";
  gx::Scene* first = gx::Scene::create();
  auto* turn = gx::TransitionPageTurn::create(1, first, false);
  ASSERT_NE(turn, nullptr);
  gx::Scene* outgoing = turn->getOutScene();
  gx::Scene* outer = gx::Scene::create();
  gx::Scene* inner = gx::Scene::create();
  outer->addChild(inner);
  inner->addChild(turn);
  for (gx::Scene* scene : {static_cast<gx::Scene*>(turn), inner, outer}) {
    gxtest::LogCapture log;
    EXPECT_FALSE(turn->initWithDuration(2, scene, true));
    EXPECT_EQ(linesWith(log, "TransitionScene::initWithDuration: the incoming scene is this node, one of its ancestors "
                             "or draws one"),
              1);
    EXPECT_EQ(turn->getInScene(), first);
    EXPECT_EQ(turn->getOutScene(), outgoing);
    EXPECT_FLOAT_EQ(turn->getDuration(), 1);
  }
  harness.drawFrame();
}
