#pragma once
// The money display of the case screen: "Balance2" as money text ("1.20 $") at start, and again
// whenever the rewarded-advertisement payout raises its refresh flag, which this display then
// clears as the menu's money panel does.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/ui/Text.h"

namespace bm::content {

class BalanceText : public Component {
public:
    Ref<Text> text;

    void Start() override { show(); }
    void Update() override;
    void show();
};

}  // namespace bm::content
