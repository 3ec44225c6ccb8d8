/*
 * Keeps the text, caret and composition of a single-line input and paints them into an RGBA
 * buffer. Insertions and deletions in the stored text meet in replace(), which asks the delegate,
 * edits, moves the caret and reports; setText() and composition edits go round it. Edits and look
 * setters mark the picture stale through changed(), and render() compares that revision, the blink
 * phase and the scale with its last drawing before it lays anything out. Strings are validated on
 * entry, so caret offsets can step over characters by looking at byte patterns alone. caretRect()
 * relies on the position the last full drawing left behind.
 */
#include "host/TextField.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <utf8.h>

#include "host/TextDrawing.h"

namespace host {

namespace {

constexpr int64_t kBlinkMicros = 500'000;           // the caret shows, then hides, this long each
const char* const kSecureDot = "\xe2\x97\x8f";      // U+25CF, one per character of secure text
constexpr FieldColor kPlaceholderColor{0.7f, 0.7f, 0.7f, 1.0f};

bool validUtf8(const std::string& text) {
  return utf8::is_valid(text.begin(), text.end());
}

// Bytes of the form 10xxxxxx never start a character, so the boundary functions skip them without
// decoding.
bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// UTF-16 units of valid UTF-8: every lead byte counts 1, a four-byte lead 2.
size_t utf16Units(const std::string& text, size_t begin, size_t end) {
  size_t units = 0;
  for (size_t i = begin; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (isContinuation(byte)) continue;
    // A lead byte of 0xF0 or more starts a character beyond U+FFFF, which UTF-16 writes as a
    // surrogate pair: "a" followed by an emoji such as U+1F600 gives 1 + 2 = 3.
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Steps back one code point, stopping at 0: in "aé" (3 bytes) offset 3 gives 1, since byte 2 is a
// continuation. A letter with a separate combining accent takes two steps.
size_t previousBoundary(const std::string& text, size_t offset) {
  if (offset == 0) return 0;
  --offset;
  while (offset > 0 && isContinuation(static_cast<unsigned char>(text[offset]))) --offset;
  return offset;
}

// The mirror of previousBoundary(): in "aé" offset 1 gives 3, and at the end it stays at the end.
size_t nextBoundary(const std::string& text, size_t offset) {
  if (offset >= text.size()) return text.size();
  ++offset;
  while (offset < text.size() && isContinuation(static_cast<unsigned char>(text[offset]))) ++offset;
  return offset;
}

// Counts code points. The text must be valid and cut on a boundary, as utf8::distance throws on a
// broken sequence.
size_t characters(const std::string& text) {
  return static_cast<size_t>(utf8::distance(text.begin(), text.end()));
}

// Width in pixels of code points [0, count) of a layout's single line.
float advanceOf(const TextLayout& layout, const Font& font, size_t count) {
  float width = 0;
  for (size_t i = 0; i < count && i < layout.glyphs.size(); ++i) {
    width += font.advance(layout.glyphs[i]);
    // Kerning with the following glyph is added even when that glyph is not counted, so the result
    // is where the next glyph starts and the caret lines up with it.
    if (i + 1 < layout.glyphs.size()) width += font.kerning(layout.glyphs[i], layout.glyphs[i + 1]);
  }
  return width;
}

// A premultiplied solid rectangle, cut to the canvas.
void fillRect(Canvas& canvas, int x0, int y0, int x1, int y1, FieldColor color) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, canvas.width);
  y1 = std::min(y1, canvas.height);
  // Colour is multiplied by alpha before rounding: r 0.5 at a 0.5 gives 63.75, stored as 64.
  // Components must lie in 0 to 1, because the cast does not clamp.
  const uint8_t rgba[4] = {static_cast<uint8_t>(std::lround(color.r * color.a * 255)),
                           static_cast<uint8_t>(std::lround(color.g * color.a * 255)),
                           static_cast<uint8_t>(std::lround(color.b * color.a * 255)),
                           static_cast<uint8_t>(std::lround(color.a * 255))};
  for (int y = y0; y < y1; ++y) {
    // Pixels are overwritten, not blended, so a translucent colour replaces what was drawn beneath
    // it.
    for (int x = x0; x < x1; ++x) std::copy(rgba, rgba + 4, canvas.pixels + (static_cast<size_t>(y) * canvas.width + x) * 4);
  }
}

}  // namespace

TextField::TextField() = default;

// Defined here and not in the header, where Font is only declared: destroying the unique_ptr needs
// the complete type.
TextField::~TextField() = default;

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

bool TextField::setText(const std::string& utf8) {
  if (!validUtf8(utf8)) return false;
  text_ = utf8;
  caret_ = text_.size();
  // The composition was placed relative to the old text, so it goes too.
  marked_.clear();
  markedCaret_ = 0;
  changed();
  return true;
}

size_t TextField::length() const {
  return utf16Units(text_, 0, text_.size());
}

// The one place where edits change text_. `begin` and `end` are byte offsets on character
// boundaries; a refusal leaves text and caret as they were.
bool TextField::replace(size_t begin, size_t end, const std::string& replacement) {
  // Both counts must be taken before the edit. Deleting the "b" after a four-byte emoji (bytes 4
  // to 5) is put to the delegate as location 2, length 1.
  const size_t location = utf16Units(text_, 0, begin);
  const size_t length = utf16Units(text_, begin, end);
  if (delegate_ != nullptr && !delegate_->shouldChangeCharacters(*this, location, length, replacement)) return false;
  text_.replace(begin, end - begin, replacement);
  caret_ = begin + replacement.size();
  // Makes the next render() restart the blink in its visible half, so the caret shows right after
  // typing.
  caretEpoch_ = -1;
  changed();
  if (delegate_ != nullptr) delegate_->editingChanged(*this);
  return true;
}

// Typed, pasted and committed text all come through here and replace the composition, which is
// gone even if the delegate then refuses the insertion.
bool TextField::insertText(const std::string& utf8) {
  if (utf8.empty() || !validUtf8(utf8)) return false;
  marked_.clear();
  markedCaret_ = 0;
  // replace() counts a change only when it is accepted; without this call a refusal would leave
  // the cleared composition in the image.
  changed();
  return replace(caret_, caret_, utf8);
}

// While a composition exists, only it is edited and the delegate is not asked, since text_ stays
// the same. With the composition's caret at 0 nothing is erased, yet the key still counts as
// handled.
bool TextField::deleteBackward() {
  if (!marked_.empty()) {
    const size_t begin = previousBoundary(marked_, markedCaret_);
    marked_.erase(begin, markedCaret_ - begin);
    markedCaret_ = begin;
    changed();
    return true;
  }
  if (caret_ == 0) return false;
  return replace(previousBoundary(text_, caret_), caret_, std::string());
}

bool TextField::deleteForward() {
  if (caret_ >= text_.size()) return false;
  const size_t end = nextBoundary(text_, caret_);
  const size_t caret = caret_;
  if (!replace(caret, end, std::string())) return false;
  caret_ = caret;
  return true;
}

bool TextField::setMarkedText(const std::string& utf8, size_t caretBytes) {
  if (!validUtf8(utf8)) return false;
  marked_ = utf8;
  // The caret comes from the input method and may be past the end or inside a character: it is
  // clamped, then moved back to the character's first byte.
  caretBytes = std::min(caretBytes, marked_.size());
  while (caretBytes > 0 && caretBytes < marked_.size() &&
         isContinuation(static_cast<unsigned char>(marked_[caretBytes]))) {
    --caretBytes;
  }
  markedCaret_ = caretBytes;
  caretEpoch_ = -1;
  changed();
  return true;
}

bool TextField::unmarkText() {
  if (marked_.empty()) return false;
  // A copy is needed: insertText() takes a reference and clears marked_ before it uses the text.
  const std::string committed = marked_;
  return insertText(committed);
}

bool TextField::handleKey(Key key) {
  switch (key) {
    case Key::Backspace:
      return deleteBackward();
    case Key::Delete:
      return deleteForward();
    case Key::Left:
      caret_ = previousBoundary(text_, caret_);
      break;
    case Key::Right:
      caret_ = nextBoundary(text_, caret_);
      break;
    case Key::Home:
      caret_ = 0;
      break;
    case Key::End:
      caret_ = text_.size();
      break;
    case Key::Return:
      // Returns directly, as the key alters neither the caret nor the picture.
      return delegate_ == nullptr || delegate_->textFieldShouldReturn(*this);
  }
  // Only caret moves reach this point; the deletions have done their own bookkeeping in the
  // functions they call.
  caretEpoch_ = -1;
  changed();
  return true;
}

// ---------------------------------------------------------------------------
// Responder
// ---------------------------------------------------------------------------

bool TextField::becomeFirstResponder() {
  // Already editing counts as success, and the delegate is not asked a second time.
  if (firstResponder_) return true;
  if (delegate_ != nullptr && !delegate_->textFieldShouldBeginEditing(*this)) return false;
  firstResponder_ = true;
  caretEpoch_ = -1;
  changed();
  return true;
}

bool TextField::resignFirstResponder() {
  if (!firstResponder_) return true;
  if (delegate_ != nullptr && !delegate_->textFieldShouldEndEditing(*this)) return false;
  firstResponder_ = false;
  // An unfinished composition is discarded, not committed; calling unmarkText() beforehand keeps
  // it.
  marked_.clear();
  markedCaret_ = 0;
  changed();
  return true;
}

// ---------------------------------------------------------------------------
// Look
// ---------------------------------------------------------------------------

void TextField::setSecureTextEntry(bool secure) {
  if (traits_.secureTextEntry == secure) return;
  traits_.secureTextEntry = secure;
  changed();
}

void TextField::setFont(const std::string& name, float size) {
  fontName_ = name;
  fontSize_ = size;
  // font() compares only the scale, so a new name or size must drop the cached face here.
  font_.reset();
  changed();
}

std::string TextField::fontFamily() const {
  const Font* drawn = font(1);
  return drawn != nullptr ? drawn->family() : std::string();
}

void TextField::setTextColor(FieldColor color) {
  textColor_ = color;
  changed();
}

void TextField::setPlaceholder(const std::string& utf8) {
  if (!validUtf8(utf8)) return;
  placeholder_ = utf8;
  changed();
}

void TextField::setFrame(FieldFrame frame) {
  // The image depends on the size alone, so moving the field costs no redraw.
  const bool resized = frame.width != frame_.width || frame.height != frame_.height;
  frame_ = frame;
  if (resized) changed();
}

void TextField::setPadding(float points) {
  padding_ = points;
  changed();
}

// The named face, or the system font when fontconfig has none of that name.
const Font* TextField::font(float scale) const {
  // One face is cached at a time: asking for another scale frees the previous one, and pointers
  // returned earlier die with it.
  if (font_ && fontScale_ == scale) return font_.get();
  const float pixels = std::max(1.0f, fontSize_ * scale);
  font_ = fontName_.empty() ? nullptr : Font::named(fontName_, pixels);
  if (!font_) font_ = Font::system(pixels);
  fontScale_ = scale;
  return font_.get();
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

FieldFrame TextField::caretRect() const {
  return FieldFrame{frame_.x + padding_ + caretX_, frame_.y, 0, frame_.height};
}

bool TextField::render(float scale, int64_t nowMicros) {
  if (caretEpoch_ < 0) caretEpoch_ = nowMicros;
  // Even half-periods show the caret: 700,000 µs after the epoch gives 1, hidden; 1,200,000 gives
  // 2, shown. Without focus it stays off, so blinking causes no redraws.
  const bool caretOn = firstResponder_ && ((nowMicros - caretEpoch_) / kBlinkMicros) % 2 == 0;
  if (drawnRevision_ == revision_ && drawnCaretOn_ == caretOn && drawnScale_ == scale) return false;
  drawnRevision_ = revision_;
  drawnCaretOn_ = caretOn;
  drawnScale_ = scale;
  ++renderCount_;

  imageWidth_ = std::max(0, static_cast<int>(std::lround(frame_.width * scale)));
  imageHeight_ = std::max(0, static_cast<int>(std::lround(frame_.height * scale)));
  // Zero bytes are fully transparent, so what lies under the field shows between the glyphs.
  image_.assign(static_cast<size_t>(imageWidth_) * imageHeight_ * 4, 0);
  const Font* drawFont = font(scale);
  if (drawFont == nullptr || imageWidth_ == 0 || imageHeight_ == 0) return true;
  Canvas canvas{image_.data(), imageWidth_, imageHeight_};

  // What shows: the text with the composition at the caret, dots for secure text.
  std::string before = text_.substr(0, caret_);
  std::string after = text_.substr(caret_);
  if (traits_.secureTextEntry) {
    std::string dots;
    // One dot per code point keeps the counts below valid for both plain and secure text.
    for (size_t i = characters(before); i > 0; --i) dots += kSecureDot;
    before = dots;
    dots.clear();
    for (size_t i = characters(after); i > 0; --i) dots += kSecureDot;
    after = dots;
  }
  const bool showPlaceholder = text_.empty() && marked_.empty();
  const std::string shown = showPlaceholder ? placeholder_ : before + marked_ + after;
  // The huge width limit keeps long text from wrapping; overflow is handled by scrolling.
  const TextLayout layout = layoutText(shown, *drawFont, 1e9f);

  const float pad = padding_ * scale;
  const float areaWidth = std::max(0.0f, imageWidth_ - 2 * pad);
  const float top = std::floor((imageHeight_ - drawFont->lineHeight()) / 2);
  const size_t caretChars = showPlaceholder ? 0 : characters(before) + characters(marked_.substr(0, markedCaret_));
  const float caretPixels = advanceOf(layout, *drawFont, caretChars);
  // Scrolled so that the caret stays inside the text area.
  const float scroll = std::max(0.0f, caretPixels + 2 - areaWidth);
  const float left = pad - scroll;
  const TextColor fill = showPlaceholder
                             ? TextColor{kPlaceholderColor.r, kPlaceholderColor.g, kPlaceholderColor.b, 1}
                             : TextColor{textColor_.r, textColor_.g, textColor_.b, textColor_.a};
  if (!layout.lines.empty()) {
    drawText(canvas, layout, *drawFont, left, top, layout.width + 1, TextAlignment::Left, fill);
  }
  const int lineBottom = static_cast<int>(top + drawFont->lineHeight());
  const int stroke = std::max(1, static_cast<int>(scale));
  if (!marked_.empty()) {
    const size_t from = characters(before);
    const float x0 = left + advanceOf(layout, *drawFont, from);
    const float x1 = left + advanceOf(layout, *drawFont, from + characters(marked_));
    fillRect(canvas, static_cast<int>(x0), lineBottom - stroke, static_cast<int>(std::ceil(x1)), lineBottom,
             textColor_);
  }
  // Stored without the padding, which caretRect() adds back. With the scroll of 68 above and a
  // scale of 2 this is (250 - 68) / 2 = 91 points.
  caretX_ = (left + caretPixels - pad) / scale;
  if (caretOn) {
    const int x = static_cast<int>(left + caretPixels);
    fillRect(canvas, x, static_cast<int>(top), x + stroke + 1, lineBottom, textColor_);
  }
  return true;
}

}  // namespace host
