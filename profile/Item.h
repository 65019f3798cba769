#pragma once
// An item of the inventory grid (one copy per owned record): its catalogue indices and record
// number. Its button opens the sell panel of the case screen found on the object named "Canvas".
// A copy named "e-e-e" (a sold record) removes itself at start.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/store/SecureValue.h"
#include "profile/TamperWatch.h"
#include "profile/CaseScreen.h"

namespace bm {


class Item : public Component {
public:
    static constexpr const char* kTag = "Item";
    static constexpr const char* kCanvasName = "Canvas";

    Ref<CaseScreen> caseScreen;
    SecureInt _id{0};      // item index
    SecureInt _lvl{0};     // tier
    SecureInt _case{0};    // case index
    SecureInt _number{0};  // inventory record number
    SecureBool cheat{false};

    void Start() override;
    void Update() override;
    void SellingItem();
    void OnCheatingDetected() { cheat = true; }

private:
    TamperWatch watch_;
};

}  // namespace bm
