#pragma once
// One line of the kill feed: left name, right name, the words between, their colours and the
// seconds until the line disappears.
#include <string>

#include "platform/math/Color.h"

namespace bm {

struct KillFeedLine {
    std::string killer;
    std::string killed;
    std::string middleText;
    Color killerColor = Color::white();
    Color killedColor = Color::white();
    float timer = 30;

    KillFeedLine() = default;
    KillFeedLine(std::string killerName, std::string killedName, std::string middle, Color killerCol, Color killedCol,
               float seconds)
        : killer(std::move(killerName)),
          killed(std::move(killedName)),
          middleText(std::move(middle)),
          killerColor(killerCol),
          killedColor(killedCol),
          timer(seconds) {}
};

}  // namespace bm
