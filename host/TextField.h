// A native single-line text field, standing where the platform's text field stands over the GL
// view: it keeps its text (UTF-8), the caret, the composition (marked) text of an input method,
// its traits, font, colours, placeholder and frame, and draws itself with FreeType into an RGBA
// image of its frame that the view composites over each frame. Every change of the text is
// first put to the delegate as a range and a replacement in UTF-16 units, as the platform's
// delegate is asked; editing begins, returns and ends through the delegate too.
// Text from outside (typed, committed by an input method, pasted) that is not valid UTF-8 is
// refused whole, and no edit ever splits a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class Font;
class TextField;

// Asked before each step; answering false refuses it.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField& /*field*/) { return true; }
  virtual bool textFieldShouldEndEditing(TextField& /*field*/) { return true; }
  // `location` and `length` of the replaced range and the replacement's length, in UTF-16 units.
  virtual bool shouldChangeCharacters(TextField& /*field*/, size_t /*location*/, size_t /*length*/,
                                      const std::string& /*replacement*/) {
    return true;
  }
  virtual bool textFieldShouldReturn(TextField& /*field*/) { return true; }
  // The text changed by editing (not by setText).
  virtual void editingChanged(TextField& /*field*/) {}
};

// The field's frame in the view's points, origin top-left.
struct FieldFrame {
  float x = 0, y = 0, width = 0, height = 0;
};

struct FieldColor {
  float r = 1, g = 1, b = 1, a = 1;
};

class TextField {
 public:
  enum class Key { Backspace, Delete, Left, Right, Home, End, Return };

  // The traits the platform's keyboard would follow; recorded for whoever asks.
  struct Traits {
    int keyboardType = 0;
    int returnKeyType = 0;
    bool secureTextEntry = false;
    int autocorrectionType = 0;
    int autocapitalizationType = 0;
  };

  TextField();
  ~TextField();
  TextField(const TextField&) = delete;
  TextField& operator=(const TextField&) = delete;

  void setDelegate(TextFieldDelegate* delegate) { delegate_ = delegate; }  // not owned

  // --- text -------------------------------------------------------------------------------
  // Replaces the text without asking the delegate; the caret goes to its end. Invalid UTF-8 is
  // refused (false).
  bool setText(const std::string& utf8);
  const std::string& text() const { return text_; }
  // Length in UTF-16 units (a character outside the basic plane counts 2).
  size_t length() const;
  size_t caret() const { return caret_; }  // byte offset in text()
  const std::string& markedText() const { return marked_; }
  size_t markedCaret() const { return markedCaret_; }  // byte offset in markedText()

  // --- editing: each asks the delegate, reports editing-changed, false when refused ----------
  bool insertText(const std::string& utf8);
  bool paste(const std::string& utf8) { return insertText(utf8); }
  bool deleteBackward();
  bool deleteForward();
  // The input method's composition, shown underlined at the caret; empty ends it.
  bool setMarkedText(const std::string& utf8, size_t caretBytes);
  // Commits the composition as typed text.
  bool unmarkText();
  // Editing and caret keys; Return asks the delegate whether to return.
  bool handleKey(Key key);

  // --- responder ----------------------------------------------------------------------------
  bool becomeFirstResponder();
  bool resignFirstResponder();
  bool isFirstResponder() const { return firstResponder_; }

  // --- look -----------------------------------------------------------------------------------
  Traits& traits() { return traits_; }
  const Traits& traits() const { return traits_; }
  void setSecureTextEntry(bool secure);
  void setFont(const std::string& name, float size);  // size in points; empty name: system font
  const std::string& fontName() const { return fontName_; }
  float fontSize() const { return fontSize_; }
  // The family actually drawn with (the system font's when the name is not found).
  std::string fontFamily() const;
  void setTextColor(FieldColor color);
  FieldColor textColor() const { return textColor_; }
  void setPlaceholder(const std::string& utf8);
  const std::string& placeholder() const { return placeholder_; }
  void setFrame(FieldFrame frame);
  const FieldFrame& frame() const { return frame_; }
  void setPadding(float points);  // the text's inset on every side
  void setHidden(bool hidden) { hidden_ = hidden; }
  bool isHidden() const { return hidden_; }

  // --- drawing --------------------------------------------------------------------------------
  // Brings the image up to date for `scale` pixels per point at time `nowMicros` (the caret
  // blinks every 0.5 s); true when it was drawn again. Nothing is drawn when nothing shown
  // changed.
  bool render(float scale, int64_t nowMicros);
  // Premultiplied RGBA, rows top-down, imageWidth() × imageHeight() pixels.
  const std::vector<uint8_t>& image() const { return image_; }
  int imageWidth() const { return imageWidth_; }
  int imageHeight() const { return imageHeight_; }
  uint64_t renderCount() const { return renderCount_; }
  // Where the caret is, in the view's points (for the input method's candidate window).
  FieldFrame caretRect() const;

 private:
  bool replace(size_t begin, size_t end, const std::string& replacement);
  void changed() { ++revision_; }
  const Font* font(float scale) const;

  TextFieldDelegate* delegate_ = nullptr;  // not owned
  std::string text_;
  size_t caret_ = 0;  // bytes, always on a character boundary
  std::string marked_;
  size_t markedCaret_ = 0;
  Traits traits_;
  std::string fontName_;
  float fontSize_ = 17;  // points
  FieldColor textColor_;
  std::string placeholder_;
  FieldFrame frame_;
  float padding_ = 0;
  bool hidden_ = false;
  bool firstResponder_ = false;

  uint64_t revision_ = 1;       // moves with every change of what is shown
  uint64_t drawnRevision_ = 0;  // the revision in image_
  bool drawnCaretOn_ = false;
  float drawnScale_ = 0;
  int64_t caretEpoch_ = -1;  // the blink restarts here after each edit; -1: at the next render
  mutable std::unique_ptr<Font> font_;  // for fontName_ at fontScale_
  mutable float fontScale_ = 0;
  std::vector<uint8_t> image_;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  uint64_t renderCount_ = 0;
  float caretX_ = 0;  // points from the frame's left, as last drawn
};

}  // namespace host
