/*
 * Offers the player a one-time action inside a zone. The enter and exit events set inside and
 * player, which Update and OnGUI read to accept the key and draw the prompt. Taking the action
 * destroys the zone's object, so it cannot be repeated.
 */
#include "weapons/TriggerActivate.h"

#include <algorithm>
#include <string>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "weapons/LegacyMenu.h"
#include "weapons/SceneFog.h"

namespace bm {

TriggerActivate::TriggerActivate(const TriggerActivate& other) = default;

void TriggerActivate::Start() {
    if (!menu) menu = app().FindObjectOfType<LegacyMenu>();
}

void TriggerActivate::OnTriggerEnter(Collider& other) {
    // Other colliders must not open the zone or, on exit, close it while the player is still
    // inside.
    if (!other.gameObject().CompareTag("Player")) return;
    inside = true;
    player = &other.gameObject();
}

void TriggerActivate::OnTriggerExit(Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    inside = false;
    player = nullptr;
}

void TriggerActivate::Update() {
    if (!inside || !app().input().GetKeyDown(KeyCode::F) || !player) return;
    if (teleportPoint)
        player->transform().SetPositionAndRotation(teleportPoint->transform().position(),
                                                   teleportPoint->transform().rotation());
    // Cleared here without waiting for an exit event, so OnGUI stops drawing the prompt at once.
    inside = false;
    if (weaps) weaps->SetActive(true);
    if (menu) menu->finishedGame = true;
    app().state<SceneFog>().enabled = false;
    app().Destroy(gameObject());
}

void TriggerActivate::OnGUI() {
    if (!inside) return;
    Gui& g = gui();
    if (guiStyle) g.skin = guiStyle;
    g.color = Color::white();
    g.depth = -10;
    const std::string prompt = kPrompt;
    // Counts characters by skipping UTF-8 continuation bytes: ´F´ is five bytes but counts as
    // three, adding 27 to the width.
    const int length = static_cast<int>(
        std::count_if(prompt.begin(), prompt.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    const float width = 9.0f * static_cast<float>(length);
    const int W = app().screen().width;
    const int H = app().screen().height;
    g.Box(Rect(static_cast<float>(static_cast<int>(static_cast<float>(W) / 2 - width / 2)),
               static_cast<float>(H / 2 - 25), width, 50),
          prompt);
}

}  // namespace bm
