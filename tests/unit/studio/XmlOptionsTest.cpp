// The conversion road of the node readers: a node element of the editor's XML source into
// the reader's options table, read back through the generated accessors and applied.
#include <gtest/gtest.h>

#include <string>

#include <tinyxml2.h>

#include "CSParseBinary_generated.h"
#include "2d/Node.h"
#include "editor-support/studio/loader/ArmatureNodeReader.h"
#include "editor-support/studio/loader/GameMapReader.h"
#include "editor-support/studio/loader/NodeReader.h"
#include "editor-support/studio/loader/ParticleReader.h"
#include "editor-support/studio/loader/ProjectNodeReader.h"
#include "editor-support/studio/loader/SingleNodeReader.h"
#include "editor-support/studio/loader/SpriteReader.h"

namespace {

// Converts the element with the reader and finishes the buffer around the options table.
class Conversion {
 public:
  // The returned offset means something only inside builder_, and table_ points into the buffer
  // that builder_ owns. Whatever as() and table() hand out is therefore valid only while the
  // Conversion lives, so the tests keep it in a local variable for as long as they read options.
  Conversion(studio::NodeReaderProtocol* reader, const std::string& xml) {
    EXPECT_EQ(document_.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    auto options = reader->createOptionsWithFlatBuffers(document_.RootElement(), &builder_);
    // The buffer has to be finished before GetBufferPointer may be asked for it, and GetRoot
    // follows the root offset that Finish writes.
    builder_.Finish(options);
    table_ = flatbuffers::GetRoot<flatbuffers::Table>(builder_.GetBufferPointer());
    flatbuffers::Verifier verifier(builder_.GetBufferPointer(), builder_.GetSize());
    // A bare flatbuffers::Table carries no schema, so the reader itself is asked to verify the
    // table as its own options type. The check comes before a test reads any field through the
    // accessors.
    EXPECT_TRUE(reader->verifyOptionsWithFlatBuffers(verifier, table_));
  }
  template <typename T>
  const T* as() const {
    // The cast is unchecked, because a table in the buffer does not record its type. The caller
    // must name the type that the reader passed to the constructor writes, for example
    // SpriteOptions for SpriteReader.
    return reinterpret_cast<const T*>(table_);
  }
  const flatbuffers::Table* table() const { return table_; }

 private:
  tinyxml2::XMLDocument document_;
  flatbuffers::FlatBufferBuilder builder_;
  const flatbuffers::Table* table_ = nullptr;
};

TEST(XmlOptionsTest, ANodeElementBecomesWidgetOptionsByTheAttributeAndElementTables) {
  Conversion conversion(studio::NodeReader::getInstance(), R"(
    <AbstractNodeData Name="hero" ActionTag="12" Tag="3" ZOrder="2" Alpha="300" Visible="False"
                      RotationSkewX="15.5" FlipX="True" FlipY="true" TouchEnable="True" FrameEvent="boom"
                      HorizontalEdge="BothEdge" LeftMargin="4.5" PositionPercentXEnable="True" Unknown="1">
      <Size X="30" Y="40" />
      <Position X="10" Y="20" />
      <Scale ScaleX="1" ScaleY="2" />
      <AnchorPoint ScaleX="0.5" ScaleY="0.5" />
      <CColor A="128" R="257" G="20" B="30" />
      <PrePosition X="0.25" Y="0.75" />
      <Children />
      <Position X="99" Y="99" />
    </AbstractNodeData>)");
  const auto* options = conversion.as<studio::csb::WidgetOptions>();
  EXPECT_EQ(options->name()->str(), "hero");
  EXPECT_EQ(options->actionTag(), 12);
  EXPECT_EQ(options->tag(), 3);
  EXPECT_EQ(options->zOrder(), 2);
  EXPECT_EQ(options->alpha(), 44) << "the low 8 bits of 300";
  EXPECT_TRUE(options->visible()) << "\"Visible\" is not applied";
  EXPECT_EQ(options->rotationSkew()->rotationSkewX(), 15.5f);
  EXPECT_TRUE(options->flipX());
  EXPECT_FALSE(options->flipY()) << "only \"True\" is true";
  EXPECT_TRUE(options->touchEnabled());
  EXPECT_EQ(options->frameEvent()->str(), "boom");
  // Two attributes missing from the XML show up differently: customProperty is written as an empty
  // string, while callBackType is left out of the table and its accessor gives null. Calling str()
  // on the second would dereference that null.
  EXPECT_EQ(options->customProperty()->str(), "");
  EXPECT_EQ(options->callBackType(), nullptr);
  EXPECT_EQ(options->position()->x(), 10.0f) << "elements after \"Children\" are not read";
  EXPECT_EQ(options->scale()->scaleY(), 2.0f);
  EXPECT_EQ(options->color()->a(), 128);
  // R is given as 257 and the channel holds 8 bits, so 257 - 256 = 1 remains. A is 128, which fits
  // and comes through unchanged.
  EXPECT_EQ(options->color()->r(), 1);
  EXPECT_EQ(options->size()->height(), 40.0f);
  const auto* layout = options->layoutComponent();
  // The layout table is a separate object reached by pointer, so the test stops here when it is
  // missing rather than dereference null below.
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->horizontalEdge()->str(), "BothEdge");
  EXPECT_EQ(layout->verticalEdge()->str(), "") << "both edges are written, even empty";
  EXPECT_EQ(layout->leftMargin(), 4.5f);
  EXPECT_TRUE(layout->positionPercentXEnabled());
  // The percentages come from the PrePosition element, not from the enabling attribute. The Y
  // value of 0.75 is stored as well, although only PositionPercentXEnable is given.
  EXPECT_EQ(layout->positionPercentX(), 0.25f);
  EXPECT_EQ(layout->positionPercentY(), 0.75f);

