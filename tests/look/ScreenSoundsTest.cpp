// The screens' sounds and the scenes' loops through the mixer, rendered offline: each of the
// menu's, the case opening's and the workshop's sounds is its own generated clip on the effects
// channel, the menu music plays on the music channel, the ambience on the effects channel, and
// each follows its channel's stored volume.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "content/Content.h"
#include "content/MapDefinition.h"
#include "content/ProceduralAssets.h"
#include "frontend/AudioManager.h"
#include "frontend/Navigation.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "platform/physics/PhysicsSystem.h"
#include "profile/CaseScreen.h"
#include "tests/fixtures/TestApp.h"

namespace bm::content {
namespace {

using CG = ChannelGroup;
constexpr float kDt = 1.0f / 60.0f;

class ScreenSounds : public ::testing::Test {
protected:
    test::TempDir dir;
    App app{test::testOptions(dir.path())};

    void SetUp() override {
        installAudio(app);  // the null device: the test pulls the mix itself
        installPhysics(app);
        registerContent(app);
    }
    // The left channel of the next `seconds` of the mix.
    std::vector<float> heard(float seconds = 0.3f) {
        std::vector<float> out(static_cast<std::size_t>(seconds * 48000) * 2, 0.0f);
        AudioSystem::of(app).mixer().mix(out.data(), static_cast<int>(out.size() / 2));
        std::vector<float> left;
        for (std::size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
        return left;
    }
    static float rms(const std::vector<float>& s) {
        double sum = 0;
        for (float v : s) sum += v * v;
        return static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, s.size()))));
    }
    static float difference(const std::vector<float>& a, const std::vector<float>& b) {
        std::vector<float> d(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
        return rms(d);
    }
    // What the event's generated clip sounds like, played alone on the effects channel.
    std::vector<float> reference(const std::string& event) {
        auto& source = app.createObject("Reference").AddComponent<AudioSource>();
        source.playOnAwake = false;
        source.channel = AudioManager::mixerChannel(CG::SFX);
        source.PlayOneShot(ProceduralAssets::of(app).sound(event));
        std::vector<float> out = heard();
        app.Destroy(source.gameObject());
        app.frame(kDt);
        return out;
    }
    GameObject* object(const std::string& name) {
        GameObject* found = nullptr;
        app.forEachObject([&](GameObject& g) {
            if (!found && g.name() == name && !g.isDestroyed()) found = &g;
            return !found;
        });
        return found;
    }
    // Each of a screen's sounds is its event's own clip, and nothing when effects are muted.
    void expectSounds(const std::function<void(const std::string&)>& play, const std::vector<std::pair<std::string, std::string>>& sounds) {
        AudioManager::setVolume(app, CG::MUSIC, 0);  // the music is checked on its own
        for (const auto& [name, event] : sounds) {
            SCOPED_TRACE(name);
            const std::vector<float> own = reference(event);
            ASSERT_GT(rms(own), 0.003f) << event << " is audible";
            play(name);
            const std::vector<float> got = heard();
            EXPECT_LT(difference(got, own), rms(own) * 0.01f) << "plays " << event;
            for (const auto& [other, otherEvent] : sounds)
                if (otherEvent != event) {
                    EXPECT_GT(difference(got, reference(otherEvent)), rms(own) * 0.3f) << "not " << otherEvent;
                }
            AudioManager::setVolume(app, CG::SFX, 0);
            play(name);
            EXPECT_EQ(rms(heard()), 0.0f) << "muted with the effects";
            AudioManager::setVolume(app, CG::SFX, 1);
        }
    }
};

TEST_F(ScreenSounds, TheMenuPlaysItsClicksOnTheEffectsAndItsMusicOnTheMusicChannel) {
    app.LoadSceneNow(kMenuBuildIndex);
    app.frame(kDt);
    GameObject* music = object("MenuMusic");
    ASSERT_TRUE(music);
    auto* source = music->GetComponent<AudioSource>();
    ASSERT_TRUE(source && source->isPlaying() && source->loop);
    EXPECT_EQ(source->clip, ProceduralAssets::of(app).sound("music/menu"));
    EXPECT_GT(rms(heard()), 0.003f);
    AudioManager::setVolume(app, CG::SFX, 0);
    EXPECT_GT(rms(heard()), 0.003f) << "the music is not an effect";
    AudioManager::setVolume(app, CG::SFX, 1);
    AudioManager::setVolume(app, CG::MUSIC, 0);
    EXPECT_EQ(rms(heard()), 0.0f) << "the music follows its own volume";

    Navigation* nav = nullptr;
    app.forEachObject([&](GameObject& g) {
        if (!nav) nav = g.GetComponent<Navigation>();
        return !nav;
    });
    ASSERT_TRUE(nav && nav->playSound);
    expectSounds(nav->playSound, {{"ButtonSound", "ui/click"}, {"Info", "ui/open"}});
}

