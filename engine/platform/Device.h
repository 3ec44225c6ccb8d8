// The device the engine runs on, as a set of static functions: its screen density, the
// accelerometer (readings become acceleration events for the director's event dispatcher),
// system-font text drawn into an RGBA bitmap (the road by which system-font labels get their
// textures), and keeping the screen awake.
#pragma once

#include "base/Data.h"
#include "base/FontDefinition.h"

namespace gx {

class Device {
 public:
  // Where text sits in its bitmap: the low four bits give the horizontal alignment (1 left,
  // 2 right, 3 centre), the high four bits the vertical one (1 top, 2 bottom, 3 centre).
  enum class TextAlign : int32_t {
    CENTER = 0x33,
    TOP = 0x13,
    TOP_RIGHT = 0x12,
    RIGHT = 0x32,
    BOTTOM_RIGHT = 0x22,
    BOTTOM = 0x23,
    BOTTOM_LEFT = 0x21,
    LEFT = 0x31,
    TOP_LEFT = 0x11,
  };

  // The largest bitmap side text is drawn into; larger boxes are cut to it before anything is
  // allocated.
  static constexpr int kMaxTextBitmapSide = 4096;

  // Screen dots per inch, computed on the first call and kept.
  static int getDPI();

  static void setAccelerometerEnabled(bool enabled);
  static void setAccelerometerInterval(float seconds);

  // Draws `text` with the definition's font (or the system font when that is not found) into
  // premultiplied RGBA bytes, rows top-down. Sets width, height and premultiplied only on
  // success; an empty Data means failure (no text, no font, nothing to draw into).
  static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                    int& width, int& height, bool& hasPremultipliedAlpha);

  static void setKeepScreenOn(bool value);

 private:
  Device() = delete;
};

}  // namespace gx
