// What the widget classes share in their implementations: loading an image into a renderer
// by file or sprite-frame name, and fitting a renderer to a size.
#pragma once

#include <string>

#include "2d/Sprite.h"
#include "ui/Scale9Sprite.h"
#include "ui/Widget.h"

namespace gx::ui {

// Type 0 loads the file, type 1 the sprite frame of that name; another type loads nothing.
inline void loadImage(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type) {
  switch (type) {
    case Widget::TextureResType::LOCAL:
      renderer->initWithFile(name);
      break;
    case Widget::TextureResType::PLIST:
      renderer->initWithSpriteFrameName(name);
      break;
  }
}

inline void loadImage(Sprite* renderer, const std::string& name, Widget::TextureResType type) {
  switch (type) {
    case Widget::TextureResType::LOCAL:
      renderer->setTexture(name);
      break;
    case Widget::TextureResType::PLIST:
      renderer->setSpriteFrame(name);
      break;
  }
}

// The scale that stretches `natural` over `target` on each axis; false (and nothing set)
// when the natural size is not positive, which leaves the renderer at scale 1.
inline bool fitScale(const Size& target, const Size& natural, float* scaleX, float* scaleY) {
  if (natural.width <= 0.0f || natural.height <= 0.0f) return false;
  *scaleX = target.width / natural.width;
  *scaleY = target.height / natural.height;
  return true;
}

// Fits a nine-slice renderer to the widget's content size. While the widget follows its
// image, a plain renderer goes back to scale 1 (a nine-sliced one is left alone); a
// nine-sliced renderer is stretched to the size at scale 1; a plain one is scaled over it.
// The renderer is then centred, except a plain one without a natural size, which stays at
// scale 1 where it was. True when the fitting chose a scale, then in `scale`.
inline bool fitRenderer(Scale9Sprite* renderer, const Size& contentSize, const Size& natural,
                        bool followsImage, bool scale9, Vec2* scale) {
  *scale = Vec2(1.0f, 1.0f);
  bool chosen = true;
  if (followsImage) {
    if (scale9) {
      chosen = false;
    } else {
      renderer->setScale(1.0f);
    }
  } else if (scale9) {
    renderer->setPreferredSize(contentSize);
    renderer->setScale(1.0f);
  } else if (fitScale(contentSize, natural, &scale->x, &scale->y)) {
    renderer->setScale(scale->x, scale->y);
  } else {
    renderer->setScale(1.0f);
    return false;
  }
  renderer->setPosition(Vec2(contentSize.width / 2.0f, contentSize.height / 2.0f));
  return chosen;
}

// Nine-slicing keeps the size a widget is given: switching it on turns ignore-size off and
// remembers the earlier setting in `previous`; switching it off restores that setting.
inline void switchIgnoreSizeForScale9(Widget* widget, bool scale9, bool* previous) {
  if (scale9) {
    const bool before = widget->isIgnoreContentAdaptWithSize();
    widget->ignoreContentAdaptWithSize(false);
    *previous = before;
  } else {
    widget->ignoreContentAdaptWithSize(*previous);
  }
}

}  // namespace gx::ui
