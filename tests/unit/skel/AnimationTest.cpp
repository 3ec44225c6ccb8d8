// Timelines applied to a skeleton (angles, curves, events, deform, attachments, draw order)
// and the skeleton JSON reader that builds them: defaults, scale rules and every error text.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SkelTestSupport.h"

using namespace skel;
using skeltest::DataPtr;
using skeltest::readSkeleton;
using skeltest::SkeletonPtr;

namespace {

// Lets a unique_ptr release the buffer through the library's own dispose function, so a test that
// leaves early on a failed ASSERT still frees it. unique_ptr skips the deleter when it holds null.
struct EventBufferDeleter {
  void operator()(spEventBuffer* buffer) const { spEventBuffer_dispose(buffer); }
};
using EventsPtr = std::unique_ptr<spEventBuffer, EventBufferDeleter>;

// A skeleton read from `json` with its data; fails the test when the read fails.
struct Posed {
  // Passing &error here relies on error being declared before data: members are built in
  // declaration order, so the string exists by the time the reader writes to it. When the read
  // fails, data stays null and no skeleton is created.
  explicit Posed(const std::string& json) : data(readSkeleton(json, &error)) {
    if (data != nullptr) skeleton.reset(spSkeleton_create(data.get()));
  }
  // Check this before calling animation() or touching skeleton, since both need the data that a
  // failed read doesn't give. The tests do so with ASSERT_TRUE and print error as the reason.
  bool ok() const { return skeleton != nullptr; }
  const spAnimation* animation(const char* name) const { return spSkeletonData_findAnimation(data.get(), name); }

  // The order of these three members matters. error must exist before data is initialised, and
  // because destruction runs in reverse, the skeleton goes before the data it was created from.
  std::string error;
  DataPtr data;
  SkeletonPtr skeleton;
};

// Walks the buffer up to count, not capacity, and keeps the firing order. The names are copied
// into strings, so the result stays valid after the buffer is emptied for the next apply.
std::vector<std::string> eventNames(const spEventBuffer* events) {
  std::vector<std::string> names;
  for (int i = 0; i < events->count; ++i) names.push_back(events->events[i]->data->name);
  return names;
}

// Wraps one animation body as "a" in a fixed two-bone, two-slot skeleton. Tests reach into it by
// position: bones[1] is "b", slots[0] is "s" showing mesh "m", slots[1] is "t" showing "r". extra
// lands after the closing brace of "animations" but inside the document, so it has to begin with a
// comma.
std::string withAnimation(const std::string& animation, const std::string& extra = "") {
  return R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "rotation": 0}],
    "slots": [{"name": "s", "bone": "b", "attachment": "m"}, {"name": "t", "bone": "b", "attachment": "r"}],
    "skins": {"default": {"s": {"m": {"type": "mesh", "vertices": [0, 0, 4, 0, 4, 4], "uvs": [0, 0, 1, 0, 1, 1],
      "triangles": [0, 1, 2]}, "other": {}}, "t": {"r": {}}}},
    "events": {"e0": {}, "e1": {"int": 1}, "e2": {"string": "two"}, "e3": {}},
    "animations": {"a": )" + animation + "}" + extra + "}";
}

// ---------------------------------------------------------------------------
// Timelines
// ---------------------------------------------------------------------------

TEST(SkelTimelines, ARotationFrom350To10TurnsTwentyDegreesThroughZero) {
  // The raw difference 10 - 350 is -340, which has to be wrapped to +20 for the short way round. A
  // quarter of the way is then 355, expected as -5 because the bone's rotation is compared in its
  // wrapped form. Without the wrap, the halfway pose would be 180 instead of 0.
  Posed posed(withAnimation(R"({"bones": {"b": {"rotate": [{"time": 0, "angle": 350}, {"time": 1, "angle": 10}]}}})"));
  ASSERT_TRUE(posed.ok()) << posed.error;
  spBone* bone = posed.skeleton->bones[1];
  const struct {
    // The last case applies time 3, past the final key at 1, and expects the final angle to hold.
    float time, rotation;
  } cases[] = {{0.25f, -5}, {0.5f, 0}, {0.75f, 5}, {1, 10}, {3, 10}};
  for (const auto& c : cases) {
    // Puts the bone back to its setup rotation, so that each case is measured from the same start
    // and not from the pose the previous case left behind.
    bone->rotation = 0;
    // A lastTime of -1 lies before a key at time 0, so the whole range from the start counts as
    // newly reached. The 0 turns looping off, and null means that no events are collected.
    spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, c.time, 0, nullptr);
    EXPECT_NEAR(bone->rotation, c.rotation, 1e-3) << "at " << c.time;
  }
}

