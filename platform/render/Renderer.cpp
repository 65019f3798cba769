/*
 * Owns the window, the GL resources and two off-screen frames, and takes each frame from input to
 * display. The 3D view goes into the window-sized frame, directly or by way of a smaller one that
 * is stretched over it; the GUI is drawn on top and the result is copied to the window. The flag
 * sceneDrawn_ links the steps: render sets it, and whichever of capture and endFrame comes first
 * draws the GUI and clears it, so the GUI is blended in once per rendered frame. Methods that
 * issue GL commands make the window's context current first, except helpers whose caller has done
 * so.
 */
#include "platform/render/Renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/render/DrawListRenderer.h"
#include "platform/render/GlResources.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Window.h"

namespace bm {

Renderer::Renderer() = default;

Renderer::~Renderer() {
    // Without a window no GL object was ever made, so there is nothing to release. This is also
    // the path after a failed Window::open.
    if (!window_) return;
    window_->makeCurrent();
    // GL objects go before the context that owns them.
    gui_.reset();
    // Both drawers were built on a reference to resources_, so they go before it.
    scene_.reset();
    resources_.reset();
    if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    if (sceneColor_) glDeleteRenderbuffers(1, &sceneColor_);
    if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    window_.reset();
}

// The App takes ownership on success and the returned pointer merely observes. When init fails,
// the local unique_ptr destroys the half-built renderer, and its destructor frees whatever init
// had already made.
Renderer* installRenderer(App& app, const RenderOptions& options, std::string* error) {
    if (app.options().headless) return nullptr;
    std::unique_ptr<Renderer> r(new Renderer());
    std::string why;
    if (!r->init(app, options, &why)) {
        app.log().error("renderer: " + why);
        if (error) *error = why;
        return nullptr;
    }
    return &app.addSystem(std::move(r));
}

bool Renderer::init(App& app, const RenderOptions& o, std::string* error) {
    app_ = &app;
    WindowOptions wo;
    wo.title = o.title;
    wo.width = o.width > 0 ? o.width : app.screen().width;
    wo.height = o.height > 0 ? o.height : app.screen().height;
    wo.fullScreen = o.fullScreen || app.screen().fullScreen;
    wo.vsync = o.vsync;
    wo.hidden = o.hidden;
    window_ = Window::open(wo, error);
    if (!window_) return false;
    window_->makeCurrent();
    // The sizes and mode actually asked for are written back before apply reads the Screen struct.
    app.screen().width = wo.width;
    app.screen().height = wo.height;
    app.screen().fullScreen = wo.fullScreen;
    window_->apply(app.screen(), app);
    resources_ = std::make_unique<GlResources>();
    scene_ = std::make_unique<SceneRenderer>(*resources_);
    gui_ = std::make_unique<DrawListRenderer>(*resources_);
    if (!scene_->init(error) || !gui_->init(error)) return false;
    bold_ = Font::load(Font::kDefaultBoldPath);
    ensureFrameBuffer(window_->drawableWidth(), window_->drawableHeight());
    return true;
}

namespace {
// (Re)allocates a colour and depth frame of w x h; false when it already has that size.
bool allocateFrame(unsigned& fbo, unsigned& color, unsigned& depth, int& width, int& height, int w, int h) {
    // A window can report a size of 0, and a frame needs at least one pixel each way.
    w = std::max(1, w);
    h = std::max(1, h);
    if (fbo && w == width && h == height) return false;
    // The names are generated once; a later resize gives the same renderbuffers new storage, so
    // the ids held by the class stay valid.
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
    }
    width = w;
    height = h;
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // Fresh storage has undefined contents, so it is blackened before anything can read it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}
}  // namespace

void Renderer::ensureFrameBuffer(int w, int h) { allocateFrame(fbo_, color_, depth_, width_, height_, w, h); }

void Renderer::ensureSceneBuffer(int w, int h) { allocateFrame(sceneFbo_, sceneColor_, sceneDepth_, sceneWidth_, sceneHeight_, w, h); }

void Renderer::beginFrame(App& app) {
    window_->makeCurrent();
    window_->pump(app);
    window_->apply(app.screen(), app);
}

void Renderer::render(App& app) {
    window_->makeCurrent();
    ensureFrameBuffer(window_->drawableWidth(), window_->drawableHeight());
    const float scale = std::clamp(QualitySettings::current(app).renderScale, 0.25f, 1.0f);
    SceneStats s;
    // At scale 0.5 a 1281 x 720 window gives a 641 x 360 scene frame, since 640.5 rounds up. At 1
    // the stretch is skipped altogether.
    if (scale < 1.0f) {
        // Fewer pixels to shade, smoothed as they are stretched over the window.
        ensureSceneBuffer(static_cast<int>(std::lround(static_cast<float>(width_) * scale)),
                          static_cast<int>(std::lround(static_cast<float>(height_) * scale)));
        s = scene_->draw(app, sceneWidth_, sceneHeight_, sceneFbo_);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
        // Colour alone is copied: GL refuses a linear blit of depth, and the GUI drawn next goes
        // over the finished picture.
        glBlitFramebuffer(0, 0, sceneWidth_, sceneHeight_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    } else {
        s = scene_->draw(app, width_, height_, fbo_);
    }
    stats_.sceneDrawCalls = s.drawCalls;
    stats_.triangles = s.triangles;
    sceneDrawn_ = true;
    anyFrame_ = true;
}

void Renderer::drawGui() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    const Gui& gui = app_->gui();
    const Font& regular = gui.defaultFont();
    const DrawList& list = gui.drawList();
    stats_.guiEntries = static_cast<int>(list.size());
    // The caret blinks twice a second of real time.
    bool blink = static_cast<long>(app_->time().unscaledTime * 2.0) % 2 == 0;
    // At 3.7 seconds the doubled time truncates to 7, which is odd, so the caret is off; from 4.0
    // it is on again. Without a bold font the regular one stands in.
    stats_.guiDrawCalls = gui_->draw(list, regular, bold_ ? *bold_ : regular, width_, height_, blink);
    sceneDrawn_ = false;
}

void Renderer::endFrame(App&) {
    window_->makeCurrent();
    // False when a capture has already completed this frame; drawing the GUI again would blend its
    // translucent parts twice.
    if (sceneDrawn_) drawGui();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    window_->swap();
    if (++frames_ % 300 == 0) resources_->collect();
}

std::optional<Bitmap> Renderer::capture() {
    // Before the first render there is no picture to return.
    if (!anyFrame_) return std::nullopt;
    window_->makeCurrent();
    if (sceneDrawn_) drawGui();
    Bitmap img(width_, height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Rows are written without padding, matching the tightly packed bitmap.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // OpenGL's rows start at the bottom.
    Bitmap out = img.flippedVertically();
    // Blending can leave partial alpha in the frame, so each pixel's fourth byte is made opaque.
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
    return out;
}

std::vector<Resolution> Renderer::displayModes() const { return window_->displayModes(); }
bool Renderer::setVsync(bool on) { return window_->setVsync(on); }

void Renderer::finish() {
    window_->makeCurrent();
    glFinish();
}

}  // namespace bm
