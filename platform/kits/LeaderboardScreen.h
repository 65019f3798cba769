#pragma once
// The game-services leaderboard screen: a GUI window listing the reported scores of one
// leaderboard, best first, closed with "Close" (which destroys its object).
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace bm {

class LeaderboardScreen : public Component {
public:
    static constexpr int kWindowId = 0x4C425244;
    static constexpr const char* kCloseButton = "Close";

    LeaderboardScreen(std::string title, std::vector<std::string> rows) : title_(std::move(title)), rows_(std::move(rows)) {}
    void OnGUI() override;
    const std::vector<std::string>& rows() const { return rows_; }

private:
    std::string title_;
    std::vector<std::string> rows_;
};

}  // namespace bm
