// Emitter descriptions from property lists: the keys and their lenient conversions, the
// emitter-mode keys, the texture found beside the list, embedded images in both list forms,
// the blend function the texture settles, and descriptions that must be refused with a log.
#include <gtest/gtest.h>

#include <string>

#include "2d/ParticleBatchNode.h"
#include "2d/ParticleSystemQuad.h"
#include "base/Director.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using gx::BlendFunc;
using gx::ParticleSystem;
using gx::ParticleSystemQuad;
using gx::ValueMap;

namespace {

// A property list of the given <key>/<value> pairs.
ValueMap dictionaryOf(const std::string& entries) {
  // Goes through the real parser, so each value arrives with the type its tag gives it. The
  // lenient conversions under test depend on whether a number came as a string, an integer or a
  // real.
  const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
                           entries + "</dict></plist>";
  return gx::FileUtils::getInstance()->getValueMapFromData(text.data(), static_cast<int>(text.size()));
}

std::string entry(const std::string& key, const std::string& value) {
  // The value must bring its own tag, such as <integer>1</integer>. Neither part is escaped, so
  // plain text without markup characters is expected.
  return "<key>" + key + "</key>" + value;
}

class ParticlePlistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    // Lets the tests name lists and images relative to particles/, as in "fx/fire.plist", and lets
    // texture names inside the lists be resolved the same way.
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("particles"), true);
  }
  gx::TextureCache* cache() { return engine_.director()->getTextureCache(); }
  // The cache returns the texture it already has for a path. Comparing its pointer with a system's
  // texture therefore tells which image file the system ended up with.
  gx::Texture2D* fixtureTexture(const std::string& name) { return cache()->addImage(gxtest::dataPath(name)); }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(ParticlePlistTest, AnXmlListSetsEveryKeyOfTheGravityMode) {
  ParticleSystemQuad* system = ParticleSystemQuad::create("embedded_png.plist");
  ASSERT_NE(system, nullptr);
  // The list was given by a relative name, and the system stores the full path at which it was
  // found.
  EXPECT_EQ(system->getPlistFile(), gxtest::dataPath("particles/embedded_png.plist"));
  EXPECT_EQ(system->getTotalParticles(), 8);
  EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
  EXPECT_EQ(system->getPosition(), gx::Vec2(32, 32)) << "the source position places the node";
  EXPECT_EQ(system->getSourcePosition(), gx::Vec2::ZERO);
  // One channel from each colour is enough to show that the start and finish keys are not mixed
  // up.
  EXPECT_EQ(system->getStartColor().g, 0.5f);
  EXPECT_EQ(system->getEndColor().b, 0.25f);
  EXPECT_EQ(system->getStartSize(), 16.0f);
  EXPECT_EQ(system->getEndSize(), -1.0f);
  EXPECT_EQ(system->getDuration(), -1.0f);
  EXPECT_EQ(system->getLife(), 100.0f);
  // The rate has no key of its own here. It follows from the count and the life: 8 / 100 = 0.08 a
  // second.
  EXPECT_FLOAT_EQ(system->getEmissionRate(), 8.0f / 100.0f);
  EXPECT_EQ(system->getYFlip(), 1);
  EXPECT_NE(system->getTexture(), nullptr);
}

