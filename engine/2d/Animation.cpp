/*
 * Builds the frames and animations that an animate action plays, and keeps the sum of delay units
 * from which the duration is computed. The init methods replace the frame list and restart that
 * sum, while the addSpriteFrame family appends and adds to it. AnimationFrame holds its sprite
 * frame by manual retain and release; an Animation leaves that to its Vector, so frame objects can
 * be shared between animations.
 */
#include "2d/Animation.h"

#include <new>

#include "2d/SpriteFrame.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace gx {

// ---------------------------------------------------------------------------
// AnimationFrame
// ---------------------------------------------------------------------------

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
  auto* frame = new (std::nothrow) AnimationFrame();
  if (frame == nullptr) return nullptr;
  frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
  // The caller gets no reference of its own and must retain the frame, or put it in a Vector, to
  // keep it.
  frame->autorelease();
  return frame;
}

AnimationFrame::~AnimationFrame() {
  GX_SAFE_RELEASE(_spriteFrame);
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits,
                                         const ValueMap& userInfo) {
  setSpriteFrame(spriteFrame);
  _delayUnits = delayUnits;
  _userInfo = userInfo;
  return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
  // Retaining first matters when the same frame is set again: releasing first could destroy it if
  // this held the last reference.
  GX_SAFE_RETAIN(frame);
  GX_SAFE_RELEASE(_spriteFrame);
  _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const {
  // A frame without a sprite frame is copied as such instead of being refused.
  SpriteFrame* frame = _spriteFrame != nullptr ? _spriteFrame->clone() : nullptr;
  return AnimationFrame::create(frame, _delayUnits, _userInfo);
}

// ---------------------------------------------------------------------------
// Animation
// ---------------------------------------------------------------------------

namespace {

// Adapts an init call to gx::create: the wrapper reports success itself, whatever the init method
// returns.
template <class Init>
Animation* createAnimation(Init init) {
  return gx::create<Animation>([&](Animation* animation) {
    init(animation);
    return true;
  });
}

}  // namespace

Animation* Animation::create() {
  return createAnimation([](Animation* animation) { animation->init(); });
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned int loops) {
  return createAnimation(
      [&](Animation* animation) { animation->initWithSpriteFrames(frames, delayPerUnit, loops); });
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
  return createAnimation(
      [&](Animation* animation) { animation->initWithAnimationFrames(frames, delayPerUnit, loops); });
}

Animation::~Animation() = default;

bool Animation::init() {
  // The delay is 0, so getDuration stays 0 until a delay per unit is set and frames are added.
  return initWithSpriteFrames(Vector<SpriteFrame*>(), 0.0f, 1);
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit,
                                     unsigned int loops) {
  _delayPerUnit = delayPerUnit;
  _loops = loops;
  // addSpriteFrame appends and adds to the total, so both are emptied first; otherwise a second
  // init would keep the old frames.
  _frames.clear();
  _totalDelayUnits = 0.0f;
  for (SpriteFrame* spriteFrame : frames) addSpriteFrame(spriteFrame);
  return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops) {
  _delayPerUnit = delayPerUnit;
  _loops = loops;
  _frames = frames;
  _totalDelayUnits = 0.0f;
  // Units of 1 and 2.5 give a total of 3.5, which at 0.2 s per unit is a loop of 0.7 s.
  for (const AnimationFrame* frame : _frames) _totalDelayUnits += frame->getDelayUnits();
  return true;
}

void Animation::addSpriteFrame(SpriteFrame* spriteFrame) {
  // The user info is empty, so an animate action shows this frame without announcing it.
  AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
  if (frame == nullptr) return;
  _frames.pushBack(frame);
  _totalDelayUnits += 1.0f;
}

void Animation::addSpriteFrameWithFile(const std::string& filename) {
  Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
  if (texture == nullptr) {
    log("Animation: cannot load \"%s\"; no frame added", filename.c_str());
    return;
  }
  Rect rect;
  rect.size = texture->getContentSize();
  addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
  addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

Animation* Animation::clone() const {
  Animation* copy = Animation::create(_frames, _delayPerUnit, _loops);
  // The restore flag is no parameter of create, so it has to be carried over separately.
  if (copy != nullptr) copy->setRestoreOriginalFrame(_restoreOriginalFrame);
  return copy;
}

}  // namespace gx
