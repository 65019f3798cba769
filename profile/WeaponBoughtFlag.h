#pragma once
// The bought flag on a shop weapon's object.
#include <string>

#include "platform/core/Component.h"

namespace bm {

class WeaponBoughtFlag : public Component {
public:
    bool bought = false;
    std::string boughtText;  // "buyed" once bought, empty otherwise

    void Start() override { boughtText = bought ? "buyed" : ""; }
    void markBought() {
        bought = true;
        boughtText = "buyed";
    }
};

}  // namespace bm
