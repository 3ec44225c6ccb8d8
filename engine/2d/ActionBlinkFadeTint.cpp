/*
 * Computes visibility, opacity and colour from a progress value and the state a node had at the
 * start. startWithTarget records that state, so it has to come before update. The fades and tints
 * work from the recorded value on every update, not from the node's current one, so truncation
 * does not build up over the frames. A fade made by reversing another also reads the opacity which
 * that other fade recorded, so the two depend on the order in which they start.
 */
#include "2d/ActionBlinkFadeTint.h"

#include <cmath>
#include <limits>

#include "2d/Node.h"
#include "base/Macros.h"

namespace gx {

namespace {

// A colour or opacity channel from an interpolated value: truncated towards zero, then its
// low 8 bits.
uint8_t channel(float value) {
  // Goes through int because converting a negative or too large float straight to uint8_t is
  // undefined. 260 becomes 4 and -6 becomes 250.
  return static_cast<uint8_t>(static_cast<int>(value));
}

// from + (to - from) × t, the difference taken as a signed integer.
uint8_t between(uint8_t from, uint8_t to, float time) {
  // The signed difference lets a channel fall as well as rise: from 200 to 100 at 0.5 gives 200 -
  // 50 = 150.
  return channel(static_cast<float>(from) + static_cast<float>(int(to) - int(from)) * time);
}

// A fade of class T made as the reverse of `source`: it fades back to the opacity that
// `source` found when it started.
template <class T>
FadeTo* reverseOf(const FadeTo* source, float duration) {
  T* fade = T::create(duration);
  // The cast is needed because reverse is const while the new fade holds a non-const reference to
  // its source.
  if (fade != nullptr) fade->setReverseAction(const_cast<FadeTo*>(source));
  return fade;
}

}  // namespace

// ---------------------------------------------------------------------------
// Blink
// ---------------------------------------------------------------------------

Blink* Blink::create(float duration, int blinks) {
  return gx::create<Blink>([=](Blink* self) {
    self->_times = blinks < 0 ? 0 : blinks;
    return self->initWithDuration(duration);
  });
}

Blink* Blink::clone() const {
  return create(_duration, _times);
}

Blink* Blink::reverse() const {
  return create(_duration, _times);
}

void Blink::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target != nullptr) _originalState = target->isVisible();
}

void Blink::stop() {
  // Has to run before Action::stop, which clears the target.
  if (_target != nullptr) _target->setVisible(_originalState);
  Action::stop();
}

void Blink::update(float time) {
  // The frame that reaches the end changes nothing: stop puts the start visibility back.
  if (_target == nullptr || isDone()) return;
  // Each blink takes one slice, hidden in its first half and visible in its second. With 2 blinks
  // the slice is 0.5: progress 0.1 hides the node, 0.3 shows it and 0.6 hides it again. With 0
  // blinks the slice is infinite, fmod returns the progress itself, and the comparison is never
  // true, so the node stays hidden.
  const float slice = _times > 0 ? 1.0f / static_cast<float>(_times) : std::numeric_limits<float>::infinity();
  const float m = std::fmod(time, slice);
  _target->setVisible(m > slice * 0.5f);
}

// ---------------------------------------------------------------------------
// FadeTo, FadeIn, FadeOut
// ---------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
  return gx::create<FadeTo>([=](FadeTo* self) {
    self->_toOpacity = opacity;
    return self->initWithDuration(duration);
  });
}

FadeTo* FadeTo::clone() const {
  return create(_duration, _toOpacity);
}

FadeTo* FadeTo::reverse() const {
  // The opacity to go back to is known only once a node is bound, so there is no reverse to build
  // from the end value alone.
  return nullptr;
}

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target != nullptr) _fromOpacity = target->getOpacity();
}

void FadeTo::update(float time) {
  if (_target != nullptr) _target->setOpacity(between(_fromOpacity, _toOpacity, time));
}

FadeIn* FadeIn::create(float d) {
  return gx::create<FadeIn>([d](FadeIn* self) {
    self->_toOpacity = 255;
    return self->initWithDuration(d);
  });
}

FadeIn::~FadeIn() = default;

void FadeIn::setReverseAction(FadeTo* ac) {
  _reverseAction = ac;
}

FadeIn* FadeIn::clone() const {
  return create(_duration);
}

FadeTo* FadeIn::reverse() const {
  return reverseOf<FadeOut>(this, _duration);
}

void FadeIn::startWithTarget(Node* target) {
  // Chosen at start, not at creation, because the source fade records its opacity only when it
  // starts itself. If a fade-out began at opacity 100, its reverse runs from 0 back to 100, not to
  // 255. The source therefore has to be started first.
  _toOpacity = _reverseAction != nullptr ? _reverseAction->_fromOpacity : 255;
  FadeTo::startWithTarget(target);
}

FadeOut* FadeOut::create(float d) {
  return gx::create<FadeOut>([d](FadeOut* self) {
    self->_toOpacity = 0;
    return self->initWithDuration(d);
  });
}

FadeOut::~FadeOut() = default;

void FadeOut::setReverseAction(FadeTo* ac) {
  _reverseAction = ac;
}

FadeOut* FadeOut::clone() const {
  return create(_duration);
}

FadeTo* FadeOut::reverse() const {
  return reverseOf<FadeIn>(this, _duration);
}

void FadeOut::startWithTarget(Node* target) {
  // The mirror of FadeIn: the reverse of a fade-in that began at 40 ends at 40 instead of 0.
  _toOpacity = _reverseAction != nullptr ? _reverseAction->_fromOpacity : 0;
  FadeTo::startWithTarget(target);
}

// ---------------------------------------------------------------------------
// TintTo, TintBy
// ---------------------------------------------------------------------------

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
  return create(duration, Color3B(red, green, blue));
}

TintTo* TintTo::create(float duration, const Color3B& color) {
  return gx::create<TintTo>([&](TintTo* self) {
    self->_to = color;
    return self->initWithDuration(duration);
  });
}

TintTo* TintTo::clone() const {
  return create(_duration, _to);
}

TintTo* TintTo::reverse() const {
  return nullptr;
}

void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target != nullptr) _from = target->getColor();
}

void TintTo::update(float time) {
  if (_target == nullptr) return;
  _target->setColor(
      Color3B(between(_from.r, _to.r, time), between(_from.g, _to.g, time), between(_from.b, _to.b, time)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
  return gx::create<TintBy>([=](TintBy* self) {
    self->_deltaR = deltaRed;
    self->_deltaG = deltaGreen;
    self->_deltaB = deltaBlue;
    return self->initWithDuration(duration);
  });
}

TintBy* TintBy::clone() const {
  return create(_duration, _deltaR, _deltaG, _deltaB);
}

TintBy* TintBy::reverse() const {
  // Negating an int16_t yields an int, hence the casts back. Wrapping undoes itself: 250 plus 10
  // shows as 4, and the reverse takes 4 - 10 = -6, which shows as 250 again.
  return create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  if (target == nullptr) return;
  const Color3B& color = target->getColor();
  // Kept in signed 16-bit fields, so the sums in update can pass below 0 or above 255 before
  // channel wraps them.
  _fromR = color.r;
  _fromG = color.g;
  _fromB = color.b;
}

void TintBy::update(float time) {
  if (_target == nullptr) return;
  _target->setColor(Color3B(channel(_fromR + _deltaR * time), channel(_fromG + _deltaG * time),
                            channel(_fromB + _deltaB * time)));
}

}  // namespace gx
