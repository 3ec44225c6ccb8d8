/*
 * Shows a title label over a background sprite, each chosen by the current state, and sends
 * control events as a touch goes down, moves and ends. Titles, colours, labels and sprites are
 * stored per state, and a state without an entry uses the NORMAL one. A change to the current
 * state's entries, to a flag or to the sizes runs needsLayout, which picks the entries for _state,
 * sizes the background, then the button, and shows the picked parts. Each way of creating a button
 * ends in initWithLabelAndBackgroundSprite.
 */
#include "extensions/ControlButton.h"

#include <new>

#include "2d/ActionTransform.h"
#include "2d/Label.h"
#include "2d/LabelProtocol.h"
#include "2d/Node.h"
#include "base/ConsoleLog.h"
#include "extensions/ControlUtils.h"
#include "ui/Scale9Sprite.h"

namespace gx::extension {

namespace {

int key(Control::State state) { return static_cast<int>(state); }

// The font getters return a reference, so their "no such label" answer needs a string that
// outlives the call.
const std::string kEmpty;

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

template <class Make>
ControlButton* ControlButton::made(Make init) {
  return gx::createFrom(new (std::nothrow) ControlButton(), init);
}

ControlButton* ControlButton::create() {
  return made([](ControlButton* button) { return button->init(); });
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite) {
  return made([=](ControlButton* button) { return button->initWithLabelAndBackgroundSprite(label, backgroundSprite); });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
  return made([&](ControlButton* button) {
    return button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
  });
}

ControlButton* ControlButton::create(ui::Scale9Sprite* sprite) {
  return made([=](ControlButton* button) { return button->initWithBackgroundSprite(sprite); });
}

// The per-state titles and backgrounds are kept in maps of the engine's container type: one
// standing link for them (see NodeLink.h).
ControlButton::ControlButton() {
  countLinksBelow(1);
}

ControlButton::~ControlButton() = default;

bool ControlButton::init() {
  return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Helvetica", 12), ui::Scale9Sprite::create());
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                         float fontSize) {
  return initWithLabelAndBackgroundSprite(Label::createWithSystemFont(title, fontName, fontSize),
                                          ui::Scale9Sprite::create());
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* sprite) {
  return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Arial", 30), sprite);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite) {
  // Both checks come before Control::init, so a refused button has registered no touch listener.
  if (label == nullptr || backgroundSprite == nullptr) {
    log("ControlButton: a button needs a title label and a background sprite");
    return false;
  }
  if (!canTakeParts({label, backgroundSprite}, "ControlButton::initWithLabelAndBackgroundSprite")) {
    return false;
  }
  if (!Control::init()) return false;
  // Opens needsLayout. The setters that Control::init calls on a new button find this still false
  // and lay nothing out, as there are no parts yet.
  _parentInited = true;
  _isPushed = false;
  setAdjustBackgroundImage(true);
  setPreferredSize(Size::ZERO);
  _zoomOnTouchDown = true;
  _scaleRatio = kDefaultScaleRatio;
  ignoreAnchorPointForPosition(false);
  setAnchorPoint(Vec2(0.5f, 0.5f));

  setTitleLabel(label);
  setBackgroundSprite(backgroundSprite);
  // The per-state tables of a new button are still empty, so the loops in setColor and setOpacity
  // reach no part here.
  setColor(Color3B::WHITE);
  setOpacity(255);
  setOpacityModifyRGB(true);

  // A label that is not a LabelProtocol gives an empty title; that stores no entry, and the layout
  // then leaves the node's content alone.
  auto* text = dynamic_cast<LabelProtocol*>(label);
  setTitleForState(text != nullptr ? text->getString() : std::string(), State::NORMAL);
  // The label's own colour becomes the NORMAL colour. Without this entry the layout would paint
  // the label white, the default of getTitleColorForState.
  setTitleColorForState(label->getColor(), State::NORMAL);
  // The state is NORMAL, so each of these four calls runs a layout. The two before this one look
  // the label up in an empty table; from here on it is found.
  setTitleLabelForState(label, State::NORMAL);
  setBackgroundSpriteForState(backgroundSprite, State::NORMAL);

  setLabelAnchorPoint(Vec2(0.5f, 0.5f));
  needsLayout();
  return true;
}

// ---------------------------------------------------------------------------
// Per-state tables
// ---------------------------------------------------------------------------

std::string ControlButton::getTitleForState(State state) {
  // With "Play" stored under NORMAL alone, HIGHLIGHTED misses at key 2, then finds "Play" at key
  // 1.
  for (State probe : {state, State::NORMAL}) {
    auto found = _titleDispatchTable.find(key(probe));
    if (found != _titleDispatchTable.end()) return found->second;
  }
  return std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state) {
  // An empty title only removes the entry, which sends the state back to the NORMAL title.
  _titleDispatchTable.erase(key(state));
  if (!title.empty()) _titleDispatchTable[key(state)] = title;
  if (getState() == state) needsLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const {
  for (State probe : {state, State::NORMAL}) {
    auto found = _titleColorDispatchTable.find(key(probe));
    if (found != _titleColorDispatchTable.end()) return found->second;
  }
  return Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state) {
  // Unlike a title, a colour cannot be taken out again by passing a special value: white is stored
  // as white and does not fall back to NORMAL.
  _titleColorDispatchTable[key(state)] = color;
  if (getState() == state) needsLayout();
}

Node* ControlButton::getTitleLabelForState(State state) {
  // This container's at gives null for a missing key, where the standard maps would throw; the
  // fallback rests on that.
  Node* label = _titleLabelDispatchTable.at(key(state));
  return label != nullptr ? label : _titleLabelDispatchTable.at(key(State::NORMAL));
}

void ControlButton::setTitleLabelForState(Node* label, State state) {
  Node* previous = _titleLabelDispatchTable.at(key(state));
  // The same label again changes nothing: removing it first would let it go.
  // One of this button's children (a label shared by two states) is drawn here already.
  if (label == previous || !canTakeParts({label}, "ControlButton::setTitleLabelForState")) return;
  if (previous != nullptr) {
    removeChild(previous, true);
    _titleLabelDispatchTable.erase(key(state));
  }
  if (label != nullptr) {
    _titleLabelDispatchTable.insert(key(state), label);
    // Hidden until needsLayout picks it, so that labels of other states do not show through.
    label->setVisible(false);
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Order 1 draws the label above the backgrounds, which are added without an order.
    if (label->getParent() != this) addChild(label, 1);
  }
  if (getState() == state) needsLayout();
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state) {
  // The new label always starts at size 12, so a size set earlier for this state is gone: call
  // setTitleTTFSizeForState after this, not before.
  setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, 12), state);
}

const std::string& ControlButton::getTitleTTFForState(State state) {
  auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
  return label != nullptr ? label->getSystemFontName() : kEmpty;
}

void ControlButton::setTitleTTFSizeForState(float size, State state) {
  // A state without a label of its own resolves to the NORMAL label, so that shared label is the
  // one resized.
  if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state))) label->setSystemFontSize(size);
}

