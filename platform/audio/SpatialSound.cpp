/*
 * Works out a source's distance gain and pan for a listener, turns a pan into two channel factors,
 * and finds the listener in the scene. Sources use the first and last to fill voice parameters;
 * the mixer applies the pan factors.
 */
#include "platform/audio/SpatialSound.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"

namespace bm {

SpatialGain spatialGain(Vector3 listener, Vector3 right, Vector3 source, float minDistance, float maxDistance) {
    SpatialGain g;
    const Vector3 offset = source - listener;
    const float d = offset.magnitude();
    // An infinite or NaN distance counts as silence, so it cannot spread into the mix.
    if (!std::isfinite(d)) return {0, 0};
    // These two floors keep later divisors above zero; with equal distances the fade branch is
    // never reached.
    minDistance = std::max(minDistance, 0.01f);
    maxDistance = std::max(maxDistance, minDistance);
    if (d > minDistance) g.volume = minDistance / d;
    // The last fifth of the range fades to silence, so a source at maxDistance is not heard.
    const float fadeStart = minDistance + (maxDistance - minDistance) * 0.8f;
    // With distances 2 and 120 the fade starts at 96.4, and at 108.2 half of 2 / 108.2 remains.
    if (d >= maxDistance) g.volume = 0;
    else if (d > fadeStart) g.volume *= (maxDistance - d) / (maxDistance - fadeStart);
    // A source at the listener's own position has no direction, so its pan stays centred.
    if (d > 1e-4f) {
        const float side = Vector3::Dot(offset / d, right.normalized());
        // Close sources are less sharply placed: within minDistance the pan eases to the centre.
        g.pan = std::clamp(side, -1.0f, 1.0f) * std::min(1.0f, d / minDistance);
    }
    return g;
}

void panGains(float pan, float* left, float* right) {
    // At pan 0 both factors are cos(pi/4) * 1.414 = 1; towards a side the near ear is capped at 1
    // while the far one falls to about 0.
    const float theta = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.78539816f;  // 0 .. pi/2
    *left = std::min(1.0f, std::cos(theta) * 1.41421356f);
    *right = std::min(1.0f, std::sin(theta) * 1.41421356f);
}

bool listenerPose(App& app, Vector3* position, Vector3* right) {
    for (AudioListener* l : app.FindObjectsOfType<AudioListener>()) {
        if (!l->isActiveAndEnabled()) continue;
        *position = l->transform().position();
        *right = l->transform().right();
        return true;
    }
    if (GameObject* cam = app.FindWithTag("MainCamera"); cam && cam->activeInHierarchy()) {
        *position = cam->transform().position();
        *right = cam->transform().right();
        return true;
    }
    return false;
}

ListenerPose listenerPose(App& app) {
    ListenerPose pose;
    // When nothing is found the two vectors are not written, so callers must test found first.
    pose.found = listenerPose(app, &pose.position, &pose.right);
    return pose;
}

}  // namespace bm
