// The colour chooser: a panel made from the colour picker's sprite sheet, holding a hue ring
// with its knob (ControlHuePicker) and a disc tinted with the hue on which a knob picks
// saturation and brightness (ControlSaturationBrightnessPicker). The panel keeps the colour as
// HSV, shows it as its own node colour and reports every change the pickers make as
// VALUE_CHANGED.
//
// The inner pickers draw nothing themselves: their sprites go into a target node (the panel's
// batch node) at a start position. They sit at the panel's origin, so their touch locations
// and their sprites' positions share one space.
#pragma once

#include "base/RefPtr.h"
#include "extensions/Control.h"
#include "extensions/ControlUtils.h"

namespace gx {
class Node;
class Sprite;
}  // namespace gx

namespace gx::extension {

class ControlHuePicker : public Control {
 public:
  // Null when the target is missing or the sheet's frames are not loaded (logged).
  static ControlHuePicker* create(Node* target, Vec2 pos);

  // A bare picker: a script calls the init function before using it.
  ControlHuePicker() = default;

  virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
  virtual float getHue() const { return _hue; }
  // A hue that is not a number shows as hue 0.
  virtual void setHue(float hueValue);
  virtual float getHuePercentage() const { return _huePercentage; }
  // Moves the knob; sends nothing.
  virtual void setHuePercentage(float hueValueInPercent);
  virtual Sprite* getBackground() const { return _background; }
  // The setters of the parts refuse one that is this control or one of its ancestors, or leads
  // back to one (logged, the part before kept).
  virtual void setBackground(Sprite* sprite);
  virtual Sprite* getSlider() const { return _slider; }
  virtual void setSlider(Sprite* sprite);
  // The parts, as links (see NodeLink.h), so that this control cannot go under one.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;
  virtual Vec2 getStartPos() const { return _startPos; }

  // The knob at half opacity while disabled.
  void setEnabled(bool enabled) override;
  // Claims only touches on the ring.
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;

  // The hue for the location's angle about the ring's centre; sends VALUE_CHANGED.
  void updateSliderPosition(Vec2 location);
  // Whether the location lies on the ring (then it picks the hue there).
  bool checkSliderPosition(Vec2 location);

 protected:
  ~ControlHuePicker() override;

 private:
  float _hue = 0.0f;            // degrees
  float _huePercentage = 0.0f;  // hue / 360
  // Links (see NodeLink.h), retained.
  NodeLink<Sprite> _background{this};  // the ring, a child of the target
  NodeLink<Sprite> _slider{this};      // the knob, a child of the target
  Vec2 _startPos;                 // the ring's lower-left corner in the target's space
};

class ControlSaturationBrightnessPicker : public Control {
 public:
  // Null when the target is missing or the sheet's frames are not loaded (logged).
  static ControlSaturationBrightnessPicker* create(Node* target, Vec2 pos);

  // A bare picker: a script calls the init function before using it.
  ControlSaturationBrightnessPicker() = default;

  virtual float getSaturation() const { return _saturation; }
  virtual float getBrightness() const { return _brightness; }
  virtual Sprite* getBackground() const { return _background; }
  virtual Sprite* getOverlay() const { return _overlay; }
  virtual Sprite* getShadow() const { return _shadow; }
  virtual Sprite* getSlider() const { return _slider; }
  virtual Vec2 getStartPos() const { return _startPos; }
  virtual bool initWithTargetAndPos(Node* target, Vec2 pos);
  // Tints the disc with the hue at full saturation and value (red for a hue that is not a
  // number).
  virtual void updateWithHSV(const HSV& hsv);
  // Places the knob for the saturation and value.
  virtual void updateDraggerWithHSV(const HSV& hsv);

  // The knob at half opacity while disabled.
  void setEnabled(bool enabled) override;
  // Claims only touches on the disc.
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  // The disc's sprites, which live in the target.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  // Places the knob (kept inside the disc) and reads the values from the nearest point of the
  // picking square.
  void updateSliderPosition(Vec2 sliderPosition);
  // Whether the location lies on the disc (then it picks there and sends VALUE_CHANGED).
  bool checkSliderPosition(Vec2 location);

 protected:
  ~ControlSaturationBrightnessPicker() override;

 private:
  float _saturation = 0.0f;
  float _brightness = 0.0f;
  // Children of the target, held too: the target is the script's, which can take them out.
  // Links (see NodeLink.h).
  NodeLink<Sprite> _background{this};  // the disc
  NodeLink<Sprite> _overlay{this};
  NodeLink<Sprite> _shadow{this};
  NodeLink<Sprite> _slider{this};  // the knob
  Vec2 _startPos;                 // the disc's lower-left corner in the target's space
  int _boxPos = 0;                // offset of the picking square from the start, both axes
  int _boxSize = 0;               // side of the picking square
};

class ControlColourPicker : public Control {
 public:
  // The sheet every colour picker is made from; a game ships it with its resources.
  static constexpr const char* kSheetPlist = "extensions/CCControlColourPickerSpriteSheet.plist";
  static constexpr const char* kSheetTexture = "extensions/CCControlColourPickerSpriteSheet.png";

  // Null when the sheet cannot be loaded (logged).
  static ControlColourPicker* create();

  // A bare panel: a script calls init before using it.
  ControlColourPicker() = default;

  bool init() override;
  // Sets the node colour and the pickers to it; sends nothing.
  void setColor(const Color3B& colorValue) override;
  // Passed down to both pickers.
  void setEnabled(bool bEnabled) override;
  // The panel claims no touch: the pickers have their own.
  bool onTouchBegan(Touch* touch, Event* event) override;

  virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
  // The setters of the parts refuse one that is this control or one of its ancestors, or leads
  // back to one (logged, the part before kept).
  virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
  virtual ControlHuePicker* getHuePicker() const { return _huePicker; }
  virtual void setHuePicker(ControlHuePicker* picker);
  virtual Sprite* getBackground() const { return _background; }
  virtual void setBackground(Sprite* sprite);
  // The parts, as links (see NodeLink.h), so that this control cannot go under one.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  // The handlers of the pickers' VALUE_CHANGED: take the sender's part of the colour, show it
  // and report it.
  void hueSliderValueChanged(Ref* sender, EventType controlEvent);
  void colourSliderValueChanged(Ref* sender, EventType controlEvent);

 protected:
  ~ControlColourPicker() override;

  void updateHueAndControlPicker();
  void updateControlPicker();
  // The node colour of the stored HSV colour.
  void showStoredColour();

 private:
  HSV _hsv{0.0, 0.0, 0.0};
  // Links (see NodeLink.h), retained.
  NodeLink<ControlSaturationBrightnessPicker> _colourPicker{this};  // also a child
  NodeLink<ControlHuePicker> _huePicker{this};                      // also a child
  NodeLink<Sprite> _background{this};                               // a child of the batch node
};

}  // namespace gx::extension