TEST(SkelTimelines, ASteppedSegmentHoldsAndABezierOnTheDiagonalIsLinear) {
  // A curve belongs to the segment that begins at its frame: "stepped" governs 0 to 1 and the
  // Bezier governs 1 to 2. The control points (0.25, 0.25) and (0.75, 0.75) lie on the line y = x,
  // so the eased percentage should equal the plain one.
  Posed posed(withAnimation(R"({"bones": {"b": {
      "translate": [{"time": 0, "x": 0, "y": 0, "curve": "stepped"}, {"time": 1, "x": 10, "y": 10, "curve": [0.25, 0.25, 0.75, 0.75]},
                    {"time": 2, "x": 20, "y": 30}]}}})"));
  ASSERT_TRUE(posed.ok()) << posed.error;
  spBone* bone = posed.skeleton->bones[1];
  // 0.99 is just short of the next key, where any interpolation would show up as an x near 9.9.
  for (float time : {0.0f, 0.5f, 0.99f}) {
    spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, time, 0, nullptr);
    EXPECT_FLOAT_EQ(bone->x, 0) << "held at " << time;
  }
  // Uneven percentages land at different places along the curve, not just at convenient fractions.
  // At 0.3 the time is 1.3, with x = 10 + 3 = 13 and y = 10 + 6 = 16; the differing spans of x and
  // y show that both use the same percentage.
  for (float percent : {0.05f, 0.3f, 0.5f, 0.71f, 0.97f}) {
    spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 1 + percent, 0, nullptr);
    EXPECT_NEAR(bone->x, 10 + 10 * percent, 1e-4) << percent;
    EXPECT_NEAR(bone->y, 10 + 20 * percent, 1e-4) << percent;
  }
}

TEST(SkelTimelines, ALoopingAnimationFiresTheEventsAfterLastTimeThenThoseFromTheStart) {
  Posed posed(withAnimation(R"({"events": [{"time": 0, "name": "e0"}, {"time": 0.05, "name": "e1"},
      {"time": 0.5, "name": "e2"}, {"time": 1.95, "name": "e3"}, {"time": 2, "name": "e0"}]})"));
  ASSERT_TRUE(posed.ok()) << posed.error;
  const spAnimation* animation = posed.animation("a");
  // The duration comes from the last key, the event at time 2. The wrap below depends on it, so a
  // wrong value stops the test here.
  ASSERT_FLOAT_EQ(animation->duration, 2);
  EventsPtr events(spEventBuffer_create(64));
  // With a duration of 2 and looping on, time 2.1 becomes 0.1, which is less than lastTime 1.9.
  // The pass therefore has two parts: events after 1.9 up to the end (e3 at 1.95, e0 at 2), then
  // those from the start up to 0.1 (e0 at 0, e1 at 0.05).
  spAnimation_apply(animation, posed.skeleton.get(), 1.9f, 2.1f, 1, events.get());
  EXPECT_EQ(eventNames(events.get()), (std::vector<std::string>{"e3", "e0", "e0", "e1"}));
}

TEST(SkelTimelines, EventsOfOneTimeFireInFrameOrderAndAnEventAtZeroFiresFirstThing) {
  Posed posed(withAnimation(R"({"events": [{"time": 0, "name": "e3"}, {"time": 0.5, "name": "e1"}, {"time": 0.5, "name": "e2"},
      {"time": 1, "name": "e0"}]})"));
  ASSERT_TRUE(posed.ok()) << posed.error;
  EventsPtr events(spEventBuffer_create(64));
  // Starting from -1 makes the event at time 0 fall after lastTime. The end of the range is
  // inclusive, so applying exactly time 0 fires it.
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 0, 0, events.get());
  EXPECT_EQ(eventNames(events.get()), (std::vector<std::string>{"e3"}));
  // The buffer is emptied by hand between calls, so that each comparison sees the events of a
  // single apply.
  events->count = 0;
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), 0.4f, 0.6f, 0, events.get());
  EXPECT_EQ(eventNames(events.get()), (std::vector<std::string>{"e1", "e2"}));
  events->count = 0;
  // lastTime itself is excluded: events at 0.5 were already due in the pass that ended there, so a
  // pass from 0.5 to 0.6 must not fire them again.
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), 0.5f, 0.6f, 0, events.get());
  EXPECT_TRUE(events->count == 0);
  // Without a buffer (an animation mixed out) nothing is collected.
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 1, 0, nullptr);
}

TEST(SkelTimelines, TheEventBufferGrowsInsteadOfDroppingEvents) {
  std::string frames;
  // Builds 100 events at the same time that differ just in their int. The value i replaces the
  // default of 1 that "e1" has in the setup data, which gives each event a number to recognise it
  // by.
  for (int i = 0; i < 100; ++i) frames += std::string(i ? "," : "") + R"({"time": 0.5, "name": "e1", "int": )" + std::to_string(i) + "}";
  Posed posed(withAnimation(R"({"events": [)" + frames + "]}"));
  ASSERT_TRUE(posed.ok()) << posed.error;
  // Room for 64 events is deliberately less than the 100 that fire in one apply, so the buffer has
  // to grow partway through a pass.
  EventsPtr events(spEventBuffer_create(64));
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 1, 0, events.get());
  ASSERT_EQ(events->count, 100);
  // Checking each int proves that growing kept the earlier events and their order, which the count
  // alone would not show.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(events->events[i]->intValue, i);
  EXPECT_GE(events->capacity, 100);
}