float ControlButton::getTitleTTFSizeForState(State state) {
  auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
  return label != nullptr ? label->getSystemFontSize() : 0.0f;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state) {
  setTitleLabelForState(Label::createWithBMFont(fntFile, getTitleForState(state)), state);
}

const std::string& ControlButton::getTitleBMFontForState(State state) {
  auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
  return label != nullptr ? label->getBMFontFilePath() : kEmpty;
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) {
  ui::Scale9Sprite* sprite = _backgroundSpriteDispatchTable.at(key(state));
  return sprite != nullptr ? sprite : _backgroundSpriteDispatchTable.at(key(State::NORMAL));
}

void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state) {
  ui::Scale9Sprite* previous = _backgroundSpriteDispatchTable.at(key(state));
  if (sprite == previous || !canTakeParts({sprite}, "ControlButton::setBackgroundSpriteForState")) return;
  if (previous != nullptr) {
    removeChild(previous, true);
    _backgroundSpriteDispatchTable.erase(key(state));
  }
  if (sprite != nullptr) {
    _backgroundSpriteDispatchTable.insert(key(state), sprite);
    sprite->setVisible(false);
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    if (sprite->getParent() != this) addChild(sprite);
    // setPreferredSize reaches only the sprites present when it is called; one added later gets
    // the size here. ZERO means no preferred size, and the sprite keeps its own.
    if (!_preferredSize.equals(Size::ZERO)) {
      // Once off the size, so that setting the size itself lays the slices out again.
      sprite->setPreferredSize(Size(_preferredSize.width + 1, _preferredSize.height + 1));
      sprite->setPreferredSize(_preferredSize);
    }
  }
  if (getState() == state) needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state) {
  ui::Scale9Sprite* sprite = ui::Scale9Sprite::createWithSpriteFrame(spriteFrame);
  // A frame that gives no sprite leaves the state's background in place, whereas passing null on
  // would remove it.
  if (sprite != nullptr) setBackgroundSpriteForState(sprite, state);
}

// ---------------------------------------------------------------------------
// Other setters
// ---------------------------------------------------------------------------

