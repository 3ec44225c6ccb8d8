/*
 * Drives menu items through press, release and activation, and keeps their look in step with their
 * enabled and selected flags. The subclasses change the look around the base calls that set the
 * flags, and a toggle passes presses on to the sub-item it shows. Each factory ends in
 * initWithCallback, which enables the item, so later set-up steps can rely on that flag. A new
 * label, image or sub-item is first offered to the node tree, and a refusal leaves the item as it
 * was. The item copies the size of what it shows, because rect() is computed from that copy.
 */
#include "2d/MenuItem.h"

#include <new>

#include "2d/ActionTransform.h"
#include "2d/Label.h"
#include "2d/LabelProtocol.h"
#include "2d/Sprite.h"
#include "base/Console.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"
#include "base/StringUtils.h"

namespace gx {

namespace {

// The scale a pressed label item zooms to, and how long the zoom takes.
const float kZoomFactor = 1.2f;
const float kZoomSeconds = 0.1f;

// The font of new font items, shared by the class.
std::string& globalFontName() {
  // A local static is built on first use, so static initialisers in other source files can call
  // this before this file's own globals are ready.
  static std::string name = "Marker Felt";
  return name;
}
int s_globalFontSize = 32;

}  // namespace

// ---------------------------------------------------------------------------
// MenuItem
// ---------------------------------------------------------------------------

bool MenuItem::initWithCallback(const MenuCallback& callback) {
  // With the anchor at the centre, a change of scale grows the item evenly around its position,
  // and a toggle can centre a sub-item by position alone.
  setAnchorPoint(Vec2(0.5f, 0.5f));
  _callback = callback;
  _enabled = true;
  _selected = false;
  return true;
}

// The enabled flag is read once, at the start: a callback that disables the item does not hold
// back the script event that follows.
void MenuItem::activate() {
  if (!_enabled) return;
  // The callback may take the item out of its menu; it must outlive the script event.
  retain();
  // Factories without a callback pass nullptr, which makes an empty std::function, and calling an
  // empty one throws.
  if (_callback) _callback(this);
  if (_scriptType != kScriptTypeNone) {
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
      ScriptHandlerEventData data(this, nullptr);
      ScriptEvent event(SCRIPT_EVENT_MENU_ITEM, &data);
      engine->sendEvent(&event);
    }
  }
  // This may drop the last reference and destroy the item, so no member may be used after it.
  release();
}

void MenuItem::selected() {
  _selected = true;
}

void MenuItem::unselected() {
  _selected = false;
}

void MenuItem::setEnabled(bool enabled) {
  _enabled = enabled;
}

// At position (100, 50) with size 80 x 20 and a centred anchor, the box starts at (60, 40). Scale
// plays no part, so a label item zoomed by a press keeps the box it had at rest.
Rect MenuItem::rect() const {
  return Rect(_position.x - _contentSize.width * _anchorPoint.x,
              _position.y - _contentSize.height * _anchorPoint.y, _contentSize.width, _contentSize.height);
}

std::string MenuItem::getDescription() const {
  return StringUtils::format("<MenuItem | tag = %d>", _tag);
}

void MenuItem::onExit() {
  Node::onExit();
}

// ---------------------------------------------------------------------------
// MenuItemLabel
// ---------------------------------------------------------------------------

const int MenuItemLabel::ZOOM_ACTION_TAG = static_cast<int>(0xC0C05002u);

MenuItemLabel* MenuItemLabel::create(Node* label) {
  return create(label, nullptr);
}

MenuItemLabel* MenuItemLabel::create(Node* label, const MenuCallback& callback) {
  return gx::createFrom(new (std::nothrow) MenuItemLabel(),
                        [&](MenuItemLabel* item) { return item->initWithLabel(label, callback); });
}

// Succeeds even with a null or refused label, which gives an item that shows nothing. The enabled
// flag is set before anything else because the press and colour code tests it.
bool MenuItemLabel::initWithLabel(Node* label, const MenuCallback& callback) {
  initWithCallback(callback);
  _originalScale = 1.0f;
  _colorBackup = Color3B::WHITE;
  _disabledColor = Color3B(126, 126, 126);
  setLabel(label);
  // setEnabled colours the item itself; cascading is what carries that colour down to the label.
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  return true;
}