TEST(SkelTimelines, DeformTouchesOnlyTheMeshItKeysAndClearsBeforeItsFirstFrame) {
  // The key's offset of 2 skips two floats, so [1, 2] changes the second vertex, (4, 0), and
  // leaves the others at their setup values. The second key has no vertices, which stands for the
  // undeformed mesh.
  Posed posed(withAnimation(R"({"ffd": {"default": {"s": {"m": [{"time": 0.5, "offset": 2, "vertices": [1, 2]},
      {"time": 1.5}]}}}})"));
  ASSERT_TRUE(posed.ok()) << posed.error;
  spSlot* slot = posed.skeleton->slots[0];
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 0.5f, 0, nullptr);
  // Three vertices of two floats each: the deform holds the complete mesh, not just the two keyed
  // values.
  ASSERT_EQ(slot->deformCount, 6);
  EXPECT_FLOAT_EQ(slot->deformVertices[2], 5);  // setup 4 + key 1
  EXPECT_FLOAT_EQ(slot->deformVertices[3], 2);
  // Time 1 is midway between the keys at 0.5 and 1.5, so the offset of 1 on this float has faded
  // to 0.5.
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 1, 0, nullptr);
  EXPECT_FLOAT_EQ(slot->deformVertices[2], 4.5f);  // half-way back to the setup vertices

  // Shows "other" in the slot, while the timeline is keyed to mesh "m".
  spSlot_setAttachment(slot, spSkin_getAttachment(posed.data->defaultSkin, 0, "other"));
  // The 3 is a marker: neither a full mesh (6) nor a cleared deform (0), so any write to the count
  // by the timeline would be noticed.
  slot->deformCount = 3;  // whatever is there stays while the slot shows something else
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 1, 0, nullptr);
  EXPECT_EQ(slot->deformCount, 3);

  spSlot_setAttachment(slot, spSkin_getAttachment(posed.data->defaultSkin, 0, "m"));
  // Fills the deform again before the time goes back ahead of the first key. The zero checked
  // below must then come from the apply at 0.25 and not from switching the attachment.
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 1, 0, nullptr);
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 0.25f, 0, nullptr);
  EXPECT_EQ(slot->deformCount, 0);
}

TEST(SkelTimelines, AnAttachmentFrameWithoutANameEmptiesTheSlot) {
  // The name is an explicit null here, which is a valid key. Leaving the member out is a different
  // case, and the reader rejects it with "Missing member: name".
  Posed posed(withAnimation(R"({"slots": {"s": {"attachment": [{"time": 0, "name": "other"}, {"time": 1, "name": null}]}}})"));
  ASSERT_TRUE(posed.ok()) << posed.error;
  spSlot* slot = posed.skeleton->slots[0];
  // Time 0.5 lies between the keys, and the attachment of the earlier one holds. The slot starts
  // out with "m", so seeing "other" proves that the timeline set it.
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 0.5f, 0, nullptr);
  ASSERT_NE(slot->attachment, nullptr);
  EXPECT_STREQ(slot->attachment->name, "other");
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), 0.5f, 1, 0, nullptr);
  EXPECT_EQ(slot->attachment, nullptr);
}

TEST(SkelTimelines, AHugeAngleDoesNotSpinForever) {
  // Floats near 1e30 are spaced far more than 360 apart, so taking 360 off such an angle leaves it
  // unchanged. Wrapping by repeated subtraction would never finish.
  Posed posed(withAnimation(R"({"bones": {"b": {"rotate": [{"time": 0, "angle": 1e30}, {"time": 1, "angle": -1e30}]}}})"));
  ASSERT_TRUE(posed.ok()) << posed.error;
  // Time 0.5 covers the wrap of the difference between two keys, and time 2 the path past the last
  // key. No angle is expected; returning from both calls is the result being tested.
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 0.5f, 0, nullptr);
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 2, 0, nullptr);
  SUCCEED();
}

// A NaN time (a frame's, or the time applied) never sends a timeline searching between frames:
// it takes the last frame, which for a lone frame is the only one.
TEST(SkelTimelines, ANaNTimeTakesTheLastFrameAndALoneFrameIsNeverSearchedPast) {
  // Used as the applied time in the last cases. In the JSON the same value is spelt -nan, because
  // the reader accepts a number only when it starts with a minus sign or a digit.
  const float nan = std::nanf("");
  const struct {
    const char* what;
    const char* animation;
    float time;
    // A lambda without captures converts to this plain function pointer, so each row can pick the
    // one field its timeline writes.
    float (*value)(const spSkeleton*);
    float expected;
  } cases[] = {
      {"rotate", R"({"bones": {"b": {"rotate": [{"time": -nan, "angle": 30}]}}})", 0.5f,
       [](const spSkeleton* s) { return s->bones[1]->rotation; }, 30},
      {"translate", R"({"bones": {"b": {"translate": [{"time": -nan, "x": 3, "y": 4}]}}})", 0.5f,
       [](const spSkeleton* s) { return s->bones[1]->x; }, 3},
      {"scale", R"({"bones": {"b": {"scale": [{"time": -nan, "x": 2, "y": 2}]}}})", 0.5f,
       [](const spSkeleton* s) { return s->bones[1]->scaleX; }, 2},
      {"color", R"({"slots": {"t": {"color": [{"time": -nan, "color": "00000000"}]}}})", 0.5f,
       [](const spSkeleton* s) { return s->slots[1]->r; }, 0},
      {"deform", R"({"ffd": {"default": {"s": {"m": [{"time": -nan, "vertices": [1]}]}}}})", 0.5f,
       [](const spSkeleton* s) { return s->slots[0]->deformVertices[0]; }, 1},
      {"rotate at NaN", R"({"bones": {"b": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}})", nan,
       [](const spSkeleton* s) { return s->bones[1]->rotation; }, 90},
      {"lone rotate at NaN", R"({"bones": {"b": {"rotate": [{"time": 0, "angle": 30}]}}})", nan,
       [](const spSkeleton* s) { return s->bones[1]->rotation; }, 30},
  };
  for (const auto& c : cases) {
    Posed posed(withAnimation(c.animation));
    ASSERT_TRUE(posed.ok()) << c.what << ": " << posed.error;
    spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, c.time, 0, nullptr);
    // Exact equality is intended, even for floats: the last frame's value is taken as it stands,
    // with no interpolation that could round it.
    EXPECT_EQ(c.value(posed.skeleton.get()), c.expected) << c.what;
  }
  // A lone event frame before lastTime, applied as the animation loops, fires nothing.
  Posed posed(withAnimation(R"({"events": [{"time": -5, "name": "e1"}]})"));
  ASSERT_TRUE(posed.ok()) << posed.error;
  EventsPtr events(spEventBuffer_create(4));
  // Looping is off, yet lastTime is after time. That is the order a wrapped pass leaves: 1.9 to
  // 2.1 in a two-second animation becomes 1.9 to 0.1. The event at -5 is before both, so neither
  // part of the pass may fire it.
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), 1.9f, 0.1f, 0, events.get());
  EXPECT_EQ(events->count, 0);
}