TEST_F(ParticlePlistTest, ARadiusListWithAConfigNameReadsItsRadiiAsWholeNumbers) {
  ParticleSystemQuad* system = ParticleSystemQuad::create("fx/fire.plist");
  ASSERT_NE(system, nullptr);
  // The config name does more than label the system: with it, the start radius is converted as an
  // integer while the variances keep their fractions, such as 1.5.
  EXPECT_EQ(system->getConfigName(), "fire");
  EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::RADIUS);
  EXPECT_EQ(system->getStartRadius(), 12.0f) << "the text 12.9 read as an integer";
  EXPECT_EQ(system->getStartRadiusVar(), 1.5f);
  EXPECT_EQ(system->getEndRadius(), 3.0f);
  EXPECT_EQ(system->getEndRadiusVar(), 0.5f);
  EXPECT_EQ(system->getRotatePerSecond(), 90.0f);
  EXPECT_EQ(system->getRotatePerSecondVar(), 2.0f);
  EXPECT_EQ(system->getBlendFunc().src, 1u) << "the real 1.0 as a factor";
  // "img/fire.png" is looked for beside the list, in fx/.
  EXPECT_EQ(system->getTexture(), fixtureTexture("particles/fx/fire.png"));

  // The same text, 12.9, but without a config name. Now it is read as a real number, and the
  // rotation keeps its fraction as well.
  ValueMap withoutName = dictionaryOf(entry("emitterType", "<integer>1</integer>") +
                                      entry("maxRadius", "<string>12.9</string>") +
                                      entry("rotatePerSecond", "<real>90.7</real>"));
  ParticleSystemQuad* plain = ParticleSystemQuad::create(withoutName);
  ASSERT_NE(plain, nullptr);
  EXPECT_FLOAT_EQ(plain->getStartRadius(), 12.9f);
  EXPECT_FLOAT_EQ(plain->getRotatePerSecond(), 90.7f);
}

TEST_F(ParticlePlistTest, ABlendFactorStoredAsARealOutsideItsRangeSaturates) {
  struct Case {
    const char* real;
    unsigned expected;
  };
  // With a config name the source factor is read as a real; a negative, huge or NaN one
  // must become a factor without an undefined conversion.
  for (const Case& c : {Case{"770.9", 770}, Case{"-1.0", 0}, Case{"1e20", 0xFFFFFFFFu}, Case{"nan", 0}}) {
    // The config name is what sends the factor through the conversion from a real. There 770.9
    // loses its fraction, -1.0 and NaN become 0, and 1e20 stops at the largest 32-bit value.
    ValueMap description = dictionaryOf(entry("configName", "<string>x</string>") +
                                        entry("blendFuncSource", std::string("<real>") + c.real + "</real>"));
    ParticleSystemQuad* system = ParticleSystemQuad::create(description);
    ASSERT_NE(system, nullptr) << c.real;
    EXPECT_EQ(system->getBlendFunc().src, c.expected) << c.real;
  }
}

TEST_F(ParticlePlistTest, KeysReadWithoutAPresenceTestAreAddedEmpty) {
  ValueMap empty;
  // The map is passed by reference and the loader may add to it. A caller that reuses a
  // description will find the extra keys in it.
  ParticleSystemQuad* system = ParticleSystemQuad::create(empty);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY) << "no emitterType: gravity";
  EXPECT_EQ(system->getTotalParticles(), 0);
  // These keys are looked up directly, which inserts an empty value when they are missing. An
  // empty value reads as zero, hence the count of 0 above.
  for (const char* key : {"maxParticles", "angle", "finishColorVarianceAlpha", "emitterType", "rotationIsDir",
                          "particleLifespan", "textureFileName"}) {
    EXPECT_EQ(empty.count(key), 1u) << key;
  }
  // These must not appear: a key is either tested for presence first or, like the radius keys, not
  // reached in gravity mode.
  for (const char* key : {"minRadiusVariance", "textureImageData", "yCoordFlipped", "maxRadius"}) {
    EXPECT_EQ(empty.count(key), 0u) << key;
  }
}

