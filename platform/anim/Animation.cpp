/*
 * Keeps a list of clip states and moves them through time and weight. Play, CrossFade and Blend
 * change a named state directly, while the queued forms work on a marked copy that waits in queue_
 * until canStart lets runQueue begin it. Advance is the per-frame step: it moves time, ends
 * finished states, runs fades and then serves the queue. Queue entries are raw pointers into
 * states_, so a copy may be erased only when no entry refers to it any more.
 */
#include "platform/anim/Animation.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/anim/LayerWeights.h"
#include "platform/core/App.h"

namespace bm {

Animation::Animation(const Animation& other)
    : Component(other), clip(other.clip), playAutomatically(other.playAutomatically), wrapMode_(other.wrapMode_) {
    // Queued copies and the queue belong to a running player; a copy starts with the named states.
    for (const auto& s : other.states_)
        if (!s->queuedClone_) states_.push_back(std::make_unique<AnimationState>(*s));
}

void Animation::setWrapMode(WrapMode mode) {
    wrapMode_ = mode;
    for (auto& s : states_) s->wrapMode = mode;
}

AnimationState& Animation::AddClip(std::shared_ptr<const AnimationClip> c, std::string name) {
    if (name.empty() && c) name = c->name();
    // Keeps names unique. Pointers to the replaced state and to its queued copies are invalid from
    // here on.
    RemoveClip(name);
    auto s = std::make_unique<AnimationState>(name, std::move(c));
    s->wrapMode = wrapMode_;
    states_.push_back(std::move(s));
    // The reference survives later additions, because the vector holds pointers and growing it
    // does not move the states themselves.
    return *states_.back();
}

void Animation::RemoveClip(std::string_view name) {
    AnimationState* s = find(name);
    if (!s) return;
    // The queue goes first: its entries read sourceName_ through pointers that the next line
    // frees.
    std::erase_if(queue_, [&](const Queued& q) { return q.state->sourceName_ == name; });
    std::erase_if(states_, [&](const std::unique_ptr<AnimationState>& p) { return p->sourceName_ == name; });
}

int Animation::GetClipCount() const {
    return static_cast<int>(std::count_if(states_.begin(), states_.end(), [](auto& s) { return !s->queuedClone_; }));
}

AnimationState* Animation::find(std::string_view name) const {
    for (auto& s : states_)
        if (!s->queuedClone_ && s->name_ == name) return s.get();
    return nullptr;
}

AnimationState* Animation::state(std::string_view name) const { return find(name); }

std::vector<AnimationState*> Animation::states() const {
    std::vector<AnimationState*> out;
    for (auto& s : states_) out.push_back(s.get());
    return out;
}

// Tells whether starting b affects a. A state never counts as its own rival, and with StopAll the
// layers do not matter.
bool Animation::sameGroup(const AnimationState& a, const AnimationState& b, PlayMode mode) const {
    return &a != &b && (mode == PlayMode::StopAll || a.layer == b.layer);
}

void Animation::stopState(AnimationState& s) {
    s.enabled = false;
    s.time = 0;
    s.weight = 0;
    s.fading_ = false;
    s.stopWhenFaded_ = false;
}

void Animation::startPlay(AnimationState& s, PlayMode mode) {
    for (auto& o : states_)
        if (sameGroup(*o, s, mode) && o->enabled) stopState(*o);
    s.enabled = true;
    s.weight = 1;
    s.fading_ = false;
    s.stopWhenFaded_ = false;
}

void Animation::startCrossFade(AnimationState& s, float fadeLength, PlayMode mode) {
    if (fadeLength <= 0) {
        startPlay(s, mode);
        return;
    }
    for (auto& o : states_) {
        if (!sameGroup(*o, s, mode) || !o->enabled) continue;
        o->fading_ = true;
        o->fadeTarget_ = 0;
        // The speed is that of a full fade from 1 to 0, so a state at weight 0.5 is gone after
        // half of fadeLength.
        o->fadeSpeed_ = 1.0f / fadeLength;
        o->stopWhenFaded_ = true;
    }
    // A state that is already playing rises from its present weight instead of dropping to 0
    // first: from 0.4 with a 0.5 s fade it gains 2 per second and reaches 1 after 0.3 s.
    if (!s.enabled) s.weight = 0;
    s.enabled = true;
    s.fading_ = true;
    s.fadeTarget_ = 1;
    s.fadeSpeed_ = 1.0f / fadeLength;
    s.stopWhenFaded_ = false;
}

bool Animation::Play(PlayMode mode) {
    if (!clip) return false;
    // The default clip gets its state on first use, under the clip's own name.
    if (!find(clip->name())) AddClip(clip, clip->name());
    return Play(clip->name(), mode);
}

bool Animation::Play(std::string_view name, PlayMode mode) {
    AnimationState* s = find(name);
    if (!s) return false;
    startPlay(*s, mode);
    dropStoppedCopies();
    return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
    if (AnimationState* s = find(name)) {
        startCrossFade(*s, fadeLength, mode);
        dropStoppedCopies();
    }
}

void Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
    AnimationState* s = find(name);
    if (!s) return;
    s->enabled = true;
    if (fadeLength <= 0) {
        s->weight = targetWeight;
        s->fading_ = false;
        return;
    }
    s->fading_ = true;
    s->fadeTarget_ = targetWeight;
    // Unlike a cross-fade, the change takes the whole fadeLength whatever the starting weight: 0.2
    // to 0.8 in 0.3 s is 2 per second.
    s->fadeSpeed_ = std::fabs(targetWeight - s->weight) / fadeLength;
    // A state blended down to 0 therefore stays enabled and its time runs on, where a cross-fade
    // would stop it.
    s->stopWhenFaded_ = false;
}

