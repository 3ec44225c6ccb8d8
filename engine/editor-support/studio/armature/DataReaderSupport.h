// Small conversions the three armature decoders share, each safe on any value a file gives.
#pragma once

#include <climits>
#include <cmath>

#include "2d/TweenFunction.h"
#include "editor-support/studio/armature/ArmatureData.h"

namespace studio {
namespace armature_reading {

// The armature versions at which the JSON and binary forms changed their rules.
constexpr float kVersionWithStartFrames = 0.3f;    // "fi" instead of "dr"; no closing frame
constexpr float kVersionWithoutSkewUnwrap = 1.0f;  // skews stored unwrapped
constexpr float kVersionWithColorMember = 1.1f;    // "color" instead of the first element

// An easing code as stored. The hold code stays; other codes the enumeration cannot hold take
// the curve the tween functions give every unknown code (sine in and out), so no out-of-range
// value is stored.
inline gx::tweenfunc::TweenType tweenTypeFromCode(int code) {
  if (code == gx::tweenfunc::NO_TWEEN) return gx::tweenfunc::NO_TWEEN;
  if (code < -64 || code > 63) return gx::tweenfunc::SINE_IN_OUT;
  return static_cast<gx::tweenfunc::TweenType>(code);
}

// A number truncated to int, saturated at int's range; 0 for NaN.
inline int truncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

// A colour channel as a file gives it, kept within the channel's range 0..255 (NaN gives 0):
// the bone multiplies channels as ints, so a value outside it would overflow there.
inline int colourChannel(double value) {
  if (!(value > 0)) return 0;
  return value >= 255 ? 255 : static_cast<int>(value);
}

// A sum of frame counts that stops at int's limits instead of wrapping.
inline int saturatingAdd(int left, int right) {
  const long long sum = static_cast<long long>(left) + right;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

// A double narrowed to float, saturated at float's range (a file may give 1e300).
inline float narrowToFloat(double value) {
  if (value > 3.4028234663852886e38) return INFINITY;
  if (value < -3.4028234663852886e38) return -INFINITY;
  return static_cast<float>(value);
}

// Old files store each key frame's skews as they come: an earlier frame is turned by a whole
// turn towards its (already adjusted) successor whenever the two differ by more than π.
inline void unwrapSkews(MovementBoneData* track) {
  constexpr double kPi = 3.141592653589793;
  constexpr double kTwoPi = kPi * 2;
  const gx::Vector<FrameData*>& frames = track->frameDatas;
  for (ssize_t j = frames.size() - 1; j > 0; --j) {
    FrameData* current = frames.at(j);
    FrameData* previous = frames.at(j - 1);
    const double differenceX = static_cast<double>(current->skewX) - previous->skewX;
    if (differenceX < -kPi || differenceX > kPi) {
      previous->skewX = static_cast<float>(differenceX < 0 ? previous->skewX - kTwoPi : previous->skewX + kTwoPi);
    }
    const double differenceY = static_cast<double>(current->skewY) - previous->skewY;
    if (differenceY < -kPi || differenceY > kPi) {
      previous->skewY = static_cast<float>(differenceY < 0 ? previous->skewY - kTwoPi : previous->skewY + kTwoPi);
    }
  }
}

// Old files end each track with a copy of its last key frame at the track's end.
inline void appendClosingFrame(MovementBoneData* track) {
  if (track->frameDatas.empty()) return;
  auto* closing = new FrameData();
  closing->copy(track->frameDatas.back());
  closing->frameIndex = truncateToInt(track->duration);
  track->addFrameData(closing);
  closing->release();
}

// Appends a decoded key frame; files older than start frames get theirs from the durations.
inline void addTrackFrame(MovementBoneData* track, FrameData* frameData, float version) {
  track->addFrameData(frameData);
  if (version < kVersionWithStartFrames) {
    frameData->frameIndex = truncateToInt(track->duration);
    track->duration += frameData->duration;
  }
  frameData->release();
}

// What the older versions do to a whole track once its frames are read.
inline void finishTrack(MovementBoneData* track, float version) {
  if (version < kVersionWithoutSkewUnwrap) unwrapSkews(track);
  if (version < kVersionWithStartFrames) appendClosingFrame(track);
}

}  // namespace armature_reading
}  // namespace studio
