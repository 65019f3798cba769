#pragma once
// Shows the bought sniper rifles wherever it is placed: at start, the four objects of each
// weapon whose unlock key exists are activated (only the key's presence counts).
#include <array>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "platform/core/GameObject.h"

namespace bm {

class unlockweapon : public Component {
public:
    SecureBool cheat{false};
    std::array<Ref<GameObject>, 4> mk16unlock;  // mk16unlock ... mk16unlock4
    std::array<Ref<GameObject>, 4> AWPunlock;
    std::array<Ref<GameObject>, 4> SR25unlock;

    void Start() override;
    void OnCheatingDetected() { cheat = true; }

private:
    TamperWatch watch_;
};

}  // namespace bm