// The new label goes in before the old one comes out, and the refusal check precedes both, so a
// refusal changes nothing. A null label removes the present one and leaves the content size as it
// was.
void MenuItemLabel::setLabel(Node* label) {
  if (label == _label) return;
  // A label the tree refuses would be held here as a pointer that nothing keeps alive.
  if (label != nullptr && !canAddChild(label, "MenuItemLabel::setLabel")) return;
  if (label != nullptr) {
    // Anchored at its bottom-left corner, a label at position (0, 0) covers exactly the item's
    // content box.
    label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(label->getContentSize());
    addChild(label);
  }
  if (_label != nullptr) removeChild(_label, true);
  _label = label;
}

void MenuItemLabel::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_label});
}

// A missing label fails the cast just as a label without text does, so both end in the log line.
// The size is copied again afterwards so that rect() fits the new text.
void MenuItemLabel::setString(const std::string& text) {
  auto* textual = dynamic_cast<LabelProtocol*>(_label.get());
  if (textual == nullptr) {
    gx::log("MenuItemLabel::setString: the item's label has no text");
    return;
  }
  textual->setString(text);
  setContentSize(_label->getContentSize());
}

// Ends every action on the item, not only the zoom, and snaps back to the resting scale before the
// callback runs. The callback therefore finds the item at rest and can start actions of its own
// without a zoom competing for the scale.
void MenuItemLabel::activate() {
  if (!_enabled) return;
  stopAllActions();
  setScale(_originalScale);
  MenuItem::activate();
}

void MenuItemLabel::selected() {
  if (!_enabled) return;
  MenuItem::selected();
  // A press during the zoom back starts from where that zoom got to, towards the same size.
  if (Action* zoom = getActionByTag(ZOOM_ACTION_TAG)) {
    stopAction(zoom);
  } else {
    // Recorded only when no zoom is running. If a second press caught the item at 1.1 on its way
    // back to 1.0 and recorded that, it would grow to 1.32 instead of 1.2 and then settle at 1.1.
    _originalScale = getScale();
  }
  Action* zoomIn = ScaleTo::create(kZoomSeconds, _originalScale * kZoomFactor);
  zoomIn->setTag(ZOOM_ACTION_TAG);
  runAction(zoomIn);
}

// Both directions of the zoom share one tag, so each can find and stop the other; two scale
// actions at once would fight over the item's scale. The way back starts from whatever scale the
// press had reached.
void MenuItemLabel::unselected() {
  if (!_enabled) return;
  MenuItem::unselected();
  stopActionByTag(ZOOM_ACTION_TAG);
  Action* zoomOut = ScaleTo::create(kZoomSeconds, _originalScale);
  zoomOut->setTag(ZOOM_ACTION_TAG);
  runAction(zoomOut);
}

// The colour is saved only on a real change of state. Disabling twice would otherwise save the
// grey as the item's own colour, and enabling could not bring the original back. A colour set
// while the item is disabled is replaced by the saved one on enabling.
void MenuItemLabel::setEnabled(bool enabled) {
  if (_enabled != enabled) {
    if (enabled) {
      setColor(_colorBackup);
    } else {
      _colorBackup = getColor();
      setColor(_disabledColor);
    }
  }
  MenuItem::setEnabled(enabled);
}

// ---------------------------------------------------------------------------
// MenuItemFont
// ---------------------------------------------------------------------------

void MenuItemFont::setFontSize(int size) {
  s_globalFontSize = size;
}

int MenuItemFont::getFontSize() {
  return s_globalFontSize;
}

void MenuItemFont::setFontName(const std::string& name) {
  globalFontName() = name;
}

// The reference is to the shared string itself, so a later setFontName shows through it; copy it
// to keep the present name.
const std::string& MenuItemFont::getFontName() {
  return globalFontName();
}

MenuItemFont* MenuItemFont::create(const std::string& text) {
  return create(text, nullptr);
}

MenuItemFont* MenuItemFont::create(const std::string& text, const MenuCallback& callback) {
  return gx::createFrom(new (std::nothrow) MenuItemFont(),
                        [&](MenuItemFont* item) { return item->initWithString(text, callback); });
}

