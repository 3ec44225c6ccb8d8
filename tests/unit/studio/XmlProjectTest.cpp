// The simulator road: editor XML project documents (tests/data/studio/csd.py) converted in
// memory into .csb buffers and loaded by the ordinary readers. Each document describes the
// same scene as a .csb file of csb.py, and both must load to the same tree and timeline.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CSParseBinary_generated.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "editor-support/studio/components/ComAudio.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/loader/FlatBuffersSerialize.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "editor-support/studio/timeline/ActionTimelineData.h"
#include "editor-support/studio/timeline/Frame.h"
#include "editor-support/studio/timeline/Timeline.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Layout.h"

using gx::CSLoader;
using gx::Node;
using studio::FlatBuffersSerialize;
namespace tl = studio::timeline;
namespace csb = studio::csb;

namespace {

// The separate declaration carries the printf attribute, which GCC does not accept at this place
// on a function definition. With it the compiler checks each call's arguments against its pattern.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  // vsnprintf never writes past the array and always terminates it, so a text is cut after 511
  // characters. A row has to stay shorter than that for all of its fields to take part in a
  // comparison.
  char text[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// One row per node, depth first: what a loaded tree shows of every node.
void describeTree(Node* node, const std::string& path, std::vector<std::string>& rows) {
  // The action tag is not a property of the node but sits in the user object. A node without such
  // data is written as -1, so its absence is also part of the comparison.
  auto* data = dynamic_cast<tl::ActionTimelineData*>(node->getUserObject());
  auto* label = dynamic_cast<gx::Label*>(node);
  // The class name from typeid makes two nodes with equal properties but different classes compare
  // unequal. The name's spelling depends on the compiler, which does no harm because rows are
  // compared only within one run.
  rows.push_back(format("%s [%s] tag %d action %d pos (%g, %g) scale (%g, %g) skew (%g, %g) anchor (%g, %g) "
                        "size (%g, %g) z %d visible %d opacity %d colour (%d, %d, %d) label '%s' children %zu",
                        path.c_str(), typeid(*node).name(), node->getTag(), data != nullptr ? data->getActionTag() : -1,
                        node->getPositionX(), node->getPositionY(), node->getScaleX(), node->getScaleY(),
                        node->getRotationSkewX(), node->getRotationSkewY(), node->getAnchorPoint().x,
                        node->getAnchorPoint().y, node->getContentSize().width, node->getContentSize().height,
                        node->getLocalZOrder(), node->isVisible(), node->getOpacity(), node->getColor().r,
                        node->getColor().g, node->getColor().b, label != nullptr ? label->getString().c_str() : "",
                        node->getChildrenCount()));
  // Children are visited in the order the node lists them and each path extends its parent's, as
  // in "root/host/innerChild". Two trees therefore match only if names, nesting and sibling order
  // agree.
  for (Node* child : node->getChildren()) describeTree(child, path + "/" + child->getName(), rows);
}

std::vector<std::string> treeRows(Node* root) {
  std::vector<std::string> rows;
  // A null root gives an empty list, so two failed loads would compare as equal. Callers have to
  // assert that the node exists or check the number of rows.
  if (root != nullptr) describeTree(root, root->getName(), rows);
  return rows;
}

// What a loaded key frame holds, by its kind.
std::string describeFrame(tl::Frame* frame) {
  // The head holds what all frame kinds share, for example "10 tween " for a frame at index 10.
  // The kind and its values are appended below.
  std::string head = format("%u %s ", frame->getFrameIndex(), frame->isTween() ? "tween" : "step");
  // The casts are tried from top to bottom and the first that fits names the frame. A frame class
  // derived from another one tested here has to be placed before its base, or it would be
  // described as the base.
  if (auto* f = dynamic_cast<tl::PositionFrame*>(frame)) return head + format("position (%g, %g)", f->getX(), f->getY());
  if (auto* f = dynamic_cast<tl::RotationSkewFrame*>(frame)) {
    return head + format("rotation skew (%g, %g)", f->getSkewX(), f->getSkewY());
  }
  if (auto* f = dynamic_cast<tl::ScaleFrame*>(frame)) return head + format("scale (%g, %g)", f->getScaleX(), f->getScaleY());
  if (auto* f = dynamic_cast<tl::AnchorPointFrame*>(frame)) {
    return head + format("anchor (%g, %g)", f->getAnchorPoint().x, f->getAnchorPoint().y);
  }
  if (auto* f = dynamic_cast<tl::ColorFrame*>(frame)) {
    return head + format("colour (%d, %d, %d)", f->getColor().r, f->getColor().g, f->getColor().b);
  }
  if (auto* f = dynamic_cast<tl::AlphaFrame*>(frame)) return head + format("alpha %d", f->getAlpha());
  if (auto* f = dynamic_cast<tl::VisibleFrame*>(frame)) return head + (f->isVisible() ? "visible" : "hidden");
  if (auto* f = dynamic_cast<tl::ZOrderFrame*>(frame)) return head + format("z %d", f->getZOrder());
  if (auto* f = dynamic_cast<tl::EventFrame*>(frame)) return head + "event '" + f->getEvent() + "'";
  if (auto* f = dynamic_cast<tl::TextureFrame*>(frame)) return head + "texture '" + f->getTextureName() + "'";
  // The row shows the type number and the single frame index but not the animation name, so a
  // difference in the name alone does not show in a comparison.
  if (auto* f = dynamic_cast<tl::InnerActionFrame*>(frame)) {
    return head + format("inner type %d single %d", f->getInnerActionType(), f->getSingleFrameIndex());
  }
  // A kind without a branch still produces a row, so the number of frames stays right and the text
  // stands out in a failed comparison.
  return head + "unknown";
}

// The action's header, ranges and timelines, one row each.
std::vector<std::string> actionRows(tl::ActionTimeline* action, const std::vector<std::string>& ranges = {}) {
  std::vector<std::string> rows;
  // As with treeRows, null becomes an empty list, which is why the tests assert the action before
  // they compare rows.
  if (action == nullptr) return rows;
  rows.push_back(format("duration %d speed %g", action->getDuration(), action->getTimeSpeed()));
  // Ranges are looked up by the names the caller passes, so a range that is not named here is not
  // compared.
  for (const std::string& name : ranges) {
    tl::AnimationInfo info = action->getAnimationInfo(name);
    rows.push_back(format("range '%s' %d-%d", info.name.c_str(), info.startIndex, info.endIndex));
  }
  // Timelines keep the order in which the action lists them, so that order is compared too. A
  // finished row reads like "timeline 0: [0 tween position (0, 0)]", and a timeline without frames
  // ends at the colon.
  for (tl::Timeline* timeline : action->getTimelines()) {
    std::string row = format("timeline %d:", timeline->getActionTag());
    for (tl::Frame* frame : timeline->getFrames()) row += " [" + describeFrame(frame) + "]";
    rows.push_back(row);
  }
  return rows;
}

// Each case gets its own engine, built with the fixture object before SetUp runs. Tests reach
// nodes through loadXml and keep, timelines through the cache, and converted buffers through
// withBuffer; documents come from the data folder or from writeDocument.
class XmlProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    // With the data folder on the search path, tests can name files as "scene.csd" or
    // "malformed/deep.csd", and a document can name the files it embeds in the same way.
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("studio"), true);
  }
  // The loader is a singleton, so it is dropped after each case and the next one starts with a new
  // instance.
  void TearDown() override { CSLoader::destroyInstance(); }

  // The scene takes a reference to the node, so a test can draw frames and go on using the plain
  // pointer. Null passes through untouched, which lets the caller assert on the result of the
  // load.
  Node* keep(Node* node) {
    if (node != nullptr) engine_.scene()->addChild(node);  // held past the frame
    return node;
  }
  Node* loadXml(const std::string& name) {
    return keep(CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(name));
  }

  // A document of the scratch folder holding `content` inside its content element, as the
  // editor frames it or (`bare`) with the content element right under the root.
  std::string writeDocument(const std::string& name, const std::string& content, bool bare = false) {
    // The same name gives the same path, so a second call replaces the first document. Tests rely
    // on this when they write one file name repeatedly, and they must load each document before
    // writing the next.
    const std::string path = gxtest::scratchDir("xml_project") + "/" + name;
    // The stream is a local variable, so its destructor flushes and closes the file on return. The
    // document is complete on disk before the caller can pass the path to a loader.
    std::ofstream file(path);
    if (bare) {
      file << "<GameFile><Content>" << content << "</Content></GameFile>\n";
    } else {
      // The editor's form has a PropertyGroup first and then two nested Content elements, while
      // the bare form has one Content and no version. The bare form is thus one element level
      // shallower, which the nesting test makes use of.
      file << "<GameFile><PropertyGroup Version=\"3.10.0.0\"/><Content ctype=\"GameProjectContent\"><Content>"
           << content << "</Content></Content></GameFile>\n";
    }
    return path;
  }

  // The frames of a document's only timeline, loaded through the timeline cache.
  std::vector<std::string> framesOf(const std::string& property, const std::string& frames) {
    // The wrapper fixes what the key-frame table does not vary: a duration of 20, a speed of 1 and
    // a single timeline for action tag 1.
    const std::string file = writeDocument("frames.csd", "<Animation Duration=\"20\" Speed=\"1\"><Timeline "
                                                         "ActionTag=\"1\" Property=\"" + property + "\">" +
                                                             frames + "</Timeline></Animation>");
    tl::ActionTimeline* action = tl::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(file);
    std::vector<std::string> rows;
    // The marker row tells a missing action or a wrong number of timelines apart from one timeline
    // without frames, which gives an empty list. The "Skew" row of the key-frame table depends on
    // that difference.
    if (action == nullptr || action->getTimelines().size() != 1) return {"no single timeline"};
    for (tl::Frame* frame : action->getTimelines().at(0)->getFrames()) rows.push_back(describeFrame(frame));
    return rows;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

// ---------------------------------------------------------------------------
// The same scene from both files
// ---------------------------------------------------------------------------

TEST_F(XmlProjectTest, TheDocumentAndTheCsbOfOneSceneLoadToEqualTrees) {
  // Each scene exists as both a .csb and a .csd file. The null check covers the XML side, and the
  // row count after the loop shows that at least scene.csb yields a real tree.
  for (const char* scene : {"scene", "timeline", "innerhost"}) {
    SCOPED_TRACE(scene);
    Node* fromCsb = keep(CSLoader::createNode(std::string(scene) + ".csb"));
    Node* fromXml = loadXml(std::string(scene) + ".csd");
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(treeRows(fromXml), treeRows(fromCsb));
    EXPECT_EQ(CSLoader::getInstance()->getRootNode(), nullptr) << "the simulator road forgets the handler";
  }
  // The .csb file's own rows, so that equality cannot come from two empty trees.
  EXPECT_EQ(treeRows(keep(CSLoader::createNode("scene.csb"))).size(), 12u);
}

TEST_F(XmlProjectTest, TheDocumentAndTheCsbOfOneSceneLoadToEqualTimelines) {
  const std::vector<std::string> ranges = {"walk", "all"};
  for (const char* scene : {"timeline", "innerhost", "inner_30"}) {
    SCOPED_TRACE(scene);
    tl::ActionTimelineCache* cache = tl::ActionTimelineCache::getInstance();
    // The cached action itself: a clone lists its timelines by tag.
    tl::ActionTimeline* fromCsb = cache->loadAnimationActionWithFlatBuffersFile(std::string(scene) + ".csb");
    tl::ActionTimeline* fromXml = cache->createActionWithFlatBuffersForSimulator(std::string(scene) + ".csd");
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(actionRows(fromXml, ranges), actionRows(fromCsb, ranges));
  }
  // The count is checked on its own because equal rows do not tell how many timelines there should
  // be.
  tl::ActionTimeline* timeline = tl::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator("timeline.csd");
  ASSERT_NE(timeline, nullptr);
  EXPECT_EQ(timeline->getTimelines().size(), 12u) << "every property, the unknown one empty, the unnamed one dropped";
}

TEST_F(XmlProjectTest, EachCallConvertsAgainAndGivesAnIndependentAction) {
  tl::ActionTimelineCache* cache = tl::ActionTimelineCache::getInstance();
  tl::ActionTimeline* first = cache->createActionWithFlatBuffersForSimulator("timeline.csd");
  tl::ActionTimeline* second = cache->createActionWithFlatBuffersForSimulator("timeline.csd");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // Different action objects could still share their timelines, and then playing one would disturb
  // the other. So the first timeline of each is compared by address, and the contents are compared
  // by value afterwards.
  EXPECT_NE(first->getTimelines().at(0), second->getTimelines().at(0));
  EXPECT_EQ(actionRows(first), actionRows(second));
}

// ---------------------------------------------------------------------------
// The key-frame table
// ---------------------------------------------------------------------------

TEST_F(XmlProjectTest, KeyFramesConvertByTheirProperty) {
  // A row gives the Property of the timeline, the frame elements placed in it, and the
  // describeFrame text expected for each loaded frame, in order.
  struct Case {
    const char* property;
    const char* frames;
    std::vector<std::string> loaded;
  };
  // A missing Tween means tween, but once written only "True" does. Missing numbers read as 0, and
  // a missing Value in VisibleForFrame reads as visible. Bytes keep their low 8 bits, so 300
  // becomes 300 - 256 = 44. Two Color elements in one frame add up: the first sets red to 44, the
  // second sets only green, giving (44, 7, 0). An unknown inner action type becomes 0, and a
  // property without a conversion leaves a timeline without frames. In the last row "ten" and
  // "five" read as 0, while 1e999 overflows to infinity and its trailing x is ignored.
  const Case cases[] = {
      {"Position", R"(<PointFrame FrameIndex="10" X="5.5"/>)", {"10 tween position (5.5, 0)"}},
      {"Position", R"(<PointFrame FrameIndex="1" Tween="False"/><PointFrame FrameIndex="2" Tween="true"/>
                      <PointFrame FrameIndex="3" Tween="True"/>)",
       {"1 step position (0, 0)", "2 step position (0, 0)", "3 tween position (0, 0)"}},
      {"VisibleForFrame", R"(<BoolFrame FrameIndex="0"/><BoolFrame FrameIndex="4" Value="False"/>
                             <BoolFrame FrameIndex="5" Value="true"/>)",
       {"0 tween visible", "4 tween hidden", "5 tween hidden"}},
      {"CColor", R"(<ColorFrame FrameIndex="0"><Color A="9" R="255" G="128" B="0"/></ColorFrame>
                    <ColorFrame FrameIndex="1"><Color R="300"/><Color G="7"/></ColorFrame>
                    <ColorFrame FrameIndex="2"/>)",
       {"0 tween colour (255, 128, 0)", "1 tween colour (44, 7, 0)", "2 tween colour (0, 0, 0)"}},
      {"Scale", R"(<ScaleFrame FrameIndex="0" Y="2"/>)", {"0 tween scale (0, 2)"}},
      {"RotationSkew", R"(<ScaleFrame FrameIndex="0" X="30" Y="60"/>)", {"0 tween rotation skew (30, 60)"}},
      {"AnchorPoint", R"(<ScaleFrame FrameIndex="0" X="0.25"/>)", {"0 tween anchor (0.25, 0)"}},
      {"Alpha", R"(<IntFrame FrameIndex="0" Value="300"/><IntFrame FrameIndex="1"/>)",
       {"0 tween alpha 44", "1 tween alpha 0"}},
      {"ZOrder", R"(<IntFrame FrameIndex="7" Value="-3"/>)", {"7 tween z -3"}},
      {"FrameEvent", R"(<EventFrame FrameIndex="2" Value="boom"/><EventFrame FrameIndex="3"/>)",
       {"2 tween event 'boom'", "3 tween event ''"}},
      {"ActionValue", R"(<InnerActionFrame FrameIndex="4" InnerActionType="NoLoopAction"
                             CurrentAniamtionName="-- ALL --"/>
                         <InnerActionFrame FrameIndex="5" InnerActionType="SingleFrame" SingleFrameIndex="6"/>
                         <InnerActionFrame FrameIndex="6" InnerActionType="Bounce"/>)",
       {"4 tween inner type 1 single 0", "5 tween inner type 2 single 6", "6 tween inner type 0 single 0"}},
      {"FileData", R"(<TextureFrame FrameIndex="1"><TextureFile Path="green_cell.png" Type="PlistSubImage"
                          Plist="cells.plist"/></TextureFrame>)",
       {"1 tween texture 'green_cell.png'"}},
      {"Skew", R"(<ScaleFrame FrameIndex="0" X="1" Y="1"/>)", {}},
      {"Position", R"(<PointFrame FrameIndex="ten" X="five" Y="1e999x"/>)", {"0 tween position (0, inf)"}},
  };
  for (const Case& c : cases) {
    // Every round writes to the same frames.csd, so the expected rows can only appear if each call
    // converts the file again. An action remembered by file name would repeat the frames of the
    // first row.
    EXPECT_EQ(framesOf(c.property, c.frames), c.loaded) << c.property << ": " << c.frames;
  }
}

