/*
 * Draws the advertisement as one full-screen window and records the player's presses in the shared
 * AdShowState. Nothing is closed or granted here: the click count and close flag are left in that
 * state, which also supplies the elapsed time for the countdown.
 */
#include "platform/kits/AdOverlay.h"

#include <cmath>

#include "platform/gui/Gui.h"

namespace bm {

void AdOverlay::OnGUI() {
    Gui& g = gui();
    g.depth = -100000;  // lowest depth: on top of every other GUI
    Vector2 size = g.screenSize();
    AdShowState& s = *state_;
    g.BringWindowToFront(kWindowId);
    g.Window(
        kWindowId, Rect(0, 0, size.x, size.y),
        [&](int) {
            float w = size.x, h = size.y;
            g.Label(Rect(w * 0.1f, h * 0.25f, w * 0.8f, 30), "Sponsored by " + s.networkName);
            g.Box(Rect(w * 0.1f, h * 0.32f, w * 0.8f, h * 0.3f), s.rewarded ? "Rewarded video" : "Interstitial");
            if (s.rewarded) {
                if (s.rewardGranted) {
                    g.Label(Rect(w * 0.1f, h * 0.65f, w * 0.8f, 30), "Reward granted");
                } else {
                    // Rounded up, so 4.2 seconds left reads "5 s"; the max keeps it at 0 if the
                    // time has passed but the grant is not yet set.
                    int left = static_cast<int>(std::ceil(std::max(0.0, s.rewardAfter - s.elapsed)));
                    g.Label(Rect(w * 0.1f, h * 0.65f, w * 0.8f, 30), "Reward in " + std::to_string(left) + " s");
                }
            }
            if (g.Button(Rect(w * 0.1f, h * 0.75f, 160, 40), kLearnMoreButton)) ++s.clicksRequested;
            if (g.Button(Rect(w - 130, 10, 120, 40), kCloseButton)) s.closeRequested = true;
        },
        kTitle);
}

}  // namespace bm
