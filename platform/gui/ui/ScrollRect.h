#pragma once
// A scroll container: its own rectangle is the viewport, `content` (a child) is laid out from the
// viewport's top-left corner and moved by the scroll position; what leaves the viewport is
// clipped. The mouse wheel over it and its scroll bars scroll it along the enabled axes.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/ui/RectTransform.h"
#include "platform/math/Vector2.h"

namespace bm {

class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    bool horizontal = false;
    bool vertical = true;
    // Canvas units from the content's top-left (x right, y down), clamped to the content.
    Vector2 scrollPosition;
};

}  // namespace bm
