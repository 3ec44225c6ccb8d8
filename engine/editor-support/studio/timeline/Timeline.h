// The key frames of one property of the nodes that carry one action tag, in ascending order
// of frame index. Its action moves it to a frame index in two ways: a seek (`gotoFrame`),
// which finds the key frame of any index by binary search, and a step (`stepToFrame`), which
// walks forward from the current key frame during playback and enters every passed frame
// that asks for it (event frames). After either, the current key frame is applied with the
// fraction of its interval.
//
// Frames out of ascending order (a file can hold them) are outside that contract; the search
// and the walk are bounded by the frame count and keep the current key frame when they find
// no interval.
#pragma once

#include "2d/WeakNodePtr.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "editor-support/studio/timeline/Frame.h"

namespace studio {
namespace timeline {

class ActionTimeline;

class Timeline : public gx::Ref {
 public:
  static Timeline* create();

  Timeline() = default;
  ~Timeline() override;

  virtual void gotoFrame(int frameIndex);
  virtual void stepToFrame(int frameIndex);

  virtual const gx::Vector<Frame*>& getFrames() const { return _frames; }
  // Appends the frame (retained) and makes this its timeline.
  virtual void addFrame(Frame* frame);
  // Inserts at list position `index`, 0 to the frame count; any other index changes nothing.
  virtual void insertFrame(Frame* frame, int index);
  // Removes the first occurrence; the frame forgets its timeline either way.
  virtual void removeFrame(Frame* frame);

  virtual void setActionTag(int tag) { _actionTag = tag; }
  virtual int getActionTag() const { return _actionTag; }
  // Sets the node of every frame too.
  virtual void setNode(gx::Node* node);
  virtual gx::Node* getNode() const { return _node.get(); }
  virtual void setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }
  virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

  // A new timeline with the same tag and a clone of every frame, autoreleased.
  virtual Timeline* clone() const;

 protected:
  virtual void apply(int frameIndex);
  virtual void binarySearchKeyFrame(int frameIndex);
  virtual void updateCurrentKeyFrame(int frameIndex);
  // Enters `from` as the current key frame.
  void enter(Frame* from, Frame* to, int frameIndex);
  unsigned int indexAt(size_t position) const { return _frames.at(static_cast<ssize_t>(position))->getFrameIndex(); }

  gx::Vector<Frame*> _frames;           // retained, in the order added
  // The key frame whose interval holds the last index reached; retained, so that a frame a
  // listener removes meanwhile is still there to apply.
  gx::RefPtr<Frame> _currentKeyFrame;
  unsigned int _currentKeyFrameIndex = 0;  // frame index where the current interval starts
  unsigned int _fromIndex = 0;             // list position of the current key frame
  unsigned int _toIndex = 0;               // list position of the key frame after it
  unsigned int _betweenDuration = 0;       // length of the current interval (0 on the last)
  int _actionTag = 0;                      // binds the timeline to the nodes carrying it
  ActionTimeline* _actionTimeline = nullptr;  // the owner; set and cleared by it
  gx::WeakNodePtr _node;                   // the node the frames drive
};

}  // namespace timeline
}  // namespace studio