// ---------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------

TEST(SkelReader, ADrawOrderOffsetMovesItsSlotAndTheOthersCloseUp) {
  // Moving "s1" by 2 takes it from position 1 to position 3, and slots 0, 2 and 3 keep their
  // relative order in the places left, giving 0, 2, 3, 1. The key at 0.75 has no offsets, which
  // means a return to the setup order.
  const std::string json = R"({"bones": [{"name": "root"}],
    "slots": [{"name": "s0", "bone": "root"}, {"name": "s1", "bone": "root"}, {"name": "s2", "bone": "root"},
              {"name": "s3", "bone": "root"}],
    "animations": {"a": {"draworder": [{"time": 0.25, "offsets": [{"slot": "s1", "offset": 2}]}, {"time": 0.75}]}}})";
  Posed posed(json);
  ASSERT_TRUE(posed.ok()) << posed.error;
  // static_cast does no checking at run time. It is valid here because draworder is the single
  // timeline in this animation.
  const auto* timeline = static_cast<const spDrawOrderTimeline*>(posed.animation("a")->timelines[0]);
  ASSERT_NE(timeline->drawOrders[0], nullptr);
  // Each entry is the index of the slot drawn at that position. The array is a bare pointer with
  // no length, so the 4 has to match the number of slots in the JSON.
  EXPECT_EQ(std::vector<int>(timeline->drawOrders[0], timeline->drawOrders[0] + 4), (std::vector<int>{0, 2, 3, 1}));
  // The setup order is stored as null and not as a list 0, 1, 2, 3, so code that reads drawOrders
  // must allow for null.
  EXPECT_EQ(timeline->drawOrders[1], nullptr);
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 0.5f, 0, nullptr);
  EXPECT_EQ(posed.skeleton->drawOrder[3], posed.skeleton->slots[1]);
  spAnimation_apply(posed.animation("a"), posed.skeleton.get(), -1, 1, 0, nullptr);
  EXPECT_EQ(posed.skeleton->drawOrder[3], posed.skeleton->slots[3]);
}

TEST(SkelReader, DefaultsAndScaleRules) {
  const std::string json = R"({"bones": [{"name": "root", "x": 2, "length": 3}], "ik": [{"name": "k", "bones": ["root"], "target": "root"}],
    "slots": [{"name": "s", "bone": "root", "attachment": "plain", "color": "ff000080"}],
    "skins": {"default": {"s": {"plain": {}}}},
    "animations": {"a": {"bones": {"root": {"scale": [{"time": 0, "x": 2, "y": 3}], "translate": [{"time": 0, "x": 2, "y": 3}]}},
                         "ik": {"k": [{"time": 0}]}}}})";
  std::string error;
  // The last argument is the scale. With 2, lengths and positions double: x goes from 2 to 4 and
  // length from 3 to 6.
  DataPtr data = readSkeleton(json, &error, 2);
  ASSERT_NE(data, nullptr) << error;
  EXPECT_EQ(error, "");
  EXPECT_FLOAT_EQ(data->bones[0]->x, 4);
  EXPECT_FLOAT_EQ(data->bones[0]->length, 6);
  const spSlotData* slot = data->slots[0];
  EXPECT_FLOAT_EQ(slot->r, 1);
  EXPECT_FLOAT_EQ(slot->g, 0);
  EXPECT_FLOAT_EQ(slot->b, 0);
  // The last two hex digits of the colour, 80, are 128, and channels are divided by 255, so alpha
  // is slightly more than one half.
  EXPECT_FLOAT_EQ(slot->a, 128 / 255.0f);
  // The attachment gives no type and is read as a region, which is what makes this cast valid.
  auto* region = static_cast<spRegionAttachment*>(spSkin_getAttachment(data->defaultSkin, 0, "plain"));
  ASSERT_NE(region, nullptr);
  EXPECT_FLOAT_EQ(region->width, 64);  // 32 x scale
  EXPECT_STREQ(region->path, "plain");  // the path defaults to the name, the name to the key
  // A constraint without a mix gets 1, whereas a timeline key without one gets 0, as checked
  // further down. The two defaults must not be merged.
  EXPECT_FLOAT_EQ(data->ikConstraints[0]->mix, 1);
  const spAnimation* animation = spSkeletonData_findAnimation(data.get(), "a");
  ASSERT_NE(animation, nullptr);
  ASSERT_EQ(animation->timelinesCount, 3);
  // Timelines of bones come before those of IK constraints, so after the two for "root" the IK
  // timeline is at index 2.
  const auto* ik = static_cast<const spIkConstraintTimeline*>(animation->timelines[2]);
  EXPECT_FLOAT_EQ(ik->frames[1], 0);  // a frame without mix has mix 0
  EXPECT_FLOAT_EQ(ik->frames[2], 1);
  // Finds the factor from each timeline's type, so the check does not depend on whether scale or
  // translate was stored first. Translate keys become 4 and 6, while scale keys stay 2 and 3.
  for (int i = 0; i < 2; ++i) {
    const auto* timeline = static_cast<const spBaseTimeline*>(animation->timelines[i]);
    const float factor = timeline->type == SP_TIMELINE_TRANSLATE ? 2 : 1;  // scale keys are not scaled
    EXPECT_FLOAT_EQ(timeline->frames[1], 2 * factor) << timeline->type;
    EXPECT_FLOAT_EQ(timeline->frames[2], 3 * factor) << timeline->type;
  }
}

