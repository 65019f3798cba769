// The legacy clip player: wrap modes, play and stop by layer, cross-fades, queues and the
// layer weights of mixing.
#include <gtest/gtest.h>

#include "platform/anim/Animation.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// The members are destroyed in reverse order, so the App goes away while its temporary directory
// still exists. Idle is the one clip created as a loop; the others take the default mode, which
// plays them once.
struct Player : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    Animation* anim = nullptr;
    Player() {
        GameObject& g = app.createObject("Model");
        anim = &g.AddComponent<Animation>();
        anim->AddClip(AnimationClip::Create("Idle", 1.0f, WrapMode::Loop));
        anim->AddClip(AnimationClip::Create("Fire", 0.5f));
        anim->AddClip(AnimationClip::Create("Reload", 2.0f));
        anim->AddClip(AnimationClip::Create("Wave", 1.0f));
    }
    // The name must belong to a clip added above or to one the test adds itself, because the
    // pointer is dereferenced without a check.
    AnimationState& s(const char* name) { return *anim->state(name); }
};

TEST_F(Player, WrapModesAtTheEndOfTheClip) {
    struct Case {
        WrapMode mode;
        float speed;
        bool playing;
        float wrapped;
    } cases[] = {
        {WrapMode::Once, 1, false, 0},
        {WrapMode::Default, 1, false, 0},  // the clip's own mode, which is Once
        {WrapMode::Loop, 1, true, 0.3f},
        {WrapMode::PingPong, 1, true, 0.7f},
        {WrapMode::ClampForever, 1, true, 1.0f},
        {WrapMode::Once, -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " speed " << c.speed);
        AnimationState& w = s("Wave");
        // All cases share one state object, so Stop comes first: the expected times count from 0,
        // not from where the previous case left off.
        anim->Stop();
        w.wrapMode = c.mode;
        w.speed = c.speed;
        // A clip that runs backwards has to begin at its end. From 1.0 it moves by -1.1 to -0.1,
        // past the start, and that finishes it.
        if (c.speed < 0) w.time = 1.0f;
        anim->Play("Wave");
        // For the one-second clip, 1.3 s means 1.3 - 1 = 0.3 when looping and 2 - 1.3 = 0.7 on the
        // way back of a ping-pong. ClampForever holds 1.0 and still counts as playing, while Once
        // ends and reads 0.
        anim->Advance(c.speed < 0 ? 1.1f : 1.3f);
        EXPECT_EQ(anim->IsPlaying("Wave"), c.playing);
        EXPECT_NEAR(w.wrappedTime(), c.wrapped, 1e-4f);
    }
}

TEST_F(Player, PlayStopsTheOtherClipsOfItsLayerOnly) {
    s("Wave").layer = 1;
    anim->Play("Idle");
    anim->Play("Wave");
    // Fire and Idle were left on the same layer, so this ends Idle, but Wave on layer 1 plays on.
    // StopAll below reaches across the layers.
    anim->Play("Fire");
    EXPECT_FALSE(anim->IsPlaying("Idle"));
    EXPECT_TRUE(anim->IsPlaying("Wave"));
    EXPECT_TRUE(anim->IsPlaying("Fire"));
    EXPECT_EQ(s("Idle").time, 0.0f);
    anim->Play("Idle", PlayMode::StopAll);
    EXPECT_FALSE(anim->IsPlaying("Wave"));
    EXPECT_FALSE(anim->Play("Nothing"));
}

TEST_F(Player, CrossFadeFadesTheOthersOutAndStopsThem) {
    anim->Play("Idle");
    anim->CrossFade("Reload", 0.5f);
    anim->Advance(0.25f);
    EXPECT_NEAR(s("Reload").weight, 0.5f, 1e-4f);
    EXPECT_NEAR(s("Idle").weight, 0.5f, 1e-4f);
    EXPECT_TRUE(anim->IsPlaying("Idle"));
    // The fade has now run 0.55 s of its 0.5 s. The weight stops at exactly 1, and Idle is stopped
    // once it has faded out, although a loop would not end by itself.
    anim->Advance(0.3f);
    EXPECT_EQ(s("Reload").weight, 1.0f);
    EXPECT_FALSE(anim->IsPlaying("Idle"));
}

TEST_F(Player, QueuedCopiesPlayOneAfterAnotherWithTheirOwnSpeeds) {
    anim->Play("Fire");
    AnimationState* a = anim->PlayQueued("Wave");
    // Queueing the same clip twice gives two separate states, which is why their speeds can
    // differ. Both still answer to the name Wave in IsPlaying, but not while they wait.
    AnimationState* b = anim->PlayQueued("Wave");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    a->speed = 2;  // 0.5 s
    b->speed = 1;  // 1 s
    EXPECT_EQ(anim->queuedCount(), 2);
    EXPECT_FALSE(anim->IsPlaying("Wave"));
    anim->Advance(0.6f);  // Fire ends, the first copy starts
    EXPECT_TRUE(anim->IsPlaying("Wave"));
    EXPECT_EQ(anim->queuedCount(), 1);
    anim->Advance(0.6f);  // first copy ends after 0.5 s, the second starts
    EXPECT_EQ(anim->queuedCount(), 0);
    EXPECT_TRUE(anim->IsPlaying("Wave"));
    anim->Advance(1.1f);
    EXPECT_FALSE(anim->isPlaying());
    for (AnimationState* st : anim->states()) EXPECT_FALSE(st->isQueuedClone()) << "finished copies are dropped";
    // The copies made for the queue do not count as clips, so the four added by the fixture
    // remain.
    EXPECT_EQ(anim->GetClipCount(), 4);
}

