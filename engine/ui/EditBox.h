// A single-line text input over the platform's own text entry. The widget draws a nine-slice
// background and forwards nearly every setting to its platform implementation (EditBoxImpl),
// which shows the text or placeholder as labels while the user is not typing and a native
// field over the GL view while the user is. A touch that ends on the box opens the keyboard;
// the phases of editing reach a script handler as the named events "began", "changed", "ended"
// and "return"; when the keyboard would cover the box, the view is asked to move up.
#pragma once

#include <memory>
#include <string>

#include "2d/NodeLink.h"
#include "base/IMEDispatcher.h"
#include "ui/Widget.h"

namespace gx::ui {

class EditBox;
class EditBoxImpl;
class Scale9Sprite;

// Told of the editing phases; nothing in the engine installs one.
class EditBoxObserver {
 public:
  virtual ~EditBoxObserver() = default;
  virtual void onEditingBegan(EditBox* /*editBox*/) {}
  virtual void onEditingEnded(EditBox* /*editBox*/) {}
  virtual void onTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
  // Right after onEditingEnded, whether or not the return key ended the editing.
  virtual void onReturn(EditBox* editBox) = 0;
};

class EditBox : public Widget, public IMEDelegate {
 public:
  enum class KeyboardReturnType { DEFAULT = 0, DONE = 1, SEND = 2, SEARCH = 3, GO = 4 };
  enum class InputMode {
    ANY = 0,
    EMAIL_ADDRESS = 1,
    NUMERIC = 2,
    PHONE_NUMBER = 3,
    URL = 4,
    DECIMAL = 5,
    SINGLE_LINE = 6,
  };
  enum class InputFlag {
    PASSWORD = 0,
    SENSITIVE = 1,
    INITIAL_CAPS_WORD = 2,
    INITIAL_CAPS_SENTENCE = 3,
    INITIAL_CAPS_ALL_CHARACTERS = 4,
  };

  EditBox();
  ~EditBox() override;

  // Null (logged) when the background cannot be had.
  static EditBox* create(const Size& size, const std::string& normalSprite,
                         TextureResType texType = TextureResType::LOCAL);
  // The pressed and disabled sprites are accepted and not used.
  static EditBox* create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite = nullptr,
                         Scale9Sprite* disabledSprite = nullptr);

  bool initWithSizeAndBackgroundSprite(const Size& size, const std::string& normal9SpriteBg,
                                       TextureResType texType = TextureResType::LOCAL);
  // False, logged, for a background without an image or one the tree refuses as a child (one
  // with another parent).
  bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal9SpriteBg);

  // The script function id that hears the editing events; 0 for none. Registering releases
  // the previous one through the script engine.
  void registerScriptEditBoxHandler(int handler);
  void unregisterScriptEditBoxHandler();
  int getScriptEditBoxHandler() const { return _editBoxHandler; }

  void setText(const char* text);
  const char* getText() const;
  void setFont(const char* fontName, int fontSize);
  void setFontName(const char* fontName);
  void setFontSize(int fontSize);
  void setFontColor(const Color3B& color);
  void setPlaceholderFont(const char* fontName, int fontSize);
  void setPlaceholderFontName(const char* fontName);
  void setPlaceholderFontSize(int fontSize);
  void setPlaceholderFontColor(const Color3B& color);
  void setPlaceHolder(const char* text);
  const char* getPlaceHolder() const { return _placeHolder.c_str(); }
  void setInputMode(InputMode inputMode);
  void setMaxLength(int maxLength);
  int getMaxLength() const { return _maxLength; }
  void setInputFlag(InputFlag inputFlag);
  void setReturnType(KeyboardReturnType returnType);

  std::string getDescription() const override { return "EditBox"; }
  void setPosition(const Vec2& position) override;
  using Widget::setPosition;
  void setVisible(bool visible) override;
  void setContentSize(const Size& size) override;
  void setAnchorPoint(const Vec2& anchorPoint) override;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  using Widget::visit;
  void onEnter() override;
  void onExit() override;

  // The box's own touch handler: the ended phase opens the keyboard.
  void touchDownAction(Ref* sender, TouchEventType controlEvent);

  void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
  void keyboardDidShow(IMEKeyboardNotificationInfo& info) override;
  void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
  void keyboardDidHide(IMEKeyboardNotificationInfo& info) override;

  EditBoxImpl* getImpl() const { return _editBoxImpl.get(); }
  Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
  // The distance the view was last asked to move up for this box.
  float getAdjustHeight() const { return _adjustHeight; }

  // The background and the platform side's labels: links (see NodeLink.h), kept while a script
  // takes them out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void adaptRenderers() override;
  void updatePosition(float dt);

  std::unique_ptr<EditBoxImpl> _editBoxImpl;  // the platform side, owned
  NodeLink<Scale9Sprite> _backgroundSprite{this};  // protected child
  std::string _placeHolder;
  std::string _fontName;
  std::string _placeholderFontName;
  int _fontSize = -1;  // -1: not set
  int _placeholderFontSize = -1;
  int _maxLength = 0;
  float _adjustHeight = 0;
  int _editBoxHandler = 0;  // script function id; 0: none
  mutable std::string _text;  // what getText last returned, kept alive for the caller
};

// The platform side of an edit box.
class EditBoxImpl {
 public:
  explicit EditBoxImpl(EditBox* editBox) : _editBox(editBox) {}
  virtual ~EditBoxImpl() = default;

  virtual bool initWithSize(const Size& size) = 0;
  virtual void setFont(const char* fontName, int fontSize) = 0;
  virtual void setFontColor(const Color3B& color) = 0;
  virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
  virtual void setPlaceholderFontColor(const Color3B& color) = 0;
  virtual void setInputMode(EditBox::InputMode inputMode) = 0;
  virtual void setInputFlag(EditBox::InputFlag inputFlag) = 0;
  virtual void setMaxLength(int maxLength) = 0;
  virtual int getMaxLength() = 0;
  virtual void setReturnType(EditBox::KeyboardReturnType returnType) = 0;
  virtual bool isEditing() = 0;
  virtual void setText(const char* text) = 0;
  virtual const char* getText() = 0;
  virtual void setPlaceHolder(const char* text) = 0;
  virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
  virtual void openKeyboard() = 0;
  virtual void closeKeyboard() = 0;
  virtual void setPosition(const Vec2& pos) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual void setContentSize(const Size& size) = 0;
  virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
  virtual void updatePosition(float dt) = 0;
  virtual void visit() = 0;
  virtual void onEnter() = 0;
  // The nodes it keeps for the box (links counted on the box, see NodeLink.h).
  virtual void appendLinkedNodes(std::vector<const Node*>& /*nodes*/) const {}

  void setDelegate(EditBoxObserver* delegate) { _delegate = delegate; }
  EditBoxObserver* getDelegate() const { return _delegate; }
  EditBox* getEditBox() const { return _editBox; }

 protected:
  EditBoxObserver* _delegate = nullptr;  // not owned
  EditBox* _editBox;                     // the box served; it owns this object
};

// A new implementation for the platform the engine runs on.
EditBoxImpl* __createSystemEditBox(EditBox* editBox);

}  // namespace gx::ui
