// The effects that bend a Grid3D. Each update starts again from the grid's original (flat or
// reused) vertices and moves them by a function of the progress t, so nothing accumulates
// between frames; only Lens3D keeps its shape until its position changes and Shaky3D draws
// new offsets every frame.
//
// Phases are t·π·waves·2 in single precision; amplitudes are scaled by the amplitude rate.
#pragma once

#include "2d/ActionGrid.h"

namespace gx {

// Waves along z that run diagonally across the grid.
class Waves3D : public WavesAction<Grid3DAction> {
 public:
  static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

  Waves3D* clone() const override;
  void update(float time) override;
};

// Turns a 1 x 1 grid over about its vertical middle line.
class FlipX3D : public Grid3DAction {
 public:
  static FlipX3D* create(float duration);
  // False unless the grid size is exactly 1 x 1.
  virtual bool initWithSize(const Size& gridSize, float duration);

  FlipX3D* clone() const override;
  void update(float time) override;
};

// Turns a 1 x 1 grid over about its horizontal middle line.
class FlipY3D : public FlipX3D {
 public:
  static FlipY3D* create(float duration);

  FlipY3D* clone() const override;
  void update(float time) override;
};

// A lens over a circle: points inside it rise in z (sink when concave) by the lens formula.
// The shape is computed once, and again only after the position changes.
class Lens3D : public Grid3DAction {
 public:
  static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);
  bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);

  const Vec2& getPosition() const { return _position; }
  // A position equal to the present one (within float epsilon) changes nothing; another is
  // stored and makes the next update recompute the lens.
  void setPosition(const Vec2& position);
  float getLensEffect() const { return _lensEffect; }
  // Stored only: seen at the next recomputation.
  void setLensEffect(float lensEffect) { _lensEffect = lensEffect; }
  void setConcave(bool concave) { _concave = concave; }

  Lens3D* clone() const override;
  void update(float time) override;

 protected:
  Vec2 _position;
  float _radius = 0;
  float _lensEffect = 0.7f;  // the exponent of the lens' depth curve
  bool _concave = false;
  bool _dirty = true;  // the next update computes the shape
};

// Circular waves along z inside a radius, fading towards its edge.
class Ripple3D : public WavesAction<Grid3DAction> {
 public:
  static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                          unsigned int waves, float amplitude);
  bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                        unsigned int waves, float amplitude);

  const Vec2& getPosition() const { return _position; }
  void setPosition(const Vec2& position) { _position = position; }

  Ripple3D* clone() const override;
  void update(float time) override;

 protected:
  Vec2 _position;
  float _radius = 0;
};

// Every point jumps by random whole offsets each frame; a range of 0 keeps the grid still.
class Shaky3D : public ShakeAction<Grid3DAction> {
 public:
  static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

  Shaky3D* clone() const override;
  void update(float time) override;
};

// The inner points sway in x and y; the border stays in place.
class Liquid : public WavesAction<Grid3DAction> {
 public:
  static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

  Liquid* clone() const override;
  void update(float time) override;
};

// Waves in the plane: x sways with y (vertical) and y with x (horizontal).
class Waves : public WavesAction<Grid3DAction> {
 public:
  static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                       bool horizontal, bool vertical);
  bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                        bool horizontal, bool vertical);

  Waves* clone() const override;
  void update(float time) override;

 protected:
  bool _vertical = false;
  bool _horizontal = false;
};

// Turns the points about a centre, more the farther they are from the grid's middle.
class Twirl : public AmplitudeAction<Grid3DAction> {
 public:
  static Twirl* create(float duration, const Size& gridSize, Vec2 position, unsigned int twirls,
                       float amplitude);
  bool initWithDuration(float duration, const Size& gridSize, Vec2 position, unsigned int twirls,
                        float amplitude);

  const Vec2& getPosition() const { return _position; }
  void setPosition(const Vec2& position) { _position = position; }

  Twirl* clone() const override;
  void update(float time) override;

 protected:
  Vec2 _position;
  unsigned int _twirls = 0;
};

// A page curling from its right edge over a cone, drawn with depth testing so the curl
// hides what lies under it.
class PageTurn3D : public Grid3DAction {
 public:
  static PageTurn3D* create(float duration, const Size& gridSize);

  GridBase* getGrid() override;
  PageTurn3D* clone() const override;
  void update(float time) override;
};

}  // namespace gx
