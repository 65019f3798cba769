#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context (functions loaded by
// libepoxy), and the event pump that feeds the App's Input in frame step 1. SDL delivers the events
// of every window of the process through one queue, so one App per process owns a window.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/ScreenSettings.h"

struct SDL_Window;

namespace bm {

class App;
struct Screen;

struct WindowOptions {
    std::string title = "Brakmoor";
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    bool vsync = false;
    bool hidden = false;  // tests and benchmarks under Xvfb need no visible window
};

class Window {
public:
    // Null, with the reason in *error, when no display or no OpenGL 3.3 context can be had.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void makeCurrent();
    void swap();
    // Takes SDL's pending events into the App's Input; a close request asks the App to quit.
    void pump(App& app);
    // Applies what the game changed in the Screen struct (size, full screen, cursor) and writes
    // back the size the window really has.
    void apply(Screen& screen, App& app);
    int drawableWidth() const;
    int drawableHeight() const;
    std::vector<Resolution> displayModes() const;
    // Waits for the display's refresh before each shown frame, or not. False when the driver
    // refused (the setting then stays as it was).
    bool setVsync(bool on);

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    unsigned windowId_ = 0;
    int appliedWidth_ = 0, appliedHeight_ = 0;
    bool appliedFullScreen_ = false, appliedCursorLocked_ = false, appliedCursorVisible_ = true;
};

}  // namespace bm