TEST_F(XmlProjectTest, AnInnerActionFrameOfTheWholeTimelinePlaysItOnce) {
  // Two numbers tie this document together: ActionTag 5 links the timeline to the host node, and
  // Tag 42 is the tag under which the embedded document's action is found on the host.
  const std::string file = writeDocument(
      "once.csd", R"(<Animation Duration="60" Speed="1"><Timeline ActionTag="5" Property="ActionValue">
        <InnerActionFrame FrameIndex="0" InnerActionType="NoLoopAction" CurrentAniamtionName="-- ALL --"/>
        </Timeline></Animation>
        <ObjectData Name="outerRoot"><Children><AbstractNodeData Name="host" ActionTag="5" Tag="42"
          ctype="ProjectNodeObjectData"><FileData Type="Normal" Path="inner_30.csd"/></AbstractNodeData>
        </Children></ObjectData>)");
  Node* root = loadXml(file);
  ASSERT_NE(root, nullptr);
  // The tree and its timeline are loaded by separate calls on the same file. The outer action does
  // nothing until it is run on the root, and then it is started over frames 0 to 60 without
  // looping.
  tl::ActionTimeline* outer = tl::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(file);
  ASSERT_NE(outer, nullptr);
  root->runAction(outer);
  outer->gotoFrameAndPlay(0, 60, false);
  Node* host = root->getChildByName("host");
  auto* inner = dynamic_cast<tl::ActionTimeline*>(host->getActionByTag(42));
  ASSERT_NE(inner, nullptr);
  // Frames are drawn until the outer action reaches frame 40, with 45 draws as the limit so that a
  // stuck action cannot hang the test. Frame 40 lies past the inner timeline's 30 frames: an
  // action played once has stopped by then, while a looping one would still be playing.
  for (int i = 0; i < 45 && outer->getCurrentFrame() < 40; ++i) engine_.drawFrame();
  EXPECT_EQ(inner->getStartFrame(), 0);
  EXPECT_EQ(inner->getEndFrame(), 30) << "the whole inner timeline";
  EXPECT_FALSE(inner->isPlaying()) << "played once, it stops at its end";
  // The child stands at x = 0 at the inner frame 0 and at x = 30 at the inner end, so 30 shows
  // that the final frame was applied and not only reached.
  EXPECT_FLOAT_EQ(host->getChildByName("innerChild")->getPositionX(), 30);
}