TEST_F(ScreenSounds, TheCaseOpeningTicksAsItRollsAndSoundsTheDrop) {
    app.LoadSceneNow(kCaseOpeningBuildIndex);
    app.frame(kDt);
    CaseScreen* cases = nullptr;
    app.forEachObject([&](GameObject& g) {
        if (!cases) cases = g.GetComponent<CaseScreen>();
        return !cases;
    });
    ASSERT_TRUE(cases && cases->playSound);
    expectSounds(cases->playSound, {{"Info", "ui/open"}, {"Roll", "case/roll"}, {"OpenCase", "case/drop"}});
}

TEST_F(ScreenSounds, TheWorkshopClicksOnAPickAndSaysWhenToolsDoNotCoverAPurchase) {
    app.scenes().add(0, "Menu", [](App&) {});
    app.LoadSceneNow(kWorkshopBuildIndex);
    app.frame(kDt);
    AudioManager::setVolume(app, CG::MUSIC, 0);
    auto press = [&](const std::string& button) {
        GameObject* g = object(button);
        ASSERT_TRUE(g) << button;
        g->GetComponent<Button>()->Press();
    };
    // Through the real buttons: a pick, then a purchase that the (empty) tools do not cover.
    const std::vector<float> click = reference("ui/click"), error = reference("ui/error");
    press("PickAWP");
    EXPECT_LT(difference(heard(), click), rms(click) * 0.01f);
    press("BuyAWP");
    EXPECT_LT(difference(heard(), error), rms(error) * 0.01f);
}

TEST_F(ScreenSounds, EveryMapPlaysItsAmbienceOnTheEffectsChannel) {
    for (const MapDefinition& m : builtInMaps()) {
        SCOPED_TRACE(m.name);
        app.LoadSceneNow(m.name);
        app.frame(kDt);
        GameObject* g = object("Ambience");
        ASSERT_TRUE(g);
        auto* source = g->GetComponent<AudioSource>();
        ASSERT_TRUE(source && source->isPlaying() && source->loop);
        EXPECT_EQ(source->channel, AudioManager::mixerChannel(CG::SFX));
        EXPECT_EQ(source->clip, ProceduralAssets::of(app).sound("ambience/" + m.ambience));
    }
}

// The play requests that take a clip are heard at the channel's volume (times the master), once:
// a channel at one half is heard at one half, not at a quarter, and still follows a later change.
TEST_F(ScreenSounds, TheClipPlayRequestsApplyTheChannelVolumeOnce) {
    std::shared_ptr<const AudioClip> dc = AudioClip::Create("dc", std::vector<float>(48000, 0.5f), 1, 48000);
    auto& source = app.createObject("Speaker").AddComponent<AudioSource>();
    source.playOnAwake = false;
    source.loop = true;
    using Play = void (*)(AudioSource*, std::shared_ptr<const AudioClip>, ChannelGroup);
    const struct {
        const char* form;
        Play play;
        CG channel;
        float master, volume, expected;
    } cases[] = {
        {"playAudio on SFX", &AudioManager::playAudio, CG::SFX, 1.0f, 0.5f, 0.25f},
        {"playOneShot on SFX", &AudioManager::playOneShot, CG::SFX, 1.0f, 0.5f, 0.25f},
        {"playAudio on MUSIC under a master of one half", &AudioManager::playAudio, CG::MUSIC, 0.5f, 0.4f, 0.1f},
        {"playOneShot on DIALOG", &AudioManager::playOneShot, CG::DIALOG, 1.0f, 0.8f, 0.4f},
        {"playAudio on MASTER", &AudioManager::playAudio, CG::MASTER, 0.5f, 0.5f, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        AudioManager::setVolume(app, CG::MASTER, c.master);
        AudioManager::setVolume(app, c.channel, c.volume);
        source.volume = 0.3f;  // whatever the source had before is replaced
        c.play(&source, dc, c.channel);
        EXPECT_NEAR(heard(0.01f)[100], c.expected, 1e-5f);
        if (c.channel != CG::MASTER) {
            AudioManager::setVolume(app, c.channel, c.volume * 0.5f);
            EXPECT_NEAR(heard(0.01f)[100], c.expected * 0.5f, 1e-5f) << "follows the channel's volume";
        }
        source.Stop();
        AudioManager::setVolume(app, c.channel, 1.0f);
        AudioManager::setVolume(app, CG::MASTER, 1.0f);
    }
}

}  // namespace
}  // namespace bm::content