void ControlButton::setTitleLabel(Node* label) { setPart(_titleLabel, label, "ControlButton::setTitleLabel: the label"); }

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite) {
  // Only the link changes: the sprite is not added as a child, and the next layout puts the
  // state's table entry back. A lasting change goes through setBackgroundSpriteForState.
  setPart(_backgroundSprite, sprite, "ControlButton::setBackgroundSprite: the sprite");
}

void ControlButton::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  // A part on show is listed twice, once through its link and once through its table entry, so the
  // list is not a set.
  appendLinks(nodes, {_titleLabel, _backgroundSprite});
  for (const auto& entry : _titleLabelDispatchTable) nodes.push_back(entry.second);
  for (const auto& entry : _backgroundSpriteDispatchTable) nodes.push_back(entry.second);
}

void ControlButton::setPreferredSize(const Size& size) {
  if (size.equals(Size::ZERO)) {
    // ZERO asks for a background fitted to the title; other sizes turn fitting off. The sprites
    // must have the new size before needsLayout, which reads it back from them. The loop needs no
    // null check, since setBackgroundSpriteForState stores no null.
    _doesAdjustBackgroundImage = true;
  } else {
    _doesAdjustBackgroundImage = false;
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setPreferredSize(size);
  }
  _preferredSize = size;
  needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool adjustBackgroundImage) {
  // This flag and setPreferredSize override each other, and the later call wins: passing true
  // after a preferred size of 100 x 40 fits the background to the title, though _preferredSize
  // still holds 100 x 40.
  _doesAdjustBackgroundImage = adjustBackgroundImage;
  needsLayout();
}

void ControlButton::setMargins(int marginH, int marginV) {
  _marginV = marginV;
  _marginH = marginH;
  needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& labelAnchorPoint) {
  _labelAnchorPoint = labelAnchorPoint;
  // The layout puts the anchor on the button's middle, so (0.5, 0.5) centres the title and (0,
  // 0.5) makes it start at the middle and run to the right.
  if (_titleLabel != nullptr) _titleLabel->setAnchorPoint(labelAnchorPoint);
}

void ControlButton::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  needsLayout();
}

void ControlButton::setSelected(bool enabled) {
  Control::setSelected(enabled);
  needsLayout();
}