// ---------------------------------------------------------------------------
// The document frame
// ---------------------------------------------------------------------------

// The converted buffer of a document, read in `check`, then released.
void withBuffer(const std::string& file, const std::function<void(const csb::CSParseBinary*)>& check) {
  // The converter owns the builder and the builder owns the buffer. The pointer given to check is
  // valid only during that call, so a check copies out what it wants to keep. A failed conversion
  // calls check with null and leaves nothing to release.
  FlatBuffersSerialize* converter = FlatBuffersSerialize::getInstance();
  flatbuffers::FlatBufferBuilder* builder = converter->createFlatBuffersWithXMLFileForSimulator(file);
  if (builder == nullptr) {
    check(nullptr);
    return;
  }
  // A failed ASSERT returns from this helper only, without running check, and the calling test
  // goes on. The same holds inside the lambdas, where an ASSERT ends just the lambda.
  ASSERT_TRUE(CSLoader::verifyBuffer(builder->GetBufferPointer(), builder->GetSize()));
  check(csb::GetCSParseBinary(builder->GetBufferPointer()));
  // This has to follow check, because deleting the builder frees the bytes that the root pointer
  // refers to.
  converter->deleteFlatBufferBuilder();
}

std::vector<std::string> texts(const flatbuffers::Vector<flatbuffers::Offset<flatbuffers::String>>* list) {
  std::vector<std::string> out;
  // A list that is absent from the buffer and a list with no entries both give an empty vector.
  if (list != nullptr) {
    for (const flatbuffers::String* text : *list) out.push_back(text->str());
  }
  return out;
}

