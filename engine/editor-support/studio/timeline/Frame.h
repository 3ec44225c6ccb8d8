// The key frames of the editor's timelines. A key frame holds the value of one property of one
// node at one frame index of a timeline. When playback enters it, it writes its value into its
// node and, when it tweens, keeps the difference to the next key frame; while playback stays
// between the two, the timeline calls `apply` with the fraction travelled and the frame writes
// the linear blend. A frame whose tween is off holds its value until the next one is entered.
//
// A frame holds its node weakly: a node that its tree let go reads null, and the frame then
// does nothing.
#pragma once

#include <string>

#include "2d/WeakNodePtr.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "math/Vec2.h"

namespace gx {
class Node;
class Sprite;
}  // namespace gx

namespace studio {
namespace timeline {

class Timeline;
class ActionTimeline;

class Frame : public gx::Ref {
 public:
  ~Frame() override;

  virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
  virtual unsigned int getFrameIndex() const { return _frameIndex; }
  virtual void setTimeline(Timeline* timeline) { _timeline = timeline; }
  virtual Timeline* getTimeline() const { return _timeline; }
  virtual void setNode(gx::Node* node) { _node.reset(node); }
  virtual gx::Node* getNode() const { return _node.get(); }
  virtual void setTween(bool tween) { _tween = tween; }
  virtual bool isTween() const { return _tween; }
  virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

  // Playback entered this frame: `nextFrame` is the following key frame of the timeline (this
  // frame itself when it is the last), `currentFrameIndex` the index that caused the entry.
  virtual void onEnter(Frame* nextFrame, int currentFrameIndex) = 0;
  // The fraction `percent` of the interval to the next key frame has passed.
  virtual void apply(float percent);
  // A new frame of the same kind with the same values, autoreleased.
  Frame* clone() const { return cloneFrame(); }
  // Hands this frame to its timeline's action as a frame event.
  virtual void emitEvent();

 protected:
  Frame() = default;
  virtual Frame* cloneFrame() const = 0;
  // Copies the frame index and the tween flag into `frame`.
  virtual void cloneProperty(Frame* frame) const;
  // The action that owns this frame's timeline, or null.
  ActionTimeline* owningAction() const;

  unsigned int _frameIndex = 0;    // position on the timeline, in frames
  bool _tween = true;              // interpolate towards the next key frame
  bool _enterWhenPassed = false;   // also entered when playback steps over it
  Timeline* _timeline = nullptr;   // the timeline holding this frame; not owned
  gx::WeakNodePtr _node;           // the node this frame drives
};

// Defines `create` (a new autoreleased frame) and the typed `clone` of a frame kind.
#define GX_TIMELINE_FRAME_KIND(Kind)                      \
 public:                                                  \
  static Kind* create();                                  \
  Kind* clone() const { return static_cast<Kind*>(cloneFrame()); } \
                                                          \
 protected:                                               \
  Frame* cloneFrame() const override;                     \
                                                          \
 public:

class VisibleFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(VisibleFrame)
  VisibleFrame() = default;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void setVisible(bool visible) { _visible = visible; }
  bool isVisible() const { return _visible; }

 protected:
  bool _visible = true;
};

class TextureFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(TextureFrame)
  TextureFrame() = default;
  // Also takes the node as a sprite (nothing happens on nodes that are not).
  void setNode(gx::Node* node) override;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void setTextureName(const std::string& textureName) { _textureName = textureName; }
  const std::string& getTextureName() const { return _textureName; }

 protected:
  std::string _textureName;  // a sprite frame's name, else an image file
};

class RotationFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(RotationFrame)
  RotationFrame() = default;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void apply(float percent) override;
  void setRotation(float rotation) { _rotation = rotation; }
  float getRotation() const { return _rotation; }

 protected:
  float _rotation = 0;
  float _betweenRotation = 0;
};

class SkewFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(SkewFrame)
  SkewFrame() = default;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void apply(float percent) override;
  void setSkewX(float skewx) { _skewX = skewx; }
  float getSkewX() const { return _skewX; }
  void setSkewY(float skewy) { _skewY = skewy; }
  float getSkewY() const { return _skewY; }

 protected:
  // Writes the pair to the node: skews here, rotation skews in RotationSkewFrame.
  virtual void writePair(gx::Node* node, float x, float y);

  float _skewX = 0;
  float _skewY = 0;
  float _betweenSkewX = 0;
  float _betweenSkewY = 0;
};

// The rotation-skew pair, through which the editor animates rotation.
class RotationSkewFrame : public SkewFrame {
  GX_TIMELINE_FRAME_KIND(RotationSkewFrame)
  RotationSkewFrame() = default;

 protected:
  void writePair(gx::Node* node, float x, float y) override;
};

class PositionFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(PositionFrame)
  PositionFrame() = default;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void apply(float percent) override;
  void setPosition(const gx::Vec2& position) { _position = position; }
  gx::Vec2 getPosition() const { return _position; }
  void setX(float x) { _position.x = x; }
  float getX() const { return _position.x; }
  void setY(float y) { _position.y = y; }
  float getY() const { return _position.y; }

 protected:
  gx::Vec2 _position;
  float _betweenX = 0;
  float _betweenY = 0;
};

class ScaleFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(ScaleFrame)
  ScaleFrame() = default;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void apply(float percent) override;
  void setScale(float scale) { _scaleX = _scaleY = scale; }
  void setScaleX(float scaleX) { _scaleX = scaleX; }
  float getScaleX() const { return _scaleX; }
  void setScaleY(float scaleY) { _scaleY = scaleY; }
  float getScaleY() const { return _scaleY; }

 protected:
  float _scaleX = 1;
  float _scaleY = 1;
  float _betweenScaleX = 0;
  float _betweenScaleY = 0;
};

class AnchorPointFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(AnchorPointFrame)
  AnchorPointFrame() = default;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void setAnchorPoint(const gx::Vec2& point) { _anchorPoint = point; }
  gx::Vec2 getAnchorPoint() const { return _anchorPoint; }

 protected:
  gx::Vec2 _anchorPoint{0.5f, 0.5f};
};

enum InnerActionType : int { LoopAction = 0, NoLoopAction = 1, SingleFrame = 2 };

// Drives the timeline that runs on the frame's node under the node's own tag: plays a range of
// it (by indexes, or by the name of one of its animations) or shows one of its frames.
class InnerActionFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(InnerActionFrame)
  // As an animation name: the whole inner timeline.
  static const std::string AnimationAllName;

  InnerActionFrame() = default;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;

  void setInnerActionType(InnerActionType type) { _innerActionType = type; }
  InnerActionType getInnerActionType() const { return _innerActionType; }
  void setEnterWithName(bool isEnterWithName) { _enterWithName = isEnterWithName; }
  // The range setters refuse (throw std::exception, the frame unchanged) while the frame
  // enters by name; the name setter refuses unless it does.
  void setStartFrameIndex(int frameIndex);
  int getStartFrameIndex() const { return _startFrameIndex; }
  void setEndFrameIndex(int frameIndex);
  int getEndFrameIndex() const { return _endFrameIndex; }
  void setAnimationName(const std::string& animationName);
  void setSingleFrameIndex(int frameIndex) { _singleFrameIndex = frameIndex; }
  int getSingleFrameIndex() const { return _singleFrameIndex; }

 protected:
  InnerActionType _innerActionType = SingleFrame;
  int _startFrameIndex = 0;
  int _endFrameIndex = 0;
  int _singleFrameIndex = 0;
  std::string _animationName;
  bool _enterWithName = false;
};

class ColorFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(ColorFrame)
  ColorFrame() = default;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void apply(float percent) override;
  void setAlpha(uint8_t alpha) { _alpha = alpha; }
  uint8_t getAlpha() const { return _alpha; }
  void setColor(const gx::Color3B& color) { _color = color; }
  gx::Color3B getColor() const { return _color; }

 protected:
  uint8_t _alpha = 255;
  gx::Color3B _color{255, 255, 255};
  int _betweenAlpha = 0;
  int _betweenRed = 0;
  int _betweenGreen = 0;
  int _betweenBlue = 0;
};

class AlphaFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(AlphaFrame)
  AlphaFrame() = default;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void apply(float percent) override;
  void setAlpha(uint8_t alpha) { _alpha = alpha; }
  uint8_t getAlpha() const { return _alpha; }

 protected:
  uint8_t _alpha = 255;
  int _betweenAlpha = 0;
};

// Reports a named event to the action that owns its timeline, once playback reaches it
// inside the action's play range.
class EventFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(EventFrame)
  EventFrame() = default;
  // Marks the frame entered when passed; `create` calls it.
  void init();
  // Also takes the action of the frame's timeline (none outside an action).
  void setNode(gx::Node* node) override;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void setEvent(const std::string& event) { _event = event; }
  const std::string& getEvent() const { return _event; }

 protected:
  std::string _event;
  ActionTimeline* _action = nullptr;  // the action of the timeline when the node was set; not owned
};

class ZOrderFrame : public Frame {
  GX_TIMELINE_FRAME_KIND(ZOrderFrame)
  ZOrderFrame() = default;
  void onEnter(Frame* nextFrame, int currentFrameIndex) override;
  void setZOrder(int zorder) { _zorder = zorder; }
  int getZOrder() const { return _zorder; }

 protected:
  int _zorder = 0;
};

#undef GX_TIMELINE_FRAME_KIND

}  // namespace timeline
}  // namespace studio
