/*
 * Shows a percentage by cropping a plain image or resizing a nine-slice one. Loading an image
 * records its natural size; the size pass derives from that or from the widget's size the length
 * that 100 percent fills, and the progress step turns the percentage into a visible width. The
 * anchor and position fix the edge the fill grows from. Later size changes only raise a flag, and
 * adaptRenderers fits the image again.
 */
#include "ui/LoadingBar.h"

#include <algorithm>

#include "2d/Sprite.h"
#include "ui/Helper.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetSupport.h"

namespace gx::ui {

ObjectFactory::TInfo LoadingBar::__Type("LoadingBar", &LoadingBar::createInstance);

LoadingBar::LoadingBar() = default;

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create() {
  return gx::create<LoadingBar>([](LoadingBar* made) { return made->init(); });
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
  return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage) {
  return gx::create<LoadingBar>([&](LoadingBar* bar) {
    if (!bar->init()) return false;
    bar->loadTexture(textureName, texType);
    bar->setPercent(percentage);
    return true;
  });
}

Ref* LoadingBar::createInstance() {
  return create();
}

std::string LoadingBar::getDescription() const {
  return "LoadingBar";
}

void LoadingBar::initRenderer() {
  _barRenderer = Scale9Sprite::create();
  _barRenderer->setScale9Enabled(false);
  addProtectedChild(_barRenderer, -1, -1);
  // Anchored at the middle of the left edge, so a change of width moves only the right end.
  _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType) {
  // An empty name keeps the present image. Cloning a bar that never loaded one relies on this.
  if (texture.empty()) return;
  _renderBarTexType = texType;
  _textureFile = texture;
  loadImage(_barRenderer, texture, texType);
  // Read before updateProgressBar crops the image; afterwards the size would be that of the
  // visible part.
  _barRendererTextureSize = _barRenderer->getContentSize();
  const bool right = _direction == Direction::RIGHT;
  _barRenderer->setAnchorPoint(Vec2(right ? 1.0f : 0.0f, 0.5f));
  // A plain image is mirrored when it fills from the right; a nine-slice one is not flipped.
  if (!_scale9Enabled) {
    if (Sprite* inner = _barRenderer->getSprite()) inner->setFlippedX(right);
  }
  _barRenderer->setCapInsets(_capInsets);
  updateChildrenDisplayedRGBA();
  barRendererScaleChangedWithSize();
  updateContentSizeWithTextureSize(_barRendererTextureSize);
  updateProgressBar();
  _barRendererAdaptDirty = true;
}

void LoadingBar::setDirection(Direction direction) {
  if (_direction == direction) return;
  _direction = direction;
  switch (_direction) {
    case Direction::LEFT:
    case Direction::RIGHT: {
      const bool right = _direction == Direction::RIGHT;
      _barRenderer->setAnchorPoint(Vec2(right ? 1.0f : 0.0f, 0.5f));
      placeByDirection();
      if (!_scale9Enabled) {
        if (Sprite* inner = _barRenderer->getSprite()) inner->setFlippedX(right);
      }
      break;
    }
  }
}

void LoadingBar::placeByDirection() {
  // With a length of 200 and a fill of half, a bar from the right is anchored at 200 and covers
  // 100 to 200.
  const float x = _direction == Direction::RIGHT ? _totalLength : 0.0f;
  _barRenderer->setPosition(Vec2(x, _contentSize.height / 2.0f));
}

void LoadingBar::setPercent(float percent) {
  percent = std::clamp(percent, 0.0f, 100.0f);
  // Compared after clamping, so 150 on a full bar changes nothing.
  if (_percent == percent) return;
  _percent = percent;
  // The percentage is kept even while there is no length to show it on.
  if (_totalLength <= 0) return;
  updateProgressBar();
}

void LoadingBar::updateProgressBar() {
  const float fraction = _percent / 100.0f;
  if (_scale9Enabled) {
    // A length of 200 at 25 percent gives a width of 50.
    _barRenderer->setPreferredSize(Size(_totalLength * fraction, _contentSize.height));
    return;
  }
  Sprite* inner = _barRenderer->getSprite();
  if (inner == nullptr) return;
  Rect rect = inner->getTextureRect();
  // Measured on the image, not on the bar, because the renderer's scale does the rest: an image
  // 100 wide on a bar of 200 is cropped to 25 at 25 percent and shown 50 wide at scale 2.
  rect.size.width = _barRendererTextureSize.width * fraction;
  inner->setTextureRect(rect, inner->isTextureRectRotated(), rect.size);
}

void LoadingBar::setScale9Enabled(bool enabled) {
  if (_scale9Enabled == enabled) return;
  _scale9Enabled = enabled;
  _barRenderer->setScale9Enabled(_scale9Enabled);
  switchIgnoreSizeForScale9(this, _scale9Enabled, &_prevIgnoreSize);
  // The renderer gets insets from the setter only while nine-slice is on, so those stored earlier
  // are passed on here.
  setCapInsets(_capInsets);
  updateProgressBar();
  _barRendererAdaptDirty = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
  // Cut to the natural size of the image, so the image has to be loaded before its insets are set.
  _capInsets = Helper::restrictCapInsetRect(capInsets, _barRendererTextureSize);
  if (_scale9Enabled) _barRenderer->setCapInsets(_capInsets);
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
  // A nine-slice bar needs a size of its own, so a request to follow the image size is dropped.
  if (_scale9Enabled && ignore) return;
  Widget::ignoreContentAdaptWithSize(ignore);
  _prevIgnoreSize = ignore;
}

Node* LoadingBar::getVirtualRenderer() {
  return _barRenderer;
}

void LoadingBar::onSizeChanged() {
  Widget::onSizeChanged();
  _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
  if (!_barRendererAdaptDirty) return;
  barRendererScaleChangedWithSize();
  _barRendererAdaptDirty = false;
}

void LoadingBar::barRendererScaleChangedWithSize() {
  if (_unifySize) {
    _totalLength = _contentSize.width;
    if (_totalLength > 0) updateProgressBar();
  } else if (_ignoreSize) {
    if (!_scale9Enabled) {
      // When the widget's size is ignored, the image's own width is the full length and nothing is
      // scaled.
      _totalLength = _barRendererTextureSize.width;
      _barRenderer->setScale(1.0f);
    }
  } else {
    _totalLength = _contentSize.width;
    if (_scale9Enabled) {
      updateProgressBar();
      // The nine-slice image was resized to the fill, so a scale on top would distort it.
      _barRenderer->setScale(1.0f);
    } else {
      float scaleX = 1.0f, scaleY = 1.0f;
      if (!fitScale(_contentSize, _barRendererTextureSize, &scaleX, &scaleY)) {
        _barRenderer->setScale(1.0f);
        return;
      }
      _barRenderer->setScaleX(scaleX);
      _barRenderer->setScaleY(scaleY);
    }
  }
  placeByDirection();
}

Widget* LoadingBar::createCloneInstance() {
  return create();
}

void LoadingBar::copySpecialProperties(Widget* widget) {
  auto* bar = dynamic_cast<LoadingBar*>(widget);
  if (bar == nullptr) return;
  _prevIgnoreSize = bar->_prevIgnoreSize;
  setScale9Enabled(bar->_scale9Enabled);
  // Loaded before the insets, which are cut to the image size, and before the direction, whose
  // position for RIGHT needs the length.
  loadTexture(bar->_textureFile, bar->_renderBarTexType);
  setCapInsets(bar->_capInsets);
  setPercent(bar->_percent);
  setDirection(bar->_direction);
}

void LoadingBar::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_barRenderer});
}

}  // namespace gx::ui
