// A short bot match recorded at CPU speed, then replayed in the real window under Xvfb with the
// viewer's keys injected: speed, pause, seek, first person and the free camera. The screenshots
// go to BM_SCREENSHOTS_DIR (the README's pictures come from there).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "content/bots/BotMatch.h"
#include "content/scenes/DemoPlayback.h"
#include "content/scenes/ReplayView.h"
#include "demo/DemoRecorder.h"
#include "demo/DemoReplay.h"
#include "demo/DemoWriter.h"
#include "match/PlayerNetworkController.h"
#include "match/RoomMultiplayerMenu.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/render/Bitmap.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"

namespace bm::test {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 30.0f;

// The first round of a 2-bot team match of 14 s, recorded.
demo::Demo recordedMatch() {
    const fs::path dir = fs::temp_directory_path() / ("bm-replay-window-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<fs::path> files;
    {
        demo::DemoWriter writer(std::size_t{64} << 20, nullptr, nullptr);
        demo::RecorderOptions ro;
        ro.directory = dir;
        demo::DemoRecorder recorder(writer, ro);
        content::BotMatchOptions o;
        o.bots = 2;
        o.mode = "TDM";
        o.roundDuration = 14;
        o.rounds = 1;
        o.seed = 3;
        o.speed = content::MatchSpeed::Max;
        o.threads = 1;
        o.observer = &recorder;
        {
            content::BotMatch match(o);
            std::string error;
            EXPECT_TRUE(match.start(&error)) << error;
            EXPECT_TRUE(match.run().completed);
        }
        writer.drain();
        files = recorder.files();
    }
    std::optional<demo::Demo> d;
    if (!files.empty()) {
        std::string error;
        d = demo::readDemoFile(files.front(), &error);
        EXPECT_TRUE(d) << error;
    }
    fs::remove_all(dir);
    return d ? std::move(*d) : demo::Demo{};
}

std::string shotPath(const std::string& name) {
    const char* dir = std::getenv("BM_SCREENSHOTS_DIR");
    fs::path base = dir && *dir ? fs::path(dir) : fs::temp_directory_path();
    fs::create_directories(base / "replay");
    return (base / "replay" / (name + ".png")).string();
}

// How many distinct colours the picture has in a coarse grid: a real frame of the map has many.
std::size_t colours(const Bitmap& b) {
    std::vector<std::uint32_t> seen;
    for (int y = 0; y < b.height; y += 8)
        for (int x = 0; x < b.width; x += 8) {
            const std::uint8_t* p = &b.pixels[(static_cast<std::size_t>(y) * b.width + x) * 4];
            seen.push_back((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
        }
    std::sort(seen.begin(), seen.end());
    return static_cast<std::size_t>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

bool drawn(App& app, const std::string& text) {
    for (const DrawEntry& e : app.gui().drawList())
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

TEST(ReplayWindow, SpeedPauseSeekAndTheCamerasInTheWindow) {
    demo::Demo d = recordedMatch();
    ASSERT_FALSE(d.keyframes.empty());
    const double length = d.endTime() - d.startTime();
    content::PlaybackOptions po;
    po.headless = false;
    po.width = 800;
    po.height = 450;
    content::DemoPlayback playback(std::move(d), po);
    App& app = playback.app();
    std::string error;
    ASSERT_TRUE(installRenderer(app, {}, &error)) << error;
    playback.start();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) playback.step(kDt);
    };
    auto shoot = [&](const std::string& name) {
        const std::string path = shotPath(name);
        ASSERT_TRUE(ScreenCapture::CaptureScreenshot(app, path)) << path;
        Bitmap b = ScreenCapture::CaptureScreenshotAsImage(app);
        EXPECT_GT(colours(b), 20u) << name;
    };
    for (int i = 0; i < 600 && !(playback.playing() && playback.view()); ++i) frames(1);
    ASSERT_TRUE(playback.playing());
    content::ReplayView& view = *playback.view();
    demo::DemoReplay& replay = playback.replay();
    frames(60);
    // The game's own HUD shows the recorded round: its clock and the team bars, and the bar.
    EXPECT_TRUE(drawn(app, "REPLAY 00:0"));
    EXPECT_TRUE(drawn(app, "Team Blue:"));
    EXPECT_FALSE(app.FindObjectsOfType<PlayerNetworkController>().empty());
    shoot("overview");

    // Speed: Up twice is 4x, and the replay's clock runs four times the frames' time.
    app.input().tap(KeyCode::UpArrow);
    frames(1);
    app.input().tap(KeyCode::UpArrow);
    frames(1);
    EXPECT_EQ(replay.speed(), 4);
    double before = replay.position();
    frames(15);
    EXPECT_NEAR(replay.position() - before, 4 * 15 * kDt, 0.05);
    EXPECT_TRUE(drawn(app, "4x"));

    // First person: the camera sits at the followed copy's eye.
    app.input().tap(KeyCode::C);
    frames(2);
    ASSERT_EQ(view.cameraMode(), content::ReplayView::CameraMode::FirstPerson);
    ASSERT_NE(view.followed(), 0);
    auto* rmm = app.FindWithTag("Network")->GetComponent<RoomMultiplayerMenu>();
    ASSERT_TRUE(rmm && rmm->roomCamera);
    PlayerNetworkController* followed = nullptr;
    for (auto* c : app.FindObjectsOfType<PlayerNetworkController>())
        if (c->GetComponent<NetworkView>()->ownerActor() == view.followed()) followed = c;
    ASSERT_TRUE(followed);
    frames(1);
    EXPECT_LT((rmm->roomCamera->transform().position() - followed->transform().position()).magnitude(), 1.5f);
    EXPECT_TRUE(drawn(app, "Following Bot"));
    shoot("first-person");

    // Pause: neither the replay nor the game's time moves.
    app.input().tap(KeyCode::Space);
    frames(2);
    before = replay.position();
    const double gameTime = app.time().time;
    frames(10);
    EXPECT_EQ(replay.position(), before);
    EXPECT_NEAR(app.time().time, gameTime, 1e-6);
    EXPECT_TRUE(drawn(app, "PAUSED"));
    shoot("paused");

    // Seek: Left goes 10 s back (to the start at most), from a keyframe, still paused.
    app.input().tap(KeyCode::LeftArrow);
    frames(2);
    EXPECT_NEAR(replay.position(), std::max(0.0, before - 10), 1e-6);
    EXPECT_EQ(replay.seeks(), 1u);
    app.input().tap(KeyCode::Space);
    app.input().tap(KeyCode::DownArrow);
    frames(2);
    EXPECT_EQ(replay.speed(), 2);

    // The free camera moves where W takes it.
    app.input().tap(KeyCode::F);
    frames(2);
    ASSERT_EQ(view.cameraMode(), content::ReplayView::CameraMode::Free);
    const Vector3 from = rmm->roomCamera->transform().position();
    const Vector3 ahead = rmm->roomCamera->transform().forward();
    app.input().press(KeyCode::W);
    frames(15);
    app.input().release(KeyCode::W);
    frames(1);
    const Vector3 moved = rmm->roomCamera->transform().position() - from;
    EXPECT_GT(Vector3::Dot(moved, ahead), 1.0f);
    EXPECT_TRUE(drawn(app, "Free camera"));
    // Tab opens the recorded scoreboard, without the team choice.
    app.input().tap(KeyCode::Tab);
    frames(2);
    EXPECT_TRUE(drawn(app, "Room: "));
    EXPECT_EQ(app.gui().drawList().find(DrawKind::Button, "Team Red"), nullptr);
    shoot("free-camera-scores");
    app.input().tap(KeyCode::Tab);

    // On to the end: the round's result as it was.
    app.input().tap(KeyCode::UpArrow);
    app.input().tap(KeyCode::UpArrow);
    for (int i = 0; i < 1000 && !playback.finished(); ++i) frames(1);
    EXPECT_TRUE(playback.finished());
    EXPECT_NEAR(replay.position(), length, 1e-6);
    EXPECT_TRUE(rmm->roundEnded);
    EXPECT_TRUE(drawn(app, "Restarting"));
    // Back to the start, the round is on again.
    app.input().tap(KeyCode::Home);
    frames(3);
    EXPECT_FALSE(rmm->roundEnded);
    EXPECT_FALSE(drawn(app, "Restarting"));
    EXPECT_TRUE(drawn(app, "REPLAY 00:00"));
}

}  // namespace
}  // namespace bm::test
