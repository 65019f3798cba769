/*
 * Turns a press into the opening of a case, reading the case index from the object's name at the
 * time of the press.
 */
#include "profile/ButtonId.h"

#include <charconv>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/gui/ui/Button.h"
#include "profile/CaseScreen.h"

namespace bm {

void ButtonId::Start() {
    if (Button* b = GetComponent<Button>())
        b->onClick.AddListener([ref = Ref<ButtonId>(this)] {
            if (ref) ref->GetId();
        });
}

void ButtonId::GetId() {
    const std::string& n = name();
    int id = 0;
    // The whole name must be digits: "12" gives 12, "3a" and an empty name are refused. "-1" does
    // parse and is left to the range check in caseOpenButton.
    auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), id);
    if (ec != std::errc() || p != n.data() + n.size()) {
        app().log().warning("ButtonId: the button name \"" + n + "\" is not a case index");
        return;
    }
    idbutton = id;
    if (CaseScreen* sort = caseScreen.get()) sort->caseOpenButton(idbutton);
}

}  // namespace bm
