/*
 * Key frames that write a property to a node while an animation plays. Entering a frame writes its
 * own value; kinds that tween also store the difference to the next frame, and apply adds a share
 * of it, so onEnter has to run before apply. The other kinds jump to their value and keep it.
 * Event and inner-action frames work through the ActionTimeline that owns their timeline and do
 * nothing without one. Clones copy the settings but not the node, the timeline or the stored
 * differences.
 */
#include "editor-support/studio/timeline/Frame.h"

#include <exception>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/Timeline.h"

namespace studio {
namespace timeline {

namespace {

// A byte channel blended towards the next key frame: the difference scaled in single
// precision, the base added and the sum truncated towards zero.
uint8_t blendByte(uint8_t base, int between, float percent) {
  // From 200 to 145 at 0.5: 200 + (-55 * 0.5) = 172.5, stored as 172. With percent from 0 to 1 the
  // result stays between the two key values, so it fits a byte.
  return static_cast<uint8_t>(static_cast<int>(base + static_cast<float>(between) * percent));
}

// The next key frame as this frame's kind; frames that scripts put into a timeline of another
// kind give null, and the frame then holds its value.
template <typename Kind>
const Kind* nextOfKind(const Frame* nextFrame) {
  // A null nextFrame also gives null, so a frame with nothing after it holds its value the same
  // way.
  return dynamic_cast<const Kind*>(nextFrame);
}

}  // namespace

// ---------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------

Frame::~Frame() = default;

// Kinds that do not tween inherit this and change nothing between key frames.
void Frame::apply(float) {}

void Frame::emitEvent() {
  // The event takes the path frame, timeline, action, listener; a frame outside a timeline, or in
  // one without an action, stays silent.
  if (ActionTimeline* action = owningAction()) action->emitFrameEvent(this);
}

void Frame::cloneProperty(Frame* frame) const {
  // Holds what the kinds have in common. Each cloneFrame calls it after copying its own values; a
  // kind that leaves it out would lose its place on the timeline.
  frame->setFrameIndex(_frameIndex);
  frame->setTween(_tween);
}

ActionTimeline* Frame::owningAction() const {
  // Asked afresh each time, so a timeline moved to another action is followed at once.
  return _timeline != nullptr ? _timeline->getActionTimeline() : nullptr;
}

// For kinds that need no setup beyond their constructor. EventFrame has its own create because it
// must also run init.
#define GX_TIMELINE_FRAME_CREATE(Kind) \
  Kind* Kind::create() {               \
    auto* frame = new Kind();          \
    frame->autorelease();              \
    return frame;                      \
  }

GX_TIMELINE_FRAME_CREATE(VisibleFrame)
GX_TIMELINE_FRAME_CREATE(TextureFrame)
GX_TIMELINE_FRAME_CREATE(RotationFrame)
GX_TIMELINE_FRAME_CREATE(SkewFrame)
GX_TIMELINE_FRAME_CREATE(RotationSkewFrame)
GX_TIMELINE_FRAME_CREATE(PositionFrame)
GX_TIMELINE_FRAME_CREATE(ScaleFrame)
GX_TIMELINE_FRAME_CREATE(AnchorPointFrame)
GX_TIMELINE_FRAME_CREATE(InnerActionFrame)
GX_TIMELINE_FRAME_CREATE(ColorFrame)
GX_TIMELINE_FRAME_CREATE(AlphaFrame)
GX_TIMELINE_FRAME_CREATE(ZOrderFrame)
#undef GX_TIMELINE_FRAME_CREATE

EventFrame* EventFrame::create() {
  auto* frame = new EventFrame();
  frame->init();
  frame->autorelease();
  return frame;
}

// ---------------------------------------------------------------------------
// The kinds
// ---------------------------------------------------------------------------

void VisibleFrame::onEnter(Frame*, int) {
  if (gx::Node* node = getNode()) node->setVisible(_visible);
}

Frame* VisibleFrame::cloneFrame() const {
  VisibleFrame* frame = create();
  frame->setVisible(_visible);
  cloneProperty(frame);
  return frame;
}

void TextureFrame::setNode(gx::Node* node) {
  Frame::setNode(node);
}

void TextureFrame::onEnter(Frame*, int) {
  // A node that is not a sprite, or no node at all, makes this frame do nothing.
  auto* sprite = dynamic_cast<gx::Sprite*>(getNode());
  if (sprite == nullptr) return;
  // The name is tried as a sprite frame first and used as a texture file only when the cache has
  // none, so a sprite frame wins over a file of the same name.
  if (gx::SpriteFrame* spriteFrame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName)) {
    sprite->setSpriteFrame(spriteFrame);
  } else {
    sprite->setTexture(_textureName);
  }
}

Frame* TextureFrame::cloneFrame() const {
  TextureFrame* frame = create();
  frame->setTextureName(_textureName);
  cloneProperty(frame);
  return frame;
}

void RotationFrame::onEnter(Frame* nextFrame, int) {
  gx::Node* node = getNode();
  if (node == nullptr) return;
  node->setRotation(_rotation);
  // The value above is written even without tween. The old difference may then stay in place,
  // which is harmless because apply tests _tween first.
  if (!_tween) return;
  const auto* next = nextOfKind<RotationFrame>(nextFrame);
  _betweenRotation = next != nullptr ? next->_rotation - _rotation : 0;
}

void RotationFrame::apply(float percent) {
  gx::Node* node = getNode();
  // With no difference the node is left alone, so a rotation set by other code between key frames
  // is not overwritten.
  if (node == nullptr || !_tween || _betweenRotation == 0) return;
  // Worked out from the key value and not from the node's current rotation, so errors do not add
  // up: from 30 to 90 at 0.25 gives 45.
  node->setRotation(_rotation + percent * _betweenRotation);
}

Frame* RotationFrame::cloneFrame() const {
  RotationFrame* frame = create();
  frame->setRotation(_rotation);
  cloneProperty(frame);
  return frame;
}

void SkewFrame::writePair(gx::Node* node, float x, float y) {
  // The one place that says which node properties the pair drives. RotationSkewFrame supplies its
  // own version and shares the entering and blending code.
  node->setSkewX(x);
  node->setSkewY(y);
}

void SkewFrame::onEnter(Frame* nextFrame, int) {
  gx::Node* node = getNode();
  if (node == nullptr) return;
  writePair(node, _skewX, _skewY);
  if (!_tween) return;
  const auto* next = nextOfKind<SkewFrame>(nextFrame);
  _betweenSkewX = next != nullptr ? next->_skewX - _skewX : 0;
  _betweenSkewY = next != nullptr ? next->_skewY - _skewY : 0;
}

void SkewFrame::apply(float percent) {
  gx::Node* node = getNode();
  // Skipped only when both differences are zero; if one axis moves, both are written.
  if (node == nullptr || !_tween || (_betweenSkewX == 0 && _betweenSkewY == 0)) return;
  writePair(node, _skewX + percent * _betweenSkewX, _skewY + percent * _betweenSkewY);
}

Frame* SkewFrame::cloneFrame() const {
  SkewFrame* frame = create();
  frame->setSkewX(_skewX);
  frame->setSkewY(_skewY);
  cloneProperty(frame);
  return frame;
}

void RotationSkewFrame::writePair(gx::Node* node, float x, float y) {
  node->setRotationSkewX(x);
  node->setRotationSkewY(y);
}

Frame* RotationSkewFrame::cloneFrame() const {
  // Needs its own clone although the fields match SkewFrame's; a SkewFrame made here would drive
  // the node's skew instead of its rotation.
  RotationSkewFrame* frame = create();
  frame->setSkewX(_skewX);
  frame->setSkewY(_skewY);
  cloneProperty(frame);
  return frame;
}

void PositionFrame::onEnter(Frame* nextFrame, int) {
  gx::Node* node = getNode();
  if (node == nullptr) return;
  node->setPosition(_position);
  if (!_tween) return;
  const auto* next = nextOfKind<PositionFrame>(nextFrame);
  _betweenX = next != nullptr ? next->_position.x - _position.x : 0;
  _betweenY = next != nullptr ? next->_position.y - _position.y : 0;
}

void PositionFrame::apply(float percent) {
  gx::Node* node = getNode();
  if (node == nullptr || !_tween || (_betweenX == 0 && _betweenY == 0)) return;
  // Each axis is blended by the same percent, so the node moves in a straight line between the two
  // points.
  node->setPosition(gx::Vec2(_position.x + _betweenX * percent, _position.y + _betweenY * percent));
}

Frame* PositionFrame::cloneFrame() const {
  PositionFrame* frame = create();
  frame->setPosition(_position);
  cloneProperty(frame);
  return frame;
}

void ScaleFrame::onEnter(Frame* nextFrame, int) {
  gx::Node* node = getNode();
  if (node == nullptr) return;
  node->setScaleX(_scaleX);
  node->setScaleY(_scaleY);
  if (!_tween) return;
  const auto* next = nextOfKind<ScaleFrame>(nextFrame);
  // The axes are kept apart, so one can grow while the other shrinks: X from 1 to 2 and Y from 1
  // to 0.5 give 1.5 and 0.75 at 0.5.
  _betweenScaleX = next != nullptr ? next->_scaleX - _scaleX : 0;
  _betweenScaleY = next != nullptr ? next->_scaleY - _scaleY : 0;
}

void ScaleFrame::apply(float percent) {
  gx::Node* node = getNode();
  if (node == nullptr || !_tween || (_betweenScaleX == 0 && _betweenScaleY == 0)) return;
  node->setScaleX(_scaleX + _betweenScaleX * percent);
  node->setScaleY(_scaleY + _betweenScaleY * percent);
}

Frame* ScaleFrame::cloneFrame() const {
  ScaleFrame* frame = create();
  frame->setScaleX(_scaleX);
  frame->setScaleY(_scaleY);
  cloneProperty(frame);
  return frame;
}

void AnchorPointFrame::onEnter(Frame*, int) {
  // The tween flag has no effect here: the anchor jumps at the key frame.
  if (gx::Node* node = getNode()) node->setAnchorPoint(_anchorPoint);
}

Frame* AnchorPointFrame::cloneFrame() const {
  AnchorPointFrame* frame = create();
  frame->setAnchorPoint(_anchorPoint);
  cloneProperty(frame);
  return frame;
}

// ---------------------------------------------------------------------------
// Inner actions
// ---------------------------------------------------------------------------

const std::string InnerActionFrame::AnimationAllName = "-- ALL --";

void InnerActionFrame::setStartFrameIndex(int frameIndex) {
  // A frame takes its range either from a name or from two indexes. The setters of the unused mode
  // throw, so setEnterWithName has to be called before them.
  if (_enterWithName) throw std::exception();
  _startFrameIndex = frameIndex;
}

void InnerActionFrame::setEndFrameIndex(int frameIndex) {
  if (_enterWithName) throw std::exception();
  _endFrameIndex = frameIndex;
}

void InnerActionFrame::setAnimationName(const std::string& animationName) {
  if (!_enterWithName) throw std::exception();
  _animationName = animationName;
}

void InnerActionFrame::onEnter(Frame*, int) {
  gx::Node* node = getNode();
  ActionTimeline* outer = owningAction();
  if (node == nullptr || outer == nullptr) return;
  // The nested animation is looked up under the node's own tag, so it must be running on the node
  // with an action tag equal to that tag; otherwise the frame does nothing.
  auto* inner = dynamic_cast<ActionTimeline*>(node->getActionByTag(node->getTag()));
  if (inner == nullptr) return;
  // A single frame needs no range, so the clamping below does not apply to it.
  if (_innerActionType == SingleFrame) {
    inner->gotoFrameAndPause(_singleFrameIndex);
    return;
  }
  // These stay in use in name mode too when the name is neither the "all" name nor registered with
  // the inner action.
  int start = _startFrameIndex;
  int end = _endFrameIndex;
  if (_enterWithName) {
    if (_animationName == AnimationAllName) {
      start = 0;
      end = inner->getDuration();
    } else if (inner->IsAnimationInfoExists(_animationName)) {
      AnimationInfo info = inner->getAnimationInfo(_animationName);
      start = info.startIndex;
      end = info.endIndex;
    }
  }
  // The inner range never plays longer than the outer frames left after this key frame.
  const long long room = static_cast<long long>(outer->getDuration()) - static_cast<long long>(_frameIndex);
  // Outer duration 100 and key frame 80 leave 20 frames: an inner range 0 to 45 is cut to 0 to 20,
  // while 0 to 15 stays as it is.
  if (static_cast<long long>(start) + room - end < 0) end = static_cast<int>(start + room);
  if (_innerActionType == LoopAction) {
    inner->gotoFrameAndPlay(start, end, true);
  } else if (_innerActionType == NoLoopAction) {
    inner->gotoFrameAndPlay(start, end, false);
  }
}

Frame* InnerActionFrame::cloneFrame() const {
  InnerActionFrame* frame = create();
  frame->setInnerActionType(_innerActionType);
  frame->setSingleFrameIndex(_singleFrameIndex);
  // Follows the mode because the setters of the other one throw. The index branch relies on a new
  // frame not being in name mode.
  if (_enterWithName) {
    frame->setEnterWithName(true);
    frame->setAnimationName(_animationName);
  } else {
    frame->setStartFrameIndex(_startFrameIndex);
    frame->setEndFrameIndex(_endFrameIndex);
  }
  cloneProperty(frame);
  return frame;
}

// ---------------------------------------------------------------------------
// Colour and opacity
// ---------------------------------------------------------------------------

void ColorFrame::onEnter(Frame* nextFrame, int) {
  gx::Node* node = getNode();
  if (node == nullptr) return;
  // Opacity is written along with the colour, so when a node also has alpha frames, the timeline
  // that writes last decides its opacity.
  node->setOpacity(_alpha);
  node->setColor(_color);
  if (!_tween) return;
  const auto* next = nextOfKind<ColorFrame>(nextFrame);
  // Using itself as the next frame makes the four differences zero, so the colour holds.
  if (next == nullptr) next = this;
  _betweenAlpha = next->_alpha - _alpha;
  // Bytes are promoted to int before subtracting, so a falling channel gives a negative
  // difference: 255 to 0 is -255.
  _betweenRed = next->_color.r - _color.r;
  _betweenGreen = next->_color.g - _color.g;
  _betweenBlue = next->_color.b - _color.b;
}

void ColorFrame::apply(float percent) {
  gx::Node* node = getNode();
  if (node == nullptr || !_tween) return;
  if (_betweenAlpha == 0 && _betweenRed == 0 && _betweenGreen == 0 && _betweenBlue == 0) return;
  node->setOpacity(blendByte(_alpha, _betweenAlpha, percent));
  node->setColor(gx::Color3B(blendByte(_color.r, _betweenRed, percent), blendByte(_color.g, _betweenGreen, percent),
                             blendByte(_color.b, _betweenBlue, percent)));
}

Frame* ColorFrame::cloneFrame() const {
  ColorFrame* frame = create();
  frame->setAlpha(_alpha);
  frame->setColor(_color);
  cloneProperty(frame);
  return frame;
}

void AlphaFrame::onEnter(Frame* nextFrame, int) {
  gx::Node* node = getNode();
  if (node == nullptr) return;
  node->setOpacity(_alpha);
  if (!_tween) return;
  const auto* next = nextOfKind<AlphaFrame>(nextFrame);
  _betweenAlpha = next != nullptr ? next->_alpha - _alpha : 0;
}

void AlphaFrame::apply(float percent) {
  gx::Node* node = getNode();
  if (node == nullptr || !_tween) return;
  // There is no test for a zero difference here: a tweening alpha frame writes its opacity on each
  // apply, even when the value holds.
  node->setOpacity(blendByte(_alpha, _betweenAlpha, percent));
}

Frame* AlphaFrame::cloneFrame() const {
  AlphaFrame* frame = create();
  frame->setAlpha(_alpha);
  cloneProperty(frame);
  return frame;
}

// ---------------------------------------------------------------------------
// Events and z-order
// ---------------------------------------------------------------------------

void EventFrame::init() {
  _enterWhenPassed = true;
}

void EventFrame::setNode(gx::Node* node) {
  Frame::setNode(node);
  // Taken when the node is set, so the timeline must already belong to its action by then;
  // otherwise _action is null and the event does not fire until setNode runs again.
  _action = owningAction();
}

void EventFrame::onEnter(Frame*, int currentFrameIndex) {
  // The action remembered when the node was set counts only while it still owns the timeline.
  if (_action == nullptr || _action != owningAction()) return;
  // Converted to match the unsigned _frameIndex in the comparisons below.
  const auto start = static_cast<unsigned int>(_action->getStartFrame());
  const auto end = static_cast<unsigned int>(_action->getEndFrame());
  if (_frameIndex < start) return;
  // Fires only inside the play range, both ends included, and once playback has reached the frame.
  // With range 10 to 40 and current frame 25, an event at 20 fires, one at 30 does not yet, and
  // one at 5 is out of range.
  if (_frameIndex <= end && _frameIndex <= static_cast<unsigned int>(currentFrameIndex)) emitEvent();
}

Frame* EventFrame::cloneFrame() const {
  // The clone has no remembered action; it gets one when its own node is set.
  EventFrame* frame = create();
  frame->setEvent(_event);
  cloneProperty(frame);
  return frame;
}

void ZOrderFrame::onEnter(Frame*, int) {
  // Draw order is a whole step, so it changes at the key frame and is not blended.
  if (gx::Node* node = getNode()) node->setLocalZOrder(_zorder);
}

Frame* ZOrderFrame::cloneFrame() const {
  ZOrderFrame* frame = create();
  frame->setZOrder(_zorder);
  cloneProperty(frame);
  return frame;
}

}  // namespace timeline
}  // namespace studio
