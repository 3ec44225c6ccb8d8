// The push button of the extension controls: one title label over one nine-slice background,
// each with a separate title text, colour, label and background per state that fall back to
// those of NORMAL.
//
// The button sizes itself around its title and background, zooms slightly while a touch is
// held on it and reports the touch's course as control events, one bit at a time.
#pragma once

#include <string>
#include <unordered_map>

#include "base/Map.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "extensions/Control.h"
#include "ui/Scale9Sprite.h"

namespace gx {
class Node;
class SpriteFrame;
}  // namespace gx

namespace gx::extension {

class ControlButton : public Control {
 public:
  // The zoom while highlighted runs as a ScaleTo of this length under this tag.
  static constexpr float kZoomActionDuration = 0.05f;
  static constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001u);
  static constexpr float kDefaultScaleRatio = 1.1f;

  // An empty "Helvetica" 12 title over an empty background.
  static ControlButton* create();
  // Null for a null title or background, or when the init fails (the button is not kept).
  static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
  static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
  static ControlButton* create(ui::Scale9Sprite* sprite);

  bool init() override;
  // False, with a log, for a null title or background.
  virtual bool initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite);
  virtual bool initWithBackgroundSprite(ui::Scale9Sprite* sprite);
  virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                   float fontSize);

  // --- per state: the state's own entry, else NORMAL's, else a default ----------------------
  virtual std::string getTitleForState(State state);
  // An empty title removes the state's own, so that it falls back to NORMAL's.
  virtual void setTitleForState(const std::string& title, State state);
  virtual Color3B getTitleColorForState(State state) const;
  virtual void setTitleColorForState(const Color3B& color, State state);
  virtual Node* getTitleLabelForState(State state);
  // The label becomes a hidden child at z-order 1; the state's old label is removed. A label
  // the tree refuses as a child (see Node::addChild) is logged and the old one stays; so for
  // the background sprites.
  virtual void setTitleLabelForState(Node* label, State state);
  virtual void setTitleTTFForState(const std::string& fontName, State state);
  virtual const std::string& getTitleTTFForState(State state);
  virtual void setTitleTTFSizeForState(float size, State state);
  virtual float getTitleTTFSizeForState(State state);
  virtual void setTitleBMFontForState(const std::string& fntFile, State state);
  virtual const std::string& getTitleBMFontForState(State state);
  virtual ui::Scale9Sprite* getBackgroundSpriteForState(State state);
  virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state);
  virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);

  // --- the rest ------------------------------------------------------------------------------
  virtual void setMargins(int marginH, int marginV);
  virtual Color3B getCurrentTitleColor() const { return _currentTitleColor; }
  virtual const std::string& getCurrentTitle() const { return _currentTitle; }
  virtual Node* getTitleLabel() const { return _titleLabel; }
  // Replace the shown node (retained) without adding a child or laying out.
  // The label and background shown now; one that is this button or one of its ancestors, or
  // leads back to one, is refused (logged, the one before kept).
  virtual void setTitleLabel(Node* label);
  virtual ui::Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
  virtual void setBackgroundSprite(ui::Scale9Sprite* sprite);
  // The parts and every per-state title and background, as links (see NodeLink.h), so that this
  // control cannot go under one.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;
  virtual const Size& getPreferredSize() const { return _preferredSize; }
  // (0, 0) makes the background follow the title again.
  virtual void setPreferredSize(const Size& size);
  virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
  virtual void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
  virtual float getScaleRatio() const { return _scaleRatio; }
  virtual void setScaleRatio(float ratio) { _scaleRatio = ratio; }
  virtual const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
  virtual void setLabelAnchorPoint(const Vec2& labelAnchorPoint);
  virtual int getVerticalMargin() const { return _marginV; }
  virtual int getHorizontalOrigin() const { return _marginH; }
  bool isPushed() const { return _isPushed; }
  bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }
  void setAdjustBackgroundImage(bool adjustBackgroundImage);

  // --- overrides -----------------------------------------------------------------------------
  void setEnabled(bool enabled) override;
  void setSelected(bool enabled) override;
  // The state becomes HIGHLIGHTED or NORMAL (also on a disabled button), then the zoom runs.
  void setHighlighted(bool enabled) override;
  void needsLayout() override;

  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;

  // Reach every label and background of the tables too.
  void setOpacity(uint8_t opacity) override;
  void updateDisplayedOpacity(uint8_t parentOpacity) override;
  void setColor(const Color3B& color) override;
  void updateDisplayedColor(const Color3B& parentColor) override;

 protected:
  ControlButton();
  ~ControlButton() override;

 private:
  template <class Make>
  static ControlButton* made(Make init);

  bool _isPushed = false;
  bool _parentInited = false;  // until then needsLayout does nothing
  bool _doesAdjustBackgroundImage = false;
  std::string _currentTitle;
  Color3B _currentTitleColor = Color3B::WHITE;
  // Links (see NodeLink.h), retained.
  NodeLink<Node> _titleLabel{this};                    // the label shown now
  NodeLink<ui::Scale9Sprite> _backgroundSprite{this};  // the background shown now
  Size _preferredSize;
  bool _zoomOnTouchDown = false;
  float _scaleRatio = 0.0f;
  Vec2 _labelAnchorPoint;
  int _marginV = 2;  // points above and below the title
  int _marginH = 8;  // points left and right of the title

  std::unordered_map<int, std::string> _titleDispatchTable;
  std::unordered_map<int, Color3B> _titleColorDispatchTable;
  // Also children of the button, and links under one standing count (see the constructor): a
  // script can take them out of the button, which keeps them.
  Map<int, Node*> _titleLabelDispatchTable;
  Map<int, ui::Scale9Sprite*> _backgroundSpriteDispatchTable;
};

}  // namespace gx::extension