TEST_F(ParticlePlistTest, OptionalKeysFallBackWhenAbsent) {
  ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
  // A value that differs from the fallback, so the zero after loading proves that the loader wrote
  // it. A new system might hold zero anyway.
  system->setEndRadiusVar(5.0f);
  ValueMap radius = dictionaryOf(entry("emitterType", "<integer>1</integer>"));
  ASSERT_TRUE(system->initWithDictionary(radius));
  EXPECT_EQ(system->getEndRadiusVar(), 0.0f) << "an absent minRadiusVariance replaces an earlier value";
  EXPECT_EQ(system->getYFlip(), 1);

  // Loads a second description into the same system, which shows that the 1 seen before was a
  // fallback and not a fixed value.
  ValueMap flipped = dictionaryOf(entry("yCoordFlipped", "<integer>-1</integer>"));
  ASSERT_TRUE(system->initWithDictionary(flipped));
  EXPECT_EQ(system->getYFlip(), -1);
}

// Which fixture image a texture name resolves to, given where the list was.
TEST_F(ParticlePlistTest, TheTextureIsLookedForBesideTheList) {
  // With a directory given, only the last part of the texture name counts: "img/fire.png" in "fx/"
  // becomes fx/fire.png, and "fx/fire.png" does not become fx/fx/fire.png. Without one, the name
  // is searched for as written.
  struct Case {
    const char* dirname;
    const char* textureFileName;
    const char* expected;  // fixture under particles/, or null for no texture
  };
  const std::string fx = gxtest::dataPath("particles/fx/");
  for (const Case& c : {Case{"fx/", "fire.png", "fx/fire.png"}, Case{"fx/", "img/fire.png", "fx/fire.png"},
                        Case{"fx/", "fx/fire.png", "fx/fire.png"}, Case{"", "fire.png", "fire.png"},
                        Case{"", "img/fire.png", "img/fire.png"}, Case{"", "none.png", nullptr}}) {
    ValueMap description =
        dictionaryOf(entry("textureFileName", std::string("<string>") + c.textureFileName + "</string>"));
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
    // Succeeds even for none.png: a texture that cannot be found leaves the system without one but
    // does not make the description invalid.
    ASSERT_TRUE(system->initWithDictionary(description, c.dirname));
    gx::Texture2D* expected = c.expected ? fixtureTexture(std::string("particles/") + c.expected) : nullptr;
    // The three fire.png fixtures are separate files and so separate textures, which makes a wrong
    // directory show up as a wrong pointer.
    EXPECT_EQ(system->getTexture(), expected) << c.dirname << " + " << c.textureFileName;
  }
}

TEST_F(ParticlePlistTest, AnEmbeddedImageStandsInForAMissingFileInBothForms) {
  ParticleSystemQuad* gzipPng = ParticleSystemQuad::create("embedded_png.plist");
  ParticleSystemQuad* zlibTiff = ParticleSystemQuad::create("embedded_tiff.bplist");
  ASSERT_NE(gzipPng, nullptr);
  ASSERT_NE(zlibTiff, nullptr);
  // Fatal checks, because the lines below read sizes through these pointers.
  ASSERT_NE(gzipPng->getTexture(), nullptr);
  ASSERT_NE(zlibTiff->getTexture(), nullptr);
  EXPECT_EQ(gzipPng->getTexture()->getPixelsWide(), 4);
  EXPECT_EQ(zlibTiff->getTexture()->getPixelsHigh(), 4);
  // Cached under the resolved texture name: "missing.png", and the empty name.
  EXPECT_EQ(cache()->getTextureForKey("missing.png"), gzipPng->getTexture());
  EXPECT_EQ(cache()->getTextureForKey(""), zlibTiff->getTexture());

  // A second list whose image (the magenta TIFF) goes under a name already cached gets the
  // cached texture.
  ValueMap sameKey =
      gx::FileUtils::getInstance()->getValueMapFromFile(gxtest::dataPath("particles/embedded_tiff.bplist"));
  // Replaces the texture name with the key under which the first system's image was just cached.
  // The name is looked up before the embedded data is used, so the image in this list is ignored.
  sameKey["textureFileName"] = gx::Value("missing.png");
  ParticleSystemQuad* second = ParticleSystemQuad::create(sameKey);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getTexture(), gzipPng->getTexture());
}