TEST_F(XmlProjectTest, TheContentElementIsFoundDownTheFirstChildrenOnly) {
  // The document holds more than one content element, and the root's name tells which of them was
  // taken. The version comes from the same file and is checked as text, not as a number.
  withBuffer("nested_content.csd", [](const csb::CSParseBinary* file) {
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->version()->str(), "2.3.3.0");
    ASSERT_NE(file->nodeTree(), nullptr);
    // The options field has one declared type for all nodes, so its data must be cast to the type
    // the node's reader wrote. The right type follows from the class of the node.
    const auto* root = reinterpret_cast<const csb::WidgetOptions*>(file->nodeTree()->options()->data());
    EXPECT_EQ(root->name()->str(), "nestedRoot") << "the later sibling content is never reached";
    ASSERT_NE(file->action(), nullptr);
    EXPECT_EQ(file->action()->duration(), 20);
    EXPECT_EQ(file->animationList()->size(), 0u);
  });
  withBuffer("no_animation.csd", [](const csb::CSParseBinary* file) {
    ASSERT_NE(file, nullptr);
    // Without an animation the buffer has no action table, but the node tree is still converted.
    // The timeline cache then has nothing to build an action from and returns null, as the call
    // after this check shows.
    EXPECT_EQ(file->action(), nullptr);
    EXPECT_NE(file->nodeTree(), nullptr);
  });
  EXPECT_EQ(tl::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator("no_animation.csd"),
            nullptr);
}

