// The immediate-mode menu screens, the audio channels and the small scene utilities.
#include <gtest/gtest.h>

#include "frontend/AudioManager.h"
#include "frontend/AudioState.h"
#include "frontend/AudioVolume.h"
#include "frontend/ChangeGUISkin.h"
#include "frontend/CreditState.h"
#include "frontend/FontEx.h"
#include "frontend/FramesPerSecond.h"
#include "frontend/GUIHelper.h"
#include "frontend/GraphicsState.h"
#include "frontend/InputState.h"
#include "frontend/OnClickLoadSomething.h"
#include "frontend/OptionState.h"
#include "frontend/QuitOnEscapeOrBack.h"
#include "frontend/Roll.h"
#include "frontend/Rotator.h"
#include "frontend/StageSelect.h"
#include "frontend/WaitForDestroy.h"
#include "frontend/MainSceneButton.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/ClipGenerator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/gui/GuiSkin.h"
#include "platform/kits/Kits.h"
#include "platform/render/QualitySettings.h"
#include "platform/store/PlainStore.h"
#include "platform/web/UrlOpener.h"
#include "tests/frontend/menu/MenuTestSupport.h"

namespace bm {
namespace {

using test::kDt;

// Runs the menu screens, audio channels and small scene components inside a real App, one fixed
// time step at a time, and checks what they draw, store or change. A test adds a component to a
// new object, sets its fields and calls app.frame, because much of the work happens only inside a
// frame. It then reads the draw list, the plain store or the component itself. GoogleTest builds a
// new fixture, and so a new App, for each test. After a click changes a screen, one more frame has
// to run before the new content can be read from the draw list.
struct ScreenFixture : ::testing::Test {
    // Must stay declared before app: members are built in this order, and app takes its options
    // from dir's path. Destruction runs in reverse, so the directory outlives the App.
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    void SetUp() override { test::registerMenuScenes(app); }
    const DrawList& list() { return app.gui().drawList(); }
};

TEST_F(ScreenFixture, ScreenRectScalesFractionsToPixels) {
    EXPECT_EQ(GUIHelper::screenRect(app, 0, 0, 1, 1), Rect(0, 0, 1280, 720));
    // On the 1280 x 720 screen: x is 0.25 * 1280 = 320, y is 0.5 * 720 = 360, the width 640 and
    // the height 180.
    EXPECT_EQ(GUIHelper::screenRect(app, 0.25f, 0.5f, 0.5f, 0.25f), Rect(320, 360, 640, 180));
    EXPECT_EQ(GUIHelper::screenRect(800, 600, 0.1f, 0.1f, 0.5f, 0.5f), Rect(80, 60, 400, 300));
}

TEST_F(ScreenFixture, FontSetIsTheLastThatFitsTheScreenWidth) {
    // The sets are listed from narrow to wide. At 1024 both 480 and 800 fit and the later one
    // wins; at 400 none fits, which gives null; a width equal to the screen's still fits. The
    // result points into the vector passed in, so the addresses can be compared.
    std::vector<FontEx> fonts(3);
    fonts[0].width = 480;
    fonts[1].width = 800;
    fonts[2].width = 1280;
    EXPECT_EQ(FontEx::getFontEx(fonts, 1024), &fonts[1]);
    EXPECT_EQ(FontEx::getFontEx(fonts, 400), nullptr);
    EXPECT_EQ(FontEx::getFontEx(fonts, 1280), &fonts[2]);

    // The component puts the set on the skin once and removes its object; too narrow a screen
    // leaves the skin alone.
    for (int width : {1024, 400}) {
        app.screen().width = width;
        auto skin = std::make_shared<GuiSkin>();
        auto font = Font::approximate();
        // Only the 800 set gets real fonts. If the component picked another set at width 1024, the
        // skin would be left without this font and the checks below would fail.
        for (auto& f : fonts) f.font = f.boxFont = f.labelFont = f.buttonFont = nullptr;
        fonts[1].font = fonts[1].boxFont = fonts[1].labelFont = fonts[1].buttonFont = font;
        GameObject& go = app.createObject("Fonts");
        auto& change = go.AddComponent<ChangeGUISkin>();
        change.guiSkin0 = skin;
        change.fonts = fonts;
        // Taken before the frame because the component destroys its own object during it. From
        // then on go is dangling, and only this Ref can tell that the object is gone.
        Ref<GameObject> ref(go);
        app.frame(kDt);
        EXPECT_EQ(ref.get(), nullptr);
        const bool applied = width == 1024;
        // Comparing with applied tests both outcomes: the skin is new in each pass, so at width
        // 400 its font must still differ from this one.
        EXPECT_EQ(skin->font == font, applied) << width;
        EXPECT_EQ(skin->box.font == font, applied);
        EXPECT_EQ(skin->label.font == font, applied);
        EXPECT_EQ(skin->button.font == font, applied);
    }
}

TEST_F(ScreenFixture, StageSelectPagesLevelsAndDisablesLockedOnes) {
    GameObject& go = app.createObject("Stages");
    auto& stages = go.AddComponent<StageSelect>();
    app.frame(kDt);
    // 30 levels at 12 to a page make 3 pages, the last holding only 25 to 30. Page 1 therefore
    // starts at 1 * 12 + 1 = 13. Rows hold four buttons, so Level 7, with index 6 on its page,
    // sits in row 1, column 2.
    EXPECT_EQ(stages.m_maxPages, 3);
    EXPECT_EQ(stages.firstLevelOnPage(1), 13);

    // Page 0 with only level 1 unlocked: 1 enabled, 2 to 12 disabled, nothing beyond.
    EXPECT_TRUE(test::drawn(app, DrawKind::Button, "Level 1")->enabled);
    for (int n = 2; n <= 12; ++n) EXPECT_FALSE(test::drawn(app, DrawKind::Button, "Level " + std::to_string(n))->enabled) << n;
    EXPECT_EQ(list().find(DrawKind::Button, "Level 13"), nullptr);
    // Row i, column j at (left + 0.05 + 0.2 j, top + 0.1 i).
    EXPECT_EQ(test::drawn(app, DrawKind::Button, "Level 7")->screenRect,
              GUIHelper::screenRect(app, 0.05f + 0.05f + 0.2f * 2, 0.3f + 0.1f, 0.2f, 0.1f));

    test::clickButton(app, "<<");  // from the first page to the last
    EXPECT_EQ(stages.m_page, 2);
    // The page number has already changed when clickButton returns, but the buttons of the new
    // page appear only in the next frame's draw list.
    app.frame(kDt);
    EXPECT_TRUE(test::drawn(app, DrawKind::Button, "Level 25"));
    EXPECT_TRUE(test::drawn(app, DrawKind::Button, "Level 30"));
    EXPECT_EQ(list().find(DrawKind::Button, "Level 31"), nullptr);
    test::clickButton(app, ">>");  // from the last to the first
    EXPECT_EQ(stages.m_page, 0);
    test::clickButton(app, ">>");
    app.frame(kDt);
    EXPECT_TRUE(test::drawn(app, DrawKind::Button, "Level 13"));
    EXPECT_EQ(list().find(DrawKind::Button, "Level 1"), nullptr);

    // A disabled level does nothing; an unlocked one resets the start values and loads its index.
    app.plainStore().SetInt("XX_START_ROUND", 4);
    // Raises the highest unlocked level to 28, so Level 14 on the current page 1 becomes
    // clickable. The screen is already running, which shows that it picks the value up without
    // being created again.
    app.plainStore().SetInt("XX_MAXX_LEVEL", 28);
    app.frame(kDt);
    test::clickButton(app, "Level 14");
    EXPECT_EQ(app.plainStore().GetInt("XX_START_ROUND"), 1);
    // The default of -1 tells a stored 0 apart from a key that was never written.
    EXPECT_EQ(app.plainStore().GetInt("XX_START_SPAWNER", -1), 0);
}

TEST_F(ScreenFixture, LockedLevelButtonsIgnoreClicks) {
    app.createObject("Stages").AddComponent<StageSelect>();
    // Scene 2 is registered so that a load would succeed. Otherwise the scene index could stay
    // unchanged merely because there was nothing to load.
    app.scenes().add(2, "Two", [](App&) {});
    app.frame(kDt);
    test::clickButton(app, "Level 2");
    app.frame(kDt);
    EXPECT_NE(app.sceneBuildIndex(), 2);
    // The missing key shows that the click did not even reach the step that resets the start
    // values.
    EXPECT_FALSE(app.plainStore().HasKey("XX_START_ROUND"));
}

TEST_F(ScreenFixture, OptionsOpenSubScreensBesideTheBox) {
    GameObject& options = app.createObject("Options");
    GameObject& graphics = app.createObject("Graphics");
    GameObject& audio = app.createObject("Audio");
    GameObject& input = app.createObject("Input");
    GameObject& mainMenu = app.createObject("MainMenu");
    GameObject& child = app.createObject("Child", &options);
    child.SetActive(false);
    auto& os = options.AddComponent<OptionState>();
    graphics.AddComponent<GraphicsState>();
    audio.AddComponent<AudioState>();
    input.AddComponent<InputState>();
    os.graphicsGO = &graphics;
    os.audioGO = &audio;
    os.inputGO = &input;
    os.mainMenuGO = &mainMenu;
    mainMenu.SetActive(false);
    for (GameObject* g : {&graphics, &audio, &input}) g->SetActive(false);
    // The child was switched off after options was already active, so options has to go off and on
    // again for its enabling step to run with the child in place.
    options.SetActive(false);
    options.SetActive(true);  // enabling activates the children
    EXPECT_TRUE(child.activeSelf());
    app.frame(kDt);
    EXPECT_EQ(test::drawn(app, DrawKind::Box, "Option Menu")->screenRect, GUIHelper::screenRect(app, 0.05f, 0.3f, 0.35f, 0.625f));

    test::clickButton(app, "Graphics");
    EXPECT_TRUE(graphics.activeSelf());
    app.frame(kDt);
    // The box starts at 0.05 + 0.425 = 0.475 of the width, just right of the option box, which
    // ends at 0.05 + 0.35 = 0.40.
    EXPECT_EQ(test::drawn(app, DrawKind::Box, "Graphics Menu")->screenRect,
              GUIHelper::screenRect(app, 0.05f + 0.425f, 0.3f, 0.45f, 0.625f));
    // Read before the click, as the expected result is relative to it: one level lower, or still 0
    // when the lowest level was already set.
    const int level = QualitySettings::GetQualityLevel(app);
    EXPECT_TRUE(test::drawn(app, DrawKind::Label, "Graphics Quality: " + QualitySettings::current(app).name));
    auto buttons = list().findAll(DrawKind::Button, "<<");
    ASSERT_EQ(buttons.size(), 2u);  // both quality buttons keep their code default label
    // The two buttons share one label, so a click by label could not choose between them. The
    // second in draw order is the one that lowers the quality, and it is clicked by position, 5
    // pixels inside its corner.
    app.input().click({buttons[1]->screenRect.x + 5, buttons[1]->screenRect.y + 5});
    app.frame(kDt);
    EXPECT_EQ(QualitySettings::GetQualityLevel(app), std::max(0, level - 1));

    test::clickButton(app, "Input");
    app.frame(kDt);
    EXPECT_TRUE(test::drawn(app, DrawKind::Label, "Roll: WASD or arrow keys"));
    EXPECT_TRUE(test::drawn(app, DrawKind::Label, "Space: Jump"));

    test::clickButton(app, "Main Menu");
    EXPECT_TRUE(mainMenu.activeSelf());
    EXPECT_FALSE(options.activeSelf());
    // Leaving for the main menu also drops the chosen sub-screen.
    EXPECT_EQ(os.m_selectedObject.get(), nullptr);
}

TEST_F(ScreenFixture, VolumeSliderShowsTheWholePercentAndStoresTheFraction) {
    GameObject& go = app.createObject("Audio");
    auto& audio = go.AddComponent<AudioState>();
    // Stored before the first frame, which reads it as 37.6 percent. The label cuts this to 37
    // rather than rounding to 38.
    app.plainStore().SetFloat("AudioVolume", 0.376f);
    // The audio screen draws in answer to the drawGUI message. This component on the same object
    // sends it, so no option menu is needed in the scene.
    struct Drawer : Component {
        void OnGUI() override { SendMessage("drawGUI"); }
    };
    go.AddComponent<Drawer>();
    app.frame(kDt);
    EXPECT_FLOAT_EQ(audio.musicVolume, 37.6f);
    EXPECT_TRUE(test::drawn(app, DrawKind::Label, "Volume: 37 %"));
    // Drawing the slider must not write the shortened 37 back: the stored fraction keeps its full
    // 0.376.
    EXPECT_FLOAT_EQ(app.plainStore().GetFloat("AudioVolume", 0), 0.376f);
    // The master channel shares the AudioVolume key with the slider, so the setting reaches it
    // without a separate call.
    EXPECT_FLOAT_EQ(AudioManager::getVolume(app, ChannelGroup::MASTER), 0.376f);
    EXPECT_EQ(list().findAll(DrawKind::Box, "").size(), 3u);
    EXPECT_EQ(test::drawn(app, DrawKind::Slider, "")->screenRect,
              GUIHelper::screenRect(app, 0.05f + 0.525f, 0.3f + 0.1f + 0.05f, 0.25f, 0.3f));
}

TEST_F(ScreenFixture, PhoneControlsToggleTheStoredScheme) {
    GameObject& go = app.createObject("Input");
    auto& input = go.AddComponent<InputState>();
    input.mobilePlatform = true;
    struct Drawer : Component {
        void OnGUI() override { SendMessage("drawGUI"); }
    };
    go.AddComponent<Drawer>();
    app.frame(kDt);
    // The button names the scheme it switches to: Tilt Controls stores 1, then Touch Controls
    // stores 0. The frame between the clicks draws the other button.
    test::clickButton(app, "Tilt Controls");
    EXPECT_EQ(app.plainStore().GetInt("CONTROLS"), 1);
    app.frame(kDt);
    test::clickButton(app, "Touch Controls");
    EXPECT_EQ(app.plainStore().GetInt("CONTROLS"), 0);
    // A value that is neither scheme draws no button at all, and the phone branch does not fall
    // back to the keyboard help.
    app.plainStore().SetInt("CONTROLS", 5);
    app.frame(kDt);
    EXPECT_EQ(list().count(DrawKind::Button), 0u);
    EXPECT_EQ(list().find(DrawKind::Label, "Space: Jump"), nullptr);
}

TEST_F(ScreenFixture, CreditsCycleEveryFadeTimeAndLinkToMoreGames) {
    GameObject& go = app.createObject("Credits");
    auto& credits = go.AddComponent<CreditState>();
    credits.jobs = {"Developer", "Artist"};
    credits.workers = {"Quellstone"};  // one worker short: shown empty
    app.frame(kDt);
    EXPECT_TRUE(test::drawn(app, DrawKind::Label, "Developer"));
    EXPECT_TRUE(test::drawn(app, DrawKind::Label, "Quellstone"));
    // Sixty steps of 1/60 s pass one fade time, moving the index from 0 to 1; sixty more wrap it
    // back to 0.
    app.frames(60, kDt);
    EXPECT_EQ(credits.m_index, 1);
    EXPECT_TRUE(test::drawn(app, DrawKind::Label, "Artist"));
    app.frames(60, kDt);
    EXPECT_EQ(credits.m_index, 0);

    // One entry stays on screen while the cycle keeps restarting.
    credits.jobs = {"Developer"};
    credits.workers = {"Quellstone"};
    // Long enough for several fade times, so the index has to wrap onto the single entry
    // repeatedly without running past the end of the list.
    app.frames(200, kDt);
    EXPECT_EQ(credits.m_index, 0);
    EXPECT_TRUE(test::drawn(app, DrawKind::Label, "Developer"));

    test::clickButton(app, "More Games");
    // Comparing the whole list also proves that the click opened exactly one address.
    EXPECT_EQ(UrlOpener::opened(app), std::vector<std::string>{kits(app).settings().moreGamesUrl});
    GameObject& menu = app.createObject("MainMenu");
    menu.SetActive(false);
    credits.mainMenuGO = &menu;
    test::clickButton(app, "Main Menu");
    EXPECT_TRUE(menu.activeSelf());
    EXPECT_FALSE(go.activeSelf());
}

// ---- audio channels ----

TEST_F(ScreenFixture, ChannelVolumesAndToggles) {
    using CG = ChannelGroup;
    for (CG cg : {CG::MASTER, CG::SFX, CG::DIALOG, CG::MUSIC}) {
        EXPECT_FLOAT_EQ(AudioManager::getVolume(app, cg), 1.0f);
        EXPECT_TRUE(AudioManager::isChannelOn(app, cg));
    }
    AudioManager::setVolume(app, CG::SFX, 0.4f);
    EXPECT_FLOAT_EQ(app.plainStore().GetFloat("AUDIO_MANAGERSFX", 0), 0.4f);
    AudioManager::setChannelOn(app, CG::SFX, true);
    // Switching a channel on stores full volume; the earlier 0.4 is not brought back.
    EXPECT_FLOAT_EQ(AudioManager::getVolume(app, CG::SFX), 1.0f);

    AudioManager::setChannelOn(app, CG::MUSIC, false);
    AudioManager::setVolume(app, CG::DIALOG, 0.3f);
    // Toggling the master flips each channel by its own state: music was off and comes on, while
    // dialog at 0.3 and effects at 1.0 count as on and go off. Toggling any other channel, as with
    // SFX below, leaves the master alone.
    AudioManager::toggleAudio(app, CG::MASTER);
    EXPECT_FALSE(AudioManager::isChannelOn(app, CG::MASTER));
    EXPECT_TRUE(AudioManager::isChannelOn(app, CG::MUSIC));
    EXPECT_FALSE(AudioManager::isChannelOn(app, CG::DIALOG));
    EXPECT_FALSE(AudioManager::isChannelOn(app, CG::SFX));
    AudioManager::toggleAudio(app, CG::SFX);
    EXPECT_TRUE(AudioManager::isChannelOn(app, CG::SFX));
    EXPECT_FALSE(AudioManager::isChannelOn(app, CG::MASTER));

    AudioManager::setVolume(app, CG::MASTER, 0.5f);
    AudioManager::setVolume(app, CG::MUSIC, 0.5f);
    // The effective volume is the channel's times the master's, 0.5 * 0.5 = 0.25. The master
    // itself is not multiplied twice and stays 0.5.
    EXPECT_FLOAT_EQ(AudioManager::getVolumeEx(app, CG::MUSIC), 0.25f);
    EXPECT_FLOAT_EQ(AudioManager::getVolumeEx(app, CG::MASTER), 0.5f);
}

TEST_F(ScreenFixture, PlayRequestsHonourTheChannelAndOnlyTheClipFormsSetTheVolume) {
    std::shared_ptr<const AudioClip> clip = ClipGenerator::tone(440.0f, 2.0f);
    auto& source = app.createObject("Speaker").AddComponent<AudioSource>();
    // Keeps the source silent until asked, so isPlaying reflects only the requests made here.
    source.playOnAwake = false;
    source.clip = clip;
    source.volume = 0.8f;
    AudioManager::setVolume(app, ChannelGroup::SFX, 0.3f);

    // The forms without a clip play what the source already holds and leave its volume at 0.8. The
    // forms given a clip set it to 1.0, so that the channel's level is not applied twice.
    AudioManager::playAudio(&source, ChannelGroup::SFX);
    AudioManager::playOneShot(&source, ChannelGroup::SFX);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.volume, 0.8f);
    source.Stop();
    AudioManager::playOneShot(&source, clip, ChannelGroup::SFX);
    EXPECT_FLOAT_EQ(source.volume, 1.0f) << "the channel's 0.3 is applied by its mixer channel";
    EXPECT_EQ(source.channel, AudioManager::mixerChannel(ChannelGroup::SFX));
    source.Stop();

