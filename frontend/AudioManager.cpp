#include "frontend/AudioManager.h"

#include "frontend/AudioChannels.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/store/PlainStore.h"

namespace bm {

const std::string AudioManager::AP_Audio = "AUDIO_MANAGER";

int AudioManager::mixerChannel(ChannelGroup cg) {
    // MASTER scales everything already; a source played "on MASTER" follows only the master.
    return cg == ChannelGroup::MASTER ? kMasterOnlyChannel : static_cast<int>(cg);
}

float AudioManager::getVolume(App& app, ChannelGroup cg) { return app.plainStore().GetFloat(keyOf(cg), 1.0f); }

void AudioManager::setVolume(App& app, ChannelGroup cg, float vol) {
    app.plainStore().SetFloat(keyOf(cg), vol);
    AudioChannels::apply(app);  // heard at once; stored with the frame
}

bool AudioManager::isChannelOn(App& app, ChannelGroup cg) { return getVolume(app, cg) > 0.0f; }

void AudioManager::setChannelOn(App& app, ChannelGroup cg, bool audioOn) { setVolume(app, cg, audioOn ? 1.0f : 0.0f); }

void AudioManager::toggleAudio(App& app, ChannelGroup cg) {
    setChannelOn(app, cg, !isChannelOn(app, cg));
    if (cg != ChannelGroup::MASTER) return;
    for (ChannelGroup other : {ChannelGroup::DIALOG, ChannelGroup::SFX, ChannelGroup::MUSIC})
        setChannelOn(app, other, !isChannelOn(app, other));
}

float AudioManager::getVolumeEx(App& app, ChannelGroup cg) {
    const float master = getVolume(app, ChannelGroup::MASTER);
    return cg == ChannelGroup::MASTER ? master : master * getVolume(app, cg);
}

namespace {
// The clip forms play at the channel's volume. The mixer channel the source goes on already
// scales it by that volume (and follows later changes of it), so the source itself plays at full
// volume: setting it to the channel's volume as well would apply the channel twice.
void playAtChannelVolume(AudioSource& aud, ChannelGroup cGroup) {
    aud.volume = 1.0f;
    aud.channel = AudioManager::mixerChannel(cGroup);
}
}  // namespace

void AudioManager::playAudio(AudioSource* aud, ChannelGroup cGroup) {
    if (!aud || !isChannelOn(aud->app(), cGroup)) return;
    aud->channel = mixerChannel(cGroup);
    aud->Play();
}

void AudioManager::playOneShot(AudioSource* aud, ChannelGroup cGroup) {
    if (!aud || !aud->clip || !isChannelOn(aud->app(), cGroup)) return;
    aud->channel = mixerChannel(cGroup);
    aud->PlayOneShot(aud->clip);
}

void AudioManager::playOneShot(AudioSource* aud, std::shared_ptr<const AudioClip> ac, ChannelGroup cGroup) {
    if (!aud || !ac || !isChannelOn(aud->app(), cGroup)) return;
    playAtChannelVolume(*aud, cGroup);
    aud->PlayOneShot(std::move(ac));
}

void AudioManager::playAudio(AudioSource* aud, std::shared_ptr<const AudioClip> ac, ChannelGroup cGroup) {
    if (!aud || !ac || !isChannelOn(aud->app(), cGroup)) return;
    playAtChannelVolume(*aud, cGroup);
    aud->clip = std::move(ac);
    aud->Play();
}

}  // namespace bm
