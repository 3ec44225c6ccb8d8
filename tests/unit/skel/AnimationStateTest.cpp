// The animation state: tracks, queues with delays, cross-fades from the nearer entry,
// notifications and the entries' disposal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkelTestSupport.h"

using namespace skel;

namespace {

struct Notification {
  int track;
  spEventType type;
  std::string animation;  // the track's current animation when it was heard
  int loopCount;
  bool operator==(const Notification& other) const {
    return track == other.track && type == other.type && animation == other.animation && loopCount == other.loopCount;
  }
};

std::ostream& operator<<(std::ostream& out, const Notification& n) {
  return out << "{" << n.track << ", " << n.type << ", " << n.animation << ", " << n.loopCount << "}";
}

// The state's callbacks are plain function pointers, so what they hear is kept in globals, which
// SetUp empties before each test.
std::vector<Notification> heard;
std::vector<std::string> disposed;

void listen(spAnimationState* state, int track, spEventType type, spEvent*, int loopCount) {
  // The current entry is read while the notification is being sent, so the record also shows when
  // the track changes hands: an end that carries "A" was sent while A was still current. An empty
  // track is recorded as "".
  const spTrackEntry* entry = spAnimationState_getCurrent(state, track);
  heard.push_back({track, type, entry != nullptr ? entry->animation->name : "", loopCount});
}

void recordDisposal(spTrackEntry* entry) {
  // This callback takes the place of the default disposal, so it must free the entry itself, and
  // it has to read the name before doing so.
  disposed.push_back(entry->animation->name);
  _spTrackEntry_dispose(entry);
}

class AnimationStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    heard.clear();
    disposed.clear();
    // Four animations that differ only in name, each with its last key at 1 second, so the times
    // in the tests can be read as fractions of an animation.
    data_ = skeltest::readSkeleton(R"({"bones": [{"name": "root"}], "animations": {
        "A": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
        "B": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
        "C": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
        "D": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}}}})");
    ASSERT_NE(data_, nullptr);
    skeleton_.reset(spSkeleton_create(data_.get()));
    stateData_ = spAnimationStateData_create(data_.get());
    state_ = spAnimationState_create(stateData_);
    state_->listener = listen;
    state_->disposeTrackEntry = recordDisposal;
  }

  void TearDown() override {
    // TearDown runs even when the ASSERT in SetUp stops it early, hence the null checks. The state
    // goes before the mix table it was created with.
    if (state_ != nullptr) spAnimationState_dispose(state_);
    if (stateData_ != nullptr) spAnimationStateData_dispose(stateData_);
  }

  const spAnimation* animation(const char* name) { return spSkeletonData_findAnimation(data_.get(), name); }
  spTrackEntry* set(const char* name, int loop = 0) { return spAnimationState_setAnimation(state_, 0, animation(name), loop); }
  // Update moves the times and may change the current entry; apply then poses the skeleton and
  // brings lastTime up to date. A queued entry is started from lastTime, so it can begin one step
  // later than the clock suggests.
  void step(float delta) {
    spAnimationState_update(state_, delta);
    spAnimationState_apply(state_, skeleton_.get());
  }

  // Members are destroyed in reverse order, so the skeleton goes before the data it was created
  // from; keep this order.
  skeltest::DataPtr data_;
  skeltest::SkeletonPtr skeleton_;
  spAnimationStateData* stateData_ = nullptr;
  spAnimationState* state_ = nullptr;
};

TEST_F(AnimationStateTest, ANewAnimationFadesFromTheOldOneWhichIsDisposedWhenTheFadeEnds) {
  spAnimationStateData_setMixByName(stateData_, "A", "B", 0.2f);
  set("A");
  step(0.1f);
  spTrackEntry* b = set("B");
  ASSERT_NE(b->previous, nullptr);
  EXPECT_STREQ(b->previous->animation->name, "A");
  EXPECT_FLOAT_EQ(b->mixDuration, 0.2f);
  step(0.1f);
  EXPECT_NE(b->previous, nullptr);
  EXPECT_TRUE(disposed.empty());
  step(0.1f);
  // Two steps of 0.1 fill the 0.2 mix, and only then is A released. Its end was heard long before
  // that, when B took the track, ahead of B's start.
  EXPECT_EQ(b->previous, nullptr);
  EXPECT_EQ(disposed, (std::vector<std::string>{"A"}));
  EXPECT_EQ(heard, (std::vector<Notification>{{0, SP_ANIMATION_START, "A", 0}, {0, SP_ANIMATION_END, "A", 0},
                                              {0, SP_ANIMATION_START, "B", 0}}));
}

TEST_F(AnimationStateTest, AFadeInterruptedEarlyContinuesFromItsStartAndLateFromItsTarget) {
  const struct {
    float done;
    const char* fadesFrom;
    const char* disposedEntry;
  } cases[] = {{0.3f, "A", "B"}, {0.6f, "B", "A"}};
  for (const auto& c : cases) {
    disposed.clear();
    spAnimationState_clearTracks(state_);
    // Clearing the tracks disposes the entries left by the previous case, and these must not count
    // in this one.
    disposed.clear();
    spAnimationStateData_setMixByName(stateData_, "A", "B", 1);
    spAnimationStateData_setMixByName(stateData_, "B", "C", 1);
    set("A");
    set("B");
    // With a mix of 1 second, the time passed is the fraction of the fade done. At 0.3 A is still
    // the nearer pose, so C fades from A and B is dropped; at 0.6 it is the other way round. No
    // apply is needed, as update alone advances the mix.
    spAnimationState_update(state_, c.done);
    spTrackEntry* c2 = set("C");
    ASSERT_NE(c2->previous, nullptr) << c.done;
    EXPECT_STREQ(c2->previous->animation->name, c.fadesFrom) << c.done;
    EXPECT_EQ(disposed, (std::vector<std::string>{c.disposedEntry})) << c.done;
  }
}

