#pragma once
// The death ragdoll that PlayerDamage leaves on every device at a death or team swap. On the dead
// player's own device it counts down and then asks the room controller to spawn the player again;
// on the other devices it only gives up its camera. The body freezes `timer` seconds after it
// starts.
//
// The body does not stay: it falls with the dead character's momentum (fallFrom, called as the
// body is left) and goes `lifetime` seconds after it started, at the next round (a new "RefTime"
// in the room), or when the dead player leaves the room, whichever comes first. The watch over it
// belongs to the body, not to this component, which is removed at the respawn.
#include <cstdint>
#include <memory>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/gui/GuiSkin.h"

namespace bm {

class RagdollController : public Component {
public:
    std::shared_ptr<GuiSkin> guiSKin;
    Ref<GameObject> cam;  // the ragdoll's own camera object
    int timer = 5;        // respawn delay in whole seconds, at least 1
    float lifetime = 6;   // seconds the body lies there at most
    bool gui = false;     // the countdown label is shown (hides Component::gui(); use Component::gui())
    // The body's skeleton (named like the player's model object and bones) and the pose its limbs
    // go slack into over `fallTime` seconds, from the pose the player died in.
    Ref<GameObject> model;
    std::shared_ptr<const AnimationClip> limpPose;
    float fallTime = 0.6f;

    void Awake() override;
    void Start() override;
    void OnGUI() override;

    // Takes over the dead `player`: his colours, the pose of his bones, his velocity (so the body
    // falls the way he was going, toppling forward, or backward from a stand) and who he was.
    void fallFrom(GameObject& player);
    std::int32_t ownerActor() const { return ownerActor_; }

    void RespawnAfter();
    void clearCamera();
    void _respawnAfter();

private:
    // Plays the fall from the bones' present pose into the limp pose on the body's clip player.
    void goLimp(GameObject& body);
    int countdownFrom_ = 0;  // `timer` when the countdown began
    std::int32_t ownerActor_ = -1;  // the dead player's actor number, -1 when unknown
};

}  // namespace bm
