#include "platform/kits/LeaderboardScreen.h"

#include "platform/core/App.h"
#include "platform/gui/Gui.h"

namespace bm {

void LeaderboardScreen::OnGUI() {
    Gui& g = gui();
    g.depth = -90000;  // above the game, below an advertisement
    Vector2 size = g.screenSize();
    float w = std::min(size.x - 20, 480.0f), h = std::min(size.y - 20, 520.0f);
    Rect rect((size.x - w) / 2, (size.y - h) / 2, w, h);
    g.BringWindowToFront(kWindowId);
    g.Window(
        kWindowId, rect,
        [&](int) {
            float y = 40;
            if (rows_.empty()) g.Label(Rect(20, y, w - 40, 24), "No scores reported yet");
            for (auto& row : rows_) {
                if (y > h - 70) break;
                g.Label(Rect(20, y, w - 40, 24), row);
                y += 26;
            }
            if (g.Button(Rect(w - 110, h - 50, 90, 36), kCloseButton)) app().Destroy(gameObject());
        },
        title_);
}

}  // namespace bm
