/*
 * Holds the on/off state in turnOn, which Start applies to the light and each key press flips.
 */
#include "character/Flashlight.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/input/Input.h"
#include "platform/render/Light.h"

namespace bm {

Flashlight::Flashlight(const Flashlight& other) = default;

void Flashlight::Start() {
    if (flashLight) flashLight->setEnabled(turnOn);
}

void Flashlight::Update() {
    if (!app().input().GetKeyDown(KeyCode::G)) return;
    turnOn = !turnOn;
    // The sound source, the clip and the light are each optional; turnOn flips regardless.
    if (auto* source = GetComponent<AudioSource>()) {
        source->clip = OnOffAudio;
        if (OnOffAudio) source->Play();
    }
    if (flashLight) flashLight->setEnabled(turnOn);
}

}  // namespace bm
