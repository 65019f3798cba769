// Clip curves, and the mixer that puts the playing clips onto the model's transforms: layers,
// weights, mixing roots and cross-fades.
#include <gtest/gtest.h>

#include "platform/anim/Animation.h"
#include "platform/anim/AnimationMixer.h"
#include "platform/anim/ClipCurves.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

TEST(ClipCurves, SamplesLinearlyAndHoldsTheEnds) {
    ClipCurves c;
    // The keys are added in the order 1, 0, 2 on purpose: sampling has to work in order of time,
    // whatever the order of the calls.
    c.SetPosition("Leg", 1, Vector3(2, 0, 0)).SetPosition("Leg", 0, Vector3(0, 0, 0)).SetPosition("Leg", 2, Vector3(2, 4, 0));
    const auto& keys = c.find("Leg")->position;
    struct Case {
        float t;
        // Between two keys the value is interpolated: 0.5 lies halfway from (0, 0, 0) to (2, 0,
        // 0), and 1.5 halfway from (2, 0, 0) to (2, 4, 0). The times -1 and 9 fall outside the
        // keys and get the first and the last value.
        Vector3 v;
    } cases[] = {{-1, {0, 0, 0}}, {0, {0, 0, 0}}, {0.5f, {1, 0, 0}}, {1.5f, {2, 2, 0}}, {2, {2, 4, 0}}, {9, {2, 4, 0}}};
    for (const Case& k : cases) EXPECT_EQ(*ClipCurves::Sample(keys, k.t), k.v) << k.t;
    EXPECT_FLOAT_EQ(c.duration(), 2);
    EXPECT_FALSE(ClipCurves::Sample(c.find("Leg")->rotation, 1)) << "an unkeyed channel gives nothing";
    c.SetRotation("Arm", 0, Quaternion::identity()).SetRotation("Arm", 1, Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(*ClipCurves::Sample(c.find("Arm")->rotation, 0.5f), Quaternion::Euler(0, 45, 0));
    // With no length given, the clip takes that of its curves. The last key of Leg at 2 decides
    // it, as Arm ends at 1.
    EXPECT_FLOAT_EQ(AnimationClip::CreateWithCurves("x", std::make_shared<ClipCurves>(c))->length(), 2);
}

// A model: Spine/ShoulderR/Hand, Spine/HeadBone and LegL below the animated object.
struct Mixer : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    GameObject* model = nullptr;
    Animation* anim = nullptr;
    AnimationMixer* mixer = nullptr;
    Transform* leg = nullptr;
    Transform* shoulder = nullptr;
    Transform* hand = nullptr;
    Transform* head = nullptr;

    // Builds a clip that holds one angle. Two equal keys at 0 and 1 give it a length to loop over,
    // and any time in between samples the same rotation, so the tests below need not care where
    // the clip stands.
    static std::shared_ptr<const AnimationClip> hold(const char* name, std::initializer_list<const char*> paths,
                                                     float degrees) {
        auto c = std::make_shared<ClipCurves>();
        for (const char* p : paths) c->SetRotation(p, 0, Quaternion::Euler(degrees, 0, 0)).SetRotation(p, 1, Quaternion::Euler(degrees, 0, 0));
        return AnimationClip::CreateWithCurves(name, c, -1, WrapMode::Loop);
    }
    Mixer() {
        model = &app.createObject("Model");
        // The names and parents here must match the curve paths below. A path starts under the
        // object that carries the Animation, so it does not contain Model itself.
        GameObject& spine = app.createObject("Spine", model);
        GameObject& s = app.createObject("ShoulderR", &spine);
        hand = &app.createObject("Hand", &s).transform();
        head = &app.createObject("HeadBone", &spine).transform();
        leg = &app.createObject("LegL", model).transform();
        shoulder = &s.transform();
        anim = &model->AddComponent<Animation>();
        mixer = &model->AddComponent<AnimationMixer>();
        anim->AddClip(hold("walk", {"LegL", "Spine/ShoulderR", "Spine/ShoulderR/Hand"}, 20));
        anim->AddClip(hold("run", {"LegL", "Spine/ShoulderR", "Spine/ShoulderR/Hand"}, 60));
        // The clip keys the leg as well, so that it is the mixing transform that keeps it off the
        // legs and not a missing curve.
        anim->AddClip(hold("aim", {"Spine/ShoulderR", "Spine/ShoulderR/Hand", "LegL"}, -40));
        anim->state("walk")->layer = 1;
        anim->state("run")->layer = 1;
        anim->state("aim")->layer = 4;
        anim->state("aim")->AddMixingTransform(*shoulder);
    }
    // The clips turn about the X axis alone, so for the positive angles of walk and run the
    // distance from identity equals the clip's degrees.
    static float pitch(const Transform* t) { return Quaternion::Angle(Quaternion::identity(), t->localRotation); }
};