TEST_F(XmlProjectTest, ClassTypesPickTheReaderAndKeepTheirOwnName) {
  // The four children cover a node without a ctype, a known type that also has a custom class
  // name, a type for which no reader exists, and a type whose class name has a reader with options
  // of its own.
  const std::string file = writeDocument("classes.csd", R"(<ObjectData Name="r"><Children>
      <AbstractNodeData Name="plain"/>
      <AbstractNodeData Name="panel" ctype="PanelObjectData" CustomClassName="MyPanel"/>
      <AbstractNodeData Name="nobody" ctype="GhostObjectData"><Children><AbstractNodeData Name="kid"/></Children>
      </AbstractNodeData>
      <AbstractNodeData Name="sparks" ctype="ParticleObjectData"><FileData Type="Normal" Path="sparks.plist"/>
      </AbstractNodeData></Children></ObjectData>)");
  withBuffer(file, [](const csb::CSParseBinary* file) {
    ASSERT_NE(file, nullptr);
    const auto* children = file->nodeTree()->children();
    ASSERT_EQ(children->size(), 4u);
    EXPECT_EQ(children->Get(0)->classname()->str(), "Node");
    EXPECT_NE(children->Get(0)->options(), nullptr);
    // The class name is the ctype without its "ObjectData" ending, so "PanelObjectData" becomes
    // "Panel". The custom class name is stored beside it and does not replace it. A node without a
    // ctype gets "Node", as the first child shows.
    EXPECT_EQ(children->Get(1)->classname()->str(), "Panel");
    EXPECT_EQ(children->Get(1)->customClassName()->str(), "MyPanel");
    const auto* panel = reinterpret_cast<const csb::PanelOptions*>(children->Get(1)->options()->data());
    EXPECT_EQ(panel->widgetOptions()->name()->str(), "panel") << "read by the layout reader";
    EXPECT_EQ(children->Get(2)->options(), nullptr) << "no reader, no options";
    EXPECT_EQ(children->Get(2)->children()->size(), 1u) << "its children still convert";
    EXPECT_EQ(children->Get(3)->classname()->str(), "Particle");
    const auto* particles = reinterpret_cast<const csb::ParticleSystemOptions*>(children->Get(3)->options()->data());
    EXPECT_EQ(particles->fileNameData()->path()->str(), "sparks.plist") << "read by the particle reader";
  });
  // The simulator road ignores the custom class name: the panel is a layout, not "MyPanel".
  Node* root = loadXml(file);
  ASSERT_NE(root, nullptr);
  EXPECT_NE(dynamic_cast<gx::ui::Layout*>(root->getChildByName("panel")), nullptr);
  // A node without options gives no node when loaded. Its child "kid" was converted into the
  // buffer but is not reachable by this name either, since its parent was never created.
  EXPECT_EQ(root->getChildByName("nobody"), nullptr);
}