// The shared name and size are copied into the item, so changing them later leaves existing items
// alone.
bool MenuItemFont::initWithString(const std::string& text, const MenuCallback& callback) {
  _fontName = globalFontName();
  _fontSize = s_globalFontSize;
  Label* label = Label::createWithSystemFont(text, _fontName, static_cast<float>(_fontSize), Size::ZERO,
                                             TextHAlignment::LEFT, TextVAlignment::TOP);
  initWithLabel(label, callback);
  return true;
}

// setLabel accepts any node, hence the cast before the font is touched. The size is stored first,
// so getFontSizeObj reports it whatever kind of label the item holds.
void MenuItemFont::setFontSizeObj(int size) {
  _fontSize = size;
  auto* label = dynamic_cast<Label*>(_label.get());
  if (label == nullptr) {
    gx::log("MenuItemFont::setFontSizeObj: the item's label is not a system-font label");
    return;
  }
  label->setSystemFontSize(static_cast<float>(size));
  setContentSize(label->getContentSize());
}

void MenuItemFont::setFontNameObj(const std::string& name) {
  _fontName = name;
  auto* label = dynamic_cast<Label*>(_label.get());
  if (label == nullptr) {
    gx::log("MenuItemFont::setFontNameObj: the item's label is not a system-font label");
    return;
  }
  label->setSystemFontName(name);
  // Another font changes the extent of the text, and the item's box has to follow it.
  setContentSize(label->getContentSize());
}

// ---------------------------------------------------------------------------
// MenuItemSprite
// ---------------------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite) {
  return create(normalSprite, selectedSprite, disabledSprite, nullptr);
}

MenuItemSprite* MenuItemSprite::create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                       const MenuCallback& callback) {
  return gx::createFrom(new (std::nothrow) MenuItemSprite(), [&](MenuItemSprite* item) {
    return item->initWithNormalSprite(normalSprite, selectedSprite, disabledSprite, callback);
  });
}

// The order matters. initWithCallback comes first because the image setters choose what to show
// from the enabled flag. The normal image comes before the others because they are compared with
// it: one node passed as both normal and pressed is taken as the normal image only, and the item
// then has no pressed image.
bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                          const MenuCallback& callback) {
  initWithCallback(callback);
  setNormalImage(normalSprite);
  setSelectedImage(selectedSprite);
  setDisabledImage(disabledSprite);
  if (_normalImage != nullptr) setContentSize(_normalImage->getContentSize());
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  return true;
}

// Returns true when the role changed, which tells the setters to refresh size and visibility. A
// null image passes the check and simply empties the role.
bool MenuItemSprite::replaceImage(NodeLink<Node>* slot, Node* image, int tag, const char* caller) {
  // An image the tree refuses (a child elsewhere, this item or one of its ancestors) would be
  // held here as a pointer that nothing keeps alive: the image before it stays.
  if (image != nullptr && !canAddChild(image, caller)) return false;
  if (image != nullptr) {
    addChild(image, 0, tag);
    image->setAnchorPoint(Vec2(0, 0));
  }
  // The slot still holds the old image during its removal and lets go of it only when the new one
  // is assigned.
  if (*slot != nullptr) removeChild(*slot, true);
  *slot = image;
  return true;
}

void MenuItemSprite::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_normalImage, _selectedImage, _disabledImage});
}

// Only the normal image sets the item's size; pressed and disabled images of other sizes leave the
// touch box unchanged.
void MenuItemSprite::setNormalImage(Node* image) {
  if (image == _normalImage) return;
  if (!replaceImage(&_normalImage, image, NORMAL_IMAGE_TAG, "MenuItemSprite::setNormalImage")) return;
  // Without a normal image the item has nothing to be touched on.
  setContentSize(image != nullptr ? image->getContentSize() : Size::ZERO);
  updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
  // The normal image cannot also be the pressed one; setting the present one again is no change.
  if (image == _normalImage || image == _selectedImage) return;
  if (!replaceImage(&_selectedImage, image, SELECTED_IMAGE_TAG, "MenuItemSprite::setSelectedImage")) return;
  updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
  // A node already serving as the normal image is left in that role, since one child cannot be
  // shown and hidden separately for two states.
  if (image == _normalImage || image == _disabledImage) return;
  if (!replaceImage(&_disabledImage, image, DISABLED_IMAGE_TAG, "MenuItemSprite::setDisabledImage")) return;
  updateImagesVisibility();
}

