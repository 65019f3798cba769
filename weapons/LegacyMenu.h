#pragma once
// The scene's old single-player menu; the weapon-rack zone only raises its finishedGame flag.
#include "platform/core/Component.h"

namespace bm {

class LegacyMenu : public Component {
public:
    bool finishedGame = false;
};

}  // namespace bm
