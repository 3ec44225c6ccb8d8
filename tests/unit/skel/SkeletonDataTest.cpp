// The setup records and the pose: lookups, skins, the geometry computed at load (region
// corners and texture coordinates, mesh texture coordinates), the bone cache, world
// transforms with flips, and one- and two-bone IK.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SkelTestSupport.h"

using namespace skel;
using skeltest::readSkeleton;

namespace {

// The names are chosen to collide: bone "p" stands at index 1 and 6, and slot "s" appears twice.
// Both skins have an "a", but only the default one has "b". "tip" hangs below the constrained
// pair, while "other" and "target" are outside it. The target is 15 away from p, within the 20
// that the two bones can reach.
const char* const kChain = R"({
  "bones": [
    {"name": "root"},
    {"name": "p", "parent": "root", "x": 10, "length": 10},
    {"name": "q", "parent": "p", "x": 10, "length": 10},
    {"name": "tip", "parent": "q", "x": 10},
    {"name": "other", "parent": "root", "rotation": 30, "scaleX": 2},
    {"name": "target", "parent": "root", "x": 10, "y": 15},
    {"name": "p", "parent": "root"}
  ],
  "ik": [{"name": "reach", "bones": ["p", "q"], "target": "target"}],
  "slots": [{"name": "s", "bone": "root", "attachment": "a"}, {"name": "s", "bone": "p"}],
  "skins": {"default": {"s": {"a": {}, "b": {}}}, "extra": {"s": {"a": {"x": 3}}}}
})";

// The factor is 180 / pi; the runtime keeps rotations in degrees while std::atan2 returns radians.
float degrees(float radians) { return radians * 57.295776f; }

TEST(SkeletonData, ANameThatOccursTwiceIsFoundAtItsFirstPlace) {
  skeltest::DataPtr data = readSkeleton(kChain);
  ASSERT_NE(data, nullptr);
  // The search runs from the front, so the second "p" at index 6 cannot be reached by name. A
  // missing name gives -1 from the index lookups and null from the pointer lookups.
  EXPECT_EQ(spSkeletonData_findBoneIndex(data.get(), "p"), 1);
  EXPECT_EQ(spSkeletonData_findBone(data.get(), "p"), data->bones[1]);
  EXPECT_EQ(spSkeletonData_findSlotIndex(data.get(), "s"), 0);
  EXPECT_EQ(spSkeletonData_findBoneIndex(data.get(), "nobody"), -1);
  EXPECT_EQ(spSkeletonData_findSkin(data.get(), "none"), nullptr);
  EXPECT_EQ(data->defaultSkin, spSkeletonData_findSkin(data.get(), "default"));
}

TEST(SkeletonData, TheLaterAttachmentOfOneSlotAndNameWins) {
  // No skeleton is needed, because to the skin a slot is just a number that forms the key together
  // with the name. Both parts have to match for a hit. The test disposes the skin alone and leaves
  // the attachments to it.
  spSkin* skin = spSkin_create("skin");
  spAttachment* first = spRegionAttachment_create("first");
  spAttachment* second = spRegionAttachment_create("second");
  spSkin_addAttachment(skin, 2, "key", first);
  spSkin_addAttachment(skin, 2, "key", second);
  EXPECT_EQ(spSkin_getAttachment(skin, 2, "key"), second);
  EXPECT_EQ(spSkin_getAttachment(skin, 3, "key"), nullptr);
  EXPECT_EQ(spSkin_getAttachment(skin, 2, "other"), nullptr);
  spSkin_dispose(skin);
}

TEST(SkeletonData, ARegionTurnedAQuarterHasItsCornersTurnedCounterClockwiseAboutItsPlace) {
  spRegionAttachment* region = spRegionAttachment_create("r");
  // Equal region and original sizes mean no stripped border, and a drawn size of 16 means no
  // scaling. The corners therefore lie exactly 8 from (5, 7).
  region->regionWidth = region->regionHeight = region->regionOriginalWidth = region->regionOriginalHeight = 16;
  region->width = region->height = 16;
  region->x = 5;
  region->y = 7;
  spRegionAttachment_updateOffset(region);
  // This copy is needed because the next update overwrites the offsets in place.
  const std::vector<float> upright(region->offset, region->offset + 8);
  region->rotation = 90;
  spRegionAttachment_updateOffset(region);
  // A quarter turn counter-clockwise takes (px, py) to (-py, px). Corner 1 starts at (-8, -8) from
  // the centre, becomes (8, -8) and ends at (13, -1). The tolerance covers the cosine of 90
  // degrees, which is not exactly 0 in floating point.
  for (int i = 0; i < 8; i += 2) {
    const float px = upright[i] - 5, py = upright[i + 1] - 7;  // corner about (x, y)
    EXPECT_NEAR(region->offset[i], 5 - py, 1e-4) << "corner " << i / 2 + 1;
    EXPECT_NEAR(region->offset[i + 1], 7 + px, 1e-4) << "corner " << i / 2 + 1;
  }
  EXPECT_FLOAT_EQ(upright[0], -3);  // corner 1 is the bottom left
  EXPECT_FLOAT_EQ(upright[1], -1);
  spAttachment_dispose(region);
}