namespace {

void showIfThere(Node* image, bool visible) {
  if (image != nullptr) image->setVisible(visible);
}

}  // namespace

// Works from the enabled flag alone and hides the pressed image, whether or not the item is
// selected. A disabled item without a disabled image goes on showing the normal one. A newly added
// image needs this call, or it could be drawn over the others.
void MenuItemSprite::updateImagesVisibility() {
  const bool showDisabled = !_enabled && _disabledImage != nullptr;
  showIfThere(_normalImage, !showDisabled);
  showIfThere(_selectedImage, false);
  showIfThere(_disabledImage, showDisabled);
}

// Without a normal image only the flag changes. Without a pressed image the normal one stays
// visible, so the item does not vanish under the finger.
void MenuItemSprite::selected() {
  MenuItem::selected();
  if (_normalImage == nullptr) return;
  showIfThere(_disabledImage, false);
  if (_selectedImage != nullptr) {
    _normalImage->setVisible(false);
    _selectedImage->setVisible(true);
  } else {
    _normalImage->setVisible(true);
  }
}

void MenuItemSprite::unselected() {
  MenuItem::unselected();
  if (_normalImage == nullptr) return;
  _normalImage->setVisible(true);
  showIfThere(_selectedImage, false);
  showIfThere(_disabledImage, false);
}

void MenuItemSprite::setEnabled(bool enabled) {
  if (_enabled == enabled) return;
  // The flag must change first, because updateImagesVisibility reads it to choose the image.
  MenuItem::setEnabled(enabled);
  updateImagesVisibility();
}

// ---------------------------------------------------------------------------
// MenuItemImage
// ---------------------------------------------------------------------------

MenuItemImage* MenuItemImage::create() {
  return gx::createFrom(new (std::nothrow) MenuItemImage(), [](MenuItemImage* item) { return item->init(); });
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage) {
  return create(normalImage, selectedImage, "", nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage) {
  return create(normalImage, selectedImage, disabledImage, nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const MenuCallback& callback) {
  return gx::createFrom(new (std::nothrow) MenuItemImage(), [&](MenuItemImage* item) {
    return item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
  });
}

// Empty names load nothing, so this gives an enabled item without images, ready for the sprite
// frame setters.
bool MenuItemImage::init() {
  return initWithNormalImage("", "", "", nullptr);
}

namespace {

// The sprite of an image file; none for an empty name or a file that cannot be loaded.
Node* spriteOf(const std::string& file) {
  return file.empty() ? nullptr : Sprite::create(file);
}

}  // namespace

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const MenuCallback& callback) {
  return initWithNormalSprite(spriteOf(normalImage), spriteOf(selectedImage), spriteOf(disabledImage),
                              callback);
}

// Each call makes a new sprite, so setting the same frame again still replaces the child. Going
// through setNormalImage updates the size and visibility as well.
void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
  setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
  setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
  setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

// ---------------------------------------------------------------------------
// MenuItemToggle
// ---------------------------------------------------------------------------

const int MenuItemToggle::CURRENT_ITEM_TAG = static_cast<int>(0xC0C05001u);

MenuItemToggle* MenuItemToggle::create() {
  return gx::createFrom(new (std::nothrow) MenuItemToggle(),
                        [](MenuItemToggle* item) { return item->initWithItem(nullptr); });
}

// The list still holds its sub-items here, since members are destroyed after the destructor's
// body.
MenuItemToggle::~MenuItemToggle() {
  // The sub-items not shown were never children: nothing else ends their actions.
  for (size_t i = 0; i < _subItems.size(); ++i) _subItems.at(i)->cleanup();
}

bool MenuItemToggle::initWithItem(MenuItem* item) {
  initWithCallback(nullptr);
  if (item != nullptr) addSubItem(item);
  // setSelectedIndex ignores the index already selected, so the selection is cleared first to make
  // sure index 0 is really shown. With an empty list that call does nothing and the toggle stays
  // without a selection.
  _selectedIndex = TOGGLE_NO_SELECTION;
  setSelectedIndex(0);
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
  // A sub-item is shown as a child one day: one that leads back to this toggle or one of its
  // ancestors could never be, and would hold them in a circle of references.
  if (item == nullptr || !canLink(item, "MenuItemToggle::addSubItem: the sub-item")) return;
  _subItems.pushBack(item);
}

// All the items are checked before the list is touched, so one refusal keeps the old list whole.
// The selected index keeps its number, which is then read against the new list.
void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items) {
  for (MenuItem* item : items) {
    if (!canLink(item, "MenuItemToggle::setSubItems: a sub-item")) return;
  }
  _subItems.assign(items);
}