TEST_F(XmlProjectTest, AnAudioNodeConvertsWithItsComponent) {
  const std::string file = writeDocument("audio.csd", R"(<ObjectData Name="r"><Children>
      <AbstractNodeData Name="music" ctype="SimpleAudioObjectData" Volume="0.9" Loop="True">
      <Position X="3" Y="4"/><FileData Type="Normal" Path="nodes/silence.wav"/></AbstractNodeData>
      </Children></ObjectData>)");
  Node* root = loadXml(file);
  ASSERT_NE(root, nullptr);
  Node* music = root->getChildByName("music");
  ASSERT_NE(music, nullptr) << "an audio node is a plain node";
  EXPECT_EQ(music->getPosition(), gx::Vec2(3, 4));
  // The component is looked up by the name of the node, "music", under which it was added.
  auto* audio = dynamic_cast<studio::ComAudio*>(music->getComponent("music"));
  ASSERT_NE(audio, nullptr) << "its component comes from the converted options";
  EXPECT_TRUE(audio->isLoop());
  // The component may hold a full path instead of the one written in the document, so only the
  // file name is searched for.
  EXPECT_NE(std::string(audio->getFile()).find("silence.wav"), std::string::npos);
}

TEST_F(XmlProjectTest, EveryConversionStartsWithAnEmptyTexturesList) {
  FlatBuffersSerialize::getInstance()->addTexture("stray.plist");  // a reader called outside a conversion
  // The second round would expose a list carried over from the first: four entries instead of two.
  // A stray entry added before the loop would already show in the first round.
  for (int round = 0; round < 2; ++round) {
    withBuffer("scene.csd", [](const csb::CSParseBinary* file) {
      ASSERT_NE(file, nullptr);
      // The same sheet appears twice because entries are not merged; the list records uses, not
      // distinct files.
      EXPECT_EQ(texts(file->textures()), (std::vector<std::string>{"cells.plist", "cells.plist"}));
      EXPECT_EQ(texts(file->texturePngs()), std::vector<std::string>{});
    });
  }
  withBuffer("timeline.csd", [](const csb::CSParseBinary* file) {
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(texts(file->textures()), std::vector<std::string>{"cells.plist"}) << "the texture frame's sheet";
  });
  // Once withBuffer has released the builder the converter's own list is empty too, so nothing
  // remains for the next conversion.
  EXPECT_TRUE(FlatBuffersSerialize::getInstance()->getTextures().empty());
}

