/*
 * Checks playback without a sound device and the arithmetic of the mixer. The fixture tests drive
 * an AudioSource through the frames of an App, which move the clip on in game time. The AudioMixer
 * tests use a mixer of their own: they start voices with play, call mix and read the samples. The
 * output is interleaved stereo, so a buffer holds two floats a frame and frame n starts at index 2
 * * n.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ClipGenerator.h"
#include "platform/core/App.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

// The fixture tests look at the length of the clip and not at its sound, so a plain tone will do.
std::shared_ptr<const AudioClip> clipOf(float seconds) { return ClipGenerator::tone(440, seconds); }

struct AudioFixture : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    AudioSource* source = nullptr;
    void SetUp() override {
        GameObject& g = app.createObject("Speaker");
        source = &g.AddComponent<AudioSource>();
        // Playing on awake is on unless switched off, and here a test must decide itself when the
        // source starts.
        source->playOnAwake = false;
    }
};

TEST_F(AudioFixture, HeadlessClipPlaysForItsLengthOfFrameTime) {
    source->clip = clipOf(0.5f);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    app.frames(4, 0.1f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.4f, 1e-3f);
    // The fifth frame brings the time to 0.5 s, the full length, and the clip ends in that same
    // frame.
    app.frames(1, 0.1f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(AudioSystem::of(app).hasDevice());
}

TEST_F(AudioFixture, PitchLoopAndStopChangeTheLifeCycle) {
    source->clip = clipOf(0.5f);
    source->pitch = 2.0f;
    source->Play();
    app.frames(3, 0.1f);  // 0.6 s of clip at double speed: past the end
    EXPECT_FALSE(source->isPlaying());

    source->pitch = 1.0f;
    source->loop = true;
    // Play starts the finished clip again from 0. After 0.7 s the loop has gone round once and
    // stands at 0.7 - 0.5 = 0.2.
    source->Play();
    app.frames(7, 0.1f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2f, 1e-3f);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioFixture, OneShotsOverlapAndKeepTheSourcePlaying) {
    // The first shot sounds from 0 to 0.3 s, the second from 0.2 to 0.5 s. Hence two voices after
    // two frames, one after three and none after five. The source counts as playing while one of
    // them sounds, though it has no clip of its own.
    auto shot = clipOf(0.3f);
    source->PlayOneShot(shot);
    app.frames(2, 0.1f);
    source->PlayOneShot(shot);  // the first is still sounding
    EXPECT_EQ(AudioSystem::of(app).mixer().voiceCount(), 2u);
    app.frames(1, 0.1f);
    EXPECT_EQ(AudioSystem::of(app).mixer().voiceCount(), 1u);
    EXPECT_TRUE(source->isPlaying());
    app.frames(2, 0.1f);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioFixture, PlayOnAwakeAndDisablingTheObjectStartAndStopTheClip) {
    GameObject& g = app.createObject("Ambience");
    // The object is switched off before the component is added. On an active object the source
    // would awake inside AddComponent, before its clip could be set.
    g.SetActive(false);
    auto& s = g.AddComponent<AudioSource>();
    s.clip = clipOf(2.0f);
    EXPECT_FALSE(s.isPlaying());
    g.SetActive(true);
    EXPECT_TRUE(s.isPlaying());
    g.SetActive(false);
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioMixerTest, MixSumsVoicesWithVolumesAndTheListenerVolume) {
    AudioMixer mixer(44100);
    // A constant signal makes every output sample predictable. The clip has the mixer's own rate,
    // so at pitch 1 one clip frame gives one output frame.
    std::vector<float> ones(100, 0.5f);
    auto clip = AudioClip::Create("dc", ones, 1, 44100);
    mixer.play(clip, {0.5f, 1.0f, false});
    mixer.play(clip, {1.0f, 1.0f, false});
    mixer.setMasterVolume(0.5f);
    std::vector<float> out(2 * 10, 0.0f);
    mixer.mix(out.data(), 10);
    for (float s : out) EXPECT_NEAR(s, (0.25f + 0.5f) * 0.5f, 1e-5f);
    // The mix advances the voices by the same rule as the null device: 100 frames end the clip.
    std::vector<float> rest(2 * 200, 0.0f);
    // Ten of the 100 clip frames are used up, so the voices have 90 left: frame 85 of this buffer
    // still sounds, frame 150 lies behind the end.
    mixer.mix(rest.data(), 200);
    EXPECT_EQ(mixer.voiceCount(), 0u);
    EXPECT_NEAR(rest[2 * 85], 0.375f, 1e-5f);  // clip frame 95
    EXPECT_EQ(rest[2 * 150], 0.0f);
}

// The mixer's output for a known clip (a 440 Hz sine of amplitude 0.8): volume 0 is silence and
// 0.5 halves every sample, for the master volume, a channel's volume and the voice's own volume.
TEST(AudioMixerTest, VolumesScaleTheOutputOfAKnownClip) {
    constexpr int kRate = 48000, kFrames = 960;
    // The clip is twice as long as the mixed block, so its end cannot fall into the samples
    // compared.
    std::vector<float> sine(kFrames * 2);
    for (int i = 0; i < kFrames * 2; ++i) sine[i] = 0.8f * std::sin(2.0f * 3.14159265f * 440.0f * i / kRate);
    auto clip = AudioClip::Create("sine", sine, 1, kRate);
    // A new mixer for each call starts the voice at clip frame 0, so two outputs can be compared
    // sample by sample. The channel volume is set on channel 3, whichever channel the voice uses.
    auto mixOnce = [&](float master, float channelVolume, float voiceVolume, int channel) {
        AudioMixer mixer(kRate);
        mixer.setMasterVolume(master);
        mixer.setChannelVolume(3, channelVolume);
        VoiceParams params{voiceVolume, 1.0f, false};
        params.channel = channel;
        mixer.play(clip, params);
        std::vector<float> out(2 * kFrames, 0.0f);
        mixer.mix(out.data(), kFrames);
        return out;
    };
    const std::vector<float> full = mixOnce(1, 1, 1, 3);
    float peak = 0;
    for (float s : full) peak = std::max(peak, std::fabs(s));
    // Shows that the reference is loud. If it were silent, most comparisons below would pass
    // without proving anything.
    ASSERT_NEAR(peak, 0.8f, 0.01f);
    struct Case {
        const char* what;
        float master, channel, voice;
        int voiceChannel;
        float factor;
    };
    // The volumes multiply, so master and channel at 0.5 give 0.25. In the last case channel 3 is
    // muted but the voice plays on channel 2, and its factor stays 1.
    for (const Case& c : {Case{"master 0", 0, 1, 1, 3, 0}, Case{"master 0.5", 0.5f, 1, 1, 3, 0.5f},
                          Case{"channel 0", 1, 0, 1, 3, 0}, Case{"channel 0.5", 1, 0.5f, 1, 3, 0.5f},
                          Case{"voice 0.5", 1, 1, 0.5f, 3, 0.5f}, Case{"master and channel 0.5", 0.5f, 0.5f, 1, 3, 0.25f},
                          Case{"another channel muted", 1, 0, 1, 2, 1}}) {
        SCOPED_TRACE(c.what);
        const std::vector<float> out = mixOnce(c.master, c.channel, c.voice, c.voiceChannel);
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (c.factor == 0) ASSERT_EQ(out[i], 0.0f) << i;  // silence, exactly
            else ASSERT_NEAR(out[i], full[i] * c.factor, 1e-6f) << i;
        }
    }
    // Volumes that are not numbers are silence, not noise.
    EXPECT_EQ(mixOnce(std::nanf(""), 1, 1, 3)[100], 0.0f);
}

TEST(AudioMixerTest, GeneratedClipsAreShortDeterministicAndInRange) {
    struct Case {
        std::shared_ptr<const AudioClip> a, b;
        float maxLength;
    } cases[] = {
        {ClipGenerator::shot(3), ClipGenerator::shot(3), 0.5f},
        {ClipGenerator::step(3), ClipGenerator::step(3), 0.2f},
        {ClipGenerator::click(), ClipGenerator::click(), 0.05f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.a);
        // The two clips come from separate calls with the same arguments, so equal data means the
        // generator depends on nothing else. Different seeds must give different shots, as checked
        // below.
        EXPECT_EQ(c.a->data(), c.b->data());
        EXPECT_LE(c.a->length(), c.maxLength);
        float peak = 0;
        for (float s : c.a->data()) peak = std::max(peak, std::fabs(s));
        // The lower bound rules out a silent clip, which would pass the upper one.
        EXPECT_GT(peak, 0.05f);
        EXPECT_LE(peak, 1.0f);
    }
    EXPECT_NE(ClipGenerator::shot(1)->data(), ClipGenerator::shot(2)->data());
    // Create returns null for an empty sample list, and likewise for a single sample meant for
    // three channels.
    EXPECT_FALSE(AudioClip::Create("bad", {}, 1, 44100));
    EXPECT_FALSE(AudioClip::Create("bad", {0.1f}, 3, 44100));
}

TEST_F(AudioFixture, ListenerVolumeIsPerAppAndClamped) {
    test::TempDir other;
    App b(test::testOptions(other.path()));
    AudioListener::setVolume(app, 0.3f);
    EXPECT_FLOAT_EQ(AudioListener::volume(app), 0.3f);
    EXPECT_FLOAT_EQ(AudioListener::volume(b), 1.0f);
    AudioListener::setVolume(app, 4.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(app), 1.0f);
    // A paused listener halts the clock of every source.
    source->clip = clipOf(0.5f);
    source->Play();
    AudioListener::setPaused(app, true);
    // One second of frames would end this half-second clip. While paused the source still counts
    // as playing, and its time stays at 0.
    app.frames(10, 0.1f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace bm