void ControlButton::setHighlighted(bool enabled) {
  // Set before the base call, whose needsLayout already picks the parts by _state.
  _state = enabled ? State::HIGHLIGHTED : State::NORMAL;
  Control::setHighlighted(enabled);
  // A zoom still running is stopped first, or two actions would write the scale at once. The new
  // one starts from the scale reached so far.
  if (Action* zoom = getActionByTag(kZoomActionTag)) stopAction(zoom);
  needsLayout();
  if (_zoomOnTouchDown) {
    // ScaleTo aims at an absolute scale: letting go brings the button to 1.0, whatever scale it
    // was given before.
    const float scale = (isHighlighted() && isEnabled() && !isSelected()) ? _scaleRatio : 1.0f;
    Action* zoom = ScaleTo::create(kZoomActionDuration, scale);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
  }
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

void ControlButton::needsLayout() {
  if (!_parentInited) return;
  // The parts of the last layout are hidden before the links move to other ones; afterwards the
  // button could no longer reach them here.
  if (_titleLabel != nullptr) _titleLabel->setVisible(false);
  if (_backgroundSprite != nullptr) _backgroundSprite->setVisible(false);
  setLabelAnchorPoint(_labelAnchorPoint);

  _currentTitle = getTitleForState(_state);
  _currentTitleColor = getTitleColorForState(_state);
  setTitleLabel(getTitleLabelForState(_state));

  // Still the middle of the old size, but it puts both parts on one point, which the union of
  // their boxes below depends on.
  const Vec2 middle(_contentSize.width / 2, _contentSize.height / 2);
  // The text is written before the title is measured. An empty title leaves the label's own text
  // as it is.
  if (auto* text = dynamic_cast<LabelProtocol*>(_titleLabel.get()); text != nullptr && !_currentTitle.empty()) {
    text->setString(_currentTitle);
  }
  if (_titleLabel != nullptr) {
    _titleLabel->setColor(_currentTitleColor);
    _titleLabel->setPosition(middle);
  }
  setBackgroundSprite(getBackgroundSpriteForState(_state));
  if (_backgroundSprite != nullptr) _backgroundSprite->setPosition(middle);

  // The bounding box is used rather than the content size, so a scaled label counts at its drawn
  // size.
  const Size titleSize = _titleLabel != nullptr ? _titleLabel->getBoundingBox().size : Size::ZERO;
  if (_backgroundSprite != nullptr) {
    if (_doesAdjustBackgroundImage) {
      // Margins count on both sides: a 60 x 20 title with margins 10 and 5 gets an 80 x 30
      // background.
      _backgroundSprite->setContentSize(
          Size(titleSize.width + static_cast<float>(_marginH * 2), titleSize.height + static_cast<float>(_marginV * 2)));
    } else {
      Size preferred = _backgroundSprite->getPreferredSize();
      // A side without a preferred length follows the title: 100 x 0 with a 60 x 20 title gives
      // 100 x 20.
      if (preferred.width <= 0) preferred.width = titleSize.width;
      if (preferred.height <= 0) preferred.height = titleSize.height;
      _backgroundSprite->setContentSize(preferred);
    }
  }

  // Measured again, as the background has just been resized. With both parts centred, 60 x 20
  // inside 80 x 30 makes the button 80 x 30; a title wider than the background widens the button.
  const Rect titleBox = _titleLabel != nullptr ? _titleLabel->getBoundingBox() : Rect::ZERO;
  const Rect backgroundBox = _backgroundSprite != nullptr ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
  setContentSize(ControlUtils::RectUnion(titleBox, backgroundBox).size);

  // The button's size may have changed, so the parts move to the new middle and only then become
  // visible.
  const Vec2 newMiddle(_contentSize.width / 2, _contentSize.height / 2);
  for (Node* part : {static_cast<Node*>(_titleLabel.get()), static_cast<Node*>(_backgroundSprite.get())}) {
    if (part == nullptr) continue;
    part->setPosition(newMiddle);
    part->setVisible(true);
  }
}

// ---------------------------------------------------------------------------
// Touches
// ---------------------------------------------------------------------------

bool ControlButton::onTouchBegan(Touch* touch, Event*) {
  // Returning false leaves the touch to other listeners. After true, the moves and the end of this
  // touch come to this button too.
  if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
  _isPushed = true;
  setHighlighted(true);
  // Sending is the last step in each touch handler, since an action may release the button and
  // sendActionsForControlEvents keeps it alive only until it returns.
  sendActionsForControlEvents(EventType::PRESSED);
  return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event*) {
  // A button disabled or selected while held loses its highlight and sends no drag events.
  if (!isEnabled() || !_isPushed || isSelected()) {
    if (isHighlighted()) setHighlighted(false);
    return;
  }
  // The highlight flag remembers whether the last move was inside. A finger leaving and coming
  // back sends DRAGGED_OUT, DRAGGED_OUTSIDE for further moves, DRAGGED_IN, then DRAGGED_INSIDE.
  const bool inside = isTouchInside(touch);
  if (inside && !isHighlighted()) {
    setHighlighted(true);
    sendActionsForControlEvents(EventType::DRAGGED_IN);
  } else if (inside) {
    sendActionsForControlEvents(EventType::DRAGGED_INSIDE);
  } else if (isHighlighted()) {
    setHighlighted(false);
    sendActionsForControlEvents(EventType::DRAGGED_OUT);
  } else {
    sendActionsForControlEvents(EventType::DRAGGED_OUTSIDE);
  }
}

void ControlButton::onTouchEnded(Touch* touch, Event*) {
  _isPushed = false;
  setHighlighted(false);
  // The touch is tested after the highlight is dropped, so against the box as laid out for NORMAL.
  sendActionsForControlEvents(isTouchInside(touch) ? EventType::RELEASED_INSIDE : EventType::RELEASED_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch*, Event*) {
  _isPushed = false;
  setHighlighted(false);
  sendActionsForControlEvents(EventType::CANCELLED);
}

// ---------------------------------------------------------------------------
// Opacity and colour
// ---------------------------------------------------------------------------

void ControlButton::setOpacity(uint8_t opacity) {
  Control::setOpacity(opacity);
  // Parts of every state are set, hidden ones too, so a change of state does not bring back an old
  // opacity.
  for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setOpacity(opacity);
  for (auto& entry : _titleLabelDispatchTable) entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity) {
  Control::updateDisplayedOpacity(parentOpacity);
  // The parts get the parent's value as it came, not the button's own result, because setOpacity
  // has already given them the button's opacity and it would count twice.
  for (auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
  for (auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
}

void ControlButton::setColor(const Color3B& color) {
  Control::setColor(color);
  for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setColor(color);
  // This lasts on a label only until it is next laid out, when needsLayout paints it in its
  // state's title colour; backgrounds keep the colour set here.
  for (auto& entry : _titleLabelDispatchTable) entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor) {
  Control::updateDisplayedColor(parentColor);
  // As with the opacity, the parent's colour goes on unchanged, since setColor has already put the
  // button's colour on the parts.
  for (auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedColor(parentColor);
  for (auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedColor(parentColor);
}

}  // namespace gx::extension
