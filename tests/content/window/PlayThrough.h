#pragma once
// A person's session at the game through the real window: the game's App with its renderer, on a
// room server of its own with bot players beside it, driven only through injected input (clicks
// on what the screen shows, keys), with screenshots of real frames kept as the run's artefacts.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "content/bots/Bot.h"
#include "content/bots/BotMatch.h"
#include "platform/core/App.h"
#include "platform/gui/DrawList.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/math/Rect.h"
#include "platform/render/Bitmap.h"
#include "server/EmbeddedServer.h"

namespace bm::test {

class PlayThrough {
public:
    static constexpr float kDt = 1.0f / 50.0f;

    // Starts the room server and the game at width x height, with a fresh profile: in a window, or
    // headless (then screenshots are empty).
    PlayThrough(int width, int height, const std::string& artefacts, bool window = true);
    ~PlayThrough();

    App& app() { return *app_; }
    const std::string& serverAddress() const { return address_; }
    std::string artefact(const std::string& name) const;

    // Starts `count` bots on the server; the first creates a room of `mode` with a round of
    // `roundDuration` seconds. Passive bots stand and never fire.
    void startBots(int count, const std::string& mode, int roundDuration, bool passive);
    content::BotMatch* bots() { return bots_.get(); }
    // The room the host bot created ("" until it has).
    std::string botRoom() const;

    // One frame of the game (and of every bot), paced in real time.
    void frame();
    void frames(int n);
    // Frames until `done` holds; false after `seconds` of real time.
    bool until(const std::function<bool()>& done, double seconds);

    // Clicks the centre of a GUI control drawn last frame: a button by its text, or a control by
    // its control name (UI elements are named after their objects). False when none was drawn.
    bool clickButton(const std::string& text);
    bool clickNamed(const std::string& controlName);
    // Waits until such a control is drawn, then clicks it.
    bool waitAndClick(const std::string& text, double seconds = 10);
    bool waitAndClickNamed(const std::string& controlName, double seconds = 10);
    void press(KeyCode key);

    const DrawList& drawList() { return app_->gui().drawList(); }
    bool drew(DrawKind kind, const std::string& text) { return drawList().find(kind, text) != nullptr; }
    bool drewContaining(const std::string& part);

    // Writes what the window shows to <artefacts>/<name>.png and returns the picture (empty when
    // headless).
    Bitmap screenshot(const std::string& name);

    // A bot's AI for the player's own character (through the same input injection), for a match.
    void playAsBot(bool on);

private:
    std::unique_ptr<server::EmbeddedServer> server_;
    std::string address_;
    std::filesystem::path profile_;
    std::filesystem::path artefacts_;
    std::unique_ptr<App> app_;
    std::unique_ptr<content::BotMatch> bots_;
    std::unique_ptr<content::Bot> autopilot_;
    bool window_ = true;
};

// Pixel checks of screenshots (rectangles in screen pixels, y down).
// The number of distinct colours (quantised to 5 bits a channel) in the rectangle.
int distinctColours(const Bitmap& image, Rect area);
// The mean colour of the rectangle.
Color meanColour(const Bitmap& image, Rect area);

}  // namespace bm::test
