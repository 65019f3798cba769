/*
 * Simulates a short burst of pieces in the object's own space and draws them as one mesh of boxes.
 * Start() draws each piece's random values and adds a renderer that shares the mesh and material
 * kept here. LateUpdate() then ages the burst, moves the pieces and has rebuild() write the new
 * geometry and colour into those shared objects. Without a window Start() returns early, and the
 * null renderer keeps LateUpdate() idle.
 */
#include "platform/render/ParticleBurst.h"

#include <algorithm>
#include <cmath>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/render/MeshRenderer.h"

namespace bm {
namespace {

// A box around `c` along the three half-extent axes (a rotated frame keeps the winding).
void addBox(Mesh& m, Vector3 c, Vector3 ax, Vector3 ay, Vector3 az) {
    // The face lists match those of Mesh::Box, so a change of winding has to be made in both.
    auto p = [&](float x, float y, float z) { return c + ax * x + ay * y + az * z; };
    m.addQuad(p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1));
    m.addQuad(p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), p(-1, -1, 1));
    m.addQuad(p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), p(-1, -1, -1));
    m.addQuad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1));
    m.addQuad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1));
    m.addQuad(p(-1, -1, 1), p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1));
}

}  // namespace

// The unsigned state wraps on overflow. Its upper 24 bits fit a float exactly, so the result
// reaches 0 but stays below 1.
float ParticleBurst::random() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleBurst::Start() {
    if (app().options().headless) return;
    state_ = seed * 2654435761u + 12345u;
    count = std::clamp(count, 0, 512);
    // Converted once, as the pieces move in the object's space; if the object turns later, the
    // pull turns with it.
    localGravity_ = transform().InverseTransformDirection(gravity + Vector3(0, rise, 0));
    // At 60 degrees the cosine is 0.5, so cosA runs from 1 down to 0.5; at 180 it runs down to -1
    // and covers the whole sphere.
    const float cone = std::clamp(spread, 0.0f, 180.0f) * Mathf::Deg2Rad;
    pieces_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // A direction in the cone around up, spread evenly over the cap's area.
        const float cosA = 1.0f - random() * (1.0f - std::cos(cone));
        const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
        const float turn = random() * 2.0f * Mathf::PI;
        const Vector3 dir(sinA * std::cos(turn), cosA, sinA * std::sin(turn));
        Piece p;
        p.velocity = dir * (speedMin + (speedMax - speedMin) * random());
        // Each axis spans -startRadius to startRadius, which fills a cube. A radius of 0 skips
        // three draws, so the same seed then gives different later values.
        p.position = startRadius > 0 ? Vector3(random() - 0.5f, random() - 0.5f, random() - 0.5f) * (2 * startRadius) : Vector3::zero();
        if (stopAtSurface) p.position.y = std::max(p.position.y, 0.0f);
        p.axis = Vector3(random() - 0.5f, random() - 0.5f, random() - 0.5f).normalized();
        // A unit axis has squared length 1, so less than 0.5 means there was no direction to
        // normalize.
        if (p.axis.sqrMagnitude() < 0.5f) p.axis = Vector3::up();
        p.spinRate = spin * (0.3f + 0.7f * random());
        p.scale = 0.6f + 0.8f * random();
        pieces_.push_back(p);
    }
    mesh_ = std::make_shared<Mesh>();
    material_ = std::make_shared<Material>();
    material_->unlit = unlit;
    material_->color = colorStart;
    renderer_ = &gameObject().AddComponent<MeshRenderer>(mesh_, material_);
    renderer_->castShadows = false;
    renderer_->setEnabled(delay <= 0);
    rebuild();
}

void ParticleBurst::LateUpdate() {
    if (!renderer_ || finished()) return;
    float dt = app().time().deltaTime;
    age_ += dt;
    if (finished()) {
        renderer_->setEnabled(false);
        return;
    }
    renderer_->setEnabled(age_ >= delay);
    if (age_ < delay) return;
    // The frame that crosses the delay moves the pieces only for the part after it: delay 1 and
    // age 1.01 leave 0.01 s.
    dt = std::min(dt, age_ - delay);
    // Held at 0 so that a long frame cannot reverse the flight: drag 3 over 0.5 s would give -0.5.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (Piece& p : pieces_) {
        if (p.resting) continue;
        p.velocity = p.velocity * keep + localGravity_ * dt;
        p.position += p.velocity * dt;
        if (stopAtSurface && p.position.y < 0) {
            p.position.y = 0;
            // The velocity is left as it was, which is why rebuild() tests resting before it
            // stretches a piece.
            p.resting = true;
        }
    }
    rebuild();
}

void ParticleBurst::rebuild() {
    // A lifetime of 0 or less goes straight to the end values instead of dividing by zero.
    const float t = lifetime > 0 ? std::clamp((age_ - delay) / lifetime, 0.0f, 1.0f) : 1.0f;
    material_->color = Color::Lerp(colorStart, colorEnd, t);
    const float size = sizeStart + (sizeEnd - sizeStart) * t;
    mesh_->vertices.clear();
    mesh_->normals.clear();
    mesh_->uv.clear();
    mesh_->triangles.clear();
    for (const Piece& p : pieces_) {
        const float h = 0.5f * size * p.scale;
        const float speed = p.velocity.magnitude();
        Quaternion q = Quaternion::AngleAxis(p.spinRate * std::max(0.0f, age_ - delay), p.axis);
        float length = h;
        // Very slow pieces have no reliable direction and keep their tumble. Flight close to
        // vertical takes another up vector, since one parallel to the flight would leave the roll
        // undefined.
        if (stretch > 0 && speed > 0.01f && !p.resting) {
            // Streaks lie along their flight.
            q = Quaternion::LookRotation(p.velocity / speed, std::fabs(p.velocity.y) < speed * 0.99f ? Vector3::up() : Vector3::right());
            // With stretch 0.5 a piece at 4 m/s is three times as long as it is wide.
            length = h * (1.0f + stretch * speed);
        }
        addBox(*mesh_, p.position, q * Vector3(h, 0, 0), q * Vector3(0, h, 0), q * Vector3(0, 0, length));
    }
    mesh_->MarkModified();
}

std::vector<Vector3> ParticleBurst::positions() const {
    std::vector<Vector3> out;
    // Empty before the delay has passed and after the end, matching when the renderer is shown.
    if (finished() || age_ < delay) return out;
    out.reserve(pieces_.size());
    for (const Piece& p : pieces_) out.push_back(transform().TransformPoint(p.position));
    return out;
}

}  // namespace bm
