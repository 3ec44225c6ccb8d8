/*
 * Stateless helpers that place sprites, convert colours and join rectangles. The two colour
 * conversions depend on each other: the hue that is not a number, which a grey yields in one, is
 * what the other recognises as grey.
 */
#include "extensions/ControlUtils.h"

#include <algorithm>
#include <cmath>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"

namespace gx::extension {

Sprite* ControlUtils::addSpriteToTargetWithPosAndAnchor(const char* spriteName, Node* target, Vec2 pos,
                                                        Vec2 anchor) {
  if (spriteName == nullptr || target == nullptr) return nullptr;
  if (SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteName) == nullptr) return nullptr;
  Sprite* sprite = Sprite::createWithSpriteFrameName(spriteName);
  if (sprite == nullptr) return nullptr;
  sprite->setPosition(pos);
  sprite->setAnchorPoint(anchor);
  target->addChild(sprite);
  return sprite;
}

Sprite* ControlUtils::spriteFromFile(const char* file) {
  return file != nullptr ? Sprite::create(file) : nullptr;
}

HSV ControlUtils::HSVfromRGB(RGBA value) {
  const double max = std::max({value.r, value.g, value.b});
  const double min = std::min({value.r, value.g, value.b});
  HSV out{0, 0, max};
  // Leaves before the divisions by the maximum and by delta. The negated test also catches a
  // maximum that is not a number.
  if (!(max > 0.0)) {
    out.s = 0.0;
    out.h = -1.0;
    return out;
  }
  const double delta = max - min;
  out.s = delta / max;
  // For a grey, delta is 0 and this branch computes 0 / 0, the hue that is not a number. For (1,
  // 0, 0.5) it gives -0.5, then -30, then 330 after the wrap.
  if (value.r >= max) {
    out.h = (value.g - value.b) / delta;
  } else if (value.g >= max) {
    out.h = 2.0 + (value.b - value.r) / delta;
  } else {
    out.h = 4.0 + (value.r - value.g) / delta;
  }
  out.h *= 60.0;
  if (out.h < 0.0) out.h += 360.0;
  return out;
}

RGBA ControlUtils::RGBfromHSV(HSV value) {
  // HSV carries no alpha, so the result is opaque.
  RGBA out{0, 0, 0, 1};
  if (!(value.s > 0.0)) {
    const double grey = std::isnan(value.h) ? value.v : 0.0;
    out.r = out.g = out.b = grey;
    return out;
  }
  // The whole part picks one of six 60 degree sectors, the fraction the place within it. Hue 330
  // with s and v at 1 gives 5.5: sector 5, f 0.5, q 0.5, hence (1, 0, 0.5).
  const double hh = value.h >= 360.0 ? 0.0 : value.h / 60.0;
  const auto i = static_cast<long>(hh);
  const double f = hh - static_cast<double>(i);
  const double p = value.v * (1.0 - value.s);
  const double q = value.v * (1.0 - value.s * f);
  const double t = value.v * (1.0 - value.s * (1.0 - f));
  switch (i) {
    case 0: out.r = value.v; out.g = t; out.b = p; break;
    case 1: out.r = q; out.g = value.v; out.b = p; break;
    case 2: out.r = p; out.g = value.v; out.b = t; break;
    case 3: out.r = p; out.g = q; out.b = value.v; break;
    case 4: out.r = t; out.g = p; out.b = value.v; break;
    default: out.r = value.v; out.g = p; out.b = q; break;
  }
  return out;
}

// Any gap between the two is included: (0, 0, 10, 10) and (20, 5, 10, 10) give (0, 0, 30, 15).
Rect ControlUtils::RectUnion(const Rect& src1, const Rect& src2) {
  const float x1 = std::min(src1.getMinX(), src2.getMinX());
  const float y1 = std::min(src1.getMinY(), src2.getMinY());
  const float x2 = std::max(src1.getMaxX(), src2.getMaxX());
  const float y2 = std::max(src1.getMaxY(), src2.getMaxY());
  return Rect(x1, y1, x2 - x1, y2 - y1);
}

}  // namespace gx::extension
