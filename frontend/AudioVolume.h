#pragma once
// Keeps its object's audio source at the global volume setting "AudioVolume" times a per-object
// factor, at start and every frame, so a change of the setting reaches the source within a frame.
#include "platform/core/Component.h"

namespace bm {

class AudioVolume : public Component {
public:
    float volScalar = 1.0f;

    static constexpr const char* kVolumeKey = "AudioVolume";

    void Start() override { apply(); }
    void Update() override { apply(); }

private:
    void apply();
};

}  // namespace bm