TEST_F(Player, CrossFadeQueuedStartsTheFadeBeforeTheOthersEnd) {
    anim->Play("Fire");
    // A queued fade overlaps the tail of the running clip and does not wait for its end. Fire
    // lasts 0.5 s, so a fade of 0.2 s can begin once 0.3 s have passed.
    AnimationState* q = anim->CrossFadeQueued("Reload", 0.2f);
    anim->Advance(0.2f);
    EXPECT_FALSE(q->enabled) << "0.3 s left is more than the fade";
    anim->Advance(0.15f);
    EXPECT_TRUE(q->enabled) << "0.15 s left: the fade begins";
    EXPECT_TRUE(anim->IsPlaying("Fire"));
    EXPECT_LT(q->weight, 1.0f);
}

TEST_F(Player, QueueWaitsForeverBehindALoop) {
    anim->Play("Idle");
    anim->PlayQueued("Fire");
    anim->Advance(5);
    EXPECT_FALSE(anim->IsPlaying("Fire"));
    // PlayNow does not wait for Idle, which as a loop would hold the queue up without end. The
    // Stop that follows leaves the queue empty too.
    anim->PlayQueued("Wave", QueueMode::PlayNow);
    EXPECT_TRUE(anim->IsPlaying("Wave"));
    anim->Stop();
    EXPECT_EQ(anim->queuedCount(), 0);
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(Player, SettingTheWrapModeAppliesToEveryState) {
    anim->setWrapMode(WrapMode::Once);
    for (AnimationState* st : anim->states()) EXPECT_EQ(st->wrapMode, WrapMode::Once);
    anim->Play("Idle");
    anim->Advance(1.1f);
    EXPECT_FALSE(anim->IsPlaying("Idle")) << "the player's mode overrides the clip's Loop";
    // The mode set on the player also reaches clips added afterwards.
    EXPECT_EQ(anim->AddClip(AnimationClip::Create("New", 1)).wrapMode, WrapMode::Once);
}

TEST_F(Player, HigherLayersTakeTheirWeightFirst) {
    s("Wave").layer = 1;
    anim->Play("Idle");
    anim->Blend("Wave", 0.25f, 0);
    anim->Blend("Fire", 1.0f, 0);  // same layer as Idle: their sum of 2 is normalised
    // Layer 1 takes 0.25 first and leaves 0.75 for the layer below. Idle and Fire each weigh 1
    // there, so each gets 0.75 / 2 = 0.375. The fade time of 0 lets the weights count without an
    // Advance.
    auto weights = anim->blendWeights();
    ASSERT_EQ(weights.size(), 3u);
    float total = 0;
    for (auto& [state, w] : weights) {
        total += w;
        const float expected = state->name() == "Wave" ? 0.25f : 0.375f;
        EXPECT_NEAR(w, expected, 1e-5f);
    }
    EXPECT_NEAR(total, 1.0f, 1e-5f);
}

TEST_F(Player, PlaysItsDefaultClipAtStartAndAdvancesWithTheFrames) {
    GameObject& g = app.createObject("Other");
    auto& a = g.AddComponent<Animation>();
    a.clip = AnimationClip::Create("Spin", 1.0f, WrapMode::Loop);
    app.frames(10, 0.05f);
    EXPECT_TRUE(a.IsPlaying("Spin"));  // started and advanced in the first frame
    // Ten frames of 0.05 s give 0.5 s, so the first frame counts in full. Setting the clip field
    // is enough here, without AddClip.
    EXPECT_NEAR(a.state("Spin")->time, 0.5f, 1e-4f);
    app.time().timeScale = 0;
    app.frames(5, 0.05f);
    EXPECT_NEAR(a.state("Spin")->time, 0.5f, 1e-4f) << "paused";
}

TEST_F(Player, CopiedObjectsKeepTheirClips) {
    anim->Play("Fire");
    anim->PlayQueued("Wave");
    GameObject& copy = app.Instantiate(anim->gameObject());
    auto* a = copy.GetComponent<Animation>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetClipCount(), 4);
    // The copy gets the clips but not the waiting Wave: a queued state carried over would make
    // five states.
    EXPECT_EQ(a->queuedCount(), 0);
    EXPECT_EQ(a->states().size(), 4u);
}

}  // namespace
}  // namespace bm