// The flag is process-wide and never cleared, and every other case of XmlProjectTest sets it:
// this case is alone in its suite, and ctest runs each suite in a process of its own.
class XmlProjectFreshProcess : public XmlProjectTest {};

// The order of the steps is the test: read the type, run one simulator load, read it again. Moving
// loadXml to the front would lose the first state for good.
TEST_F(XmlProjectFreshProcess, MarkedSubImageIsAFileOnlyAfterASimulatorRoadRan) {
  const std::string file = writeDocument("marked.csd", R"(<ObjectData Name="r"><Children>
      <AbstractNodeData Name="s" ctype="SpriteObjectData"><FileData Type="MarkedSubImage" Path="red.png"
        Plist="cells.plist"/></AbstractNodeData></Children></ObjectData>)");
  // Each call converts the document anew and returns the type stored in the buffer, so the two
  // calls differ only in the flag. The starting -1 is not a resource type and would show that the
  // check never ran.
  auto spriteType = [&file]() {
    int type = -1;
    withBuffer(file, [&type](const csb::CSParseBinary* buffer) {
      const auto* options = reinterpret_cast<const csb::SpriteOptions*>(
          buffer->nodeTree()->children()->Get(0)->options()->data());
      type = options->fileNameData()->resourceType();
    });
    return type;
  };
  ASSERT_FALSE(FlatBuffersSerialize::getInstance()->isSimulator()) << "a fresh process";
  EXPECT_EQ(spriteType(), 1) << "converting alone does not set the flag";
  EXPECT_EQ(FlatBuffersSerialize::getInstance()->getResourceType("MarkedSubImage"), 1);
  // This load is what sets the flag; the node it returns only has to exist. The same document then
  // converts to 0 instead of 1.
  ASSERT_NE(loadXml(file), nullptr);
  EXPECT_EQ(spriteType(), 0);
  EXPECT_EQ(FlatBuffersSerialize::getInstance()->getResourceType("MarkedSubImage"), 0);
  // The flag changes the answer for "MarkedSubImage" alone of these two: "PlistSubImage" stays 1
  // afterwards.
  EXPECT_EQ(FlatBuffersSerialize::getInstance()->getResourceType("PlistSubImage"), 1);
}

// ---------------------------------------------------------------------------
// Nesting
// ---------------------------------------------------------------------------