TEST(SkeletonData, RegionTextureCoordinatesFollowTheCornerTable) {
  spRegionAttachment* region = spRegionAttachment_create("r");
  struct Case {
    int rotate;
    float uvs[8];
  };
  // The upright corners take (u, v2), (u, v), (u2, v), (u2, v2). In the rotated case each corner
  // takes the pair of the one before it, so corner 1 gets (u2, v2), which belonged to corner 4.
  const Case cases[] = {{0, {0.1f, 0.4f, 0.1f, 0.2f, 0.3f, 0.2f, 0.3f, 0.4f}},
                        {1, {0.3f, 0.4f, 0.1f, 0.4f, 0.1f, 0.2f, 0.3f, 0.2f}}};
  for (const Case& c : cases) {
    spRegionAttachment_setUVs(region, 0.1f, 0.2f, 0.3f, 0.4f, c.rotate);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->uvs[i], c.uvs[i]) << "rotate " << c.rotate << " at " << i;
  }
  spAttachment_dispose(region);
}

TEST(SkeletonData, ARotatedMeshTakesUFromTheStoredVAndMirrorsV) {
  spMeshAttachment* mesh = spMeshAttachment_create("m");
  const float regionUVs[4] = {0.25f, 0.75f, 1, 0};
  // The count is of floats, not of points: 4 stands for two coordinate pairs, (0.25, 0.75) and (1,
  // 0).
  mesh->verticesCount = 4;
  mesh->regionUVs = spMalloc<float>(4);
  std::copy(regionUVs, regionUVs + 4, mesh->regionUVs);
  mesh->regionU = 0.5f;
  mesh->regionV = 0.25f;
  mesh->regionU2 = 1;
  mesh->regionV2 = 0.75f;
  // The result is worked out from the stored region coordinates, which stay untouched, so the
  // update can be run again after the rotation flag changes. The region is 0.5 wide and 0.5 high,
  // and the first point lands on (0.625, 0.625).
  spMeshAttachment_updateUVs(mesh);
  EXPECT_FLOAT_EQ(mesh->uvs[0], 0.5f + 0.25f * 0.5f);
  EXPECT_FLOAT_EQ(mesh->uvs[1], 0.25f + 0.75f * 0.5f);
  mesh->regionRotate = 1;
  spMeshAttachment_updateUVs(mesh);
  EXPECT_FLOAT_EQ(mesh->uvs[0], 0.5f + 0.75f * 0.5f);         // u from the stored v
  EXPECT_FLOAT_EQ(mesh->uvs[1], 0.25f + 0.5f - 0.25f * 0.5f);  // v mirrored in the region
  // The second pair is (1, 0): u = 0.5 + 0 * 0.5 and v = 0.75 - 1 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(mesh->uvs[2], 0.5f);
  EXPECT_FLOAT_EQ(mesh->uvs[3], 0.25f);
  spAttachment_dispose(mesh);
}