// One document and the exact message it must produce. json is a std::string because many rows are
// put together at run time by animated().
struct ErrorCase {
  const char* what;
  std::string json;
  const char* error;
  bool loads;  // the data is kept (an animation failed) or not (the setup failed)
};

// Holds members without the enclosing braces, so that callers can add more members, such as
// "animations", before closing the document.
const std::string kBase = R"("bones": [{"name": "root"}, {"name": "child", "parent": "root"}],
  "slots": [{"name": "s", "bone": "root"}], "skins": {"default": {"s": {"r": {}}}}, "events": {"ev": {}})";

// Puts a single animation "a" on a setup that loads without error, so a failure can come only from
// the animation text.
std::string animated(const std::string& animation) { return "{" + kBase + R"(, "animations": {"a": )" + animation + "}}"; }

TEST(SkelReader, EveryFailureSaysWhatFailed) {
  // The setup rows come first, then those that fail inside an animation. Several sit right at a
  // limit: triangle index 3 with three vertices, bone index 1 with one bone, a vertex that
  // announces two bones but lists one, and a draw-order offset of 1 with just one slot. The
  // invalid JSON message ends with the text left at the point of failure.
  const ErrorCase cases[] = {
      {"parent after child", R"({"bones": [{"name": "child", "parent": "root"}, {"name": "root"}]})", "Parent bone not found: root", false},
      {"IK bone", R"({"bones": [{"name": "root"}], "ik": [{"name": "k", "bones": ["nobody"], "target": "root"}]})", "IK bone not found: nobody", false},
      {"IK target", R"({"bones": [{"name": "root"}], "ik": [{"name": "k", "bones": ["root"], "target": "away"}]})", "Target bone not found: away", false},
      {"slot bone", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "hip"}]})", "Slot bone not found: hip", false},
      {"attachment type", R"({"bones": [{"name": "root"}], "skins": {"default": {"s": {"a": {"type": "sprite"}}}}})", "Unknown attachment type: sprite", false},
      {"no bones", R"({"slots": []})", "Missing member: bones", false},
      {"bone name", R"({"bones": [{"x": 1}]})", "Missing member: name", false},
      {"IK bones", R"({"bones": [{"name": "root"}], "ik": [{"name": "k", "target": "root"}]})", "Missing member: bones", false},
      {"mesh uvs", R"({"bones": [{"name": "root"}], "skins": {"default": {"s": {"m": {"type": "mesh", "vertices": [0, 0], "triangles": []}}}}})", "Missing member: uvs", false},
      {"box vertices", R"({"bones": [{"name": "root"}], "skins": {"default": {"s": {"m": {"type": "boundingbox"}}}}})", "Missing member: vertices", false},
      {"triangle index", R"({"bones": [{"name": "root"}], "skins": {"default": {"s": {"m": {"type": "mesh", "vertices": [0, 0, 1, 0, 1, 1], "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3]}}}}})", "Triangle index out of range in attachment: m", false},
      {"skinned bone", R"({"bones": [{"name": "root"}], "skins": {"default": {"s": {"m": {"type": "skinnedmesh", "uvs": [0, 0], "vertices": [1, 1, 0, 0, 1], "triangles": []}}}}})", "Skinned mesh bone index out of range in attachment: m", false},
      {"skinned truncated", R"({"bones": [{"name": "root"}], "skins": {"default": {"s": {"m": {"type": "skinnedmesh", "uvs": [0, 0], "vertices": [2, 0, 0, 0, 1], "triangles": []}}}}})", "Skinned mesh vertices are truncated in attachment: m", false},
      {"invalid JSON", "{\"bones\": [}", "Invalid skeleton JSON: }", false},
      {"slot", animated(R"({"slots": {"nope": {"color": []}}})"), "Slot not found: nope", true},
      {"slot timeline", animated(R"({"slots": {"s": {"scale": []}}})"), "Invalid timeline type for a slot: scale", true},
      {"bone", animated(R"({"bones": {"nope": {}}})"), "Bone not found: nope", true},
      {"bone timeline", animated(R"({"bones": {"root": {"color": []}}})"), "Invalid timeline type for a bone: color", true},
      {"ffd attachment", animated(R"({"ffd": {"default": {"s": {"nope": [{"time": 0}]}}}})"), "Attachment not found: nope", true},
      {"event", animated(R"({"events": [{"time": 0, "name": "nope"}]})"), "Event not found: nope", true},
      {"event name", animated(R"({"events": [{"time": 0}]})"), "Missing member: name", true},
      {"attachment frame name", animated(R"({"slots": {"s": {"attachment": [{"time": 0}]}}})"), "Missing member: name", true},
      {"draw-order slot", animated(R"({"draworder": [{"offsets": [{"offset": 1}]}]})"), "Missing member: slot", true},
      {"draw-order past the end", animated(R"({"draworder": [{"offsets": [{"slot": "s", "offset": 1}]}]})"), "Invalid draw order offset for slot: s", true},
      {"IK without constraints", animated(R"({"ik": {"k": [{"time": 0}]}})"), "IK constraint not found: k", true},
  };
  for (const ErrorCase& c : cases) {
    std::string error;
    DataPtr data = readSkeleton(c.json, &error);
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(data != nullptr, c.loads) << c.what;
    if (data != nullptr) {
      // Each of these documents has one animation, the broken one, so data that is kept must
      // contain none.
      EXPECT_EQ(data->animationsCount, 0) << c.what;
    }
  }
}

