#pragma once
// The window and everything drawn into it, as one system of the App's frame loop:
//   frame step 1 (beginFrame): SDL's events go to Input; changes of the Screen struct reach the window
//   frame step 6 (render):     the 3D view of every camera is drawn into an off-screen frame (at the
//                              quality level's render scale, then scaled up to the window's size)
//   frame step 8 (endFrame):   the GUI draw list is drawn over it, the frame is shown
// The off-screen frame keeps the last drawn picture, so a capture taken between frames returns
// exactly what is on the screen, and a capture taken by an end-of-frame routine (after the GUI
// passes, before the frame is shown) first completes the frame with its GUI.
// Headless Apps get no renderer: installRenderer returns null and nothing is drawn.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/AppSystem.h"
#include "platform/render/Bitmap.h"
#include "platform/render/ScreenSettings.h"

namespace bm {

class App;
class Font;
class Window;
class GlResources;
class SceneRenderer;
class DrawListRenderer;

struct RenderOptions {
    std::string title = "Brakmoor";
    int width = 0;   // 0: the App's screen size
    int height = 0;
    bool fullScreen = false;
    bool vsync = false;
    bool hidden = false;
};

struct RenderStats {
    int sceneDrawCalls = 0;
    int triangles = 0;
    int guiEntries = 0;
    int guiDrawCalls = 0;
};

class Renderer : public AppSystem {
public:
    ~Renderer() override;

    void beginFrame(App& app) override;
    void render(App& app) override;
    void endFrame(App& app) override;

    // The last drawn frame (completed with its GUI when the GUI passes of this frame have run),
    // row 0 at the top.
    std::optional<Bitmap> capture();
    std::vector<Resolution> displayModes() const;
    bool setVsync(bool on);
    // Waits until the GPU has finished every command given so far (benchmarks time whole frames).
    void finish();
    const RenderStats& stats() const { return stats_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    friend Renderer* installRenderer(App& app, const RenderOptions& options, std::string* error);
    Renderer();
    bool init(App& app, const RenderOptions& options, std::string* error);
    void ensureFrameBuffer(int w, int h);
    // The smaller frame the 3D view is drawn into when the quality level scales it down.
    void ensureSceneBuffer(int w, int h);
    void drawGui();

    App* app_ = nullptr;
    std::unique_ptr<Window> window_;
    std::unique_ptr<GlResources> resources_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<DrawListRenderer> gui_;
    std::shared_ptr<Font> bold_;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    int sceneWidth_ = 0, sceneHeight_ = 0;
    bool sceneDrawn_ = false;  // this frame's 3D view is in the frame buffer, its GUI is not yet
    bool anyFrame_ = false;
    std::uint64_t frames_ = 0;
    RenderStats stats_;
};

// Opens the window and joins the App's frame loop. Null for headless Apps, and (with the reason
// in *error and the log) when no window or OpenGL 3.3 context can be had.
Renderer* installRenderer(App& app, const RenderOptions& options = {}, std::string* error = nullptr);

}  // namespace bm
