#pragma once
// Shows the workshop's bought weapons wherever it is placed: at start, the objects (up to four) of
// each workshop weapon whose unlock key exists are activated (only the key's presence counts).
#include <array>
#include <map>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "platform/core/GameObject.h"

namespace bm {

class WeaponUnlocks : public Component {
public:
    SecureBool cheat{false};
    // By workshop weapon name (ShopWeapons): what its purchase shows.
    std::map<std::string, std::array<Ref<GameObject>, 4>> unlocks;

    void Start() override;
    void OnCheatingDetected() { cheat = true; }

private:
    TamperWatch watch_;
};

}  // namespace bm