TEST(Skeleton, WithoutConstraintsTheCacheIsOneListInBoneOrder) {
  skeltest::DataPtr data = readSkeleton(R"({"bones": [{"name": "a"}, {"name": "b", "parent": "a"}, {"name": "c"}]})");
  ASSERT_NE(data, nullptr);
  // The skeleton's bones point into the data. Declaring the handle after the data's makes the
  // skeleton go first when the test ends; the other tests keep the same order.
  skeltest::SkeletonPtr skeleton(spSkeleton_create(data.get()));
  ASSERT_EQ(skeleton->boneCacheCount, 1);
  ASSERT_EQ(skeleton->boneCacheCounts[0], 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(skeleton->boneCache[0][i], skeleton->bones[i]);
}

TEST(Skeleton, AConstraintPutsItsParentBoneAndItsDescendantsInBothLists) {
  skeltest::DataPtr data = readSkeleton(kChain);
  ASSERT_NE(data, nullptr);
  skeltest::SkeletonPtr skeleton(spSkeleton_create(data.get()));
  ASSERT_EQ(skeleton->boneCacheCount, 2);
  std::vector<std::string> lists[2];
  for (int list = 0; list < 2; ++list) {
    for (int i = 0; i < skeleton->boneCacheCounts[list]; ++i) lists[list].push_back(skeleton->boneCache[list][i]->data->name);
  }
  // The first list holds all seven bones in data order. The second repeats only p and what hangs
  // below it, since those are the bones whose world transforms change once the constraint has
  // turned p and q. The later bone "p" is a child of the root and stays out.
  EXPECT_EQ(lists[0], (std::vector<std::string>{"root", "p", "q", "tip", "other", "target", "p"}));
  EXPECT_EQ(lists[1], (std::vector<std::string>{"p", "q", "tip"}));
}

TEST(Skeleton, FlipsMirrorTheRootAndNegateTheirRowOfEveryBone) {
  skeltest::DataPtr data = readSkeleton(R"({"bones": [{"name": "root", "x": 4, "y": 6, "rotation": 20},
      {"name": "child", "parent": "root", "x": 5, "rotation": 30, "scaleX": 2}]})");
  ASSERT_NE(data, nullptr);
  skeltest::SkeletonPtr skeleton(spSkeleton_create(data.get()));
  spSkeleton_updateWorldTransform(skeleton.get());
  // The bones are copied by value, because the next update writes its results into the same
  // records.
  std::vector<spBone> plain;
  for (int i = 0; i < skeleton->bonesCount; ++i) plain.push_back(*skeleton->bones[i]);
  skeleton->flipX = 1;
  spSkeleton_updateWorldTransform(skeleton.get());
  // The root moves from x = 4 to -4. The child must show exactly one negation too: applying the
  // flip again on top of its parent's would cancel it out.
  EXPECT_FLOAT_EQ(skeleton->root->worldX, -4);
  for (int i = 0; i < skeleton->bonesCount; ++i) {
    const spBone& bone = *skeleton->bones[i];
    EXPECT_FLOAT_EQ(bone.m00, -plain[i].m00);
    EXPECT_FLOAT_EQ(bone.m01, -plain[i].m01);
    EXPECT_FLOAT_EQ(bone.m10, plain[i].m10);
    EXPECT_FLOAT_EQ(bone.m11, plain[i].m11);
  }
  // The first flip is undone so that the second half sees the vertical one alone.
  skeleton->flipX = 0;
  skeleton->flipY = 1;
  spSkeleton_updateWorldTransform(skeleton.get());
  EXPECT_FLOAT_EQ(skeleton->root->worldY, -6);
  for (int i = 0; i < skeleton->bonesCount; ++i) {
    const spBone& bone = *skeleton->bones[i];
    EXPECT_FLOAT_EQ(bone.m00, plain[i].m00);
    EXPECT_FLOAT_EQ(bone.m10, -plain[i].m10);
    EXPECT_FLOAT_EQ(bone.m11, -plain[i].m11);
  }
}

TEST(Skeleton, AMissingSkinChangesNothing) {
  skeltest::DataPtr data = readSkeleton(kChain);
  ASSERT_NE(data, nullptr);
  skeltest::SkeletonPtr skeleton(spSkeleton_create(data.get()));
  // The slot was showing the default skin's "a" and now shows the one of "extra", a separate
  // object under the same name.
  ASSERT_EQ(spSkeleton_setSkinByName(skeleton.get(), "extra"), 1);
  spAttachment* shown = skeleton->slots[0]->attachment;
  EXPECT_EQ(shown, spSkin_getAttachment(spSkeletonData_findSkin(data.get(), "extra"), 0, "a"));
  // A failed lookup returns 0 and must leave both the active skin and the shown attachment in
  // place. A null name is not a failure: it returns 1 and clears the skin.
  EXPECT_EQ(spSkeleton_setSkinByName(skeleton.get(), "missing"), 0);
  EXPECT_EQ(skeleton->skin, spSkeletonData_findSkin(data.get(), "extra"));
  EXPECT_EQ(skeleton->slots[0]->attachment, shown);
  // An attachment the active skin lacks comes from the default skin.
  EXPECT_EQ(spSkeleton_getAttachmentForSlotIndex(skeleton.get(), 0, "b"), spSkin_getAttachment(data->defaultSkin, 0, "b"));
  EXPECT_EQ(spSkeleton_setSkinByName(skeleton.get(), nullptr), 1);
  EXPECT_EQ(skeleton->skin, nullptr);
}

