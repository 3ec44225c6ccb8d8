// Every reversible action undone by its reverse: run on a node to its end, then its
// reverse to its end, and the node is as it was. The absolute To actions have no reverse.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "2d/ActionBlinkFadeTint.h"
#include "2d/ActionEase.h"
#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionTransform.h"
#include "unit/2d/ActionTestSupport.h"

using gx::FiniteTimeAction;
using gx::MoveBy;
using gx::Node;
using gx::Vec2;
using gx::Vec3;
using gxtest::ActionTest;

namespace {

using gxtest::kEnd;

// What the actions can change on a node.
struct NodeState {
  Vec3 position;
  Vec3 rotation;  // skew-rotation x, skew-rotation y, rotation about x
  Vec2 skew;
  Vec3 scale;
  gx::Color3B color;
  int opacity;
  bool visible;

  static NodeState of(const Node* node) {
    return {node->getPosition3D(),
            Vec3(node->getRotationSkewX(), node->getRotationSkewY(), node->getRotation3D().x),
            Vec2(node->getSkewX(), node->getSkewY()),
            Vec3(node->getScaleX(), node->getScaleY(), node->getScaleZ()),
            node->getColor(),
            node->getOpacity(),
            node->isVisible()};
  }
  // Going there and back in many float steps leaves small rounding errors, so each component may
  // differ by just under a thousandth.
  static bool near(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f;
  }
  // Skew is widened with a zero z so that it can share the same comparison. Colour, opacity and
  // visibility are whole values and must match exactly.
  bool operator==(const NodeState& o) const {
    return near(position, o.position) && near(rotation, o.rotation) &&
           near(Vec3(skew.x, skew.y, 0), Vec3(o.skew.x, o.skew.y, 0)) && near(scale, o.scale) &&
           color == o.color && opacity == o.opacity && visible == o.visible;
  }
};

// GoogleTest finds this operator through the type's namespace and prints both states when a check
// fails. The colour channels are cast to int because bytes would be written as characters.
std::ostream& operator<<(std::ostream& out, const NodeState& s) {
  return out << "pos(" << s.position.x << "," << s.position.y << "," << s.position.z << ") rot("
             << s.rotation.x << "," << s.rotation.y << "," << s.rotation.z << ") skew(" << s.skew.x << ","
             << s.skew.y << ") scale(" << s.scale.x << "," << s.scale.y << "," << s.scale.z << ") color("
             << int(s.color.r) << "," << int(s.color.g) << "," << int(s.color.b) << ") opacity " << s.opacity
             << (s.visible ? " shown" : " hidden");
}

struct ReverseCase {
  const char* name;
  // A function rather than an action: the table is static and outlives the autorelease pool, so
  // each action is created only when its case runs.
  std::function<gx::Action*()> make;
  std::function<void(Node*)> prepare = [](Node*) {};
  bool changesTheNode = true;  // false when the action ends where it began (Blink)
};

// Each call makes a new action, since every wrapper below needs an inner action of its own.
MoveBy* move() {
  return MoveBy::create(1, Vec2(30, -20));
}

const std::vector<ReverseCase>& reverseCases() {
  using namespace gx;
  static const std::vector<ReverseCase> cases = {
      {"MoveBy", [] { return move(); }},
      {"MoveBy 3D", [] { return MoveBy::create(1, Vec3(1, 2, 3)); }},
      {"MoveTo", [] { return MoveTo::create(1, Vec2(40, 50)); }},
      {"RotateBy", [] { return RotateBy::create(1, 45); }},
      {"RotateBy x, y", [] { return RotateBy::create(1, 30, 60); }},
      {"RotateBy 3D", [] { return RotateBy::create(1, Vec3(10, 20, 30)); }},
      {"SkewBy", [] { return SkewBy::create(1, 15, -25); }},
      {"JumpBy", [] { return JumpBy::create(1, Vec2(30, 5), 10, 2); }},
      {"BezierBy",
       [] {
         return BezierBy::create(1, ccBezierConfig{Vec2(50, 10), Vec2(10, 40), Vec2(40, 40)});
       }},
      {"ScaleBy", [] { return ScaleBy::create(1, 2, 0.5f, 4); }},
      {"TintBy", [] { return TintBy::create(1, 30, -40, 50); },
       [](Node* n) { n->setColor(Color3B(100, 100, 100)); }},
      {"FadeOut", [] { return FadeOut::create(1); }, [](Node* n) { n->setOpacity(180); }},
      {"FadeIn", [] { return FadeIn::create(1); }, [](Node* n) { n->setOpacity(60); }},
      {"Blink", [] { return Blink::create(1, 3); }, [](Node*) {}, false},
      {"Show", [] { return Show::create(); }, [](Node* n) { n->setVisible(false); }},
      {"Hide", [] { return Hide::create(); }},
      {"ToggleVisibility", [] { return ToggleVisibility::create(); }},
      {"Sequence",
       [] { return Sequence::create(move(), RotateBy::create(1, 90), ScaleBy::create(1, 3), kEnd); }},
      {"Spawn", [] { return Spawn::create(move(), ScaleBy::create(2, 3), kEnd); }},
      {"Repeat", [] { return Repeat::create(move(), 3); }},
      {"Repeat of an instant", [] { return Repeat::create(ToggleVisibility::create(), 2); }},
      {"Speed", [] { return Speed::create(move(), 2); }},
      {"EaseIn", [] { return EaseIn::create(move(), 2); }},
      {"EaseOut", [] { return EaseOut::create(move(), 3); }},
      {"EaseInOut", [] { return EaseInOut::create(move(), 2); }},
      {"EaseSineIn", [] { return EaseSineIn::create(move()); }},
      {"EaseElasticOut", [] { return EaseElasticOut::create(move()); }},
      {"EaseBounceIn", [] { return EaseBounceIn::create(move()); }},
      {"EaseBackInOut", [] { return EaseBackInOut::create(move()); }},
      {"EaseQuadraticActionIn", [] { return EaseQuadraticActionIn::create(move()); }},
      {"EaseCircleActionOut", [] { return EaseCircleActionOut::create(move()); }},
      {"EaseCubicActionInOut", [] { return EaseCubicActionInOut::create(move()); }},
  };
  return cases;
}

}  // namespace

