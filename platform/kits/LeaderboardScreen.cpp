/*
 * Redraws the score window in each OnGUI call: scale and centre it, list the rows that fit, then
 * restore the GUI matrix.
 */
#include "platform/kits/LeaderboardScreen.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"

namespace bm {

void LeaderboardScreen::OnGUI() {
    Gui& g = gui();
    g.depth = -90000;  // above the game, below an advertisement
    if (skin_) g.skin = skin_;
    const Vector2 screen = g.screenSize();
    // Below 1 the scale is clamped, so a small screen shrinks the window instead: 1920 x 1080
    // gives 1.5 and a layout of 1280 x 720.
    const float scale = std::max(1.0f, std::min(screen.x / 1280.0f, screen.y / 720.0f));
    g.matrix = GuiMatrix::TRS({0.0f, 0.0f}, {scale, scale});
    const Vector2 size = screen / scale;
    float w = std::min(size.x - 20, 480.0f), h = std::min(size.y - 20, 520.0f);
    Rect rect((size.x - w) / 2, (size.y - h) / 2, w, h);
    g.BringWindowToFront(kWindowId);
    g.Window(
        kWindowId, rect,
        [&](int) {
            float y = 40;
            if (rows_.empty()) g.Label(Rect(20, y, w - 40, 24), "No scores reported yet");
            for (auto& row : rows_) {
                // Keeps rows clear of the button: at h = 520, 16 rows fit, the last at y = 430.
                if (y > h - 70) break;
                g.Label(Rect(20, y, w - 40, 24), row);
                y += 26;
            }
            if (g.Button(Rect(w - 110, h - 50, 90, 36), kCloseButton)) app().Destroy(gameObject());
        },
        title_);
    g.matrix = GuiMatrix::identity();
}

}  // namespace bm