TEST_F(Mixer, AnArmClipOnAHigherLayerDrivesOnlyItsMixingHierarchy) {
    anim->Play("walk");
    anim->Play("aim");
    app.frame(0.02f);
    EXPECT_NEAR(pitch(leg), 20, 0.1f) << "the legs keep the walk at full weight";
    EXPECT_EQ(shoulder->localRotation, Quaternion::Euler(-40, 0, 0));
    EXPECT_EQ(hand->localRotation, Quaternion::Euler(-40, 0, 0)) << "the mixing root counts with its children";
    EXPECT_EQ(head->localRotation, Quaternion::identity()) << "a transform no clip drives stays as it is";

    // The recursive entry is taken out before the same transform is added again without its
    // children. The hand then falls back from -40 to the 20 degrees of the walk, although aim
    // still keys it.
    anim->state("aim")->RemoveMixingTransform(*shoulder);
    anim->state("aim")->AddMixingTransform(*shoulder, /*recursive=*/false);
    app.frame(0.02f);
    EXPECT_EQ(shoulder->localRotation, Quaternion::Euler(-40, 0, 0));
    EXPECT_EQ(hand->localRotation, Quaternion::Euler(20, 0, 0)) << "a non-recursive root leaves its children to the walk";
}

TEST_F(Mixer, ACrossFadeBlendsThePoseOfTheLayer) {
    anim->Play("walk");
    app.frame(0.02f);
    anim->CrossFade("run", 0.2f);
    app.frame(0.1f);  // halfway: both at weight 0.5
    EXPECT_NEAR(anim->state("run")->weight, 0.5f, 1e-4f);
    // The layer's pose is the weighted mix of its two clips: 0.5 * 20 + 0.5 * 60 = 40 degrees. The
    // ten frames that follow last 0.5 s, well past the rest of the fade, so run alone remains.
    EXPECT_NEAR(pitch(leg), 40, 0.2f);
    app.frames(10, 0.05f);
    EXPECT_NEAR(pitch(leg), 60, 0.1f);
    EXPECT_FALSE(anim->IsPlaying("walk"));
}

TEST_F(Mixer, StoppedClipsLeaveTheLastPoseAndAdditiveClipsAddTheirChange) {
    anim->Play("walk");
    app.frame(0.02f);
    anim->Stop();
    app.frame(0.02f);
    EXPECT_NEAR(pitch(leg), 20, 0.1f) << "nothing plays: the transforms stay where they were";
    EXPECT_TRUE(mixer->pose().empty());

    auto c = std::make_shared<ClipCurves>();
    c->SetPosition("Spine/HeadBone", 0, Vector3(0, 0, 0)).SetPosition("Spine/HeadBone", 1, Vector3(0, 1, 0));
    AnimationState& bob = anim->AddClip(AnimationClip::CreateWithCurves("bob", c, -1, WrapMode::ClampForever));
    bob.blendMode = AnimationBlendMode::Additive;
    bob.layer = 2;
    // A rest position off the origin tells adding from replacing: a replacing clip would end at
    // (0, 1, 0).
    head->localPosition = Vector3(3, 0, 0);
    anim->Play("bob");
    // After 1.5 s the one-second clip is held at its last key, a change of (0, 1, 0). Adding that
    // to the already moved transform in each frame would make the head climb on.
    app.frames(30, 0.05f);
    EXPECT_EQ(head->localPosition, Vector3(3, 1, 0)) << "the change is added to the rest pose once, not every frame";
}

TEST_F(Mixer, ATransformReplacedUnderTheSamePathIsPosedInsteadOfTheOldOne) {
    anim->Play("walk");
    app.frame(0.02f);
    EXPECT_NEAR(pitch(leg), 20, 0.1f);
    app.Destroy(leg->gameObject());
    // Destruction takes effect at the end of a frame, so one has to pass before the new LegL is
    // made. The fixture's leg pointer must not be used from here on.
    app.frame(0.02f);
    Transform& newLeg = app.createObject("LegL", model).transform();
    app.frame(0.02f);
    EXPECT_NEAR(pitch(&newLeg), 20, 0.1f);
    EXPECT_NE(mixer->pose().find("LegL"), nullptr);
    // A count of three also shows that the old leg leaves no second entry behind.
    EXPECT_EQ(mixer->pose().bones().size(), 3u) << "the leg, the shoulder and the hand";
}

}  // namespace
}  // namespace bm
