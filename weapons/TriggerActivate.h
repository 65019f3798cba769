#pragma once
// A trigger zone at a weapon rack: while the player stands in it a prompt shows, and the key F
// (keyboard) moves the player to teleportPoint, reveals `weaps`, raises the legacy menu's
// finishedGame flag, switches the scene's fog off and removes the zone.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiSkin.h"

namespace bm {

class LegacyMenu;

class TriggerActivate : public Component {
public:
    TriggerActivate() = default;
    // Out of line: the references' types are complete only in the source file.
    TriggerActivate(const TriggerActivate& other);

    std::shared_ptr<GuiSkin> guiStyle;
    Ref<GameObject> weaps;
    Ref<GameObject> teleportPoint;
    Ref<LegacyMenu> menu;  // found in the scene at Start when not set
    bool inside = false;
    Ref<GameObject> player;

    static constexpr const char* kPrompt = "Press \xC2\xB4" "F\xC2\xB4 for MORE GUNS!        ";

    void Start() override;
    void Update() override;
    void OnGUI() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

}  // namespace bm
