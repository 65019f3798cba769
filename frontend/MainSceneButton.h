#pragma once
// Two button targets of the case scenes: back to the scene named "Main", and a counter of extra
// money that nothing reads.
#include "platform/core/Component.h"

namespace bm {

class MainSceneButton : public Component {
public:
    static constexpr const char* kMainScene = "Main";

    int extraMoney = 0;

    void change();
    void extra() { extraMoney += 10; }
};

}  // namespace bm
