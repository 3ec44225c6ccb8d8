// Menu items: the nodes a `Menu` hit-tests, highlights and activates. The base keeps the
// enabled and selected flags and, when activated, calls its callback and then tells the
// script host (which calls the item's tap handler). The subclasses give the item a look: a
// label that zooms while pressed (`MenuItemLabel`, and `MenuItemFont` over a system-font
// label), images for the normal, pressed and disabled states (`MenuItemSprite`, and
// `MenuItemImage` made from image files or sprite frames), or a list of sub-items that each
// activation steps through (`MenuItemToggle`).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "base/Types.h"
#include "base/Vector.h"

namespace gx {

class SpriteFrame;

// Called with the item when it is activated.
using MenuCallback = std::function<void(Ref*)>;

class MenuItem : public Node {
 public:
  bool initWithCallback(const MenuCallback& callback);

  // The callback, then the script host's tap event; nothing while disabled.
  virtual void activate();
  virtual void selected();
  virtual void unselected();
  virtual bool isEnabled() const { return _enabled; }
  virtual void setEnabled(bool enabled);
  virtual bool isSelected() const { return _selected; }

  void setCallback(const MenuCallback& callback) { _callback = callback; }

  // The item's box in its parent's space, from position, anchor point and content size.
  Rect rect() const;

  // "<MenuItem | tag = %d>" for every kind of item.
  std::string getDescription() const override;
  void onExit() override;

 protected:
  MenuItem() = default;
  ~MenuItem() override = default;

  bool _selected = false;
  bool _enabled = false;  // true once initialised
  MenuCallback _callback;
};

// An item showing a label (any node; a label node's text can be set through the item) that
// zooms to 1.2 times its size while pressed and greys out while disabled.
class MenuItemLabel : public MenuItem {
 public:
  // The tag of the zoom action (0xC0C05002).
  static const int ZOOM_ACTION_TAG;

  static MenuItemLabel* create(Node* label);
  static MenuItemLabel* create(Node* label, const MenuCallback& callback);

  bool initWithLabel(Node* label, const MenuCallback& callback);

  Node* getLabel() const { return _label; }
  // The label becomes a child anchored at its bottom-left corner and the item takes its size.
  // A label the tree refuses as a child (see Node::addChild) is logged and the old one stays.
  void setLabel(Node* label);
  // Sets the text of a label that has one (logged and ignored otherwise).
  void setString(const std::string& text);
  const Color3B& getDisabledColor() const { return _disabledColor; }
  void setDisabledColor(const Color3B& color) { _disabledColor = color; }

  void activate() override;
  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;
  // The label: a link (see NodeLink.h), so that this item cannot go under it once a script took
  // it out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  MenuItemLabel() = default;

  Color3B _colorBackup;         // the item's colour, kept while it is disabled
  float _originalScale = 1.0f;  // the scale the zoom returns to
  Color3B _disabledColor;       // the colour of a disabled item
  NodeLink<Node> _label{this};  // a child, held too: a script that takes it out leaves an item
                                // that no longer shows it
};

// A label item known to scripts by type; it adds nothing.
class MenuItemAtlasFont : public MenuItemLabel {
 protected:
  MenuItemAtlasFont() = default;
};

// A label item over a system-font label. The font name and size of new items are shared by
// the class and can be changed for the items made afterwards.
class MenuItemFont : public MenuItemLabel {
 public:
  static MenuItemFont* create(const std::string& text);
  static MenuItemFont* create(const std::string& text, const MenuCallback& callback);

  bool initWithString(const std::string& text, const MenuCallback& callback);

  static void setFontSize(int size);
  static int getFontSize();
  static void setFontName(const std::string& name);
  static const std::string& getFontName();

  // This item's own font; the item takes the label's new size.
  void setFontSizeObj(int size);
  int getFontSizeObj() const { return _fontSize; }
  void setFontNameObj(const std::string& name);
  const std::string& getFontNameObj() const { return _fontName; }

 protected:
  MenuItemFont() = default;

