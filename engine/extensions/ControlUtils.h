// What several controls share: a sprite placed from a sprite frame, the union of two
// rectangles, and the conversions between RGB and HSV colours.
#pragma once

#include "math/Geometry.h"
#include "math/Vec2.h"

namespace gx {
class Node;
class Sprite;
}  // namespace gx

namespace gx::extension {

// Hue in degrees, normally in [0, 360) (-1 for black); saturation and value in [0, 1].
struct HSV {
  double h;
  double s;
  double v;
};

// Fractions of full intensity, 0 to 1.
struct RGBA {
  double r;
  double g;
  double b;
  double a;
};

class ControlUtils {
 public:
  // A sprite of the named frame of the sprite-frame cache, placed and added to the target
  // (which owns it); null, adding nothing, when the cache has no such frame.
  static Sprite* addSpriteToTargetWithPosAndAnchor(const char* spriteName, Node* target, Vec2 pos, Vec2 anchor);
  // A sprite of the image file; null (logged by the loader) for a null name or an image that
  // does not load.
  static Sprite* spriteFromFile(const char* file);
  // Black gives hue -1; a grey gives a hue that is not a number, saturation 0.
  static HSV HSVfromRGB(RGBA value);
  // Saturation 0 gives the grey of the value only for a hue that is not a number (the grey
  // HSVfromRGB returns), black otherwise; a hue of 360 counts as 0.
  static RGBA RGBfromHSV(HSV value);
  // The smallest rectangle that holds both; a zero rectangle takes part like any other.
  static Rect RectUnion(const Rect& src1, const Rect& src2);
};

}  // namespace gx::extension