    AudioManager::setChannelOn(app, ChannelGroup::MUSIC, false);
    // The source was stopped just before, so a request let through on the switched-off channel
    // would show up in isPlaying.
    AudioManager::playAudio(&source, clip, ChannelGroup::MUSIC);
    AudioManager::playOneShot(&source, ChannelGroup::MUSIC);
    EXPECT_FALSE(source.isPlaying());
    AudioManager::playAudio(&source, nullptr, ChannelGroup::SFX);  // no clip: nothing
    EXPECT_FALSE(source.isPlaying());
    // A null source is accepted and ignored; reaching the next line is the check.
    AudioManager::playAudio(nullptr, ChannelGroup::SFX);
    AudioManager::playAudio(&source, clip, ChannelGroup::DIALOG);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FLOAT_EQ(source.volume, 1.0f);
}

TEST_F(ScreenFixture, AudioVolumeFollowsTheSettingWithinAFrame) {
    GameObject& go = app.createObject("Music");
    auto& source = go.AddComponent<AudioSource>();
    auto& vol = go.AddComponent<AudioVolume>();
    vol.volScalar = 0.5f;
    app.frame(kDt);
    EXPECT_FLOAT_EQ(source.volume, 0.5f);
    app.plainStore().SetFloat("AudioVolume", 0.4f);
    app.frame(kDt);
    // The source's volume is the stored setting times volScalar: 0.4 * 0.5 = 0.2. With nothing
    // stored the setting counts as 1, hence the 0.5 before.
    EXPECT_FLOAT_EQ(source.volume, 0.2f);
    app.createObject("Silent").AddComponent<AudioVolume>();  // no source: nothing to do
    app.frame(kDt);
}

// ---- small utilities ----

TEST_F(ScreenFixture, FramesPerSecondShowsTheAverageAfterEachInterval) {
    auto& fps = app.createObject("FPS").AddComponent<FramesPerSecond>();
    // Twenty frames are about 0.33 s, short of the half-second interval, so the text is still
    // empty. Eleven more bring it to about 0.52 s and the first average appears.
    app.frames(20, kDt);
    EXPECT_EQ(fps.fps, "");
    app.frames(11, kDt);  // half a second has passed
    EXPECT_EQ(fps.fps, "60.00");
    EXPECT_EQ(test::drawn(app, DrawKind::Label, "60.00")->screenRect, Rect(1280 - 70, 35, 60, 30));
    // A paused frame counts nothing instead of dividing by zero.
    app.time().timeScale = 0;
    // With the time scale at 0 the last average stays on screen, however many frames pass.
    app.frames(40, kDt);
    EXPECT_EQ(fps.fps, "60.00");
}

TEST_F(ScreenFixture, MoversRotatorsAndDelayedDestruction) {
    GameObject& spinner = app.createObject("Spinner");
    spinner.AddComponent<Rotator>();
    GameObject& strip = app.createObject("Strip");
    strip.AddComponent<Roll>();
    // The speed is shared through the App rather than held by the component, so it is set by
    // reference before the frames run.
    Roll::rollSpeed(app) = -890.0f;
    // Thirty frames are half a second: the spinner turns 27.5 degrees, which is 55 a second, and
    // the strip moves -890 * 0.5 = -445.
    app.frames(30, kDt);
    EXPECT_NEAR(spinner.transform().localEulerAngles().y, 27.5f, 0.01f);
    EXPECT_NEAR(strip.transform().position().x, -445.0f, 0.01f);

    GameObject& shortLived = app.createObject("Shot");
    shortLived.AddComponent<WaitForDestroy>();
    Ref<GameObject> ref(shortLived);
    shortLived.SetActive(false);  // whatever else happens to it
    // 115 frames are about 1.92 s and the object still exists; ten more pass the two-second mark
    // and it is gone. Being inactive does not stop the countdown.
    app.frames(115, kDt);
    EXPECT_NE(ref.get(), nullptr);
    app.frames(10, kDt);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(ScreenFixture, ButtonTargetsLoadScenesOpenPagesAndQuit) {
    auto& web = app.createObject("Web").AddComponent<OnClickLoadSomething>();
    web.ResourceTypeToLoad = OnClickLoadSomething::ResourceTypeOption::Web;
    web.ResourceToLoad = "https://brakmoor.example/news";
    // The address is opened during the call itself, whereas the scene changes below are checked
    // only after a frame.
    web.OnClick();
    EXPECT_EQ(UrlOpener::opened(app), std::vector<std::string>{"https://brakmoor.example/news"});

    // ResourceTypeToLoad is left at its default, which treats the name as a scene.
    auto& toLobby = app.createObject("Scene").AddComponent<OnClickLoadSomething>();
    toLobby.ResourceToLoad = "Lobby";
    toLobby.OnClick();
    app.frame(kDt);
    EXPECT_EQ(app.sceneName(), "Lobby");

    auto& sc = app.createObject("Back").AddComponent<MainSceneButton>();
    sc.extra();
    EXPECT_EQ(sc.extraMoney, 10);
    sc.change();
    app.frame(kDt);
    EXPECT_EQ(app.sceneName(), "Main");

    app.createObject("Quit").AddComponent<QuitOnEscapeOrBack>();
    // A frame without any key first shows that the component does not quit by itself; the tap is
    // then handled in the following frame.
    app.frame(kDt);
    EXPECT_FALSE(app.quitRequested());
    app.input().tap(KeyCode::Escape);
    app.frame(kDt);
    EXPECT_TRUE(app.quitRequested());
}

}  // namespace
}  // namespace bm