TEST_F(AnimationStateTest, AQueuedEntryWithoutDelayStartsWhereTheMixBeforeTheEndBegins) {
  spAnimationStateData_setMixByName(stateData_, "A", "D", 0.25f);
  set("A");
  spTrackEntry* d = spAnimationState_addAnimation(state_, 0, animation("D"), 0, 0);
  // A delay of 0 asks for the default, the duration of A less the mix into D: 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(d->delay, 0.75f);
  step(0.5f);
  step(0.2f);
  EXPECT_STREQ(spAnimationState_getCurrent(state_, 0)->animation->name, "A");
  step(0.1f);  // A's lastTime was 0.7; the update after it reaches 0.75 starts D
  step(0.1f);
  spTrackEntry* current = spAnimationState_getCurrent(state_, 0);
  ASSERT_EQ(current, d);
  EXPECT_NEAR(d->time, 0.05f, 1e-5);  // it starts with the time it overran
  EXPECT_NE(d->previous, nullptr);
}

TEST_F(AnimationStateTest, AnAddOnAnEmptyTrackPlaysWithoutAStartNotification) {
  spTrackEntry* entry = spAnimationState_addAnimation(state_, 2, animation("A"), 0, 0);
  EXPECT_EQ(spAnimationState_getCurrent(state_, 2), entry);
  EXPECT_FLOAT_EQ(entry->delay, 0);
  // Using track 2 makes the state hold slots 0 to 2, and the step below has to pass over the two
  // empty ones.
  EXPECT_EQ(state_->tracksCount, 3);
  step(0.1f);
  EXPECT_TRUE(heard.empty());
}

TEST_F(AnimationStateTest, ALoopingEntryCrossingTwoLoopsInOneStepCompletesWithCountTwo) {
  set("A", 1);
  step(0.9f);
  heard.clear();
  step(1.2f);
  // The time goes from 0.9 to 2.1, past the loop ends at 1 and 2. That gives one notification with
  // the count reached, not one for each loop.
  EXPECT_EQ(heard, (std::vector<Notification>{{0, SP_ANIMATION_COMPLETE, "A", 2}}));
}

TEST_F(AnimationStateTest, ANonLoopingEntryCompletesOnceAndItsTrackClearsOnTheNextUpdate) {
  set("A");
  heard.clear();
  step(0.6f);
  step(0.6f);
  step(0.6f);
  // The second step takes the time from 0.6 to 1.2, past the end at 1, and completes the entry.
  // The third finds it finished and clears the track, which sends the end.
  EXPECT_EQ(heard, (std::vector<Notification>{{0, SP_ANIMATION_COMPLETE, "A", 1}, {0, SP_ANIMATION_END, "A", 0}}));
  EXPECT_EQ(spAnimationState_getCurrent(state_, 0), nullptr);
}

TEST_F(AnimationStateTest, ClearTracksLeavesNoCurrentEntry) {
  set("A");
  spAnimationState_setAnimation(state_, 1, animation("B"), 1);
  spAnimationState_clearTracks(state_);
  EXPECT_EQ(spAnimationState_getCurrent(state_, 0), nullptr);
  // Track 5 was never used, and asking for it gives null just as a cleared track does.
  EXPECT_EQ(spAnimationState_getCurrent(state_, 5), nullptr);
  EXPECT_EQ(disposed, (std::vector<std::string>{"A", "B"}));
}

// A listener that ends the track it hears about while the state is still working on it.
void clearOnEnd(spAnimationState* state, int track, spEventType type, spEvent*, int) {
  // The clear is made from inside the end notification of the same track, so the state is
  // re-entered before it has finished with the entry.
  if (type == SP_ANIMATION_END) spAnimationState_clearTrack(state, track);
}

TEST_F(AnimationStateTest, AListenerMayEndTheTrackThatIsEndingWithoutEndingItTwice) {
  set("A");
  // This replaces the recording listener, so from here the disposal record is the evidence.
  state_->listener = clearOnEnd;
  spAnimationStateData_setMixByName(stateData_, "A", "B", 0.5f);
  spTrackEntry* b = set("B");  // A's end asks to clear the track A is leaving: nothing more to do
  EXPECT_EQ(spAnimationState_getCurrent(state_, 0), b);
  ASSERT_NE(b->previous, nullptr);
  step(0.1f);
  spAnimationState_clearTrack(state_, 0);  // B's end asks again: B is disposed once
  EXPECT_EQ(spAnimationState_getCurrent(state_, 0), nullptr);
  // Only 0.1 of the 0.5 fade had passed, so A was still held as B's previous entry; clearing the
  // track releases both, B first.
  EXPECT_EQ(disposed, (std::vector<std::string>{"B", "A"}));
}

}  // namespace
