/*
 * Takes the picture from the App's renderer, or an opaque black one of the screen's size when
 * there is no renderer or it has nothing to give, and saves that result as a PNG.
 */
#include "platform/render/ScreenCapture.h"

#include "platform/core/App.h"
#include "platform/render/Renderer.h"

namespace bm {

Bitmap ScreenCapture::CaptureScreenshotAsImage(App& app) {
    if (Renderer* r = app.system<Renderer>())
        if (auto img = r->capture()) return std::move(*img);
    return Bitmap(app.screen().width, app.screen().height, Color32(0, 0, 0, 255));
}

bool ScreenCapture::CaptureScreenshot(App& app, const std::filesystem::path& path) {
    Bitmap img = CaptureScreenshotAsImage(app);
    std::string why;
    if (!img.writePng(path, 3, &why)) {
        app.log().error("screenshot: " + why);
        return false;
    }
    return true;
}

}  // namespace bm