AnimationState* Animation::makeQueuedCopy(const AnimationState& source) {
    auto copy = std::make_unique<AnimationState>(source);
    copy->queuedClone_ = true;
    // The source name lets Stop, Rewind and IsPlaying reach the copy through the original's name,
    // while find skips it by its flag.
    copy->sourceName_ = source.sourceName_;
    copy->name_ = source.name_ + " - Queued Clone";
    // The source may be playing; the copy must begin disabled, at time 0 and weight 0.
    stopState(*copy);
    states_.push_back(std::move(copy));
    return states_.back().get();
}

AnimationState* Animation::PlayQueued(std::string_view name, QueueMode queue, PlayMode mode) {
    AnimationState* s = find(name);
    if (!s) return nullptr;
    AnimationState* copy = makeQueuedCopy(*s);
    if (queue == QueueMode::PlayNow) startPlay(*copy, mode);
    else queue_.push_back({copy, false, 0.0f, queue, mode});
    // Lets the copy start within this call when nothing is ahead of it and its layer is free.
    runQueue();
    return copy;
}

AnimationState* Animation::CrossFadeQueued(std::string_view name, float fadeLength, QueueMode queue, PlayMode mode) {
    AnimationState* s = find(name);
    if (!s) return nullptr;
    AnimationState* copy = makeQueuedCopy(*s);
    if (queue == QueueMode::PlayNow) startCrossFade(*copy, fadeLength, mode);
    else queue_.push_back({copy, true, fadeLength, queue, mode});
    runQueue();
    return copy;
}

void Animation::Stop() {
    // Must precede the clean-up, which spares copies that still have a queue entry.
    queue_.clear();
    for (auto& s : states_) stopState(*s);
    dropStoppedCopies();
}

void Animation::Stop(std::string_view name) {
    std::erase_if(queue_, [&](const Queued& q) { return q.state->sourceName_ == name; });
    for (auto& s : states_)
        if (s->sourceName_ == name) stopState(*s);
    dropStoppedCopies();
}

void Animation::Rewind() {
    for (auto& s : states_) s->time = 0;
}

void Animation::Rewind(std::string_view name) {
    for (auto& s : states_)
        if (s->sourceName_ == name) s->time = 0;
}

