#pragma once
// The templates shots spawn: one per weapon of the data file ("Shot_" and the weapon's name: a
// bullet, pellet or knife blow with the weapon's damage, speed and life, or the launcher's
// grenade), the grenade's blast, the harmless shot and grenade that other players' copies fire,
// an impact mark per surface tag (named like the tag, as bullets look them up) and the death
// ragdoll with its rigid bodies and own camera.
namespace bm {
class App;
}

namespace bm::content {

void registerShotTemplates(App& app);

}  // namespace bm::content
