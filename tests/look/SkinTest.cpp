// Skinning: the character recipe's skin is sound and follows its bones, and a skin that does not
// fit (as a hand-edited model file might give) is refused before it is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "content/generator/CharacterRecipe.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMesh.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

TEST(Skin, TheCharacterHasAtLeastFifteenBonesAndEveryPartIsSound) {
    const auto parts = art::makeCharacter();
    ASSERT_EQ(parts.size(), 3u);
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.skin->validate(), "");
        EXPECT_GE(p.skin->boneNames.size(), 15u);
        EXPECT_GT(p.skin->bindMesh->triangleCount(), 50u);
        EXPECT_TRUE(p.skin->bindMesh->valid());
    }
    const SkinData& s = *parts.front().skin;
    for (const char* bone : {"HeadBone", "HandL", "HandR", "FootL", "FootR", "KneeL", "ElbowR"})
        EXPECT_GE(art::boneIndex(s, bone), 0) << bone;
    EXPECT_EQ(art::bonePath(s, static_cast<std::size_t>(art::boneIndex(s, "HandR"))), "Hips/Spine/Chest/ShoulderR/ElbowR/HandR");
}

// Two bones one above the other and a vertex shared half and half between them.
std::shared_ptr<SkinData> twoBones() {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 1, 0}, {0, 2, 0}, {1, 1, 0}};
    mesh->normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    mesh->triangles = {0, 1, 2};
    auto s = std::make_shared<SkinData>();
    s->bindMesh = mesh;
    s->boneNames = {"Root", "Upper"};
    s->parents = {-1, 0};
    s->bindPoses = {Matrix4x4::identity(), Matrix4x4::Translate({0, 1, 0})};
    s->inverseBindPoses = {Matrix4x4::identity(), Matrix4x4::Translate({0, -1, 0})};
    s->joints = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    s->weights = {{0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    return s;
}

TEST(Skin, VerticesFollowTheirBonesByWeight) {
    test::TempDir dir;
    App app(test::testOptions(dir.path()));
    GameObject& model = app.createObject("Model");
    GameObject& root = app.createObject("Root", &model);
    GameObject& upper = app.createObject("Upper", &root);
    upper.transform().localPosition = Vector3(0, 1, 0);
    model.AddComponent<MeshRenderer>();
    auto& skin = model.AddComponent<SkinnedMesh>();
    auto data = twoBones();
    skin.skin = data;
    skin.bones = {Ref<GameObject>(root), Ref<GameObject>(upper)};
    // The upper bone turns a quarter about z: its own vertex swings round, the shared one half way.
    upper.transform().localRotation = Quaternion::Euler(0, 0, 90);
    skin.deform();
    const Mesh& m = *model.GetComponent<MeshRenderer>()->mesh;
    const Vector3 top = upper.transform().TransformPoint(Vector3(0, 1, 0));
    EXPECT_LT(Vector3::Distance(m.vertices[1], top), 1e-4f);
    EXPECT_LT(Vector3::Distance(m.vertices[0], Vector3(0, 1, 0)), 1e-4f) << "at the joint both bones agree";
    EXPECT_LT(Vector3::Distance(m.vertices[2], Vector3(1, 1, 0)), 1e-4f) << "the root's vertex stays";
    EXPECT_NEAR(m.normals[1].magnitude(), 1.0f, 1e-4f);
    // Moving the whole model moves nothing in its own space.
    model.transform().setPosition(Vector3(5, 0, 0));
    skin.deform();
    EXPECT_LT(Vector3::Distance(model.GetComponent<MeshRenderer>()->mesh->vertices[1], top), 1e-4f);
    // A bone gone leaves the mesh as it was drawn last.
    const Vector3 before = m.vertices[1];
    app.Destroy(upper);
    app.frames(1, 1.0f / 60);
    skin.deform();
    EXPECT_EQ(model.GetComponent<MeshRenderer>()->mesh->vertices[1], before);
}

TEST(Skin, ASkinThatDoesNotFitIsRefusedWithAReason) {
    const std::vector<std::pair<const char*, std::function<void(SkinData&)>>> cases = {
        {"influences do not match", [](SkinData& s) { s.weights.pop_back(); }},
        {"bone that does not exist", [](SkinData& s) { s.joints[2] = {7, 0, 0, 0}; }},
        {"bad weight", [](SkinData& s) { s.weights[0][1] = std::nanf(""); }},
        {"do not add up", [](SkinData& s) { s.weights[1] = {0.5f, 0.2f, 0, 0}; }},
        {"before its parent", [](SkinData& s) { s.parents = {1, 0}; }},
        {"differ in length", [](SkinData& s) { s.inverseBindPoses.pop_back(); }},
        {"no mesh", [](SkinData& s) { s.bindMesh.reset(); }},
    };
    EXPECT_EQ(twoBones()->validate(), "");
    for (const auto& [why, spoil] : cases) {
        auto s = twoBones();
        spoil(*s);
        EXPECT_NE(s->validate().find(why), std::string::npos) << why << ": " << s->validate();
    }
}

}  // namespace
}  // namespace bm
