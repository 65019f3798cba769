#pragma once
// The open button of a case card: its object's name is the case index (written by
// CaseScreen::CreateCases); a press opens that case.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "profile/CaseScreen.h"

namespace bm {


class ButtonId : public Component {
public:
    int idbutton = 0;
    Ref<CaseScreen> caseScreen;

    // Wires the press of the Button on this object (each card copy wires its own).
    void Start() override;
    void GetId();
};

}  // namespace bm