bool Animation::IsPlaying(std::string_view name) const {
    return std::any_of(states_.begin(), states_.end(),
                       [&](auto& s) { return s->enabled && s->sourceName_ == name; });
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](auto& s) { return s->enabled; });
}

bool Animation::canStart(const Queued& q) const {
    if (q.queue == QueueMode::PlayNow) return true;
    for (auto& o : states_) {
        if (!o->enabled || !sameGroup(*o, *q.state, q.mode)) continue;
        if (!q.crossFade) return false;
        // Only a state that ends by itself lets a cross-fade begin before it is over.
        if (o->effectiveWrapMode() != WrapMode::Once || o->speed == 0) return false;
        // Seconds until the state ends at its present speed. With 2 s of clip, time 1.7 and speed
        // 0.5 that is 0.6, so a 0.5 s fade still waits; at speed 1 it is 0.3 and the fade may
        // begin. Played backwards, the distance to 0 counts.
        const float left = o->speed > 0 ? (o->length() - o->time) / o->speed : o->time / -o->speed;
        if (left > q.fadeLength) return false;
    }
    return true;
}

void Animation::runQueue() {
    // Only the front entry is tested, which keeps the order: one waiting for its layer also holds
    // back later entries for other layers. An entry that starts is enabled at once and so counts
    // against the next.
    while (!queue_.empty() && canStart(queue_.front())) {
        Queued q = queue_.front();
        queue_.erase(queue_.begin());
        if (q.crossFade) startCrossFade(*q.state, q.fadeLength, q.mode);
        else startPlay(*q.state, q.mode);
    }
    dropStoppedCopies();
}

void Animation::dropStoppedCopies() {
    std::erase_if(states_, [&](const std::unique_ptr<AnimationState>& s) {
        if (!s->queuedClone_ || s->enabled) return false;
        // A waiting copy is disabled too, so the queue has to be searched to tell it from a
        // finished one.
        return std::none_of(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.state == s.get(); });
    });
}

void Animation::Advance(float dt) {
    for (auto& s : states_) {
        if (!s->enabled) continue;
        s->time += dt * s->speed;
        if (s->effectiveWrapMode() == WrapMode::Once) {
            // At speed 0 the forward test applies, so a paused state stays enabled as long as its
            // time is short of the end.
            const bool ended = s->speed >= 0 ? s->time >= s->length() : s->time <= 0;
            if (ended) {
                stopState(*s);
                continue;
            }
        }
        if (s->fading_) {
            const float step = s->fadeSpeed_ * dt;
            // Landing on the target once it is within one step prevents overshoot: at 0.95 with a
            // step of 0.1 the weight becomes 1, not 1.05.
            if (std::fabs(s->fadeTarget_ - s->weight) <= step) {
                s->weight = s->fadeTarget_;
                s->fading_ = false;
                if (s->stopWhenFaded_ && s->weight <= 0) stopState(*s);
            } else {
                s->weight += s->fadeTarget_ > s->weight ? step : -step;
            }
        }
    }
    // Kept out of the loop because it may erase from states_. A copy started here stands at time 0
    // and first moves in the next Advance.
    runQueue();
}

bool Animation::PlayFromStart(std::string_view name, float speed) {
    AnimationState* s = state(name);
    if (!s) return false;
    // Also sets back the started queued copies of this clip, which the assignment to s->time below
    // would not reach.
    Rewind(name);
    s->speed = speed;
    s->time = 0;
    return Play(name);
}

std::vector<std::pair<const AnimationState*, float>> Animation::blendWeights() const {
    std::vector<const AnimationState*> enabled;
    // A state enabled at weight 0 is handed over as well; stopped states and waiting copies are
    // not.
    for (auto& s : states_)
        if (s->enabled) enabled.push_back(s.get());
    return layerShares(enabled, [](const AnimationState& s) { return s.layer; },
                       [](const AnimationState& s) { return s.weight; });
}

void Animation::Start() {
    if (playAutomatically && clip) Play();
}

void Animation::LateUpdate() { Advance(app().time().deltaTime); }

}  // namespace bm