TEST(SkelReader, NamesWithEscapesOutsideJsonsOwnLoadAsTheirCharacters) {
  std::string error;
  DataPtr data = readSkeleton(R"({"bones": [{"name": "a\x"}, {"name": "b\ud800", "parent": "\a\ud800x"}],
      "slots": [{"name": "s\udc00\u0000", "bone": "b\ud83d"}]})", &error);
  ASSERT_NE(data, nullptr) << error;
  EXPECT_EQ(error, "");
  ASSERT_EQ(data->bonesCount, 2);
  EXPECT_STREQ(data->bones[0]->name, "ax");
  EXPECT_STREQ(data->bones[1]->name, "b");
  EXPECT_EQ(data->bones[1]->parent, data->bones[0]);
  ASSERT_EQ(data->slotsCount, 1);
  EXPECT_STREQ(data->slots[0]->name, "s");
  EXPECT_EQ(data->slots[0]->boneData, data->bones[1]);
}

// The event "e" of a one-bone skeleton holds `fields`; `after` follows the document.
std::string eventDocument(const std::string& fields, const std::string& after = "") {
  // The three braces close the event, "events" and the document, in that order. They reappear at
  // the end of the expected messages, which quote the unread text.
  return R"({"bones": [{"name": "root"}], "events": {"e": {)" + fields + "}}}" + after;
}

// An event document with `separator` between every two of its tokens and nothing else.
std::string separatedBy(char separator) {
  const char* const tokens[] = {"{", R"("bones")", ":", "[", "{", R"("name")", ":", R"("root")", "}", "]", ",",
                                R"("events")", ":", "{", R"("e")", ":", "{", R"("int")", ":", "7", ",",
                                R"("float")", ":", "2.5", "}", "}", "}"};
  std::string text = tokens[0];
  // The explicit std::string is needed: a char plus a const char pointer would be pointer
  // arithmetic. It also keeps a '\0' separator as a real byte in the text. The first separator
  // comes right after the opening brace, so a rejected one fails at offset 1, hence the substr(1)
  // in the expected errors.
  for (size_t i = 1; i < sizeof tokens / sizeof tokens[0]; ++i) text += separator + std::string(tokens[i]);
  return text;
}

// Writes the same number to an int and a float field, so one row checks both conversions. In a
// failing row the parser stops at the first of them, and the second is still visible in the
// message.
std::string numberFields(const std::string& number) { return R"("int": )" + number + R"(, "float": )" + number; }

