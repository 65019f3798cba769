/*
 * Sets the source's volume from the stored setting: 0.5 with a volScalar of 0.5 gives 0.25.
 */
#include "frontend/AudioVolume.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/store/PlainStore.h"

namespace bm {

void AudioVolume::apply() {
    if (auto* source = GetComponent<AudioSource>()) source->volume = app().plainStore().GetFloat(kVolumeKey, 1.0f) * volScalar;
}

}  // namespace bm
