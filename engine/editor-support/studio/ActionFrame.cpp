/*
 * Turns the value held in a key frame into an engine action. Each concrete frame marks its type in
 * its constructor, builds the plain action in getAction and passes it through getEasingAction,
 * which wraps it according to the easing code. The easing is looked up at that moment, so type and
 * parameters have to be set before the action is requested. The form of getAction that takes a
 * source frame ignores it, except in rotation frames.
 */
#include "editor-support/studio/ActionFrame.h"

#include "2d/ActionBlinkFadeTint.h"
#include "2d/ActionEase.h"
#include "2d/ActionTransform.h"
#include "base/ConsoleLog.h"

namespace studio {

using gx::ActionInterval;

namespace {

// The named curves of easing codes 1 to 30, in code order.
typedef ActionInterval* (*EaseMaker)(ActionInterval* action);
// Each create returns a pointer to its own class; this wrapper gives them one signature so that
// they fit in a single table.
template <class Ease>
ActionInterval* ease(ActionInterval* action) {
  return Ease::create(action);
}
// The position is the code less one, so inserting or reordering an entry changes the curve that
// stored layouts get.
const EaseMaker kEasings[] = {
    &ease<gx::EaseSineIn>,             &ease<gx::EaseSineOut>,             &ease<gx::EaseSineInOut>,
    &ease<gx::EaseQuadraticActionIn>,  &ease<gx::EaseQuadraticActionOut>,  &ease<gx::EaseQuadraticActionInOut>,
    &ease<gx::EaseCubicActionIn>,      &ease<gx::EaseCubicActionOut>,      &ease<gx::EaseCubicActionInOut>,
    &ease<gx::EaseQuarticActionIn>,    &ease<gx::EaseQuarticActionOut>,    &ease<gx::EaseQuarticActionInOut>,
    &ease<gx::EaseQuinticActionIn>,    &ease<gx::EaseQuinticActionOut>,    &ease<gx::EaseQuinticActionInOut>,
    &ease<gx::EaseExponentialIn>,      &ease<gx::EaseExponentialOut>,      &ease<gx::EaseExponentialInOut>,
    &ease<gx::EaseCircleActionIn>,     &ease<gx::EaseCircleActionOut>,     &ease<gx::EaseCircleActionInOut>,
    &ease<gx::EaseElasticIn>,          &ease<gx::EaseElasticOut>,          &ease<gx::EaseElasticInOut>,
    &ease<gx::EaseBackIn>,             &ease<gx::EaseBackOut>,             &ease<gx::EaseBackInOut>,
    &ease<gx::EaseBounceIn>,           &ease<gx::EaseBounceOut>,           &ease<gx::EaseBounceInOut>,
};
constexpr int kEasingCount = static_cast<int>(sizeof(kEasings) / sizeof(kEasings[0]));

}  // namespace

ActionInterval* ActionFrame::getAction(float /*duration*/) {
  gx::log("Need a definition of <getAction> for ActionFrame");
  return nullptr;
}

// The inner call is virtual, so a move, scale, tint or fade frame gets its own action here
// although it does not override this form.
ActionInterval* ActionFrame::getAction(float duration, ActionFrame* /*srcFrame*/) {
  return getAction(duration);
}

void ActionFrame::setEasingParameter(const std::vector<float>& parameter) {
  _Parameter = parameter;
}

ActionInterval* ActionFrame::getEasingAction(ActionInterval* action) {
  if (action == nullptr) return nullptr;
  if (_easingType == -1) {
    auto* bezier = gx::EaseBezierAction::create(action);
    // A custom curve stored with fewer than four parameters takes 0 for the missing ones.
    auto parameter = [this](size_t i) { return i < _Parameter.size() ? _Parameter[i] : 0.0f; };
    bezier->setBezierParamer(parameter(0), parameter(1), parameter(2), parameter(3));
    return bezier;
  }
  // Code 1 picks entry 0, EaseSineIn, and code 30 picks entry 29, EaseBounceInOut; 0 or 31 falls
  // through to the bare action.
  if (_easingType >= 1 && _easingType <= kEasingCount) return kEasings[_easingType - 1](action);
  return action;
}

ActionMoveFrame::ActionMoveFrame() {
  _frameType = kKeyframeMove;
}

ActionInterval* ActionMoveFrame::getAction(float duration) {
  return getEasingAction(gx::MoveTo::create(duration, _position));
}

ActionScaleFrame::ActionScaleFrame() {
  _frameType = kKeyframeScale;
}

ActionInterval* ActionScaleFrame::getAction(float duration) {
  return getEasingAction(gx::ScaleTo::create(duration, _scaleX, _scaleY));
}

ActionRotationFrame::ActionRotationFrame() {
  _frameType = kKeyframeRotate;
}

ActionInterval* ActionRotationFrame::getAction(float duration) {
  return getEasingAction(gx::RotateTo::create(duration, _rotation));
}

// A null source or one of another type fails the cast and gives the absolute turn. Otherwise the
// turn is relative: from 30 to 390 it is 360 degrees, and it ends at this frame's angle only if
// the node starts at the previous one's.
ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame) {
  auto* previous = dynamic_cast<ActionRotationFrame*>(srcFrame);
  if (previous == nullptr) return getAction(duration);
  return getEasingAction(gx::RotateBy::create(duration, _rotation - previous->getRotation()));
}

ActionTintFrame::ActionTintFrame() {
  _frameType = kKeyframeTint;
}

ActionInterval* ActionTintFrame::getAction(float duration) {
  return getEasingAction(gx::TintTo::create(duration, _color.r, _color.g, _color.b));
}

ActionFadeFrame::ActionFadeFrame() {
  _frameType = kKeyframeFade;
}

ActionInterval* ActionFadeFrame::getAction(float duration) {
  return getEasingAction(gx::FadeTo::create(duration, static_cast<uint8_t>(static_cast<int>(_opacity))));
}

}  // namespace studio
