#pragma once
// The ears of the scene. The listener's volume and pause are global to the App (as engines make
// them): they scale and halt every source, and the game's volume setting writes them.
#include "platform/core/Component.h"

namespace bm {

class AudioListener : public Component {
public:
    static float volume(App& app);
    // Clamped to 0..1.
    static void setVolume(App& app, float volume);
    static bool paused(App& app);
    static void setPaused(App& app, bool paused);
};

}  // namespace bm
