#pragma once
// Picks the font set for the screen's width and puts it on a GUI skin at the first GUI pass, then
// removes its own object: it runs once per scene.
#include <memory>
#include <vector>

#include "frontend/FontEx.h"
#include "platform/core/Component.h"

namespace bm {

class GuiSkin;

class ChangeGUISkin : public Component {
public:
    std::shared_ptr<GuiSkin> guiSkin0;
    std::vector<FontEx> fonts;

    void OnGUI() override;

private:
    bool done_ = false;
};

}  // namespace bm
