#pragma once
// One message shown by the in-room chat: the sender label, the text as received, the label's
// colour and the seconds it stays on screen.
#include <string>

#include "platform/math/Color.h"

namespace bm {

struct ChatData {
    static constexpr float kLifetime = 30.0f;

    std::string name;  // "  " + sender text + ": "
    std::string text;
    Color color = Color::white();
    float timer = kLifetime;
};

}  // namespace bm