TEST_F(XmlProjectTest, NestedDocumentsRunTheirTimelinePausedAtFrameZero) {
  Node* root = loadXml("innerhost.csd");
  ASSERT_NE(root, nullptr);
  Node* host = root->getChildByName("host");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->getTag(), 42) << "the embedding node's own properties";
  auto* inner = dynamic_cast<tl::ActionTimeline*>(host->getActionByTag(42));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->getDuration(), 30);
  EXPECT_FALSE(inner->isPlaying());
  // Ten draws give a running action time to advance, so frame 0 and a child still at x = 0
  // afterwards show that the inner timeline is really paused, not just recently started.
  for (int i = 0; i < 10; ++i) engine_.drawFrame();
  EXPECT_EQ(inner->getCurrentFrame(), 0);
  EXPECT_FLOAT_EQ(host->getChildByName("innerChild")->getPositionX(), 0);
}

TEST_F(XmlProjectTest, ADocumentThatEmbedsItselfLoadsOnceWithThePlainFallback) {
  // The document names itself as an embedded file, so following the reference each time would
  // never end. The nested node keeps its own position of (5, 5) but receives neither the children
  // nor the timeline of the document.
  Node* root = loadXml("self.csd");
  ASSERT_NE(root, nullptr);
  Node* again = root->getChildByName("again");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getPosition(), gx::Vec2(5, 5));
  EXPECT_EQ(again->getChildrenCount(), 0u) << "the inner copy is a plain node";
  EXPECT_EQ(again->getNumberOfRunningActions(), 0) << "and runs no timeline";
}

// ---------------------------------------------------------------------------
// Malformed documents
// ---------------------------------------------------------------------------

TEST_F(XmlProjectTest, MalformedDocumentsGiveNull) {
  // Every name goes through all three entry points, the node loader, the timeline cache and the
  // converter itself, because each has to report the failure as null. With a null builder there is
  // nothing to delete.
  for (const char* name : {"malformed/no_content.csd", "malformed/deep.csd", "malformed/not_xml.csd",
                           "absent.csd"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(loadXml(name), nullptr);
    EXPECT_EQ(tl::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator(name), nullptr);
    EXPECT_EQ(FlatBuffersSerialize::getInstance()->createFlatBuffersWithXMLFileForSimulator(name), nullptr);
  }
  // Nodes nested past the converter's cap give null (the parser refuses them first); the
  // deepest tree within it loads.
  auto nested = [this](int nodes) {
    std::string open, close;
    // The loop starts at 1 because ObjectData already counts as one node, so nested(3) yields
    // ObjectData and two A elements inside it.
    for (int i = 1; i < nodes; ++i) {
      open += "<A Name=\"n\"><Children>";
      close += "</Children></A>";
    }
    std::string content = "<ObjectData><Children>" + open + close + "</Children></ObjectData>";
    // The only adjacent Children pair belongs to the innermost node. Removing it leaves n nodes at
    // 2n - 1 element levels, plus GameFile and the single Content: for n = 3 that is 7 levels.
    // This saving and the bare form keep the largest allowed tree as shallow as possible for the
    // parser.
    content.replace(content.find("<Children></Children>"), std::strlen("<Children></Children>"), "");
    return writeDocument("nested.csd", content, true);
  };
  // The two calls test both sides of the limit, kMaxNodeDepth + 1 nodes and exactly kMaxNodeDepth.
  // They share one file name, and each document is loaded before the next replaces it.
  EXPECT_EQ(loadXml(nested(FlatBuffersSerialize::kMaxNodeDepth + 1)), nullptr);
  EXPECT_NE(loadXml(nested(FlatBuffersSerialize::kMaxNodeDepth)), nullptr);
}

TEST_F(XmlProjectTest, TextsThatAreNoNumbersReadAsZero) {
  Node* root = loadXml("malformed/not_numbers.csd");
  ASSERT_NE(root, nullptr);
  Node* odd = root->getChildByName("odd");
  ASSERT_NE(odd, nullptr);
  // Bad numbers do not make the document fail: the node is created and each unreadable field
  // becomes 0.
  EXPECT_EQ(odd->getTag(), 0);
  EXPECT_EQ(odd->getPositionX(), 0);
  EXPECT_EQ(odd->getLocalZOrder(), 0);
  tl::ActionTimeline* action =
      tl::ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator("malformed/not_numbers.csd");
  ASSERT_NE(action, nullptr);
  // The timeline survives too. Its tag, the frame index, the coordinates, the duration and the
  // speed all read as 0, and the frame still counts as a tween.
  EXPECT_EQ(actionRows(action), (std::vector<std::string>{"duration 0 speed 0", "timeline 0: [0 tween position (0, 0)]"}));
}

}  // namespace
