#pragma once
// The legacy clip player: named clip states on layers, played, cross-faded, queued and stopped by
// name. The player advances its states once per frame in LateUpdate (after the game's Update and
// routines, so a clip started in Update has already advanced by that frame's time when the frame
// ends).
//
// Rules decided here:
// - Play(name) enables the state at weight 1 from its current time (0 after a stop) and stops the
//   other states of its layer (or of every layer with PlayMode::StopAll).
// - CrossFade(name, t) fades the state in to weight 1 over t seconds and the others of its layer
//   out to 0, stopping them when they reach it.
// - A Once state stops and rewinds to 0 when its time passes the end (the start, when played
//   backwards); ClampForever holds the last frame and keeps playing; Loop and PingPong run on.
// - PlayQueued / CrossFadeQueued make a copy of the state (so one clip can be queued several
//   times, each copy with its own speed) and return it. With QueueMode::CompleteOthers the copy
//   waits behind the earlier queued ones and starts once nothing else plays on its layer (a
//   cross-fading copy: once every other playing state of the layer will end within the fade);
//   with PlayNow it starts at once, past the queue. Copies are
//   removed when they stop; the returned pointer is valid until then. Play and CrossFade leave
//   waiting copies queued; Stop() clears the queue.
// - Mixing: blendWeights() gives each playing state its share of the pose. Higher layers take
//   their weight first (a layer whose weights sum above 1 is normalised), lower layers get what
//   remains, and a total below 1 is scaled up to 1.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimationState.h"
#include "platform/core/Component.h"

namespace bm {

enum class PlayMode { StopSameLayer, StopAll };
enum class QueueMode { CompleteOthers, PlayNow };

class Animation : public Component {
public:
    Animation() = default;
    Animation(const Animation& other);

    // The clip played at start when playAutomatically is set.
    std::shared_ptr<const AnimationClip> clip;
    bool playAutomatically = true;

    WrapMode wrapMode() const { return wrapMode_; }
    // Sets every state's wrap mode and the mode of states added later.
    void setWrapMode(WrapMode mode);

    // Adds (or replaces) the state `name` playing `clip`; the clip's name when no name is given.
    AnimationState& AddClip(std::shared_ptr<const AnimationClip> clip, std::string name = {});
    void RemoveClip(std::string_view name);
    int GetClipCount() const;
    // The state of that name (queued copies are not found by name); null when none.
    AnimationState* state(std::string_view name) const;
    AnimationState* operator[](std::string_view name) const { return state(name); }
    // Every state, queued copies included, in the order they were added.
    std::vector<AnimationState*> states() const;

    // Plays the default clip; false without one.
    bool Play(PlayMode mode = PlayMode::StopSameLayer);
    // False (and nothing changes) for an unknown name.
    bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
    // Plays the clip again from its first frame at `speed`; false for an unknown name.
    bool PlayFromStart(std::string_view name, float speed);
    void CrossFade(std::string_view name, float fadeLength = 0.3f, PlayMode mode = PlayMode::StopSameLayer);
    // Fades the state towards targetWeight without touching the others.
    void Blend(std::string_view name, float targetWeight = 1.0f, float fadeLength = 0.3f);
    AnimationState* PlayQueued(std::string_view name, QueueMode queue = QueueMode::CompleteOthers,
                               PlayMode mode = PlayMode::StopSameLayer);
    AnimationState* CrossFadeQueued(std::string_view name, float fadeLength = 0.3f,
                                    QueueMode queue = QueueMode::CompleteOthers,
                                    PlayMode mode = PlayMode::StopSameLayer);
    // Stops (and rewinds) every state and drops the queue.
    void Stop();
    // Stops the state, its queued copies and its waiting queue entries.
    void Stop(std::string_view name);
    void Rewind();
    void Rewind(std::string_view name);

    // The state, or a started queued copy of it, is playing.
    bool IsPlaying(std::string_view name) const;
    // Anything plays.
    bool isPlaying() const;
    // Queued copies still waiting for their turn.
    int queuedCount() const { return static_cast<int>(queue_.size()); }

    // Moves every playing state on by dt seconds (scaled by its speed), runs the fades and starts
    // queued copies whose turn has come.
    void Advance(float dt);

    std::vector<std::pair<const AnimationState*, float>> blendWeights() const;

    void Start() override;
    void LateUpdate() override;

private:
    struct Queued {
        AnimationState* state;
        bool crossFade;
        float fadeLength;
        QueueMode queue;
        PlayMode mode;
    };

    AnimationState* find(std::string_view name) const;
    AnimationState* makeQueuedCopy(const AnimationState& source);
    void startPlay(AnimationState& s, PlayMode mode);
    void startCrossFade(AnimationState& s, float fadeLength, PlayMode mode);
    void stopState(AnimationState& s);
    bool sameGroup(const AnimationState& a, const AnimationState& b, PlayMode mode) const;
    bool canStart(const Queued& q) const;
    void runQueue();
    void dropStoppedCopies();

    std::vector<std::unique_ptr<AnimationState>> states_;
    std::vector<Queued> queue_;
    WrapMode wrapMode_ = WrapMode::Default;
};

}  // namespace bm
