// The timeline records of one .ccbi document: a sequence (a named timeline with its
// duration, id, chained id and the callback and sound channels), a sequence property (the
// keyframes of one animated property of one node, or of a channel) and a keyframe (time,
// value or object, and the easing of the segment it starts).
//
// The reader creates and fills them; the document's animation manager keeps them for its
// whole life and only reads them afterwards.
#pragma once

#include <string>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Value.h"
#include "base/Vector.h"

namespace ccb {

class CCBKeyframe : public gx::Ref {
 public:
  // The easing of the segment from this keyframe to the next one. The field is a plain int
  // in the file: values above BACK_IN_OUT are stored as read.
  enum class EasingType : int {
    INSTANT = 0,
    LINEAR,
    EASE_IN,
    EASE_OUT,
    EASE_IN_OUT,
    ELASTIC_IN,
    ELASTIC_OUT,
    ELASTIC_IN_OUT,
    BOUNCE_IN,
    BOUNCE_OUT,
    BOUNCE_IN_OUT,
    BACK_IN,
    BACK_OUT,
    BACK_IN_OUT,
  };

  const gx::Value& getValue() const { return _value; }
  void setValue(const gx::Value& value) { _value = value; }
  gx::Ref* getObject() const { return _object.get(); }
  void setObject(gx::Ref* object) { _object = object; }
  float getTime() const { return _time; }
  void setTime(float time) { _time = time; }
  EasingType getEasingType() const { return _easingType; }
  void setEasingType(EasingType easingType) { _easingType = easingType; }
  float getEasingOpt() const { return _easingOpt; }
  void setEasingOpt(float easingOpt) { _easingOpt = easingOpt; }

 private:
  gx::Value _value;               // the property's value here; none for object properties
  gx::RefPtr<gx::Ref> _object;    // the sprite frame of sprite-frame properties
  float _time = 0;                // seconds from the start of the sequence
  EasingType _easingType = EasingType::INSTANT;
  float _easingOpt = 0;           // rate or period of easing types 2 to 7
};

class CCBSequenceProperty : public gx::Ref {
 public:
  CCBSequenceProperty() { init(); }
  virtual bool init() { return true; }

  const char* getName() const { return _name.c_str(); }
  void setName(const char* name) { _name = name ? name : ""; }
  int getType() const { return _type; }
  void setType(int type) { _type = type; }
  gx::Vector<CCBKeyframe*>& getKeyframes() { return _keyframes; }

 private:
  std::string _name;                   // the animated property; empty for the channels
  int _type = 0;                       // the property type the keyframes were read with
  gx::Vector<CCBKeyframe*> _keyframes;  // in file order
};

class CCBSequence : public gx::Ref {
 public:
  float getDuration() const { return _duration; }
  void setDuration(float duration) { _duration = duration; }
  const char* getName() const { return _name.c_str(); }
  void setName(const char* name) { _name = name ? name : ""; }
  int getSequenceId() const { return _sequenceId; }
  void setSequenceId(int id) { _sequenceId = id; }
  int getChainedSequenceId() const { return _chainedSequenceId; }
  void setChainedSequenceId(int id) { _chainedSequenceId = id; }
  CCBSequenceProperty* getCallbackChannel() const { return _callbackChannel.get(); }
  void setCallbackChannel(CCBSequenceProperty* channel) { _callbackChannel = channel; }
  CCBSequenceProperty* getSoundChannel() const { return _soundChannel.get(); }
  void setSoundChannel(CCBSequenceProperty* channel) { _soundChannel = channel; }

 private:
  float _duration = 0;
  std::string _name;
  int _sequenceId = 0;
  int _chainedSequenceId = 0;  // -1: none
  gx::RefPtr<CCBSequenceProperty> _callbackChannel;  // null when no callback keyframes
  gx::RefPtr<CCBSequenceProperty> _soundChannel;     // null when no sound keyframes
};

}  // namespace ccb
