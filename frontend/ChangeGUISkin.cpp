/*
 * Applies the chosen fonts to the shared skin once, guarded by done_.
 */
#include "frontend/ChangeGUISkin.h"

#include "platform/core/App.h"
#include "platform/gui/GuiSkin.h"

namespace bm {

void ChangeGUISkin::OnGUI() {
    if (done_) return;
    done_ = true;
    if (guiSkin0)
        if (const FontEx* set = FontEx::getFontEx(app(), fonts)) {
            guiSkin0->font = set->font;
            guiSkin0->box.font = set->boxFont;
            guiSkin0->label.font = set->labelFont;
            guiSkin0->button.font = set->buttonFont;
        }
    // The object goes even when there was no skin or no matching font set.
    app().Destroy(gameObject());
}

}  // namespace bm
