#pragma once
// Carries the stored channel volumes (AudioManager) to the mixer: the MASTER volume is the mixer's
// master, and SFX, DIALOG and MUSIC are the mixer channels numbered like ChannelGroup. A source
// that names no channel plays on mixer channel 0, which follows SFX, so every sound of the game
// obeys the master volume and a channel's volume and mute. It runs at the start of every frame
// (a change reaches the mixer before that frame's sounds start) and at once on every change made
// through AudioManager.
#include "platform/core/AppSystem.h"

namespace bm {

class AudioChannels : public AppSystem {
public:
    // Installs the system once per App; later calls return it.
    static AudioChannels& install(App& app);
    // Pushes the stored volumes to the App's mixer, if the App has audio.
    static void apply(App& app);

    void beginFrame(App& app) override { apply(app); }
};

}  // namespace bm