TEST_F(ParticlePlistTest, TheBlendFunctionReadSettlesWithTheTexture) {
  // A straight-alpha texture cached for img/fire.png (PNG files load premultiplied).
  std::vector<unsigned char> pixels(4 * 4 * 4, 200);
  // Raw RGBA data, 4 x 4 with 8 bits a channel, whose last argument declares the alpha as not
  // premultiplied. No PNG fixture could provide that.
  auto* image = new gx::Image();
  ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8, false));
  // Stored under the path that "img/fire.png" resolves to, and before any description is loaded,
  // so the loader finds this texture and does not read the file.
  gx::Texture2D* straight = cache()->addImage(image, gxtest::dataPath("particles/img/fire.png"));
  // Gives up the reference from new. The image is not needed once the texture exists.
  image->release();
  ASSERT_FALSE(straight->hasPremultipliedAlpha());

  struct Case {
    const char* texture;
    int source;
    int destination;
    BlendFunc expected;
    bool opacityModifyRGB;
  };
  // The pair 1/771 fits a premultiplied texture. It stays for fire.png but is exchanged for the
  // non-premultiplied blend with the straight-alpha one. The pair 770/1 is kept as read. The
  // opacity flag is set only in the premultiplied case.
  for (const Case& c : {Case{"img/fire.png", 1, 771, BlendFunc::ALPHA_NON_PREMULTIPLIED, false},
                        Case{"fire.png", 1, 771, BlendFunc::ALPHA_PREMULTIPLIED, true},
                        Case{"img/fire.png", 770, 1, BlendFunc::ADDITIVE, false}}) {
    ValueMap description = dictionaryOf(
        entry("blendFuncSource", "<integer>" + std::to_string(c.source) + "</integer>") +
        entry("blendFuncDestination", "<integer>" + std::to_string(c.destination) + "</integer>") +
        entry("textureFileName", std::string("<string>") + c.texture + "</string>"));
    ParticleSystemQuad* system = ParticleSystemQuad::create(description);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getBlendFunc(), c.expected) << c.texture << " " << c.source << "/" << c.destination;
    EXPECT_EQ(system->isOpacityModifyRGB(), c.opacityModifyRGB) << c.texture;
  }
}

TEST_F(ParticlePlistTest, ASystemInABatchReadsNoTextureKeys) {
  gx::ParticleBatchNode* batch =
      gx::ParticleBatchNode::createWithTexture(fixtureTexture("particles/fire.png"), 10);
  ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(4);
  ParticleSystemQuad* after = ParticleSystemQuad::createWithTotalParticles(2);
  // Joining the batch before the description is loaded is the point here: from then on the batch's
  // texture is the one that counts.
  batch->addChild(system);
  batch->addChild(after);
  // The texture name and the flip are valid and would take effect outside a batch, so their
  // absence from the result shows they were skipped. The count is still applied.
  ValueMap description = dictionaryOf(entry("maxParticles", "<integer>6</integer>") +
                                      entry("textureFileName", "<string>img/fire.png</string>") +
                                      entry("yCoordFlipped", "<integer>-1</integer>"));
  ASSERT_TRUE(system->initWithDictionary(description));
  EXPECT_EQ(system->getTexture(), nullptr);
  EXPECT_EQ(system->getYFlip(), 1);
  EXPECT_EQ(description.count("textureFileName"), 1u) << "present but not read";
  // The new count moved the range after it; the system still owns no quads.
  EXPECT_EQ(after->getAtlasIndex(), 6);
  EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 8);
  EXPECT_EQ(system->getQuads(), nullptr);
}