  // The second half feeds the same table to the reader's node step, so each value is checked
  // twice: once as stored and once as applied. The conversion must still be alive, since the table
  // lies in its buffer.
  gx::Node* node = studio::NodeReader::getInstance()->createNodeWithFlatBuffers(conversion.table());
  EXPECT_EQ(node->getOpacity(), 44);
  EXPECT_EQ(node->getAnchorPoint(), gx::Vec2::ZERO) << "(0.5, 0.5) is not applied";
  EXPECT_EQ(node->getScaleX(), 1.0f);
  EXPECT_EQ(node->getScaleY(), 2.0f);
  EXPECT_EQ(node->getPosition(), gx::Vec2(10, 20));
}

TEST(XmlOptionsTest, VisibilityComesFromVisibleForFrameOnly) {
  // With no attribute at all visible() is true, as the first test shows. A written value other
  // than "True" turns it off, and the lower-case "true" counts as such a value.
  Conversion lower(studio::NodeReader::getInstance(), R"(<N VisibleForFrame="true" />)");
  EXPECT_FALSE(lower.as<studio::csb::WidgetOptions>()->visible());
  Conversion upper(studio::NodeReader::getInstance(), R"(<N VisibleForFrame="True" />)");
  EXPECT_TRUE(upper.as<studio::csb::WidgetOptions>()->visible());
}

TEST(XmlOptionsTest, SpritesAndProjectNodesTakeTheirFileData) {
  // The second FileData has no Type, yet the resource type stays 0. Since getResourceType turns an
  // empty text into 1, the missing attribute cannot have been converted as if it were empty text.
  Conversion sprite(studio::SpriteReader::getInstance(), R"(
    <N Name="s"><FileData Type="Normal" Path="a.png" /><FileData Path="b.png" Plist="sheet.plist" /></N>)");
  const auto* spriteOptions = sprite.as<studio::csb::SpriteOptions>();
  EXPECT_EQ(spriteOptions->nodeOptions()->name()->str(), "s");
  EXPECT_EQ(spriteOptions->fileNameData()->path()->str(), "b.png") << "the last value wins";
  EXPECT_EQ(spriteOptions->fileNameData()->plistFile()->str(), "sheet.plist");
  EXPECT_EQ(spriteOptions->fileNameData()->resourceType(), 0);

  struct TypeCase {
    const char* text;
    int type;
  };
  // "Normal" and "Default" give 0 and the other texts here give 1, the empty one included.
  // XmlProjectTest.cpp shows a sprite's "MarkedSubImage" converting to 0 once a simulator load has
  // run in the process; the 1 in this table is the answer from before that.
  const TypeCase types[] = {{"Normal", 0}, {"Default", 0}, {"MarkedSubImage", 1}, {"PlistSubImage", 1}, {"", 1}};
  for (const TypeCase& c : types) EXPECT_EQ(studio::SpriteReader::getInstance()->getResourceType(c.text), c.type);

  struct PathCase {
    const char* xml;
    const char* fileName;
  };
  // An editor extension is replaced by .csb and a path without an extension gets it appended. With
  // no FileData the name stays empty instead of becoming a lone ".csb".
  const PathCase paths[] = {
      {R"(<N><FileData Type="Normal" Path="scene/Hero.csd" /></N>)", "scene/Hero.csb"},
      {R"(<N><FileData Path="scene/Hero" /></N>)", "scene/Hero.csb"},
      {R"(<N />)", ""},
  };
  for (const PathCase& c : paths) {
    Conversion project(studio::ProjectNodeReader::getInstance(), c.xml);
    EXPECT_EQ(project.as<studio::csb::ProjectNodeOptions>()->fileName()->str(), c.fileName) << c.xml;
    // The result is null even for the rows that name a file: this reader delivers options only and
    // makes no node from them.
    EXPECT_EQ(studio::ProjectNodeReader::getInstance()->createNodeWithFlatBuffers(project.table()), nullptr);
  }

  Conversion single(studio::SingleNodeReader::getInstance(), R"(<N Name="plain" Tag="4" />)");
  gx::Node* node = studio::SingleNodeReader::getInstance()->createNodeWithFlatBuffers(single.table());
  EXPECT_EQ(node->getName(), "plain");
  EXPECT_EQ(node->getTag(), 4);
}

TEST(XmlOptionsTest, ParticleAndMapNodesTakeTheirFileAsAFileWhateverItsType) {
  // Both readers get the same element, whose Type would be 1 by the sprite reader's table. They
  // store 0 regardless, while the path and the sheet name are still kept.
  const char* xml = R"(<N Name="fx"><FileData Type="PlistSubImage" Path="fx.plist" Plist="sheet.plist" /></N>)";
  Conversion particle(studio::ParticleReader::getInstance(), xml);
  const auto* particleFile = particle.as<studio::csb::ParticleSystemOptions>()->fileNameData();
  EXPECT_EQ(particle.as<studio::csb::ParticleSystemOptions>()->nodeOptions()->name()->str(), "fx");
  EXPECT_EQ(particleFile->path()->str(), "fx.plist");
  EXPECT_EQ(particleFile->plistFile()->str(), "sheet.plist");
  EXPECT_EQ(particleFile->resourceType(), 0);
  Conversion map(studio::GameMapReader::getInstance(), xml);
  EXPECT_EQ(map.as<studio::csb::GameMapOptions>()->fileNameData()->resourceType(), 0);
  EXPECT_EQ(map.as<studio::csb::GameMapOptions>()->fileNameData()->path()->str(), "fx.plist");
}

TEST(XmlOptionsTest, ArmatureNodeFlagsAreTrueOnlyWhenWrittenTrue) {
  struct Case {
    const char* xml;
    bool isLoop, isAutoPlay;
    const char* movement;
    const char* path;
  };
  // The second row separates the two ways to get false: IsLoop is written but in lower case, and
  // IsAutoPlay is not written at all. Neither affects the animation name, which is still read.
  const Case cases[] = {
      {R"(<N IsLoop="True" IsAutoPlay="True" CurrentAnimationName="walk">
            <FileData Type="Normal" Path="anim/hero.ExportJson" /></N>)",
       true, true, "walk", "anim/hero.ExportJson"},
      {R"(<N IsLoop="true" CurrentAnimationName="run" />)", false, false, "run", ""},
      {R"(<N />)", false, false, "", ""},
  };
  for (const Case& c : cases) {
    Conversion conversion(ArmatureNodeReader::getInstance(), c.xml);
    const auto* options = conversion.as<studio::csb::CSArmatureNodeOption>();
    EXPECT_EQ(options->isLoop(), c.isLoop) << c.xml;
    EXPECT_EQ(options->isAutoPlay(), c.isAutoPlay) << c.xml;
    EXPECT_EQ(options->currentAnimationName()->str(), c.movement) << c.xml;
    // The file table is written even for the rows without a FileData element, so its path reads as
    // an empty string and the lines below may dereference it.
    ASSERT_NE(options->fileData(), nullptr);
    EXPECT_EQ(options->fileData()->path()->str(), c.path) << c.xml;
    EXPECT_EQ(options->fileData()->type(), 0);
  }
}

}  // namespace
