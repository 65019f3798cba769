#pragma once
// Sound in 3D: how loud a source is in each ear. Loudness falls off as minDistance / distance
// beyond minDistance (the inverse-distance law of point sources) and fades out entirely over the
// last stretch towards maxDistance; the source's side of the listener pans it with an equal-power
// law, so a source straight ahead is as loud as before and one to the right is silent in the left
// ear only when it is exactly to the right.
#include "platform/math/Vector3.h"

namespace bm {

class App;

struct SpatialGain {
    float volume = 1;  // distance attenuation, 0..1
    float pan = 0;     // -1 left .. 1 right
};

// The gain of a source at `source` for a listener at `listener` whose right hand points `right`.
SpatialGain spatialGain(Vector3 listener, Vector3 right, Vector3 source, float minDistance, float maxDistance);

// Left and right channel factors of a pan (equal power, 1 and 1 at the centre, at most 1).
void panGains(float pan, float* left, float* right);

// Where the App's ears are: the first enabled AudioListener's object, else the main camera.
// False when the scene has neither.
bool listenerPose(App& app, Vector3* position, Vector3* right);

// The listener's pose read once, for many sources at one moment.
struct ListenerPose {
    bool found = false;
    Vector3 position, right;
};
ListenerPose listenerPose(App& app);

}  // namespace bm