TEST_F(ActionTest, EveryReversibleActionIsUndoneByItsReverse) {
  for (const ReverseCase& c : reverseCases()) {
    SCOPED_TRACE(c.name);
    Node* node = Node::create();
    node->setPosition(5, 7);
    // Prepared before the snapshot, so these values are what the reverse must restore. TintBy
    // takes 100, 100, 100 to 130, 60, 150, all within a byte, so no channel is cut off on the way;
    // FadeOut starts at 180, so coming back to full opacity would fail.
    c.prepare(node);
    const NodeState before = NodeState::of(node);

    gx::Action* action = run(c.make(), node);
    // An interval's first frame only starts its clock, so it is given no time and the frames after
    // it count in full.
    frames({0});
    // Twenty frames of a quarter second make 5 seconds, more than the longest cases need: Sequence
    // and the threefold Repeat take 3.
    frames(20, 0.25f);
    ASSERT_EQ(manager_->getNumberOfRunningActionsInTarget(node), 0);
    // Without this check an action that did nothing at all would pass, as its reverse would have
    // nothing to undo.
    if (c.changesTheNode) {
      EXPECT_FALSE(NodeState::of(node) == before) << NodeState::of(node);
    }

    // The reverse is taken after the run on purpose. MoveTo knows only its end (40, 50) when
    // created; the way back to (5, 7) is known once it has started on the node.
    gx::Action* reversed = action->reverse();
    ASSERT_NE(reversed, nullptr);
    run(reversed, node);
    frames({0});
    frames(20, 0.25f);
    ASSERT_EQ(manager_->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(NodeState::of(node), before);
  }
}

TEST_F(ActionTest, TargetedActionIsUndoneOnItsForcedTarget) {
  Node* other = Node::create();
  // The action is run on the fixture's node but moves the other one, which goes to (30, −20) and
  // back to the origin where it was created.
  auto* targeted = run(gx::TargetedAction::create(other, move()));
  frames({0, 1});
  run(targeted->reverse());
  frames({0, 1});
  EXPECT_EQ(other->getPosition(), Vec2(0, 0));
  EXPECT_EQ(node_->getPosition(), Vec2(0, 0));
}

// These actions hold only the value to reach, not where they set out from, so they answer null
// instead of a wrong way back.
TEST(ActionReverseTest, AbsoluteActionsHaveNoReverse) {
  const gx::ccBezierConfig curve{Vec2(1, 1), Vec2(0, 1), Vec2(1, 0)};
  const std::vector<std::pair<const char*, gx::Action*>> actions = {
      {"RotateTo", gx::RotateTo::create(1, 90)},
      {"SkewTo", gx::SkewTo::create(1, 10, 10)},
      {"JumpTo", gx::JumpTo::create(1, Vec2(1, 1), 5, 1)},
      {"BezierTo", gx::BezierTo::create(1, curve)},
      {"ScaleTo", gx::ScaleTo::create(1, 2)},
      {"FadeTo", gx::FadeTo::create(1, 10)},
      {"TintTo", gx::TintTo::create(1, 1, 2, 3)},
  };
  for (const auto& [name, action] : actions) {
    // A failed creation must end the test here, because the next line calls through the pointer.
    ASSERT_NE(action, nullptr) << name;
    EXPECT_EQ(action->reverse(), nullptr) << name;
  }
  // This test has no fixture to tidy up after it, so it empties the pool itself and its actions do
  // not live on into the next test.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