TEST(SkelReader, WhiteSpaceNumbersTrailingTextAndEscapesLoadOrFailAsTheParserReadsThem) {
  constexpr float kInfinity = HUGE_VALF;
  const float kNaN = std::nanf("");
  // The reader adds the text from where parsing stopped, so each expected message also fixes the
  // exact place of the failure.
  const std::string invalid = "Invalid skeleton JSON: ";
  struct Case {
    const char* what;
    std::string json;
    std::string error;  // empty when the document loads
    int intValue;       // event "e"'s values when it loads
    float floatValue;
    const char* stringValue;
  };
  // Integers go through float first: 2147483647 rounds to 2147483648, which is too large for an
  // int and saturates back to 2147483647. -2147483904 is the next float below the smallest int.
  // That smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int
  // literal.
  const Case cases[] = {
      // Every byte from 1 to 32 separates tokens; no other byte does, and a zero byte ends the text.
      {"byte 1", separatedBy('\x01'), "", 7, 2.5f, nullptr},
      {"backspace", separatedBy('\b'), "", 7, 2.5f, nullptr},
      {"tab", separatedBy('\t'), "", 7, 2.5f, nullptr},
      {"vertical tab", separatedBy('\v'), "", 7, 2.5f, nullptr},
      {"form feed", separatedBy('\f'), "", 7, 2.5f, nullptr},
      {"byte 31", separatedBy('\x1f'), "", 7, 2.5f, nullptr},
      {"space", separatedBy(' '), "", 7, 2.5f, nullptr},
      {"leading bytes", "\x01\x0b\x0c\x1f" + separatedBy(' '), "", 7, 2.5f, nullptr},
      {"delete", separatedBy('\x7f'), invalid + separatedBy('\x7f').substr(1), 0, 0, nullptr},
      {"no-break space byte", separatedBy('\xa0'), invalid + separatedBy('\xa0').substr(1), 0, 0, nullptr},
      {"zero byte", separatedBy('\0'), invalid, 0, 0, nullptr},
      // Whatever strtof reads where a value starts with a minus sign or a digit.
      {"fraction", eventDocument(numberFields("1.9")), "", 1, 1.9f, nullptr},
      {"negative fraction", eventDocument(numberFields("-1.9")), "", -1, -1.9f, nullptr},
      {"trailing point", eventDocument(numberFields("5.")), "", 5, 5, nullptr},
      {"leading zero", eventDocument(numberFields("05")), "", 5, 5, nullptr},
      {"minus and point", eventDocument(numberFields("-.5")), "", 0, -0.5f, nullptr},
      {"hexadecimal", eventDocument(numberFields("0x10")), "", 16, 16, nullptr},
      {"hexadecimal float", eventDocument(numberFields("-0x1.8p4")), "", -24, -24, nullptr},
      {"exponent", eventDocument(numberFields("25e-1")), "", 2, 2.5f, nullptr},
      {"underflow", eventDocument(numberFields("1e-50")), "", 0, 0, nullptr},
      // Outside the int range or not finite: the int saturates, NaN gives 0.
      {"largest int", eventDocument(numberFields("2147483647")), "", 2147483647, 2147483648.0f, nullptr},
      {"below the int range", eventDocument(numberFields("-2147483904")), "", -2147483647 - 1, -2147483904.0f, nullptr},
      {"overflow", eventDocument(numberFields("1e40")), "", 2147483647, kInfinity, nullptr},
      {"negative overflow", eventDocument(numberFields("-1e40")), "", -2147483647 - 1, -kInfinity, nullptr},
      {"minus infinity", eventDocument(numberFields("-inf")), "", -2147483647 - 1, -kInfinity, nullptr},
      {"minus infinity spelt out", eventDocument(numberFields("-Infinity")), "", -2147483647 - 1, -kInfinity, nullptr},
      {"not a number", eventDocument(numberFields("-nan")), "", 0, kNaN, nullptr},
      // What strtof takes nothing of fails there; what follows what it took is read on.
      {"leading point", eventDocument(numberFields(".5")), invalid + R"(.5, "float": .5}}})", 0, 0, nullptr},
      {"plus sign", eventDocument(numberFields("+5")), invalid + R"(+5, "float": +5}}})", 0, 0, nullptr},
      {"infinity without minus", eventDocument(numberFields("inf")), invalid + R"(inf, "float": inf}}})", 0, 0, nullptr},
      {"minus alone", eventDocument(numberFields("-")), invalid + R"(-, "float": -}}})", 0, 0, nullptr},
      {"minus then space", eventDocument(numberFields("- 5")), invalid + R"(- 5, "float": - 5}}})", 0, 0, nullptr},
      {"exponent without digits", eventDocument(numberFields("1e")), invalid + R"(e, "float": 1e}}})", 0, 0, nullptr},
      {"hexadecimal without digits", eventDocument(numberFields("0x")), invalid + R"(x, "float": 0x}}})", 0, 0, nullptr},
      {"two points", eventDocument(numberFields("1.5.5")), invalid + R"(.5, "float": 1.5.5}}})", 0, 0, nullptr},
      // Text after the first complete value is not read.
      {"trailing text", eventDocument(numberFields("3"), "]]} not json \x01\xff"), "", 3, 3, nullptr},
      {"trailing document", eventDocument(numberFields("3"), R"({"bones": 5})"), "", 3, 3, nullptr},
      {"text inside", eventDocument(numberFields("3") + " x"), invalid + "x}}}", 0, 0, nullptr},
      // Escapes: JSON's, and any other character standing for itself.
      {"escapes", eventDocument(R"("string": "\u00e9\ud83d\ude00\t\/\q\ud800\u0000")"), "", 0, 0,
       "\xC3\xA9\xF0\x9F\x98\x80\t/q"},
      {"raw control characters", eventDocument("\"string\": \"a\x01\tb\\\x0c\""), "", 0, 0, "a\x01\tb\x0c"},
      {"short unicode escape", eventDocument(R"("string": "a\u12")"), invalid + R"(\u12"}}})", 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    DataPtr data = readSkeleton(c.json, &error);
    EXPECT_EQ(error, c.error) << c.what;
    ASSERT_EQ(data != nullptr, c.error.empty()) << c.what;
    // A failing row has been fully checked by its message and the null data; there is no event to
    // look at.
    if (data == nullptr) continue;
    const spEventData* event = spSkeletonData_findEvent(data.get(), "e");
    ASSERT_NE(event, nullptr) << c.what;
    EXPECT_EQ(event->intValue, c.intValue) << c.what;
    // NaN never compares equal, not even to itself, so it needs its own check. The infinities do
    // compare equal and go through the exact comparison below.
    if (std::isnan(c.floatValue)) {
      EXPECT_TRUE(std::isnan(event->floatValue)) << c.what;
    } else {
      EXPECT_EQ(event->floatValue, c.floatValue) << c.what;
    }
    // Replaces null with a visible word on both sides, because building a std::string from a null
    // pointer is undefined. An event without a string thus still differs from one whose string is
    // empty.
    EXPECT_EQ(event->stringValue != nullptr ? std::string(event->stringValue) : "(none)",
              c.stringValue != nullptr ? c.stringValue : "(none)")
        << c.what;
  }
}

