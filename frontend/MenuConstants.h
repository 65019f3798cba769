#pragma once
// Offsets shared by the immediate-mode menu screens (options, credits, level select), in fractions
// of the screen.
#include "platform/math/Vector2.h"

namespace bm {

struct MenuConstants {
    // Where every screen's box starts, from the top-left corner.
    static const Vector2 OFFSET;
    // How far right of the options box its sub-screens place theirs.
    static const float OPTION_MENU_OFFSET;
};

}  // namespace bm
