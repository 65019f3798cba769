/*
 * Grows and shrinks rectangles by style offsets and picks a style's look for a control state.
 */
#include "platform/gui/GuiStyle.h"

#include "platform/gui/Font.h"

namespace bm {

Rect RectOffset::Add(Rect r) const {
    return {r.x - static_cast<float>(left), r.y - static_cast<float>(top), r.width + static_cast<float>(horizontal()),
            r.height + static_cast<float>(vertical())};
}

// Removing the default window padding {8, 8, 20, 8} from (0, 0, 200, 100) leaves (8, 20, 184, 72).
// Sizes are not clamped at zero.
Rect RectOffset::Remove(Rect r) const {
    return {r.x + static_cast<float>(left), r.y + static_cast<float>(top), r.width - static_cast<float>(horizontal()),
            r.height - static_cast<float>(vertical())};
}

const GuiStyleState& GuiStyle::state(StyleState s) const {
    switch (s) {
    case StyleState::Hover: return hover;
    case StyleState::Active: return active;
    case StyleState::Focused: return focused;
    case StyleState::Normal: break;
    }
    return normal;
}

const GuiStyle& GuiStyle::none() {
    static const GuiStyle style("none");  // immutable: shared by every Gui
    return style;
}

}  // namespace bm
