#pragma once
// Screen capture: the last drawn frame as a picture of the screen's size. A headless App draws
// nothing, so its capture is the cleared (black) screen of its size; the share flow works the same.
#include <filesystem>
#include <string>

#include "platform/render/Bitmap.h"

namespace bm {

class App;

class ScreenCapture {
public:
    static Bitmap CaptureScreenshotAsImage(App& app);
    // Writes the capture as an RGB PNG (replacing an earlier file); false with the reason logged.
    static bool CaptureScreenshot(App& app, const std::filesystem::path& path);
};

}  // namespace bm