TEST(Skeleton, TwoBoneIkWithAChildOfNoLengthTurnsOnlyTheChild) {
  // Bone q has no length, so there is no second side from which to form a triangle. The parent
  // keeps its own rotation, and the child gets 45 degrees, the direction of the target (10, 10)
  // seen from p's origin.
  skeltest::DataPtr data = readSkeleton(R"({"bones": [{"name": "root"}, {"name": "p", "parent": "root", "length": 10},
      {"name": "q", "parent": "p", "x": 10}, {"name": "t", "parent": "root", "x": 10, "y": 10}],
      "ik": [{"name": "k", "bones": ["p", "q"], "target": "t"}]})");
  ASSERT_NE(data, nullptr);
  skeltest::SkeletonPtr skeleton(spSkeleton_create(data.get()));
  spSkeleton_updateWorldTransform(skeleton.get());
  spBone* p = skeleton->bones[1];
  spBone* q = skeleton->bones[2];
  EXPECT_FLOAT_EQ(p->ikRotation, p->rotation);
  EXPECT_NEAR(q->ikRotation, degrees(std::atan2(10.0f, 10.0f)), 1e-3);
}

TEST(Skeleton, TwoBoneIkReachesItsTargetAndMixZeroRestoresTheLocalRotations) {
  skeltest::DataPtr data = readSkeleton(R"({"bones": [{"name": "root"}, {"name": "p", "parent": "root", "length": 10},
      {"name": "q", "parent": "p", "x": 10, "length": 10}, {"name": "t", "parent": "root", "x": 10, "y": 10}],
      "ik": [{"name": "k", "bones": ["p", "q"], "target": "t"}]})");
  ASSERT_NE(data, nullptr);
  skeltest::SkeletonPtr skeleton(spSkeleton_create(data.get()));
  spBone* p = skeleton->bones[1];
  spBone* q = skeleton->bones[2];
  // The local rotations are neither zero nor the solution, so the last two checks can tell
  // restored values from solved ones. The target is about 14.1 away, within the combined length of
  // 20.
  p->rotation = 12;
  q->rotation = -7;
  spSkeleton_updateWorldTransform(skeleton.get());
  // The tip of q lands on the target.
  float tipX, tipY;
  // The point (10, 0) in q's own space is its tip, because q is 10 long and extends along its x
  // axis.
  spBone_localToWorld(q, 10, 0, &tipX, &tipY);
  EXPECT_NEAR(tipX, 10, 1e-3);
  EXPECT_NEAR(tipY, 10, 1e-3);

  // The solved rotations are still stored from the previous update. With a mix of 0 the update has
  // to go back to the local values and not keep the old solution.
  skeleton->ikConstraints[0]->mix = 0;
  spSkeleton_updateWorldTransform(skeleton.get());
  EXPECT_FLOAT_EQ(p->ikRotation, 12);
  EXPECT_FLOAT_EQ(q->ikRotation, -7);
}

TEST(Skeleton, WorldVerticesOfARegionFollowTheBoneAndTheSkeletonOffset) {
  skeltest::DataPtr data = readSkeleton(R"({"bones": [{"name": "root", "x": 10, "rotation": 90}],
      "slots": [{"name": "s", "bone": "root", "attachment": "a"}],
      "skins": {"default": {"s": {"a": {"width": 16, "height": 16}}}}})");
  ASSERT_NE(data, nullptr);
  skeltest::SkeletonPtr skeleton(spSkeleton_create(data.get()));
  skeleton->x = 100;
  skeleton->y = 50;
  spSkeleton_updateWorldTransform(skeleton.get());
  // Four corners, each stored as x and then y.
  float vertices[8];
  auto* region = static_cast<spRegionAttachment*>(skeleton->slots[0]->attachment);
  ASSERT_NE(region, nullptr);
  spRegionAttachment_computeWorldVertices(region, skeleton->slots[0]->bone, vertices);
  // Corner 1 (-8, -8) turned a quarter: (8, -8), then moved by the bone and the skeleton.
  EXPECT_NEAR(vertices[0], 118, 1e-3);
  // The bone sits at y = 0, so this is -8 + 0 + 50; the x before it is 8 + 10 + 100.
  EXPECT_NEAR(vertices[1], 42, 1e-3);
}

}  // namespace

namespace {

TEST(Skeleton, ATwoBoneConstraintWhoseChildIsARootLeavesThePoseAlone) {
  // Neither p nor q has a parent, so q does not move with p and the pair forms no chain to solve.
  // Each bone must keep its own setup rotation, 0 and 5.
  skeltest::DataPtr data = readSkeleton(R"({"bones": [{"name": "p", "length": 10}, {"name": "q", "x": 10, "rotation": 5},
      {"name": "t", "x": 10, "y": 10}], "ik": [{"name": "k", "bones": ["p", "q"], "target": "t"}]})");
  ASSERT_NE(data, nullptr);
  skeltest::SkeletonPtr skeleton(spSkeleton_create(data.get()));
  spSkeleton_updateWorldTransform(skeleton.get());
  EXPECT_FLOAT_EQ(skeleton->bones[0]->ikRotation, 0);
  EXPECT_FLOAT_EQ(skeleton->bones[1]->ikRotation, 5);
}

}  // namespace