  int _fontSize = 0;
  std::string _fontName;
};

// An item of up to three images: the normal one, the one shown while pressed and the one
// shown while disabled. The images are children, anchored at their bottom-left corners;
// the item takes the normal image's size.
class MenuItemSprite : public MenuItem {
 public:
  static constexpr int NORMAL_IMAGE_TAG = 1;
  static constexpr int SELECTED_IMAGE_TAG = 2;
  static constexpr int DISABLED_IMAGE_TAG = 3;

  static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite = nullptr);
  static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                const MenuCallback& callback);

  bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                            const MenuCallback& callback);

  // An image the tree refuses as a child (one with another parent, this item or one of its
  // ancestors, see Node::addChild) is logged and the image before it stays.
  Node* getNormalImage() const { return _normalImage; }
  void setNormalImage(Node* image);
  Node* getSelectedImage() const { return _selectedImage; }
  void setSelectedImage(Node* image);
  Node* getDisabledImage() const { return _disabledImage; }
  void setDisabledImage(Node* image);

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

  // Shows the normal image, or the disabled one while disabled when there is one.
  virtual void updateImagesVisibility();
  // The images: links (see NodeLink.h), as the label item's label.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  MenuItemSprite() = default;

  // Puts `image` in the role `slot` holds under `tag`, removing what was there; false, logged
  // as `caller`'s and with nothing changed, when the tree refuses `image` as a child.
  bool replaceImage(NodeLink<Node>* slot, Node* image, int tag, const char* caller);

  // Children, or null; held too, as the label item holds its label.
  NodeLink<Node> _normalImage{this};
  NodeLink<Node> _selectedImage{this};
  NodeLink<Node> _disabledImage{this};
};

// A sprite item made from image files; a file that cannot be loaded leaves its image out.
class MenuItemImage : public MenuItemSprite {
 public:
  static MenuItemImage* create();
  static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
  static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                               const std::string& disabledImage);
  static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                               const std::string& disabledImage, const MenuCallback& callback);

  bool init() override;
  bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                           const std::string& disabledImage, const MenuCallback& callback);

  void setNormalSpriteFrame(SpriteFrame* frame);
  void setSelectedSpriteFrame(SpriteFrame* frame);
  void setDisabledSpriteFrame(SpriteFrame* frame);

 protected:
  MenuItemImage() = default;
};

// An item that shows one of its sub-items and steps to the next one at each activation, so
// the callback sees the new one.
class MenuItemToggle : public MenuItem {
 public:
  // The selected index while nothing is shown.
  static constexpr unsigned int TOGGLE_NO_SELECTION = 0xFFFFFFFFu;
  // The tag of the sub-item shown (0xC0C05001).
  static const int CURRENT_ITEM_TAG;

  // An empty toggle; `addSubItem` fills it and `setSelectedIndex` shows one.
  static MenuItemToggle* create();

  bool initWithItem(MenuItem* item);

  // Sub-items are shown as children, one at a time: one that is this toggle or one of its
  // ancestors, or leads back to one, is refused with a logged reason and the sub-items before
  // kept (all of them for setSubItems, which otherwise replaces the list and nothing else).
  void addSubItem(MenuItem* item);
  void setSubItems(const Vector<MenuItem*>& items);
  Vector<MenuItem*> getSubItems() const;

  // Shows the sub-item at `index`; an index outside the list, or a sub-item the tree refuses
  // as a child (one with another parent), is logged and the sub-item shown stays.
  void setSelectedIndex(unsigned int index);
  unsigned int getSelectedIndex() const { return _selectedIndex; }
  // The sub-item shown, or null.
  MenuItem* getSelectedItem() const;

  void activate() override;
  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;
  // The sub-items: links (see NodeLink.h), so that this toggle cannot go under one of them.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  MenuItemToggle() = default;
  ~MenuItemToggle() override;

  unsigned int _selectedIndex = TOGGLE_NO_SELECTION;
  NodeLinkList<MenuItem> _subItems{this};
};

}  // namespace gx
