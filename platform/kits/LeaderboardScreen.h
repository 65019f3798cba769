#pragma once
// The game-services leaderboard screen: a GUI window listing the reported scores of one
// leaderboard, best first, closed with "Close" (which destroys its object). It is drawn in the
// skin it is given (the game's), or the default skin, and laid out for a 1280 x 720 screen: larger
// screens scale it up, smaller ones shrink the window to fit.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace bm {

struct GuiSkin;

class LeaderboardScreen : public Component {
public:
    static constexpr int kWindowId = 0x4C425244;
    static constexpr const char* kCloseButton = "Close";

    LeaderboardScreen(std::string title, std::vector<std::string> rows, std::shared_ptr<GuiSkin> skin = nullptr)
        : title_(std::move(title)), rows_(std::move(rows)), skin_(std::move(skin)) {}
    void OnGUI() override;
    const std::vector<std::string>& rows() const { return rows_; }

private:
    std::string title_;
    std::vector<std::string> rows_;
    std::shared_ptr<GuiSkin> skin_;
};

}  // namespace bm
