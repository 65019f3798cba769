#pragma once
// One volume per sound channel, kept in the plain store under "AUDIO_MANAGER" + the channel's
// name (1 when missing); a channel plays while its volume is above 0. Stateless: every operation
// is class-level and works on the App's store (the App of the audio source for the play calls).
#include <memory>
#include <string>

#include "frontend/ChannelGroup.h"

namespace bm {

class App;
class AudioClip;
class AudioSource;

class AudioManager {
public:
    using ChannelGroup = bm::ChannelGroup;

    static const std::string AP_Audio;  // "AUDIO_MANAGER"
    static std::string keyOf(ChannelGroup cg) { return AP_Audio + channelGroupName(cg); }

    static float getVolume(App& app, ChannelGroup cg);
    static void setVolume(App& app, ChannelGroup cg, float vol);
    static bool isChannelOn(App& app, ChannelGroup cg);
    // Stores 1 or 0, replacing any level in between.
    static void setChannelOn(App& app, ChannelGroup cg, bool audioOn);
    // Other channels flip their own state; MASTER flips itself and then DIALOG, SFX and MUSIC, each
    // by its own state.
    static void toggleAudio(App& app, ChannelGroup cg);
    // MASTER's volume for MASTER, MASTER times the channel's for the others.
    static float getVolumeEx(App& app, ChannelGroup cg);
    // The mixer channel a source is put on when it plays on `cg` (see AudioChannels).
    static constexpr int kMasterOnlyChannel = 7;
    static int mixerChannel(ChannelGroup cg);

    // Plays the source's own clip, its volume untouched.
    static void playAudio(AudioSource* aud, ChannelGroup cGroup);
    static void playOneShot(AudioSource* aud, ChannelGroup cGroup);
    // Play `ac` at the channel's volume: the source's own volume is reset to 1 and the channel's
    // mixer volume applies, once.
    static void playOneShot(AudioSource* aud, std::shared_ptr<const AudioClip> ac, ChannelGroup cGroup);
    static void playAudio(AudioSource* aud, std::shared_ptr<const AudioClip> ac, ChannelGroup cGroup);
};

}  // namespace bm
