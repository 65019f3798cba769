#pragma once
// The death ragdoll that PlayerDamage leaves on every device at a death or team swap. On the dead
// player's own device it counts down and then asks the room controller to spawn the player again;
// on the other devices it only gives up its camera. The body freezes `timer` seconds after it
// starts and stays in the scene.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiSkin.h"

namespace bm {

class RagdollController : public Component {
public:
    std::shared_ptr<GuiSkin> guiSKin;
    Ref<GameObject> cam;  // the ragdoll's own camera object
    int timer = 5;        // respawn delay in whole seconds, at least 1
    bool gui = false;     // the countdown label is shown (hides Component::gui(); use Component::gui())

    void Awake() override;
    void Start() override;
    void OnGUI() override;

    void RespawnAfter();
    void clearCamera();
    void _respawnAfter();

private:
    int countdownFrom_ = 0;  // `timer` when the countdown began
};

}  // namespace bm
