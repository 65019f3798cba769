#pragma once
// Whether a query sees trigger volumes. UseGlobal follows PhysicsWorld::queriesHitTriggers, which
// is false: ray casts, shape casts and overlaps pass through triggers unless asked, so a bullet
// flies through a pickup zone or a ladder volume.
namespace bm {

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

}  // namespace bm
