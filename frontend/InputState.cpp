#include "frontend/InputState.h"

#include "frontend/GUIHelper.h"
#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/store/PlainStore.h"

namespace bm {

InputState::InputState() { on("drawGUI", &InputState::drawGUI); }

bool InputState::isMobile() const {
#if defined(__ANDROID__) || (defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE)
    return mobilePlatform.value_or(true);
#else
    return mobilePlatform.value_or(false);
#endif
}

void InputState::drawGUI() {
    App& a = app();
    Gui& g = gui();
    const Vector3 p = transform().position();
    const float left = p.x + offset.x;
    const float top = p.y + offset.y;
    const Rect box = GUIHelper::screenRect(a, left + MenuConstants::OPTION_MENU_OFFSET, top, 0.45f, 0.625f);
    g.Box(box, "");
    g.Box(box, inputMenuSTR);
    if (isMobile()) {
        PlainStore& store = a.plainStore();
        const Rect button = GUIHelper::screenRect(a, left + 0.5f, top + 0.1f, 0.3f, 0.1f);
        const int scheme = store.GetInt(kControlsKey);
        if (scheme == 0) {
            if (g.Button(button, "Tilt Controls")) store.SetInt(kControlsKey, 1);
        } else if (scheme == 1) {
            if (g.Button(button, "Touch Controls")) store.SetInt(kControlsKey, 0);
        }
        return;
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        g.Label(GUIHelper::screenRect(a, left + 0.475f, top + 0.1f + 0.1f * static_cast<float>(i), 0.3f, 0.1f), controls[i]);
}

}  // namespace bm