TEST(SkelReader, AFailingAnimationIsLeftOutAndTheNextOnesAreRead) {
  std::string error;
  // The broken animation is placed between two good ones, to show that reading goes on after it
  // and that the one before it is kept.
  DataPtr data = readSkeleton("{" + kBase + R"(, "animations": {"first": {}, "broken": {"bones": {"ghost": {}}},
      "last": {"events": [{"time": 1.5, "name": "ev"}]}}})", &error);
  ASSERT_NE(data, nullptr);
  // The message is still there after "last" has been read successfully, so a non-empty error does
  // not mean that the data is null.
  EXPECT_EQ(error, "Bone not found: ghost");
  // The kept animations are packed together: "last" moves to index 1 and no empty entry marks the
  // failed one.
  ASSERT_EQ(data->animationsCount, 2);
  EXPECT_STREQ(data->animations[0]->name, "first");
  EXPECT_STREQ(data->animations[1]->name, "last");
  EXPECT_FLOAT_EQ(data->animations[1]->duration, 1.5f);
}

TEST(SkelReader, TheLongestErrorIsCut) {
  std::string error;
  // The whole message would be 423 characters, 23 of fixed text and the 400-character name, well
  // past the 255 that are kept.
  readSkeleton(R"({"bones": [{"name": "a", "parent": ")" + std::string(400, 'x') + R"("}]})", &error);
  EXPECT_EQ(error.size(), 255u);
}

// Binary mode hands the bytes to the reader unchanged, without line-end translation. A file that
// can't be opened gives an empty string and no error of its own.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SkelReader, TheMalformedFixturesLoadNothingOrLoseTheirAnimation) {
  const struct {
    const char* file;
    const char* error;
    bool loads;
  } cases[] = {
      {"parent_after_child", "Parent bone not found: root", false},
      {"unknown_attachment_type", "Unknown attachment type: sprite", false},
      {"bone_without_name", "Missing member: name", false},
      {"no_bones", "Missing member: bones", false},
      {"mesh_without_uvs", "Missing member: uvs", false},
      {"draworder_out_of_range", "Invalid draw order offset for slot: blue", true},
      {"draworder_repeated", "Invalid draw order offset for slot: green", true},
      {"draworder_same_place", "Invalid draw order offset for slot: blue", true},
      {"ffd_past_vertices", "FFD vertices out of range in attachment: red", true},
      {"skinned_bone_past_bones", "Skinned mesh bone index out of range in attachment: red", false},
      {"triangle_past_vertices", "Triangle index out of range in attachment: red", false},
      {"deep_nesting", "Invalid skeleton JSON: ", false},
      {"bad_escapes", "Invalid skeleton JSON: ", false},
  };
  for (const auto& c : cases) {
    std::string error;
    DataPtr data = readSkeleton(fileText(skeltest::fixture(std::string("malformed/") + c.file + ".json")), &error);
    // rfind with position 0 tests whether the message starts with the expected text. A full
    // comparison would not do for the invalid JSON rows, whose messages go on with the unread
    // text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.file << ": " << error;
    EXPECT_EQ(data != nullptr, c.loads) << c.file;
    if (data != nullptr && *c.error != '\0') {
      // In the fixtures that still load, "move" is the animation with the mistake and "spin" a
      // good one, so losing the first must not cost the second.
      EXPECT_EQ(spSkeletonData_findAnimation(data.get(), "move"), nullptr) << c.file;
      EXPECT_NE(spSkeletonData_findAnimation(data.get(), "spin"), nullptr) << c.file;
    }
  }
}

TEST(SkelReader, TheHeroFixtureReadsWhole) {
  std::string error;
  DataPtr data = readSkeleton(fileText(skeltest::fixture("hero.json")), &error);
  ASSERT_NE(data, nullptr) << error;
  EXPECT_EQ(error, "");
  EXPECT_STREQ(data->version, "2.1");
  EXPECT_EQ(data->bonesCount, 4);
  EXPECT_EQ(data->skinsCount, 2);
  const spAnimation* walk = spSkeletonData_findAnimation(data.get(), "walk");
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->timelinesCount, 9);
  EXPECT_FLOAT_EQ(walk->duration, 2);
  SkeletonPtr skeleton(spSkeleton_create(data.get()));
  EventsPtr events(spEventBuffer_create(64));
  // Runs to just under 4, twice the two-second duration, so the looping pass crosses the end of
  // the animation as well as its start. The first step has a lastTime of -0.1, which puts time 0
  // inside its range.
  for (float time = 0; time < 4; time += 0.1f) {
    events->count = 0;
    spAnimation_apply(walk, skeleton.get(), time - 0.1f, time, 1, events.get());
    // Comes after the apply because the timelines write the bones' local values, and the world
    // transforms are computed from those. Nothing is compared in this loop; it checks that a
    // complete skeleton can be played through.
    spSkeleton_updateWorldTransform(skeleton.get());
  }
}

}  // namespace
