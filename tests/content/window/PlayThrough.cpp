/*
 * Runs the game against a room server of its own and lets a test play it through injected clicks
 * and keys. The server starts first because the game and the bots need its address; the App
 * follows with a fresh profile folder, and teardown goes the other way. Waiting goes through
 * frame(), which steps the bots, lets the autopilot think, advances the App and sleeps out the
 * rest of the frame. The two colour functions at the end measure screenshots and use nothing of
 * the session.
 */
#include "tests/content/window/PlayThrough.h"

#include <chrono>
#include <set>
#include <thread>
#include <unistd.h>

#include "content/Game.h"
#include "platform/audio/AudioSystem.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/net/view/Network.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"

namespace bm::test {

namespace fs = std::filesystem;

// Throws with the reported reason when the server or the window cannot start, so a test never goes
// on with half a session.
PlayThrough::PlayThrough(int width, int height, const std::string& artefacts, bool window)
    : artefacts_(artefacts), window_(window) {
    std::string error;
    server_ = server::EmbeddedServer::startEnet({}, &error);
    if (!server_) throw std::runtime_error("room server: " + error);
    address_ = server_->address();
    // The process id and the width keep sessions apart: process 4120 at width 1280 uses
    // brakmoor-playthrough-4120-1280. Leftovers under that name are removed first.
    profile_ = fs::temp_directory_path() / ("brakmoor-playthrough-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(width));
    fs::remove_all(profile_);
    fs::create_directories(profile_);
    fs::create_directories(artefacts_);

    AppOptions ao;
    ao.name = "brakmoor";
    ao.profileDir = profile_;
    ao.screenWidth = width;
    ao.screenHeight = height;
    ao.seed = 7;
    ao.headless = !window;
    app_ = std::make_unique<App>(ao);
    content::installGame(*app_, address_);
    if (window && !installRenderer(*app_, {}, &error)) throw std::runtime_error("window: " + error);
    installAudio(*app_);
}

PlayThrough::~PlayThrough() {
    // The autopilot holds a reference to the App, so it goes before it, and the server goes last
    // because the others connect to it. The profile is deleted once the App is gone, with the
    // error_code overload, which reports failure without throwing from a destructor.
    bots_.reset();
    autopilot_.reset();
    app_.reset();
    server_.reset();
    std::error_code ec;
    fs::remove_all(profile_, ec);
}

std::string PlayThrough::artefact(const std::string& name) const { return (artefacts_ / (name + ".png")).string(); }

void PlayThrough::startBots(int count, const std::string& mode, int roundDuration, bool passive) {
    content::BotMatchOptions o;
    o.bots = count;
    o.mode = mode;
    o.roundDuration = roundDuration;
    o.server = address_;
    // The bots advance once per frame() call, so they need the same time step as the game.
    o.dt = kDt;
    o.passive = passive;
    o.seed = 11;
    bots_ = std::make_unique<content::BotMatch>(o);
    std::string error;
    if (!bots_->start(&error)) throw std::runtime_error("bots: " + error);
}

std::string PlayThrough::botRoom() const {
    if (!bots_) return {};
    content::Bot* host = bots_->bot(0);
    return host ? host->createdRoom() : std::string();
}

void PlayThrough::frame() {
    const auto began = std::chrono::steady_clock::now();
    if (bots_) bots_->step();
    if (autopilot_) autopilot_->think(kDt);
    app_->frame(kDt);
    // Counted from the start of the frame, so only the unused time is slept: 6 ms of work leaves
    // 14 of the 20 ms. A slower frame does not sleep, and its delay is not made up.
    std::this_thread::sleep_until(began + std::chrono::duration<double>(kDt));
}

void PlayThrough::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

bool PlayThrough::until(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        frame();
    }
    // Asked once more after the deadline, so a condition met by the very last frame still counts.
    return done();
}

bool PlayThrough::clickButton(const std::string& text) {
    const DrawEntry* e = drawList().find(DrawKind::Button, text);
    if (!e || !e->enabled) return false;
    app_->input().click(e->screenRect.center());
    frame();
    return true;
}

bool PlayThrough::clickNamed(const std::string& controlName) {
    for (const DrawEntry& e : drawList()) {
        if (e.controlName != controlName || !e.enabled) continue;
        // Returns right after the click, because frame() draws anew and the list being walked must
        // not be used after that.
        app_->input().click(e.screenRect.center());
        frame();
        return true;
    }
    return false;
}

bool PlayThrough::waitAndClick(const std::string& text, double seconds) {
    // Waits only until the button is drawn. If it is disabled then, clickButton refuses it and the
    // result is false.
    return until([&] { return drawList().find(DrawKind::Button, text) != nullptr; }, seconds) && clickButton(text);
}

bool PlayThrough::waitAndClickNamed(const std::string& controlName, double seconds) {
    auto drawn = [&] {
        for (const DrawEntry& e : drawList())
            if (e.controlName == controlName && e.enabled) return true;
        return false;
    };
    return until(drawn, seconds) && clickNamed(controlName);
}

void PlayThrough::press(KeyCode key) {
    app_->input().press(key);
    // The key stays down for one whole frame, and the second frame lets the game see it released.
    frame();
    app_->input().release(key);
    frame();
}

bool PlayThrough::drewContaining(const std::string& part) {
    for (const DrawEntry& e : drawList())
        if (e.text.find(part) != std::string::npos) return true;
    return false;
}

Bitmap PlayThrough::screenshot(const std::string& name) {
    if (!window_) return {};
    ScreenCapture::CaptureScreenshot(*app_, artefact(name));
    return ScreenCapture::CaptureScreenshotAsImage(*app_);
}

void PlayThrough::playAsBot(bool on) {
    if (!on) {
        autopilot_.reset();
        return;
    }
    content::BotOptions o;
    o.name = "Player";
    o.seed = 5;
    o.mode = "DM";
    // Thinks before the App's frame in frame(), so its input is there for that same frame.
    autopilot_ = std::make_unique<content::Bot>(*app_, o);
}

int distinctColours(const Bitmap& image, Rect area) {
    std::set<std::uint32_t> seen;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.yMax()) && y < image.height; ++y)
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.xMax()) && x < image.width; ++x) {
            if (x < 0 || y < 0) continue;
            Color32 c = image.at(x, y);
            // Dropping three bits puts 200 to 207 in one step and 208 in the next, so slight
            // shading does not count as a new colour.
            seen.insert((static_cast<std::uint32_t>(c.r >> 3) << 10) | (static_cast<std::uint32_t>(c.g >> 3) << 5) |
                        static_cast<std::uint32_t>(c.b >> 3));
        }
    return static_cast<int>(seen.size());
}

Color meanColour(const Bitmap& image, Rect area) {
    double r = 0, g = 0, b = 0;
    long n = 0;
    for (int y = std::max(0, static_cast<int>(area.y)); y < static_cast<int>(area.yMax()) && y < image.height; ++y)
        for (int x = std::max(0, static_cast<int>(area.x)); x < static_cast<int>(area.xMax()) && x < image.width; ++x) {
            Color32 c = image.at(x, y);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    // An area outside the image gives zero alpha, while a real mean has alpha 1; this also avoids
    // dividing by zero.
    if (n == 0) return Color(0, 0, 0, 0);
    return Color(static_cast<float>(r / n / 255), static_cast<float>(g / n / 255), static_cast<float>(b / n / 255), 1);
}

}  // namespace bm::test
