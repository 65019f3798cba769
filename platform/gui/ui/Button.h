#pragma once
// A clickable element. A click (press and release inside it, on the top-most control under the
// pointer) runs the on-click list once; a non-interactable button is drawn faded and ignores
// clicks, but still covers what lies below it. An Image on the same object is drawn as the
// button's background.
#include "platform/core/Component.h"
#include "platform/gui/ui/UiEvent.h"

namespace bm {

class Button : public Component {
public:
    bool interactable = true;
    UiEvent<> onClick;

    // Runs the on-click list as a click would (when interactable).
    void Press() {
        if (interactable) onClick.Invoke();
    }
};

}  // namespace bm