TEST_F(ParticlePlistTest, AMissingListGivesAnEmptySystemThatNeverEmits) {
  gxtest::LogCapture log;
  // A missing file is treated more mildly than a broken one: the caller gets a usable but empty
  // system, plus a log entry with the file's name.
  ParticleSystemQuad* system = ParticleSystemQuad::create("no/such.plist");
  ASSERT_NE(system, nullptr);
  EXPECT_TRUE(log.contains("no/such.plist"));
  EXPECT_EQ(system->getTotalParticles(), 0);
  EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
  EXPECT_EQ(system->getTexture(), nullptr);
  // A whole second passes, yet with a capacity of zero there is no record to emit into.
  system->update(1.0f);
  EXPECT_EQ(system->getParticleCount(), 0);
}

// Descriptions the loader refuses: the creation function gives null and the log says why.
TEST_F(ParticlePlistTest, BrokenDescriptionsAreRefusedWithAMessage) {
  struct Case {
    const char* name;
    std::string entries;
    const char* message;
  };
  // The messages quote the count after conversion, so the real 1e30 appears as 2147483647, the
  // largest int. The base64 text has six characters, which is not a multiple of four.
  const Case cases[] = {
      {"unknown emitter type", entry("emitterType", "<integer>2</integer>"), "emitterType 2"},
      {"negative count", entry("maxParticles", "<integer>-1</integer>"), "maxParticles -1"},
      {"huge count", entry("maxParticles", "<integer>2000000000</integer>"), "maxParticles 2000000000"},
      {"huge real count", entry("maxParticles", "<real>1e30</real>"), "maxParticles 2147483647"},
      {"incomplete base64", entry("textureImageData", "<string>QUJDR=</string>"), "not base64"},
  };
  for (const Case& c : cases) {
    gxtest::LogCapture log;
    // Built inside the loop because loading may add keys to the map, and each case should start
    // from its own entries alone.
    ValueMap description = dictionaryOf(c.entries);
    EXPECT_EQ(ParticleSystemQuad::create(description), nullptr) << c.name;
    EXPECT_TRUE(log.contains(c.message)) << c.name;
  }
}

TEST_F(ParticlePlistTest, BrokenEmbeddedImagesAreRefusedWithAMessage) {
  struct Case {
    const char* file;
    const char* message;
  };
  // The limit is shared by the whole process, so it is saved here and put back at the end.
  // Otherwise later tests would run with the lower one.
  const size_t limit = gx::ZipUtils::getInflateLimit();
  gx::ZipUtils::setInflateLimit(1024 * 1024);  // below the 4 MiB the bomb inflates to
  for (const Case& c :
       {Case{"not_zlib.plist", "cannot be inflated"}, Case{"bomb.plist", "cannot be inflated"},
        Case{"not_image.plist", "cannot be decoded"}, Case{"truncated_png.plist", "cannot be decoded"}}) {
    // The message tells which stage failed. The first two files stop at decompression, and the
    // last two get past it but do not yield an image.
    gxtest::LogCapture log;
    EXPECT_EQ(ParticleSystemQuad::create(c.file), nullptr) << c.file;
    EXPECT_TRUE(log.contains(c.message)) << c.file;
  }
  // Always reached, because the loop uses only non-fatal checks. An ASSERT there would return
  // early and leave the lowered limit in force.
  gx::ZipUtils::setInflateLimit(limit);
}

TEST_F(ParticlePlistTest, AFileThatHoldsNoDescriptionIsRefused) {
  const std::string path = gxtest::scratchDir("particle_plist") + "/corrupt.plist";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // The text breaks off inside the count, with the integer, dict and plist tags still open, so the
  // parser gets no complete dictionary.
  std::fputs("<?xml version=\"1.0\"?><plist><dict><key>maxParticles</key><integer>4", file);
  // Closing writes out the buffered text, so it has to happen before the loader opens the same
  // path.
  std::fclose(file);
  gxtest::LogCapture log;
  // Unlike a missing list, a file that exists but cannot be parsed gives null, so callers must
  // check the result.
  EXPECT_EQ(ParticleSystemQuad::create(path), nullptr);
  EXPECT_TRUE(log.contains("holds no emitter description"));
}

}  // namespace
