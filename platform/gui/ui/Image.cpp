/*
 * Cuts a rectangle down to the filled share.
 */
#include "platform/gui/ui/Image.h"

#include <algorithm>

namespace bm {

Rect Image::filledRect(Rect r) const {
    if (type != ImageType::Filled) return r;
    float f = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fillMethod == FillMethod::Horizontal) return {r.x, r.y, r.width * f, r.height};
    // The top edge moves and the bottom stays: height 100 at 0.25 starts 75 lower.
    return {r.x, r.y + r.height * (1.0f - f), r.width, r.height * f};
}

}  // namespace bm
