#pragma once
// The weapon-tools screen's watch-for-reward button: it asks the hub for a rewarded
// advertisement and pays 50 to 99 weapon tools at the press (the prize does not wait for the
// advertisement), showing a message for 10 seconds.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/ui/Text.h"
#include "services/ReklamTamEkran.h"
#include "profile/Manager.h"
#include "platform/core/GameObject.h"

namespace bm {


class Watch : public Component {
public:
    static constexpr double kMessageSeconds = 10.0;

    // Fields, in declaration order.
    Ref<ReklamTamEkran> reklamcagir2;
    Ref<Manager> mng;
    int currentMoney = 0;  // not used
    int extra = 0;         // the last prize
    Ref<GameObject> back;
    Ref<Text> text;
    std::string gain;  // not used

    void Awake() override;
    void watchAds();
    Routine LateCall();

private:
    std::string message() const;
};

}  // namespace bm