// The result is a separate vector: adding to it or removing from it does not change the toggle.
Vector<MenuItem*> MenuItemToggle::getSubItems() const {
  Vector<MenuItem*> items;
  items.reserve(static_cast<ssize_t>(_subItems.size()));
  for (MenuItem* item : _subItems.nodes()) items.pushBack(item);
  return items;
}

// Sub-items that are not shown are not children, so a walk over children alone would miss them
// when looking for circles.
void MenuItemToggle::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  _subItems.appendTo(nodes);
}

// An empty list is passed over silently, while an index past the end is logged. All the checks
// come before the first change, so a rejected index leaves both the selection and the child alone.
void MenuItemToggle::setSelectedIndex(unsigned int index) {
  if (index == _selectedIndex || _subItems.empty()) return;
  if (index >= _subItems.size()) {
    gx::log("MenuItemToggle::setSelectedIndex: no sub-item %u among %zu", index, _subItems.size());
    return;
  }
  MenuItem* item = _subItems.at(index);
  // Found by tag rather than through the selected index, because setSubItems may have replaced the
  // list while the old sub-item is still the child.
  Node* current = getChildByTag(CURRENT_ITEM_TAG);
  // A sub-item the tree refuses (a child elsewhere) leaves the one shown.
  if (item != current && !canAddChild(item, "MenuItemToggle::setSelectedIndex")) return;
  _selectedIndex = index;
  // Without clean-up: the sub-item may be shown again with its actions and schedules.
  if (current != nullptr) current->removeFromParentAndCleanup(false);
  addChild(item, 0, CURRENT_ITEM_TAG);
  const Size& size = item->getContentSize();
  setContentSize(size);
  // A sub-item anchored at its centre then fills the toggle's box: one of 80 x 20 goes to (40,
  // 10).
  item->setPosition(size.width / 2, size.height / 2);
}

// TOGGLE_NO_SELECTION is the largest unsigned value, so this one comparison covers no selection,
// an empty list and an index beyond a list that became shorter.
MenuItem* MenuItemToggle::getSelectedItem() const {
  if (_selectedIndex >= _subItems.size()) return nullptr;
  return _subItems.at(_selectedIndex);
}

void MenuItemToggle::selected() {
  MenuItem::selected();
  // The sub-item shows the press in its own way, such as a label's zoom; the toggle itself draws
  // nothing.
  if (MenuItem* item = getSelectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
  MenuItem::unselected();
  if (MenuItem* item = getSelectedItem()) item->unselected();
}

// Steps before the callback runs. With three sub-items, index 2 gives 3 % 3 = 0 and starts again
// at the first. The empty check also keeps the remainder from dividing by zero. With a single
// sub-item the index stays at 0 and the callback still runs. The sub-items' own callbacks are not
// called.
void MenuItemToggle::activate() {
  if (!_enabled || _subItems.empty()) return;
  // From no selection the unsigned step wraps to the first sub-item.
  setSelectedIndex((_selectedIndex + 1) % static_cast<unsigned int>(_subItems.size()));
  MenuItem::activate();
}

void MenuItemToggle::setEnabled(bool enabled) {
  if (_enabled == enabled) return;
  MenuItem::setEnabled(enabled);
  // Hidden sub-items are included, so one that is stepped to later already has the right state and
  // look.
  for (MenuItem* item : _subItems.nodes()) item->setEnabled(enabled);
}

}  // namespace gx
