/*
 * Turns a touch's x along a track into a whole percentage and draws it as a ball position and a
 * fill width. Touch handlers go through percentAt, setPercent and percentChangedEvent in that
 * order; setPercent itself sends no event, so calls from code stay silent. Image loads, size
 * changes and nine-slice switches only raise two dirty flags, and adaptRenderers later refits the
 * track and then the fill. Both refits normally end in setPercent, because the ball and the
 * visible part of the fill depend on the fitted length. The stored percentage is thus the source
 * from which the drawing can be rebuilt.
 */
#include "ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "2d/Sprite.h"
#include "base/Touch.h"
#include "ui/Helper.h"
#include "ui/Scale9Sprite.h"
#include "ui/WidgetSupport.h"

namespace gx::ui {

ObjectFactory::TInfo Slider::__Type("Slider", &Slider::createInstance);

namespace {

constexpr int kBarZOrder = -2;
constexpr int kBallZOrder = -1;
constexpr int kSliderRendererTag = -1;

// The part of `sprite`'s texture rectangle that a fraction of its natural width shows.
void cropWidth(Sprite* sprite, float width) {
  // Origin and height are kept, so the cut comes off the right side. The width is absolute, not a
  // factor on the current one, so repeated calls do not add up and a later wider call brings back
  // what was cut.
  Rect rect = sprite->getTextureRect();
  rect.size.width = width;
  sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

Slider::Slider() {
  setTouchEnabled(true);
}

Slider::~Slider() = default;

Slider* Slider::create() {
  return gx::create<Slider>([](Slider* made) { return made->init(); });
}

Slider* Slider::create(const std::string& barTextureName, const std::string& normalBallTextureName,
                       TextureResType resType) {
  return gx::create<Slider>([&](Slider* slider) {
    // The loaders write into the renderers, so they run only once init has succeeded. An empty
    // name leaves that image unset.
    if (!slider->init()) return false;
    slider->loadBarTexture(barTextureName, resType);
    slider->loadSlidBallTextureNormal(normalBallTextureName, resType);
    return true;
  });
}

Ref* Slider::createInstance() {
  return create();
}

bool Slider::init() {
  return Widget::init();
}

std::string Slider::getDescription() const {
  return "Slider";
}

void Slider::initRenderer() {
  _barRenderer = Scale9Sprite::create();
  _progressBarRenderer = Scale9Sprite::create();
  _barRenderer->setScale9Enabled(false);
  _progressBarRenderer->setScale9Enabled(false);
  // Anchored at its left middle, the fill keeps its left edge in place while its width follows the
  // percentage.
  _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
  addProtectedChild(_barRenderer, kBarZOrder, kSliderRendererTag);
  // Track and fill share one z order, so only the order of these two calls sets them apart: the
  // fill is added second.
  addProtectedChild(_progressBarRenderer, kBarZOrder, kSliderRendererTag);

  _slidBallNormalRenderer = Sprite::create();
  _slidBallPressedRenderer = Sprite::create();
  _slidBallPressedRenderer->setVisible(false);
  _slidBallDisabledRenderer = Sprite::create();
  _slidBallDisabledRenderer->setVisible(false);
  // The three looks hang under one plain node, so setPercent moves that node alone, and the
  // cascade flags pass its colour and opacity on to whichever sprite is showing.
  _slidBallRenderer = Node::create();
  _slidBallRenderer->addChild(_slidBallNormalRenderer);
  _slidBallRenderer->addChild(_slidBallPressedRenderer);
  _slidBallRenderer->addChild(_slidBallDisabledRenderer);
  _slidBallRenderer->setCascadeColorEnabled(true);
  _slidBallRenderer->setCascadeOpacityEnabled(true);
  addProtectedChild(_slidBallRenderer, kBallZOrder, kSliderRendererTag);
}

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

void Slider::loadBarTexture(const std::string& fileName, TextureResType resType) {
  if (fileName.empty()) return;
  _textureFile = fileName;
  _barTexType = resType;
  loadImage(_barRenderer, fileName, resType);
  updateChildrenDisplayedRGBA();
  // The fill is flagged too, since the new track image can change the content size that both are
  // fitted to.
  _barRendererAdaptDirty = true;
  _progressBarRendererDirty = true;
  updateContentSizeWithTextureSize(_barRenderer->getContentSize());
  _barTextureSize = _barRenderer->getContentSize();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType resType) {
  if (fileName.empty()) return;
  _progressBarTextureFile = fileName;
  _progressBarTexType = resType;
  loadImage(_progressBarRenderer, fileName, resType);
  updateChildrenDisplayedRGBA();
  _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
  // Taken right after the load, while the sprite still shows the whole image. setPercent crops
  // from this width, and a size read after a crop would make the fill shrink further.
  _progressBarTextureSize = _progressBarRenderer->getContentSize();
  _progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType texType) {
  loadSlidBallTextureNormal(normal, texType);
  loadSlidBallTexturePressed(pressed, texType);
  loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType resType) {
  if (normal.empty()) return;
  _slidBallNormalTextureFile = normal;
  _ballNTexType = resType;
  loadImage(_slidBallNormalRenderer, normal, resType);
  updateChildrenDisplayedRGBA();
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType) {
  if (pressed.empty()) return;
  // The stored name also serves as the sign that a pressed image exists: while it is empty, the
  // pressed look zooms the normal ball instead.
  _slidBallPressedTextureFile = pressed;
  _ballPTexType = resType;
  loadImage(_slidBallPressedRenderer, pressed, resType);
  updateChildrenDisplayedRGBA();
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType) {
  if (disabled.empty()) return;
  // As with the pressed image, a stored name makes the disabled look swap sprites rather than gray
  // the normal one.
  _slidBallDisabledTextureFile = disabled;
  _ballDTexType = resType;
  loadImage(_slidBallDisabledRenderer, disabled, resType);
  updateChildrenDisplayedRGBA();
}

// ---------------------------------------------------------------------------
// Percent and touches
// ---------------------------------------------------------------------------

void Slider::setPercent(int percent) {
  _percent = std::clamp(percent, 0, 100);
  const float ratio = static_cast<float>(_percent) / 100.0f;
  // With a track of 200 and 25 percent the ball stands at x 50. Before the first track refit the
  // length is 0, so the ball waits at x 0 until that refit calls this again.
  const float distance = _barLength * ratio;
  _slidBallRenderer->setPosition(Vec2(distance, _contentSize.height / 2.0f));
  if (_scale9Enabled) {
    // A nine-sliced fill is resized to the distance itself. A plain one is cropped in texture
    // units instead: an image 120 wide at 25 percent shows its first 30, and the renderer's scale
    // does the stretching.
    _progressBarRenderer->setPreferredSize(Size(distance, _contentSize.height));
  } else if (Sprite* inner = _progressBarRenderer->getSprite()) {
    cropWidth(inner, _progressBarTextureSize.width * ratio);
  }
}

int Slider::percentAt(const Vec2& nodePoint) const {
  if (_barLength == 0.0f) return 0;
  // The fraction is cut off, not rounded: on a track of 200, x 59 gives 29.5 and so 29, and 100 is
  // reached only at the right end. An x of -30 gives -15, is clamped to -1 here and becomes 0 in
  // setPercent.
  const double percent = static_cast<double>(nodePoint.x) / _barLength * 100.0;
  if (!std::isfinite(percent)) return 0;
  // Beyond the track the percentage clamps anyway; clamping first keeps the conversion defined.
  return static_cast<int>(std::clamp(percent, -1.0, 101.0));
}

bool Slider::hitTest(const Vec2& point) const {
  // The normal sprite is measured even while the pressed or disabled one is showing, so the touch
  // area does not change with the look.
  const Vec2 ballPoint = _slidBallNormalRenderer->convertToNodeSpace(point);
  const Size& ballSize = _slidBallNormalRenderer->getContentSize();
  return Rect(0, 0, ballSize.width, ballSize.height).containsPoint(ballPoint);
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
  const bool claimed = Widget::onTouchBegan(touch, event);
  // The base call has to come first, as the hit flag and the start position are read after it. The
  // percentage comes from the touch point, not from the ball's centre: with the ball at x 100 on a
  // track of 200, a press at x 109 moves it to 54 percent at once.
  if (_hitted) {
    setPercent(percentAt(convertToNodeSpace(_touchBeganPosition)));
    percentChangedEvent();
  }
  return claimed;
}

void Slider::onTouchMoved(Touch* touch, Event*) {
  // There is no hit test here and the base handler is not called, so a drag goes on when the touch
  // leaves the ball. The event is sent even if the whole percentage stayed the same.
  _touchMovePosition = touch->getLocation();
  setPercent(percentAt(convertToNodeSpace(_touchMovePosition)));
  percentChangedEvent();
}

void Slider::onTouchEnded(Touch* touch, Event* event) {
  // The release sets no percentage and sends no percentage event; the value from the last press or
  // move stands.
  Widget::onTouchEnded(touch, event);
}

void Slider::onTouchCancelled(Touch* touch, Event* event) {
  Widget::onTouchCancelled(touch, event);
}

void Slider::percentChangedEvent() {
  // A listener may remove the slider from its parent.
  retain();
  if (_eventCallback) _eventCallback(this, EventType::ON_PERCENTAGE_CHANGED);
  if (_ccEventCallback) _ccEventCallback(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
  // This may destroy the slider, so a caller must not use its members after this method returns;
  // onTouchBegan hands back a local value for that reason.
  release();
}

// ---------------------------------------------------------------------------
// Nine-slice and insets
// ---------------------------------------------------------------------------

void Slider::setScale9Enabled(bool enabled) {
  if (_scale9Enabled == enabled) return;
  _scale9Enabled = enabled;
  _barRenderer->setScale9Enabled(_scale9Enabled);
  _progressBarRenderer->setScale9Enabled(_scale9Enabled);
  switchIgnoreSizeForScale9(this, _scale9Enabled, &_prevIgnoreSize);
  // The setters pass insets to the renderers only while nine-slicing is on, so the stored ones are
  // applied again now that the flag has changed.
  setCapInsetsBarRenderer(_capInsetsBarRenderer);
  setCapInsetProgressBarRebderer(_capInsetsProgressBarRenderer);
  _barRendererAdaptDirty = true;
  _progressBarRendererDirty = true;
}

void Slider::setCapInsets(const Rect& capInsets) {
  setCapInsetsBarRenderer(capInsets);
  setCapInsetProgressBarRebderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
  // The restricted rectangle is what gets stored, so the getter may return less than was passed
  // in. It is kept while nine-slicing is off and reaches the renderer when that is turned on.
  _capInsetsBarRenderer = Helper::restrictCapInsetRect(capInsets, _barRenderer->getContentSize());
  if (_scale9Enabled) _barRenderer->setCapInsets(_capInsetsBarRenderer);
}

void Slider::setCapInsetProgressBarRebderer(const Rect& capInsets) {
  _capInsetsProgressBarRenderer =
      Helper::restrictCapInsetRect(capInsets, _progressBarRenderer->getContentSize());
  if (_scale9Enabled) _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
}

void Slider::ignoreContentAdaptWithSize(bool ignore) {
  // A nine-sliced slider refuses to ignore its size, and the refused request is not remembered in
  // _prevIgnoreSize either.
  if (_scale9Enabled && ignore) return;
  Widget::ignoreContentAdaptWithSize(ignore);
  _prevIgnoreSize = ignore;
}

Node* Slider::getVirtualRenderer() {
  // The track alone stands for the slider's natural size; the fill and the ball add nothing to it.
  return _barRenderer;
}

Size Slider::getVirtualRendererSize() const {
  return _barRenderer != nullptr ? _barRenderer->getContentSize() : Size::ZERO;
}

// ---------------------------------------------------------------------------
// Fitting
// ---------------------------------------------------------------------------

void Slider::onSizeChanged() {
  Widget::onSizeChanged();
  _barRendererAdaptDirty = true;
  _progressBarRendererDirty = true;
}

void Slider::adaptRenderers() {
  // The track goes first because its refit sets _barLength, which the fill's refit uses through
  // setPercent.
  if (_barRendererAdaptDirty) {
    barRendererScaleChangedWithSize();
    _barRendererAdaptDirty = false;
  }
  if (_progressBarRendererDirty) {
    progressBarRendererScaleChangedWithSize();
    _progressBarRendererDirty = false;
  }
}

void Slider::barRendererScaleChangedWithSize() {
  _barLength = _contentSize.width;
  if (_unifySize) {
    _barRenderer->setPreferredSize(_contentSize);
    _barRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
  } else {
    // (Ignore-size and nine-slice never hold together: nine-slicing turns ignore-size off.)
    Vec2 scale;
    if (!fitRenderer(_barRenderer, _contentSize, _barTextureSize, _ignoreSize, _scale9Enabled, &scale))
      return;
  }
  // The length may have changed under an unchanged percentage: at 50 percent, a track going from
  // 200 to 300 moves the ball from x 100 to 150.
  setPercent(_percent);
}

void Slider::progressBarRendererScaleChangedWithSize() {
  if (_unifySize) {
    _progressBarRenderer->setPreferredSize(_contentSize);
  } else if (_ignoreSize) {
    if (!_scale9Enabled) {
      // Without a fill image there is nothing to stretch: the fill draws nothing until one
      // is loaded, which marks it for this refit again.
      float scaleX = 0.0f, scaleY = 0.0f;
      fitScale(_contentSize, _progressBarTextureSize, &scaleX, &scaleY);
      _progressBarRenderer->setScaleX(scaleX);
      _progressBarRenderer->setScaleY(scaleY);
    }
  } else if (_scale9Enabled) {
    _progressBarRenderer->setPreferredSize(_contentSize);
    // A scale left over from the stretched form would multiply the preferred size, so it is reset.
    _progressBarRenderer->setScale(1.0f);
  } else {
    float scaleX = 1.0f, scaleY = 1.0f;
    if (!fitScale(_contentSize, _progressBarTextureSize, &scaleX, &scaleY)) {
      _progressBarRenderer->setScale(1.0f);
      return;
    }
    _progressBarRenderer->setScaleX(scaleX);
    _progressBarRenderer->setScaleY(scaleY);
  }
  _progressBarRenderer->setPosition(Vec2(0.0f, _contentSize.height / 2.0f));
  // Must come last: the nine-slice branch has just given the fill the full width, and this cuts it
  // back to the percentage, for example from 200 to 50 at 25 percent.
  setPercent(_percent);
}

// ---------------------------------------------------------------------------
// Looks: only the ball changes
// ---------------------------------------------------------------------------

void Slider::onPressStateChangedToNormal() {
  _slidBallNormalRenderer->setVisible(true);
  _slidBallPressedRenderer->setVisible(false);
  _slidBallDisabledRenderer->setVisible(false);
  // Program and scale are both restored, which undoes the gray of the disabled look and the zoom
  // of the pressed one.
  _slidBallNormalRenderer->setGLProgramState(getNormalGLProgramState());
  _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
}

void Slider::onPressStateChangedToPressed() {
  _slidBallNormalRenderer->setGLProgramState(getNormalGLProgramState());
  if (!_slidBallPressedTextureFile.empty()) {
    _slidBallNormalRenderer->setVisible(false);
    _slidBallPressedRenderer->setVisible(true);
    _slidBallDisabledRenderer->setVisible(false);
    return;
  }
  // The zoom is added to the resting scale, not multiplied: 1.0 becomes 1.1 with the default of
  // 0.1. Starting from the resting scale keeps repeated presses from growing the ball.
  _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX + _zoomScale,
                                    _sliderBallNormalTextureScaleY + _zoomScale);
}

void Slider::onPressStateChangedToDisabled() {
  if (!_slidBallDisabledTextureFile.empty()) {
    _slidBallNormalRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(true);
  } else if (GLProgramState* gray = getGrayGLProgramState()) {
    _slidBallNormalRenderer->setGLProgramState(gray);
  }
  // The slider may be disabled in the middle of a press, so the zoom is taken off here as well.
  _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
  _slidBallPressedRenderer->setVisible(false);
}

// ---------------------------------------------------------------------------
// Cloning
// ---------------------------------------------------------------------------

Widget* Slider::createCloneInstance() {
  return create();
}

void Slider::copySpecialProperties(Widget* widget) {
  auto* slider = dynamic_cast<Slider*>(widget);
  if (slider == nullptr) return;
  // Copied before the nine-slice switch, which is handed this field.
  _prevIgnoreSize = slider->_prevIgnoreSize;
  setScale9Enabled(slider->_scale9Enabled);
  // Images the model never had carry empty names, which the loaders skip.
  loadBarTexture(slider->_textureFile, slider->_barTexType);
  loadProgressBarTexture(slider->_progressBarTextureFile, slider->_progressBarTexType);
  loadSlidBallTextureNormal(slider->_slidBallNormalTextureFile, slider->_ballNTexType);
  loadSlidBallTexturePressed(slider->_slidBallPressedTextureFile, slider->_ballPTexType);
  loadSlidBallTextureDisabled(slider->_slidBallDisabledTextureFile, slider->_ballDTexType);
  setPercent(slider->_percent);
  // The clone reports to the same listeners as the model, passing itself as the sender. Setting
  // the percentage above notifies nobody.
  _eventCallback = slider->_eventCallback;
  _ccEventCallback = slider->_ccEventCallback;
}

void Slider::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_barRenderer, _progressBarRenderer, _slidBallNormalRenderer, _slidBallPressedRenderer,
                      _slidBallDisabledRenderer, _slidBallRenderer});
}

}  // namespace gx::ui
