/*
 * Polls the weapon once per frame and turns its state into part poses, a flash and spent cases.
 * LateUpdate notices a new lastShot or the start of a reload, stamps the time, and pose then
 * derives the offsets from the time elapsed since. The offsets build on the rest poses recorded in
 * Start. A SpentCase moves and removes itself; cases_ refers to those objects so that they can be
 * counted and cut to the budget.
 */
#include "weapons/WeaponMotion.h"

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "weapons/WeaponScript.h"

namespace bm {

namespace {
constexpr float kFlashTime = 0.04f;
constexpr float kGravity = 9.81f;
}  // namespace

// For a window of 0.2 to 0.6, t = 0.25 gives u = 0.125 and an extent of 0.5 on the way out; t =
// 0.55 gives 0.5 again on the way back. An empty or reversed window yields 0, which also avoids
// dividing by zero.
float WeaponMotion::extent(float t, float from, float to) {
    if (!(to > from) || t <= from || t >= to) return 0;
    const float u = (t - from) / (to - from);
    if (u < 0.25f) return u / 0.25f;
    if (u > 0.75f) return (1 - u) / 0.25f;
    return 1;
}

void WeaponMotion::Start() {
    for (MovingPart& p : parts)
        if (GameObject* g = p.part.get()) {
            p.restPosition = g->transform().localPosition;
            p.restRotation = g->transform().localRotation;
        }
    // Takes the current value as seen, so a shot from before Start is not replayed.
    if (WeaponScript* w = weapon.get()) seenShot_ = w->lastShot;
    if (GameObject* f = flash.get()) f->SetActive(false);
}

// Expired references are dropped from the front and skipped further back, so the result can be
// smaller than the deque. The pruning is why cases_ is mutable.
std::size_t WeaponMotion::casesInFlight() const {
    while (!cases_.empty() && !cases_.front()) cases_.pop_front();
    return static_cast<std::size_t>(std::count_if(cases_.begin(), cases_.end(), [](const Ref<GameObject>& c) { return bool(c); }));
}

void WeaponMotion::ejectCase() {
    GameObject* port = ejectPort.get();
    // Nothing is drawn without a window (servers, bots in a headless match): no cases to fly.
    if (!port || !caseMesh || app().options().headless) return;
    // The budget: the oldest case in flight goes to make room.
    while (casesInFlight() >= static_cast<std::size_t>(std::max(0, caseBudget)) && !cases_.empty()) {
        if (GameObject* old = cases_.front().get()) app().Destroy(*old);
        // Popped here rather than left to the pruning, so the loop advances whether or not the
        // reference has already emptied. With a budget of 8 and 8 in flight, one goes and the new
        // case is the eighth again.
        cases_.pop_front();
    }
    if (caseBudget <= 0) return;
    GameObject& c = app().createObject("SpentCase");
    c.transform().setPosition(port->transform().position());
    c.transform().setRotation(port->transform().rotation());
    c.transform().localScale = Vector3(0.012f, 0.012f, 0.03f);
    auto& r = c.AddComponent<MeshRenderer>(caseMesh, caseMaterial);
    r.castShadows = false;
    auto& flight = c.AddComponent<SpentCase>();
    const Transform& t = port->transform();
    const float jitter = nextJitter();
    flight.velocity = t.right() * (2.2f + jitter) + t.up() * 1.6f - t.forward() * 0.4f;
    flight.spin = Vector3(720, 360 + jitter * 400, 0);
    flight.life = caseLife;
    cases_.emplace_back(c);
}

float WeaponMotion::nextJitter() {
    // The looks' own variation, kept off the game's random stream so a seeded match plays the same.
    jitterState_ = jitterState_ * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly and give 0 up to just under 1, which is scaled to -0.3
    // up to 0.3.
    return static_cast<float>(jitterState_ >> 8) / static_cast<float>(1u << 24) * 0.6f - 0.3f;
}

void WeaponMotion::pose(double now) {
    for (const MovingPart& p : parts) {
        GameObject* g = p.part.get();
        if (!g) continue;
        float e = 0;
        if (p.when == MovingPart::When::Shot) {
            // The floor on the divisor guards against a zero cycleTime. With 0.08 s, a shot 0.02 s
            // ago gives a share of 0.25; from a share of 1 on, extent returns 0 and the part
            // rests.
            e = extent(static_cast<float>((now - shotAt_) / std::max(0.01f, cycleTime)), p.from, p.to);
        } else if (reloading_) {
            e = extent(static_cast<float>((now - reloadAt_) / std::max(0.05f, reloadTime)), p.from, p.to);
        }
        // Computed from the rest pose, not the current one, so no error builds up over the frames.
        g->transform().localPosition = p.restPosition + p.travel * e;
        g->transform().localRotation = p.restRotation * Quaternion::Euler(p.turn * e);
    }
}

void WeaponMotion::LateUpdate() {
    WeaponScript* w = weapon.get();
    if (!w) return;
    const double now = app().time().time;
    if (w->lastShot != seenShot_) {
        seenShot_ = w->lastShot;
        shotAt_ = now;
        ejectCase();
        if (GameObject* f = flash.get()) {
            // Jitter of -0.3 to 0.3 makes this 0 to 360 degrees, a full turn of possible angles.
            f->transform().localRotation = Quaternion::AngleAxis(180.0f + 600.0f * nextJitter(), Vector3::forward());
            f->SetActive(true);
            flashUntil_ = now + kFlashTime;
        }
    }
    if (GameObject* f = flash.get(); f && f->activeSelf() && now >= flashUntil_) f->SetActive(false);
    // Only the change into reloading stamps the time; stamping each frame would hold the parts at
    // the start.
    if (w->isReload && !reloading_) reloadAt_ = now;
    reloading_ = w->isReload;
    pose(now);
}

void WeaponMotion::OnDisable() {
    // Put away mid-reload or mid-shot: the parts go back to rest.
    reloading_ = false;
    // Puts the last shot far enough back that, with the default cycle, the parts do not resume it
    // when enabled again.
    shotAt_ = -10;
    for (const MovingPart& p : parts)
        if (GameObject* g = p.part.get()) {
            g->transform().localPosition = p.restPosition;
            g->transform().localRotation = p.restRotation;
        }
    if (GameObject* f = flash.get()) f->SetActive(false);
}

void SpentCase::Update() {
    const float dt = app().time().deltaTime;
    velocity.y -= kGravity * dt;
    transform().setPosition(transform().position() + velocity * dt);
    transform().setRotation(transform().rotation() * Quaternion::Euler(spin * dt));
    life -= dt;
    if (life <= 0) app().Destroy(gameObject());
}

}  // namespace bm
