// Every sound of the game goes through the stored channel volumes: the master volume and each
// channel's volume and mute reach the mixer's output at once, and again after a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "frontend/AudioChannels.h"
#include "frontend/AudioManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

using CG = ChannelGroup;

struct AudioLaunch {
    std::unique_ptr<App> app;
    AudioSource* source = nullptr;

    explicit AudioLaunch(const std::filesystem::path& profile) {
        app = std::make_unique<App>(test::testOptions(profile));
        installAudio(*app);  // headless: the null device; the test pulls the mix itself
        AudioChannels::install(*app);
        std::vector<float> dc(48000, 0.5f);
        source = &app->createObject("Speaker").AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->clip = AudioClip::Create("dc", dc, 1, 48000);
        source->loop = true;
        app->frame(1.0f / 60.0f);
    }
    ~AudioLaunch() {
        if (app) app->flushStores();
    }
    // One sample of what the mixer would send to the device now.
    float heard() {
        std::vector<float> out(2 * 16, 0.0f);
        AudioSystem::of(*app).mixer().mix(out.data(), 16);
        return out[10];
    }
};

TEST(AudioChannelsTest, MasterAndChannelVolumesAndMuteReachTheMixerAtOnceAndPersist) {
    test::TempDir dir;
    {
        AudioLaunch l(dir.path());
        AudioManager::playAudio(l.source, CG::SFX);
        EXPECT_NEAR(l.heard(), 0.5f, 1e-6f);
        AudioManager::setVolume(*l.app, CG::MASTER, 0.5f);  // the options screen's slider
        EXPECT_NEAR(l.heard(), 0.25f, 1e-6f) << "heard at once, not at the next start";
        AudioManager::setVolume(*l.app, CG::SFX, 0.5f);
        EXPECT_NEAR(l.heard(), 0.125f, 1e-6f);
        AudioManager::setChannelOn(*l.app, CG::SFX, false);  // mute
        EXPECT_EQ(l.heard(), 0.0f);
        AudioManager::setChannelOn(*l.app, CG::SFX, true);
        EXPECT_NEAR(l.heard(), 0.25f, 1e-6f);
        // A sound that names no channel plays on SFX.
        l.source->Stop();
        l.source->channel = 0;
        l.source->Play();
        AudioManager::setVolume(*l.app, CG::SFX, 0.0f);
        EXPECT_EQ(l.heard(), 0.0f);
        // Music and dialog have their own volumes.
        AudioManager::setVolume(*l.app, CG::SFX, 1.0f);
        AudioManager::setVolume(*l.app, CG::MUSIC, 0.2f);
        l.source->Stop();
        AudioManager::playAudio(l.source, CG::MUSIC);
        EXPECT_NEAR(l.heard(), 0.5f * 0.5f * 0.2f, 1e-6f);
        l.app->frame(1.0f / 60.0f);  // the frame commits the settings
    }
    // The next start plays at the stored volumes from its first frame.
    AudioLaunch again(dir.path());
    EXPECT_FLOAT_EQ(AudioSystem::of(*again.app).mixer().masterVolume(), 0.5f);
    AudioManager::playAudio(again.source, CG::MUSIC);
    EXPECT_NEAR(again.heard(), 0.5f * 0.5f * 0.2f, 1e-6f);
}

}  // namespace
}  // namespace bm
