#pragma once
// The bought flag on a shop weapon's object.
#include <string>

#include "platform/core/Component.h"

namespace bm {

class CheckWeaponBuyed : public Component {
public:
    bool buyed = false;
    std::string buy;

    void Start() override { buy = buyed ? "buyed" : ""; }
    // Nothing calls it.
    void checkWeapon() {
        buyed = true;
        buy = "buyed";
    }
};

}  // namespace bm
