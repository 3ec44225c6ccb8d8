#include "platform/Device.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/Console.h"
#include "host/Application.h"
#include "host/Screen.h"
#include "host/TextDrawing.h"
#include "platform/ios/CCAccelerometerDispatcher.h"

namespace gx {
namespace {

// An unconstrained axis measures as if the box were this large.
constexpr float kUnconstrained = 2147483648.0f;

// The definition's box side as a whole number of points: truncated, negative (and NaN) 0,
// and never more than a bitmap may be.
float constraintOf(float side) {
  if (!(side > 0)) return 0;
  return std::floor(std::min(side, static_cast<float>(Device::kMaxTextBitmapSide)));
}

// The stroke's room on every side of the text, in whole pixels.
int strokePadding(const FontStroke& stroke) {
  if (!stroke._strokeEnabled || !(stroke._strokeSize > 0)) return 0;
  return static_cast<int>(
      std::ceil(std::min(stroke._strokeSize, static_cast<float>(Device::kMaxTextBitmapSide))));
}

// "fonts/Marker Felt.ttf" asks for the family "Marker Felt".
std::string familyOf(const std::string& fontName) {
  return std::filesystem::path(fontName).filename().replace_extension().string();
}

host::TextAlignment horizontalOf(Device::TextAlign align) {
  switch (static_cast<int32_t>(align) & 0x0F) {
    case 2:
      return host::TextAlignment::Right;
    case 3:
      return host::TextAlignment::Center;
    default:
      return host::TextAlignment::Left;
  }
}

// Where the text's first line starts inside a box taller than the text.
int verticalStart(Device::TextAlign align, float boxHeight, float textHeight) {
  if (!(boxHeight > textHeight)) return 0;
  switch ((static_cast<int32_t>(align) >> 4) & 0x0F) {
    case 1:
      return 0;
    case 3:
      return static_cast<int>((boxHeight - textHeight) / 2);
    default:
      return static_cast<int>(boxHeight - textHeight);
  }
}

host::TextColor colorOf(const Color3B& color, uint8_t alpha) {
  return {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, alpha / 255.0f};
}

}  // namespace

int Device::getDPI() {
  static int dpi = -1;
  if (dpi != -1) return dpi;
  const host::Screen& screen = host::mainScreen();
  int base = 163;
  if (screen.idiom == host::Idiom::Pad) {
    base = 132;
  } else if (screen.idiom != host::Idiom::Phone) {
    base = 160;
  }
  dpi = static_cast<int>(screen.scale * static_cast<float>(base));
  return dpi;
}

void Device::setAccelerometerEnabled(bool enabled) {
  CCAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(enabled);
}

void Device::setAccelerometerInterval(float seconds) {
  CCAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(seconds);
}

void Device::setKeepScreenOn(bool value) {
  if (host::Application* application = host::Application::shared()) application->setIdleTimerDisabled(value);
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
  if (!text) return Data();
  const float constraintWidth = constraintOf(textDefinition._dimensions.width);
  const float constraintHeight = constraintOf(textDefinition._dimensions.height);

  const float fontSize = static_cast<float>(textDefinition._fontSize);
  std::unique_ptr<host::Font> font = host::Font::named(familyOf(textDefinition._fontName), fontSize);
  if (!font) font = host::Font::system(fontSize);
  if (!font) return Data();

  // Text that is not valid UTF-8 lays out as nothing: it measures (0, 0) and draws nothing.
  const host::TextLayout layout =
      host::layoutText(text, *font, constraintWidth > 0 ? constraintWidth : kUnconstrained);
  const int startY = verticalStart(align, constraintHeight, layout.height);

  const int padding = strokePadding(textDefinition._stroke);
  auto side = [padding](float constraint, float measured) {
    const float inner = constraint > 0 && constraint > measured ? constraint : measured;
    const float whole =
        std::min(inner + 2.0f * static_cast<float>(padding), static_cast<float>(kMaxTextBitmapSide));
    return static_cast<int>(whole);
  };
  const int bitmapWidth = side(constraintWidth, layout.width);
  const int bitmapHeight = side(constraintHeight, layout.height);
  if (bitmapWidth <= 0 || bitmapHeight <= 0) return Data();
  const size_t bytes = static_cast<size_t>(bitmapWidth) * static_cast<size_t>(bitmapHeight) * 4;
  auto* pixels = static_cast<unsigned char*>(std::calloc(bytes, 1));
  if (!pixels) {
    log("Device: no memory for a %dx%d text bitmap", bitmapWidth, bitmapHeight);
    return Data();
  }

  // The stroke's padding surrounds the text on all four sides, so a stroke never falls off
  // the left or top edge; the text aligns within the box inside the padding.
  host::Canvas canvas{pixels, bitmapWidth, bitmapHeight};
  const float innerWidth = static_cast<float>(bitmapWidth - 2 * padding);
  const host::TextColor fill = colorOf(textDefinition._fontFillColor, textDefinition._fontAlpha);
  const FontStroke& stroke = textDefinition._stroke;
  host::drawText(canvas, layout, *font, static_cast<float>(padding), static_cast<float>(padding + startY),
                 innerWidth, horizontalOf(align), fill, padding > 0 ? stroke._strokeSize : 0,
                 colorOf(stroke._strokeColor, stroke._strokeAlpha));

  Data data;
  data.fastSet(pixels, static_cast<ssize_t>(bytes));
  width = bitmapWidth;
  height = bitmapHeight;
  hasPremultipliedAlpha = true;
  return data;
}

}  // namespace gx
