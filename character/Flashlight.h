#pragma once
// A light that G (engine keyboard; the same key as the fire control) switches on and off, with a
// click from this object's sound source.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace bm {

class Light;

class Flashlight : public Component {
public:
    Flashlight() = default;
    // Out of line: the references' types are complete only in the source file.
    Flashlight(const Flashlight& other);

    bool turnOn = false;
    Ref<Light> flashLight;
    std::shared_ptr<const AudioClip> OnOffAudio;

    void Start() override;
    void Update() override;
};

}  // namespace bm
