#pragma once
// The App's sound output: a mixer and the device it plays on. With a window the device is SDL2's
// default output (its own thread pulls the mix); headless, or when no output device can be opened,
// a null device advances the voices by the frame's unscaled time at frame step 1, so a clip is
// "playing" for exactly its length of game-clock time and tests see the same life cycle as players.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/core/AppSystem.h"

namespace bm {

class App;
class AudioSource;

struct AudioOptions {
    bool device = true;  // ignored (null device) for headless Apps
    int frequency = 48000;
};

class AudioSystem : public AppSystem {
public:
    ~AudioSystem() override;

    // The App's audio system, installed with the null device on first use when none was installed.
    static AudioSystem& of(App& app);

    AudioMixer& mixer() { return mixer_; }
    bool hasDevice() const { return device_ != 0; }

    void beginFrame(App& app) override;

    // Sources register while enabled, so their volume and pitch reach their voices every frame.
    void add(AudioSource* source);
    void remove(AudioSource* source);

private:
    friend AudioSystem& installAudio(App& app, const AudioOptions& options);
    explicit AudioSystem(int frequency);
    static void callback(void* self, std::uint8_t* stream, int length);

    AudioMixer mixer_;
    std::uint32_t device_ = 0;
    std::vector<AudioSource*> sources_;
};

// Opens the output device (or the null device) and joins the App's frame loop; a second call
// returns the installed system.
AudioSystem& installAudio(App& app, const AudioOptions& options = {});

}  // namespace bm
