// Interval actions that change how a node looks rather than where it is: Blink toggles the
// visibility a number of times and puts it back at the end, the fades change the opacity,
// the tints the colour. Each captures the node's value when it starts and interpolates in
// `update` (t).
//
// A fade made as the reverse of another fade goes back to the opacity that fade found when
// it started, so Sequence (fade, fade's reverse) returns a node to its starting opacity; the
// reverse keeps the fade it came from alive for that.
#pragma once

#include <cstdint>

#include "2d/ActionInterval.h"
#include "base/RefPtr.h"
#include "base/Types.h"

namespace gx {

// Toggles visibility `blinks` times over the duration (a negative count is taken as 0,
// which keeps the node hidden until the end); `stop` restores the visibility at start.
class Blink : public ActionInterval {
 public:
  static Blink* create(float duration, int blinks);

  Blink* clone() const override;
  Blink* reverse() const override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float time) override;

 protected:
  int _times = 0;               // number of blinks
  bool _originalState = false;  // the node's visibility at start
};

class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float duration, uint8_t opacity);

  FadeTo* clone() const override;
  FadeTo* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  friend class FadeIn;
  friend class FadeOut;

  uint8_t _toOpacity = 0;
  uint8_t _fromOpacity = 0;  // the node's opacity at start
};

// Fades to 255, or, when made as a reverse, back to the opacity its fade found at start.
class FadeIn : public FadeTo {
 public:
  static FadeIn* create(float d);

  // The fade this one reverses (retained); null for a plain fade-in.
  void setReverseAction(FadeTo* ac);

  FadeIn* clone() const override;
  FadeTo* reverse() const override;
  void startWithTarget(Node* target) override;

 protected:
  ~FadeIn() override;

  RefPtr<FadeTo> _reverseAction;
};

// Fades to 0, or, when made as a reverse, back to the opacity its fade found at start.
class FadeOut : public FadeTo {
 public:
  static FadeOut* create(float d);

  // The fade this one reverses (retained); null for a plain fade-out.
  void setReverseAction(FadeTo* ac);

  FadeOut* clone() const override;
  FadeTo* reverse() const override;
  void startWithTarget(Node* target) override;

 protected:
  ~FadeOut() override;

  RefPtr<FadeTo> _reverseAction;
};

class TintTo : public ActionInterval {
 public:
  static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
  static TintTo* create(float duration, const Color3B& color);

  TintTo* clone() const override;
  TintTo* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  Color3B _to;
  Color3B _from;
};

// Adds signed amounts to the colour. Components wrap modulo 256 rather than stopping at
// 0 or 255.
class TintBy : public ActionInterval {
 public:
  static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

  TintBy* clone() const override;
  TintBy* reverse() const override;
  void startWithTarget(Node* target) override;
  void update(float time) override;

 protected:
  int16_t _deltaR = 0;
  int16_t _deltaG = 0;
  int16_t _deltaB = 0;
  int16_t _fromR = 0;
  int16_t _fromG = 0;
  int16_t _fromB = 0;
};

}  // namespace gx
