/*
 * Keeps a Bullet world in step with the game's colliders and bodies, answers ray, sweep and
 * overlap queries, and moves character controllers. Adding or changing something only puts it on a
 * dirty list; flushDirty later turns the lists into actors, each owning one Bullet object, and
 * queries run it first. A step finds changes, copies poses in, lets Bullet advance, copies poses
 * out, then compares touching and overlapping pairs with those of the step before to make events.
 * Callbacks run last, because they may change the very lists the step walks.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsDetail.h"
#include "platform/physics/Rigidbody.h"

namespace bm {

using namespace physics_detail;

namespace {

constexpr float kTouch = 0.01f;  // contact distance that still counts as touching
constexpr float kPi = 3.14159265358979f;
using PairKey = std::pair<std::uint64_t, std::uint64_t>;

// Held as Ref and not as raw pointers, because a callback can destroy a collider while its event
// is still waiting. Delivery checks both for null.
struct PairRefs {
    Ref<Collider> a;  // the lower id
    Ref<Collider> b;
};

// The walk starts at g itself, so an object counts as being in its own hierarchy.
bool inHierarchy(const GameObject* g, const GameObject* root) {
    for (; g; g = g->parent())
        if (g == root) return true;
    return false;
}

// A normal that normalizes to zero is replaced by up, so callers do not have to handle a missing
// direction.
Vector3 approxNormal(const btVector3& n) {
    const Vector3 v = fromBt(n).normalized();
    return v == Vector3::zero() ? Vector3::up() : v;
}

}  // namespace

// What a query accepts.
struct QueryFilter {
    // The defaults accept solid colliders on every layer, and each query narrows them. The
    // pointers in this struct are borrowed and must outlive the query.
    int layerMask = Layers::AllLayers;
    bool triggers = false;
    const Actor* skipActor = nullptr;
    const GameObject* skipHierarchy = nullptr;
    const Collider* ignoreWith = nullptr;  // honour IgnoreCollision pairs with this collider
    int layerOf = -1;                      // honour the layer collision matrix for this layer
    const std::vector<Collider*>* excluded = nullptr;
    bool approachOnly = false;  // sweeps: skip surfaces the motion does not move into
};

// The legs of a controller move, which tell slide how to react to a surface. Up and Down end at
// the first hit, Side treats steep faces as walls, and Vertical rests on walkable ground but
// slides along anything steeper.
enum class Pass { Up, Side, Down, Vertical };

// What slide gathers during one attempted move. The step attempt and the plain move use separate
// ones, so a rejected step leaves no flags or ground normal behind.
struct MoveState {
    unsigned flags = 0;
    Vector3 groundNormal = Vector3::up();
    bool landed = false;  // the down pass of a step touched something
    Vector3 landingPoint;
    Vector3 landingNormal;
};

// The nearest hit of one sweep. The other fields mean something only when hit is true, and
// distance is filled in at the end, from Bullet's fraction.
struct SweepResult {
    bool hit = false;
    float distance = 0;
    Vector3 point;
    Vector3 normal;
    Collider* collider = nullptr;
};

struct PhysicsWorld::Impl {
    PhysicsWorld& owner;
    // The order of these members matters: the dispatcher is built from the config and the world
    // from the four before it, and they are destroyed in reverse.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;

    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            // Both sides must accept each other. A static object (group 1, mask 2) and a dynamic
            // one (group 2, mask 7) pass: 1 & 7 and 2 & 2 are both non-zero. Two static objects
            // fail, since 1 & 2 is 0.
            if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 ||
                (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
                return false;
            const Actor* a = actorOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
            const Actor* b = actorOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
            if (!a || !b) return true;
            return impl->actorsMayCollide(*a, *b);
        }
    } filter;

    // Held by pointer so that an actor keeps its address when the vector grows or swaps entries.
    // Bullet's user pointers and the actor_ fields rely on that.
    std::vector<std::unique_ptr<Actor>> actors;
    // Raw pointers, so a collider has to be taken out of this list before it goes away; remove
    // does that.
    std::vector<Collider*> dirty;
    std::vector<Rigidbody*> dirtyBodies;
    // The pairs found by the last step. The next step compares against them: a pair that is new
    // gives an enter event, and a trigger pair that is gone gives an exit event.
    std::map<PairKey, PairRefs> triggerPairs;
    std::map<PairKey, PairRefs> collisionPairs;
    std::size_t addedSinceOptimize = 0;

    // The filter keeps a pointer back to this object and Bullet keeps one to the filter, so an
    // Impl must stay where it was created.
    explicit Impl(PhysicsWorld& o) : owner(o), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        filter.impl = this;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(btVector3(0, 0, 0));  // each body gets its own (useGravity)
        world.setForceUpdateAllAabbs(false);   // static shapes update their bounds only when moved
    }

    // Puts the lower id first so that both orders give the same key: ids 7 and 3 become (3, 7)
    // either way round.
    static PairKey keyOf(const Collider& a, const Collider& b) {
        return a.id_ < b.id_ ? PairKey{a.id_, b.id_} : PairKey{b.id_, a.id_};
    }

    // Looking at one side is enough, because IgnoreCollision and remove keep the two lists
    // symmetric.
    static bool ignoredPair(const Collider& a, const Collider& b) {
        return std::find(a.ignored_.begin(), a.ignored_.end(), &b) != a.ignored_.end();
    }

    // Decides for whole actors, since that is the unit the broadphase pairs. Colliders on the same
    // object do not collide, and one ignored pair of colliders keeps the two actors apart.
    bool actorsMayCollide(const Actor& a, const Actor& b) const {
        if (a.gameObject == b.gameObject) return false;
        if (owner.GetIgnoreLayerCollision(a.gameObject->layer(), b.gameObject->layer())) return false;
        for (const Collider* ca : a.colliders) {
            if (ca->ignored_.empty()) continue;
            for (const Collider* cb : b.colliders)
                if (ignoredPair(*ca, *cb)) return false;
        }
        return true;
    }

    // --- placement of colliders and bodies ---

    static bool belongsToBody(const Collider& c) {
        // The colliders turned down here get an actor of their own: a trigger must not push, a
        // controller moves itself, and a triangle mesh stays static.
        return !c.isTrigger && !dynamic_cast<const CharacterController*>(&c) && !dynamic_cast<const MeshCollider*>(&c);
    }

    // Only a body registered with this very world counts, so a disabled one leaves its object's
    // colliders static.
    Rigidbody* registeredBodyOn(const GameObject& g) const {
        for (Rigidbody* rb : g.GetComponents<Rigidbody>())
            if (rb->world_.lock().get() == &owner) return rb;
        return nullptr;
    }

    // The flag and the list must change together; the flag is what keeps a collider from being
    // listed twice.
    void markDirty(Collider& c) {
        if (c.dirty_) return;
        c.dirty_ = true;
        dirty.push_back(&c);
    }

    void markBodyDirty(Rigidbody& rb) {
        if (rb.dirty_) return;
        rb.dirty_ = true;
        dirtyBodies.push_back(&rb);
    }

    // Remembers the key, scale and trigger setting the shape was built from. noticeChanges
    // compares them with the current values, so anything that affects the shape has to be covered
    // here. An old shape may only be replaced once no Bullet object uses it, which is why
    // placeCollider destroys the actor first.
    void buildShape(Collider& c) {
        const Vector3 scale = c.transform().lossyScale();
        c.shape_ = c.makeShape(scale);
        c.shape_->setUserPointer(&c);
        c.builtKey_ = c.shapeKey();
        c.builtScale_ = scale;
        c.builtTrigger_ = c.isTrigger;
    }

    // Takes the actor out of Bullet, clears the pointers to it and frees it. The reference passed
    // in is dead afterwards, so callers must save what they need, such as the body, beforehand.
    void destroyActor(Actor& a) {
        if (a.kind == ActorKind::Body) {
            auto* body = static_cast<btRigidBody*>(a.object.get());
            if (Rigidbody* rb = a.body) {
                // The velocities are saved in the Rigidbody because rebuildBody starts the next
                // Bullet body from them. Without this, a change of mass or shape in flight would
                // stop the object.
                rb->velocity_ = fromBt(body->getLinearVelocity());
                rb->angularVelocity_ = fromBt(body->getAngularVelocity());
                rb->body_ = nullptr;
                rb->actor_ = nullptr;
            }
            world.removeRigidBody(body);
        } else {
            world.removeCollisionObject(a.object.get());
        }
        // A collider that already points to another actor keeps that pointer.
        for (Collider* c : a.colliders)
            if (c->actor_ == &a) c->actor_ = nullptr;
        const std::size_t i = a.index;
        // The last actor fills the gap, which makes removal quick but changes the order. Its
        // stored index has to follow, or its own removal would later take out the wrong entry.
        if (i + 1 != actors.size()) {
            std::swap(actors[i], actors.back());
            actors[i]->index = i;
        }
        actors.pop_back();
    }

    Actor& newActor(ActorKind kind, GameObject& g) {
        ++addedSinceOptimize;
        auto a = std::make_unique<Actor>();
        a->kind = kind;
        a->gameObject = &g;
        a->index = actors.size();
        actors.push_back(std::move(a));
        return *actors.back();
    }

    // Gives a collider a fresh shape and then either hands it to its object's body or makes an
    // actor for it alone. The return value of registeredBodyOn decides this on every call, so the
    // same path serves when a body is added or removed.
    void placeCollider(Collider& c) {
        c.dirty_ = false;
        if (Actor* old = c.actor_) {
            // Destroying a body's actor detaches all its colliders at once, so the body is marked
            // for a rebuild that gathers the others again. The pointer is read first because the
            // actor is gone after the next line.
            Rigidbody* rb = old->kind == ActorKind::Body ? old->body : nullptr;
            destroyActor(*old);
            if (rb) markBodyDirty(*rb);
        }
        buildShape(c);
        Rigidbody* rb = registeredBodyOn(c.gameObject());
        // A body's collider gets no actor here; rebuildBody adds its new shape to the compound.
        if (rb && belongsToBody(c)) {
            markBodyDirty(*rb);
            return;
        }
        auto* controller = dynamic_cast<CharacterController*>(&c);
        const ActorKind kind = controller ? ActorKind::Controller : c.isTrigger ? ActorKind::Trigger : ActorKind::Static;
        Actor& a = newActor(kind, c.gameObject());
        a.colliders = {&c};
        a.controller = controller;
        // Remembering the body lets this trigger react to static colliders too and makes writeBack
        // carry it along after each step.
        if (kind == ActorKind::Trigger) a.body = rb;
        a.position = c.shapePosition();
        a.rotation = c.shapeRotation();
        a.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *a.object;
        o.setCollisionShape(c.shape_.get());
        o.setUserPointer(&a);
        o.setWorldTransform(toBt(a.position, a.rotation));
        o.setFriction(0.6f);
        // Static objects pair only with dynamic ones; two things that physics does not move need
        // no contact solving.
        int group = GroupStatic, mask = GroupDynamic;
        switch (kind) {
            case ActorKind::Static:
                o.setCollisionFlags(o.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
                // Bullet skips inactive objects when it refreshes bounds, so a pose change of this
                // object must be followed by updateSingleAabb.
                o.setActivationState(ISLAND_SLEEPING);
                break;
            case ActorKind::Trigger:
                o.setCollisionFlags(o.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
                o.setActivationState(ISLAND_SLEEPING);
                group = GroupTrigger;
                mask = 0;
                break;
            case ActorKind::Controller:
                o.setCollisionFlags(o.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
                // A controller is moved from outside at unpredictable times, so it must not be put
                // to sleep.
                o.setActivationState(DISABLE_DEACTIVATION);
                group = GroupKinematic;
                mask = controller->detectCollisions ? GroupDynamic : 0;
                break;
            case ActorKind::Body: break;
        }
        world.addCollisionObject(&o, group, mask);
        c.actor_ = &a;
    }

    // Builds one Bullet body from the Rigidbody's settings and all the solid colliders on its
    // object. It starts from scratch each time, so nothing has to be patched when a collider, the
    // mass or the kinematic flag changes.
    void rebuildBody(Rigidbody& rb) {
        rb.dirty_ = false;
        if (rb.actor_) destroyActor(*rb.actor_);
        Actor& a = newActor(ActorKind::Body, rb.gameObject());
        a.body = &rb;
        a.compound = std::make_unique<btCompoundShape>(false);
        for (Collider* c : rb.gameObject().GetComponents<Collider>()) {
            if (c->world_.lock().get() != &owner || !belongsToBody(*c)) continue;
            // The collider may still have a static actor from before the body was added; left in
            // place, the body would sit inside its own old shape. This can swap entries in the
            // actor list, but the new actor keeps its address.
            if (c->actor_) destroyActor(*c->actor_);
            if (c->dirty_) {
                c->dirty_ = false;
                dirty.erase(std::remove(dirty.begin(), dirty.end(), c), dirty.end());
            }
            // The shape is reused when its key still matches, so a change of mass alone does not
            // rebuild it.
            if (!c->shape_ || c->builtKey_ != c->shapeKey()) buildShape(*c);
            btTransform local;
            local.setIdentity();
            // The centre is a local offset, so it scales with the object: centre (0,1,0) at scale
            // 2 puts the shape 2 units up. Children are added in the same order as colliders,
            // which is how colliderAt turns a child index back into a collider.
            local.setOrigin(toBt(Vector3::Scale(c->center, c->builtScale_)));
            a.compound->addChildShape(local, c->shape_.get());
            a.colliders.push_back(c);
            c->actor_ = &a;
        }
        btCollisionShape* shape = a.compound.get();
        if (a.colliders.empty()) {
            // Bullet needs a shape for every body. This small sphere only gives it mass
            // properties, as the mask is cleared below so that it touches nothing.
            a.placeholder = std::make_unique<btSphereShape>(0.05f);
            shape = a.placeholder.get();
        }
        const bool kinematic = rb.isKinematic;
        // Bullet reads a mass of 0 as immovable, so that value is kept for kinematic bodies and a
        // dynamic one gets at least a tiny mass.
        const float mass = kinematic ? 0.0f : std::max(rb.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        const Transform& t = rb.transform();
        a.position = t.position();
        a.rotation = t.rotation();
        // There is no motion state, so poses are copied by hand: prepareBodies writes them and
        // writeBack reads them.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = toBt(a.position, a.rotation);
        info.m_friction = 0.6f;
        info.m_restitution = 0.0f;
        auto body = std::make_unique<btRigidBody>(info);
        body->setUserPointer(&a);
        // Without this flag, adding the body would overwrite its gravity with the world's, which
        // is zero.
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(rb.useGravity && !kinematic ? toBt(owner.gravity_) : btVector3(0, 0, 0));
        int group = GroupDynamic, mask = GroupStatic | GroupDynamic | GroupKinematic;
        if (kinematic) {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
            group = GroupKinematic;
            mask = GroupDynamic;
        } else {
            // Carries on with the velocity that destroyActor saved from the previous Bullet body,
            // or that was set while there was none.
            body->setLinearVelocity(toBt(rb.velocity_));
            body->setAngularVelocity(toBt(rb.angularVelocity_));
            // Small fast bodies (grenades) would tunnel through thin walls without swept tests.
            btVector3 lo, hi;
            shape->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 ext = hi - lo;
            const float smallest = std::min({ext.x(), ext.y(), ext.z()});
            // The sizes follow the thinnest side. For a body 0.1 thick, moving more than 0.05 in
            // one step starts a swept test with a sphere of radius 0.04, which fits inside the
            // body.
            body->setCcdMotionThreshold(smallest * 0.5f);
            body->setCcdSweptSphereRadius(smallest * 0.4f);
            // Bullet's default thresholds would put a slowly rolling grenade to sleep.
            body->setSleepingThresholds(0.05f, 0.05f);
        }
        if (rb.freezeRotation) body->setAngularFactor(0);
        if (a.colliders.empty()) mask = 0;
        world.addRigidBody(body.get(), group, mask);
        rb.body_ = body.get();
        rb.actor_ = &a;
        // These record what the body was built with; noticeChanges compares them with the public
        // fields.
        rb.builtMass_ = rb.mass;
        rb.builtKinematic_ = kinematic;
        rb.builtFreeze_ = rb.freezeRotation;
        // The actor takes ownership only now. The raw pointer stored in the Rigidbody stays valid,
        // because moving a unique_ptr does not move the body.
        a.object = std::move(body);
    }

    // Colliders go before bodies, because placing a collider can mark its body dirty and the body
    // needs finished shapes. The loop runs until both lists stay empty, as either kind of work may
    // add to them.
    void flushDirty() {
        while (!dirty.empty() || !dirtyBodies.empty()) {
            // The list is moved out first, since the calls below append to the member while this
            // copy is being walked. An entry whose flag has been cleared in the meantime is
            // skipped.
            auto colliders = std::move(dirty);
            dirty.clear();
            for (Collider* c : colliders)
                if (c->dirty_) placeCollider(*c);
            auto bodies = std::move(dirtyBodies);
            dirtyBodies.clear();
            for (Rigidbody* b : bodies)
                if (b->dirty_) rebuildBody(*b);
        }
        // Trees grown one insertion at a time (a map being built) are slow to walk; rebuild them.
        if (addedSinceOptimize > 32 && addedSinceOptimize * 10 > actors.size()) {
            // Runs after more than 32 additions that also exceed a tenth of the actors: with 1000
            // actors it takes 101, so a few new objects in a large map do not cause a rebuild.
            broadphase.optimize();
            addedSinceOptimize = 0;
        }
    }

    // The settings are plain public fields that nobody reports changes to, so they are compared
    // with the values recorded at build time. This visits every collider and body and is meant for
    // once per step, not per query.
    void noticeChanges() {
        for (Collider* c : owner.colliders_) {
            if (c->dirty_) continue;
            if (c->builtTrigger_ != c->isTrigger || c->builtKey_ != c->shapeKey() ||
                c->builtScale_ != c->transform().lossyScale())
                markDirty(*c);
        }
        for (Rigidbody* rb : owner.bodies_)
            if (!rb->dirty_ && (rb->builtMass_ != rb->mass || rb->builtKinematic_ != rb->isKinematic ||
                                rb->builtFreeze_ != rb->freezeRotation))
                markBodyDirty(*rb);
        flushDirty();
    }

    // --- poses ---

    void syncPoses() {
        // Bodies are left out because their poses go through prepareBodies, which also has to deal
        // with requested moves and velocities.
        for (auto& ap : actors) {
            Actor& a = *ap;
            if (a.kind == ActorKind::Body) continue;
            const Collider& c = *a.colliders.front();
            const Vector3 p = c.shapePosition();
            const Quaternion r = c.shapeRotation();
            // Unmoved objects cost only a comparison. Moved ones need new bounds as well, or the
            // broadphase would go on looking for them in the old place.
            if (p != a.position || r != a.rotation) {
                a.position = p;
                a.rotation = r;
                a.object->setWorldTransform(toBt(p, r));
                world.updateSingleAabb(a.object.get());
            }
        }
    }

    // Feeds each body its pose, velocity and gravity just before Bullet runs, and uses up what
    // game code asked for since the last step.
    void prepareBodies(float dt) {
        for (auto& ap : actors) {
            Actor& a = *ap;
            if (a.kind != ActorKind::Body) continue;
            Rigidbody& rb = *a.body;
            auto* body = static_cast<btRigidBody*>(a.object.get());
            const Transform& t = rb.transform();
            // A requested move wins over the transform. Without one, the transform is compared
            // with the pose recorded after the last step, so a difference means that something
            // outside physics moved the object.
            const Vector3 p = rb.movePosition_.value_or(t.position());
            const Quaternion r = rb.moveRotation_.value_or(t.rotation());
            if (rb.builtKinematic_) {
                // A kinematic body has no velocity of its own, so one is worked out from its
                // movement for use in collision events: 0.1 units in 0.02 seconds is 5 units per
                // second.
                a.preStepVelocity = dt > 0 ? (p - a.position) / dt : Vector3::zero();
                if (p != a.position || r != a.rotation) {
                    a.position = p;
                    a.rotation = r;
                    body->setWorldTransform(toBt(p, r));
                }
            } else {
                if (p != a.position || r != a.rotation) {
                    // Game code moved the object: the body jumps there and keeps its velocity.
                    const btTransform tr = toBt(p, r);
                    body->setWorldTransform(tr);
                    body->setInterpolationWorldTransform(tr);
                    body->activate(true);
                    a.position = p;
                    a.rotation = r;
                }
                btVector3 v = body->getLinearVelocity(), w = body->getAngularVelocity();
                // Must be read before the pending values are cleared. A sleeping body ignores a
                // new velocity until it is woken, so any push also activates it.
                const bool pushed = rb.pendingDeltaV_ != Vector3::zero() || rb.pendingAcceleration_ != Vector3::zero() ||
                                    rb.pendingDeltaW_ != Vector3::zero() ||
                                    rb.pendingAngularAcceleration_ != Vector3::zero();
                // Dividing instead of subtracting means that strong drag can slow a body to a
                // crawl but never reverse it. With drag 1 and a step of 0.02 the speed drops to
                // about 98 percent.
                v /= 1.0f + dt * std::max(rb.drag, 0.0f);
                w /= 1.0f + dt * std::max(rb.angularDrag, 0.0f);
                // Added after the drag, so a new impulse has its full effect in this step. A
                // velocity change counts as it is, while an acceleration is multiplied by the step
                // time.
                v += toBt(rb.pendingDeltaV_ + rb.pendingAcceleration_ * dt);
                if (!rb.builtFreeze_) w += toBt(rb.pendingDeltaW_ + rb.pendingAngularAcceleration_ * dt);
                body->setLinearVelocity(v);
                body->setAngularVelocity(w);
                body->setGravity(rb.useGravity ? toBt(owner.gravity_) : btVector3(0, 0, 0));
                if (pushed) body->activate(true);
                // Comes after the wake-ups above, so a request to sleep wins over a push made in
                // the same step.
                if (rb.sleepRequested_) {
                    body->setActivationState(ISLAND_SLEEPING);
                    rb.sleepRequested_ = false;
                }
                // Kept because the solver will change the velocity during the step, while a
                // collision event reports the speed before the impact.
                a.preStepVelocity = fromBt(v);
            }
            // Pending pushes last for one step; left standing they would be applied again in the
            // next.
            rb.pendingDeltaV_ = rb.pendingAcceleration_ = rb.pendingDeltaW_ = rb.pendingAngularAcceleration_ = Vector3::zero();
        }
        for (auto& ap : actors)
            if (ap->kind == ActorKind::Controller) ap->preStepVelocity = ap->controller->velocity_;
    }

    // Copies the result of the step to the transforms, bodies first and then the triggers that
    // ride on them, so the triggers read poses that are already up to date.
    void writeBack() {
        for (auto& ap : actors) {
            Actor& a = *ap;
            if (a.kind != ActorKind::Body) continue;
            Rigidbody& rb = *a.body;
            Transform& t = rb.transform();
            if (rb.builtKinematic_) {
                // The Bullet body was already put there by prepareBodies; the object itself
                // follows only now.
                if (rb.movePosition_) t.setPosition(*rb.movePosition_);
                if (rb.moveRotation_) t.setRotation(*rb.moveRotation_);
            } else {
                auto* body = static_cast<btRigidBody*>(a.object.get());
                // A sleeping body has not moved, so its transform is left untouched.
                if (body->isActive()) {
                    const btTransform& tr = body->getWorldTransform();
                    t.setPosition(fromBt(tr.getOrigin()));
                    t.setRotation(Quaternion::Normalize(fromBt(tr.getRotation())));
                }
            }
            rb.movePosition_.reset();
            rb.moveRotation_.reset();
            // Reads the pose back from the transform instead of using Bullet's value. Any rounding
            // in the transform is then part of the record and does not look like a move by game
            // code at the next step.
            a.position = t.position();
            a.rotation = t.rotation();
        }
        // Triggers carried by bodies follow them before the overlap test.
        for (auto& ap : actors)
            if (ap->kind == ActorKind::Trigger && ap->body) {
                Actor& a = *ap;
                const Collider& c = *a.colliders.front();
                a.position = c.shapePosition();
                a.rotation = c.shapeRotation();
                a.object->setWorldTransform(toBt(a.position, a.rotation));
                world.updateSingleAabb(a.object.get());
            }
    }

    // --- queries ---

    bool acceptActor(const Actor* a, const QueryFilter& f) const {
        // These checks concern the whole object and run before any shape is tested. Checks on a
        // single collider are in acceptCollider, because a body can have several.
        if (!a || a == f.skipActor) return false;
        if (a->kind == ActorKind::Trigger && !f.triggers) return false;
        if (a->kind == ActorKind::Controller && !a->controller->detectCollisions) return false;
        const int layer = a->gameObject->layer();
        if (!Layers::inMask(layer, f.layerMask)) return false;
        if (f.layerOf >= 0 && owner.GetIgnoreLayerCollision(f.layerOf, layer)) return false;
        if (f.skipHierarchy && inHierarchy(a->gameObject, f.skipHierarchy)) return false;
        return true;
    }

    bool acceptCollider(const Collider* c, const QueryFilter& f) const {
        if (!c) return false;
        // The excluded list is short, as it holds only the shapes a cast started in, so a linear
        // search is enough.
        if (f.excluded && std::find(f.excluded->begin(), f.excluded->end(), c) != f.excluded->end()) return false;
        if (f.ignoreWith && ignoredPair(*f.ignoreWith, *c)) return false;
        return true;
    }

    static Collider* resolve(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
        const Actor* a = actorOf(o);
        if (!a) return nullptr;
        // For a body Bullet reports the child of the compound in the triangle field, and
        // colliderAt maps that to a collider. Other actors have a single collider, whatever the
        // index says.
        return a->colliderAt(info ? info->m_triangleIndex : -1);
    }

    static int triangleOf(const Collider* c, const btCollisionWorld::LocalShapeInfo* info) {
        // Only for meshes is this number a triangle; for a compound it is a child index and must
        // not reach the caller.
        return info && dynamic_cast<const MeshCollider*>(c) ? info->m_triangleIndex : -1;
    }

    struct RayHitRecord {
        Collider* collider = nullptr;
        float fraction = 1;
        btVector3 normal;
        int triangle = -1;
    };

    // Receives Bullet's own ray results. Here it serves the shapes that rayPrimitive cannot handle
    // and the small probe in acceptStep.
    struct RayCallback : btCollisionWorld::RayResultCallback {
        const Impl& impl;
        const QueryFilter& f;
        bool all;
        RayHitRecord nearest;
        std::vector<RayHitRecord> hits;
        RayCallback(const Impl& i, const QueryFilter& q, bool everyHit) : impl(i), f(q), all(everyHit) {
            // Leaves out triangles seen from behind, so a ray passes through the back of a mesh.
            m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return impl.acceptActor(actorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), f);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // Returning the unchanged fraction means that this hit does not count and the search
            // goes on at full length.
            Collider* c = resolve(r.m_collisionObject, r.m_localShapeInfo);
            // A ray that starts inside a shape does not hit it, as in engines.
            if (!impl.acceptCollider(c, f) || r.m_hitFraction <= 0) return m_closestHitFraction;
            const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                                   : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            RayHitRecord rec{c, r.m_hitFraction, n, triangleOf(c, r.m_localShapeInfo)};
            if (all) {
                auto it = std::find_if(hits.begin(), hits.end(), [&](const RayHitRecord& h) { return h.collider == c; });
                if (it == hits.end()) hits.push_back(rec);
                else if (rec.fraction < it->fraction) *it = rec;
                return m_closestHitFraction;
            }
            if (r.m_hitFraction < m_closestHitFraction) {
                // Shortening the fraction lets Bullet skip whatever lies beyond this hit.
                m_closestHitFraction = r.m_hitFraction;
                m_collisionObject = r.m_collisionObject;
                nearest = rec;
            }
            return m_closestHitFraction;
        }
    };

    // The world pose of a collider's shape as Bullet holds it.
    static btTransform shapeTransform(const Actor& a, const Collider& c) {
        // A lone collider's object already has the pose of its shape. In a body the shape is a
        // child of the compound, so the child's offset is applied on top.
        if (a.kind != ActorKind::Body) return a.object->getWorldTransform();
        const auto it = std::find(a.colliders.begin(), a.colliders.end(), &c);
        const int child = static_cast<int>(it - a.colliders.begin());
        return a.object->getWorldTransform() * a.compound->getChildTransform(child);
    }

    // Exact ray tests for the primitive shapes, in the shape's frame (o, d with |d| = 1). A ray
    // that starts inside does not hit. Returns false for shapes without a closed form.
    static bool rayPrimitive(const btCollisionShape& shape, const btVector3& o, const btVector3& d, bool& hit,
                             float& t, btVector3& n) {
        // The return value says whether the shape was handled here and the hit flag whether the
        // ray met it. A miss is therefore true with no hit; false sends the caller to Bullet's
        // test.
        hit = false;
        switch (shape.getShapeType()) {
            case BOX_SHAPE_PROXYTYPE: {
                const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
                // Clips the ray against the three pairs of faces and keeps the span inside all of
                // them. For a box with half extents 1, a ray from (-3,0,0) along x enters at 2 and
                // leaves at 4, so it hits at 2 with normal (-1,0,0).
                float enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
                int axis = -1;
                for (int i = 0; i < 3; ++i) {
                    // A ray parallel to a pair of faces would divide by zero. It misses if it runs
                    // outside them, and otherwise that axis sets no limit.
                    if (std::fabs(d[i]) < 1e-12f) {
                        if (o[i] < -h[i] || o[i] > h[i]) return true;
                        continue;
                    }
                    float t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
                    if (t0 > t1) std::swap(t0, t1);
                    if (t0 > enter) {
                        enter = t0;
                        // The axis entered last is the face that the ray really hits, and it
                        // decides the normal.
                        axis = i;
                    }
                    exit = std::min(exit, t1);
                    if (enter > exit) return true;
                }
                if (axis < 0 || enter <= 0) return true;  // parallel inside, or starting inside
                hit = true;
                t = enter;
                n = btVector3(0, 0, 0);
                n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
                return true;
            }
            case SPHERE_SHAPE_PROXYTYPE: {
                const float r = static_cast<const btSphereShape&>(shape).getRadius();
                // With a unit direction the quadratic loses its leading factor. From (-3,0,0)
                // along x at a sphere of radius 1: b is -3, c is 8, disc is 1, so the hit is at 3
                // - 1 = 2.
                const float b = o.dot(d), c = o.length2() - r * r;
                if (c <= 0) return true;
                const float disc = b * b - c;
                // A positive b means that the centre lies behind the start; the start is known to
                // be outside, so the ray moves away.
                if (disc < 0 || b > 0) return true;
                hit = true;
                t = -b - std::sqrt(disc);
                n = (o + d * t) / r;
                return true;
            }
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& cap = static_cast<const btCapsuleShape&>(shape);
                const int up = cap.getUpAxis();
                const float r = cap.getRadius(), hh = cap.getHalfHeight();
                // The capsule is all points within the radius of this segment, so the nearest
                // point on it settles whether the ray starts inside.
                auto onSegment = [&](const btVector3& p) {
                    btVector3 q(0, 0, 0);
                    q[up] = std::clamp(p[up], -hh, hh);
                    return q;
                };
                if ((o - onSegment(o)).length2() <= r * r) return true;
                float best = BT_LARGE_FLOAT;
                btVector3 bestN;
                // The side: the ray in the plane across the axis against a circle.
                btVector3 o2 = o, d2 = d;
                o2[up] = 0;
                d2[up] = 0;
                const float a = d2.length2();
                // A ray along the axis never meets the side, and the division below would fail;
                // only the end spheres can be hit then.
                if (a > 1e-12f) {
                    const float b = o2.dot(d2), c = o2.length2() - r * r;
                    const float disc = b * b - a * c;
                    if (disc >= 0) {
                        const float tc = (-b - std::sqrt(disc)) / a;
                        const float along = o[up] + d[up] * tc;
                        // The side counts only between the two end centres. Past them the surface
                        // is round and belongs to the spheres below.
                        if (tc > 0 && along >= -hh && along <= hh) {
                            best = tc;
                            bestN = (o2 + d2 * tc) / r;
                        }
                    }
                }
                // Tests both whole end spheres. Their inner halves lie within the cylinder, so a
                // ray from the side reaches the cylinder first and the smaller distance keeps the
                // right hit.
                for (float end : {-hh, hh}) {
                    btVector3 centre(0, 0, 0);
                    centre[up] = end;
                    const btVector3 oc = o - centre;
                    const float b = oc.dot(d), c = oc.length2() - r * r;
                    const float disc = b * b - c;
                    if (disc < 0) continue;
                    const float ts = -b - std::sqrt(disc);
                    if (ts > 0 && ts < best) {
                        best = ts;
                        bestN = (oc + d * ts) / r;
                    }
                }
                if (best == BT_LARGE_FLOAT) return true;
                hit = true;
                t = best;
                n = bestN;
                return true;
            }
            default: return false;
        }
    }

    // Broadphase walk for ray casts: candidates whose bounds the ray enters beyond the nearest hit
    // so far are skipped, and primitives are tested exactly; meshes go through Bullet.
    struct FastRay : btBroadphaseRayCallback {
        const Impl& impl;
        const QueryFilter& f;
        btVector3 from, to, dir;
        float length;
        bool all;
        RayHitRecord nearest;
        std::vector<RayHitRecord> hits;
        FastRay(const Impl& i, const QueryFilter& q, const btVector3& a, const btVector3& b, bool everyHit)
            : impl(i), f(q), from(a), to(b), all(everyHit) {
            // The length divides the direction here and the hit distances in record, so callers
            // turn away zero directions and distances beforehand.
            dir = b - a;
            length = dir.length();
            dir /= length;
            for (int k = 0; k < 3; ++k) {
                // Bullet's tree walk multiplies by these inverses. A large number stands in for an
                // axis along which the ray does not move.
                m_rayDirectionInverse[k] = dir[k] == 0 ? BT_LARGE_FLOAT : 1.0f / dir[k];
                m_signs[k] = m_rayDirectionInverse[k] < 0;
            }
            m_lambda_max = length;
        }
        // When only the nearest hit is wanted, this shrinks with each better hit, which is what
        // lets process drop farther candidates. When all hits are wanted it stays at the full
        // length.
        float limit() const { return all ? length : nearest.collider ? nearest.fraction * length : length; }
        void record(Collider* c, float t, const btVector3& n, int triangle) {
            RayHitRecord rec{c, t / length, n, triangle};
            if (all) {
                // One entry per collider, the nearest, so that the list never names the same
                // collider twice.
                auto it = std::find_if(hits.begin(), hits.end(), [&](const RayHitRecord& h) { return h.collider == c; });
                if (it == hits.end()) hits.push_back(rec);
                else if (rec.fraction < it->fraction) *it = rec;
            } else if (!nearest.collider || rec.fraction < nearest.fraction) {
                nearest = rec;
            }
        }
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const Actor* a = actorOf(o);
            if (!impl.acceptActor(a, f)) return true;
            btScalar enter = 1;  // in: the far end of the segment, as a fraction of it
            btVector3 ignored;
            const btScalar reach = limit();
            if (!btRayAabb(from, from + dir * reach, proxy->m_aabbMin, proxy->m_aabbMax, enter, ignored)) return true;
            // Goes through a body's colliders one by one instead of testing the compound, so each
            // primitive gets the exact test and its own filter check.
            for (Collider* c : a->colliders) {
                if (!impl.acceptCollider(c, f) || !c->shape_) continue;
                const btTransform tr = shapeTransform(*a, *c);
                const btVector3 lo = tr.invXform(from);
                // The transpose of a rotation is its inverse. The direction keeps its unit length,
                // so the distance found in the shape's frame is also the distance in the world.
                const btVector3 ld = tr.getBasis().transpose() * dir;
                bool hit = false;
                float t = 0;
                btVector3 n;
                if (rayPrimitive(*c->shape_, lo, ld, hit, t, n)) {
                    if (hit && t <= limit()) record(c, t, tr.getBasis() * n, -1);
                    continue;
                }
                // Bullet's ray is cut at the nearest hit so far, so its fraction refers to that
                // shorter ray. Multiplying by the same limit gives a distance again: 0.25 of 10
                // units is 2.5.
                RayCallback single(impl, f, false);
                btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                                btTransform(btQuaternion::getIdentity(), from + dir * limit()), const_cast<btCollisionObject*>(o),
                                                o->getCollisionShape(), o->getWorldTransform(), single);
                if (single.nearest.collider) record(single.nearest.collider, single.nearest.fraction * limit(), single.nearest.normal, single.nearest.triangle);
            }
            return true;
        }
    };

    struct SweepCallback : btCollisionWorld::ConvexResultCallback {
        const Impl& impl;
        const QueryFilter& f;
        btVector3 dir;
        SweepResult best;
        float bestFraction = 1;
        SweepCallback(const Impl& i, const QueryFilter& q, const Vector3& d) : impl(i), f(q), dir(toBt(d)) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return impl.acceptActor(actorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), f);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            Collider* c = resolve(r.m_hitCollisionObject, r.m_localShapeInfo);
            if (!impl.acceptCollider(c, f)) return m_closestHitFraction;
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // A result without a usable normal could not be slid along or tested for approach, so
            // it is passed over.
            if (n.length2() < 1e-12f) return m_closestHitFraction;
            n.normalize();
            // Drops surfaces that the motion runs along or away from. Otherwise a controller would
            // catch on the floor it walks over or the wall it is leaving.
            if (f.approachOnly && n.dot(dir) > -1e-3f) return m_closestHitFraction;
            if (r.m_hitFraction < bestFraction) {
                bestFraction = r.m_hitFraction;
                m_closestHitFraction = r.m_hitFraction;
                best.hit = true;
                best.normal = fromBt(n);
                best.point = fromBt(r.m_hitPointLocal);
                best.collider = c;
            }
            return m_closestHitFraction;
        }
    };

    SweepResult sweep(const btConvexShape* shape, const Quaternion& rot, const Vector3& from, const Vector3& dir,
                      float dist, const QueryFilter& f) const {
        SweepCallback cb(*this, f, dir);
        // Start and end have the same rotation, so the shape only slides along. The direction must
        // be a unit vector for the fraction times dist to be a distance.
        world.convexSweepTest(shape, toBt(from, rot), toBt(from + dir * dist, rot), cb, 0);
        if (cb.best.hit) cb.best.distance = cb.bestFraction * dist;
        return cb.best;
    }

    // Collects the distinct colliders found within a given distance and remembers the deepest
    // contact, which depenetrate uses to find its way out.
    struct OverlapCallback : btCollisionWorld::ContactResultCallback {
        const Impl& impl;
        const QueryFilter& f;
        const btCollisionObject* self;
        std::vector<Collider*> found;
        float deepest = 0;
        btVector3 deepestNormal{0, 1, 0};
        float within;  // distance that counts as overlapping
        OverlapCallback(const Impl& i, const QueryFilter& q, const btCollisionObject* s, float limit)
            : impl(i), f(q), self(s), within(limit) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return impl.acceptActor(actorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), f);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            const bool selfIsA = w0->getCollisionObject() == self;
            const btCollisionObjectWrapper* other = selfIsA ? w1 : w0;
            const Actor* a = actorOf(other->getCollisionObject());
            // The wrapper's index is the child within a compound, so for a body this finds the
            // exact collider that was touched.
            Collider* c = a ? a->colliderAt(other->m_index) : nullptr;
            if (!impl.acceptCollider(c, f)) return 0;
            const float d = cp.getDistance();
            if (d > within) return 0;
            if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
            if (d < deepest) {
                deepest = d;
                // Bullet's normal points from B to A. It is turned round when self is B, so that
                // it always points the way self has to move to get free.
                deepestNormal = selfIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            }
            return 0;
        }
    };

    std::vector<Collider*> overlapping(btCollisionShape* shape, const btTransform& at, const QueryFilter& f,
                                       float within) {
        // A temporary object that is never added to the world, so nothing else can find it.
        btCollisionObject probe;
        probe.setCollisionShape(shape);
        probe.setWorldTransform(at);
        OverlapCallback cb(*this, f, &probe, within);
        world.contactTest(&probe, cb);
        return cb.found;
    }

    // Shared by the sphere and capsule casts. Places pending colliders, notes what the shape
    // starts in, and sweeps past those.
    bool shapeCast(btConvexShape& shape, const Quaternion& rot, const Vector3& origin, const Vector3& direction,
                   RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction q) {
        flushDirty();
        const Vector3 dir = direction.normalized();
        // The cap turns an infinite distance into one that gives a finite end point for the sweep.
        const float dist = std::min(maxDistance, kMaxQueryDistance);
        if (dir == Vector3::zero() || !(dist > 0)) return false;
        QueryFilter f;
        f.layerMask = layerMask;
        f.triggers = hitsTriggers(q);
        // Shapes the cast starts inside of are not reported, as in engines.
        const std::vector<Collider*> startInside = overlapping(&shape, toBt(origin, rot), f, -1e-4f);
        f.excluded = &startInside;
        const SweepResult r = sweep(&shape, rot, origin, dir, dist, f);
        if (!r.hit) return false;
        hit = RaycastHit{};
        hit.point = r.point;
        hit.normal = r.normal;
        hit.distance = r.distance;
        hit.collider = r.collider;
        hit.rigidbody = r.collider->attachedRigidbody();
        return true;
    }

    bool hitsTriggers(QueryTriggerInteraction q) const {
        return q == QueryTriggerInteraction::Collide ||
               (q == QueryTriggerInteraction::UseGlobal && owner.queriesHitTriggers);
    }

    // --- the character controller ---

    Vector3 depenetrate(Actor& self, const Vector3& start, const QueryFilter& f) {
        Vector3 p = start;
        for (int i = 0; i < 4; ++i) {
            self.object->setWorldTransform(toBt(p, Quaternion::identity()));
            OverlapCallback cb(*this, f, self.object.get(), 0.0f);
            world.contactTest(self.object.get(), cb);
            if (cb.deepest > -1e-4f) break;
            p += fromBt(cb.deepestNormal) * (-cb.deepest + 1e-3f);
        }
        return p;
    }

    // Moves the shape along the motion and, at each surface met, goes on with the part of the
    // motion that runs along it. Five rounds are enough for a few walls; whatever remains after
    // that is dropped.
    Vector3 slide(const btConvexShape* shape, Vector3 p, const Vector3& motion, Pass pass, const QueryFilter& f,
                  float skin, float cosLimit, MoveState& st) const {
        Vector3 remaining = motion;
        for (int i = 0; i < 5; ++i) {
            const float len = remaining.magnitude();
            if (len < 1e-6f) break;
            const Vector3 dir = remaining / len;
            // Looks one skin width farther than the motion, so a wall just past the end already
            // limits the move and the gap is kept.
            const SweepResult h = sweep(shape, Quaternion::identity(), p, dir, len + skin, f);
            if (!h.hit) {
                p += remaining;
                break;
            }
            // Stop where the gap along the surface normal is the skin width.
            const float approach = std::max(-Vector3::Dot(dir, h.normal), 1e-3f);
            // With skin 0.08 and a wall hit head on at 1.0 the move ends at 0.92. At a slant with
            // approach 0.5 it backs off 0.16, which leaves the same gap across the wall. The clamp
            // keeps it from moving backwards.
            const float travel = std::clamp(h.distance - skin / approach, 0.0f, len);
            p += dir * travel;
            Vector3 n = h.normal;
            // Normals within 0.05 of horizontal count as sides. An upward-facing surface met while
            // lifting for a step sets no flag, since it is not ground being stood on.
            if (pass != Pass::Up && n.y > 0.05f) {
                st.flags |= CollidedBelow;
                st.groundNormal = n;
            } else if (n.y < -0.05f) {
                st.flags |= CollidedAbove;
            } else if (n.y <= 0.05f) {
                st.flags |= CollidedSides;
            }
            const bool walkable = n.y >= cosLimit;
            if (pass == Pass::Up) break;
            // Any surface ends the way down, however steep; acceptStep decides later whether it
            // can be stood on.
            if (pass == Pass::Down) {
                st.landed = true;
                st.landingPoint = h.point;
                st.landingNormal = n;
                break;
            }
            // Stopping here keeps a controller in place on a gentle slope, where gravity would
            // otherwise make it creep downhill.
            if (pass == Pass::Vertical && walkable) break;
            remaining -= dir * travel;
            // Steep surfaces met sideways act as walls, so sliding never climbs them.
            if (pass == Pass::Side && !walkable) {
                n.y = 0;
                if (n.sqrMagnitude() < 1e-8f) break;
                n = n.normalized();
            }
            // Removes the part of the motion that points into the surface and keeps the part along
            // it. A move of (1,0,1) against a wall with normal (-1,0,0) goes on as (0,0,1).
            remaining -= n * Vector3::Dot(remaining, n);
            // In a corner the leftover can turn back against the wanted direction; stopping there
            // avoids jitter between two walls.
            if (Vector3::Dot(remaining, motion) <= 0) break;
        }
        return p;
    }

    // A step is taken when what the capsule came down on is no higher than the step offset above
    // its feet and can be stood on: a walkable face, or the edge of one (a stair's nose).
    bool acceptStep(const MoveState& s, const Vector3& start, const CharacterController& cc, float cosLimit,
                    const QueryFilter& f) const {
        // Touching nothing on the way down means there was no ledge, so the move is an ordinary
        // one, such as walking off an edge.
        if (!s.landed) return true;
        const float r = cc.scaledRadius();
        // The start is the capsule's centre, so the foot lies half the height below it: height 2
        // and radius 0.5 give 0.5 + 0.5 = 1. The maximum covers a height smaller than the two
        // caps, where the shape is a sphere.
        const float foot = start.y - std::max(0.0f, cc.scaledHeight() * 0.5f - r) - r;
        if (s.landingPoint.y - foot > cc.stepOffset + 0.01f) return false;
        if (s.landingNormal.y >= cosLimit) return true;
        // An edge reports a tilted normal; the surface just beyond it tells what it is.
        Vector3 outward(s.landingNormal.x, 0, s.landingNormal.z);
        // The contact normal points towards the capsule, so its reverse leads onto the ledge. The
        // probe starts 0.02 in that direction and looks from 0.05 above the contact to 0.05 below
        // it.
        outward = -outward.normalized();
        const Vector3 from = s.landingPoint + outward * 0.02f + Vector3::up() * 0.05f;
        RayCallback cb(*this, f, false);
        world.rayTest(toBt(from), toBt(from + Vector3::down() * 0.1f), cb);
        return cb.nearest.collider && approxNormal(cb.nearest.normal).y >= cosLimit;
    }
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(*this)) {}

// Actors are destroyed while the Bullet world and the shapes they use still exist. Then the
// components' raw pointers are cleared, because the components can live on after the world and
// would otherwise point to freed actors.
PhysicsWorld::~PhysicsWorld() {
    while (!impl_->actors.empty()) impl_->destroyActor(*impl_->actors.back());
    for (Collider* c : colliders_) {
        c->actor_ = nullptr;
        c->shape_.reset();
        c->dirty_ = false;
        c->ignored_.clear();
    }
    for (Rigidbody* rb : bodies_) {
        rb->actor_ = nullptr;
        rb->body_ = nullptr;
        rb->dirty_ = false;
    }
    for (BoxCollider2D* c : colliders2D_) c->registered_ = false;
}

// Only registers the collider and marks it dirty; its shape and actor are made at the next flush.
// A second call for the same world does nothing. Ids count upwards and are not reused, so a
// collider added again cannot be mistaken for an old pair.
void PhysicsWorld::add(Collider& c) {
    if (c.world_.lock().get() == this) return;
    c.world_ = weak_from_this();
    c.index_ = colliders_.size();
    c.id_ = nextId_++;
    c.dirty_ = false;
    colliders_.push_back(&c);
    impl_->markDirty(c);
}

// Unlike adding, this takes effect at once, since the collider may be about to be destroyed.
// Afterwards no list, ignored partner or remembered pair refers to it. Because its pairs are
// erased here, it gets no exit events for the triggers it was in.
void PhysicsWorld::remove(Collider& c) {
    if (c.world_.lock().get() != this) return;
    Impl& I = *impl_;
    if (Actor* a = c.actor_) {
        Rigidbody* rb = a->kind == ActorKind::Body ? a->body : nullptr;
        I.destroyActor(*a);
        // The body lost its whole actor, so it is rebuilt from the colliders that remain.
        if (rb) I.markBodyDirty(*rb);
    }
    if (c.dirty_) I.dirty.erase(std::remove(I.dirty.begin(), I.dirty.end(), &c), I.dirty.end());
    const std::size_t i = c.index_;
    if (i + 1 != colliders_.size()) {
        colliders_[i] = colliders_.back();
        colliders_[i]->index_ = i;
    }
    colliders_.pop_back();
    // Each partner holds a raw pointer to this collider, which would dangle if it stayed in their
    // lists.
    for (Collider* o : c.ignored_) o->ignored_.erase(std::remove(o->ignored_.begin(), o->ignored_.end(), &c), o->ignored_.end());
    c.ignored_.clear();
    for (auto* pairs : {&I.triggerPairs, &I.collisionPairs})
        for (auto it = pairs->begin(); it != pairs->end();)
            it = (it->first.first == c.id_ || it->first.second == c.id_) ? pairs->erase(it) : std::next(it);
    // Freed only after the actor above is gone, because Bullet objects point to the shape without
    // owning it.
    c.shape_.reset();
    c.world_.reset();
    c.dirty_ = false;
}

// Besides the body itself, the object's registered colliders are marked, so that placeCollider
// moves the solid ones into the body and ties the triggers to it.
void PhysicsWorld::add(Rigidbody& rb) {
    if (rb.world_.lock().get() == this) return;
    rb.world_ = weak_from_this();
    rb.index_ = bodies_.size();
    rb.dirty_ = false;
    bodies_.push_back(&rb);
    impl_->markBodyDirty(rb);
    // The object's colliders move from static placement (or back) into the body.
    for (Collider* c : rb.gameObject().GetComponents<Collider>())
        if (c->world_.lock().get() == this) impl_->markDirty(*c);
}

// The colliders stay registered and are marked dirty; at the next flush they find no body any more
// and become static. The velocity is saved in the Rigidbody by destroyActor.
void PhysicsWorld::remove(Rigidbody& rb) {
    if (rb.world_.lock().get() != this) return;
    Impl& I = *impl_;
    if (rb.actor_) I.destroyActor(*rb.actor_);
    if (rb.dirty_) I.dirtyBodies.erase(std::remove(I.dirtyBodies.begin(), I.dirtyBodies.end(), &rb), I.dirtyBodies.end());
    const std::size_t i = rb.index_;
    if (i + 1 != bodies_.size()) {
        bodies_[i] = bodies_.back();
        bodies_[i]->index_ = i;
    }
    bodies_.pop_back();
    rb.world_.reset();
    rb.dirty_ = false;
    for (Collider* c : rb.gameObject().GetComponents<Collider>())
        if (c->world_.lock().get() == this) I.markDirty(*c);
}

void PhysicsWorld::add(BoxCollider2D& c) {
    if (c.registered_) return;
    c.world_ = weak_from_this();
    c.index_ = colliders2D_.size();
    c.registered_ = true;
    colliders2D_.push_back(&c);
}

// The stored index makes removal quick: the last entry takes the free place and its index is
// corrected.
void PhysicsWorld::remove(BoxCollider2D& c) {
    if (!c.registered_ || c.world_.lock().get() != this) return;
    const std::size_t i = c.index_;
    if (i + 1 != colliders2D_.size()) {
        colliders2D_[i] = colliders2D_.back();
        colliders2D_[i]->index_ = i;
    }
    colliders2D_.pop_back();
    c.registered_ = false;
    c.world_.reset();
}

// Changes go first, as they can replace an actor, and poses then move what is there. Bodies take
// up a moved transform only in the next step.
void PhysicsWorld::syncTransforms() {
    impl_->noticeChanges();
    impl_->syncPoses();
}

// The order is fixed: settings and poses go in, Bullet advances, results come out, and events are
// worked out from the final state before any callback runs.
void PhysicsWorld::step(float dt) {
    Impl& I = *impl_;
    I.noticeChanges();
    I.syncPoses();
    I.prepareBodies(dt);
    // Zero substeps makes Bullet take one step of exactly dt instead of splitting it into its own
    // fixed steps.
    I.world.stepSimulation(dt, 0);
    I.writeBack();

    struct Event {
        enum Kind { TriggerExit, TriggerEnter, CollisionEnter } kind;
        Ref<Collider> a, b;
        Collision forA, forB;
    };
    // Events are gathered first and delivered at the end. A callback may destroy or add colliders,
    // which would change the manifolds, actors and pairs that the loops below are reading.
    std::vector<Event> events;

    // Collisions: pairs of colliders that touch after this step.
    std::map<PairKey, PairRefs> touching;
    // Two colliders can have several contact points, so this finds the event that a pair already
    // has and adds the further points to it.
    std::map<PairKey, std::size_t> fresh;  // new pair -> event index
    const int manifolds = I.dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* man = I.dispatcher.getManifoldByIndexInternal(m);
        const Actor* aa = actorOf(man->getBody0());
        const Actor* ab = actorOf(man->getBody1());
        if (!aa || !ab) continue;
        for (int k = 0; k < man->getNumContacts(); ++k) {
            const btManifoldPoint& pt = man->getContactPoint(k);
            // A manifold can hold points whose surfaces are still some way apart; those do not
            // count as a collision yet.
            if (pt.getDistance() > kTouch) continue;
            Collider* ca = aa->colliderAt(pt.m_index0);
            Collider* cb = ab->colliderAt(pt.m_index1);
            if (!ca || !cb) continue;
            const PairKey key = Impl::keyOf(*ca, *cb);
            touching.emplace(key, PairRefs{ca->id_ < cb->id_ ? ca : cb, ca->id_ < cb->id_ ? cb : ca});
            // A pair that touched at the last step is still recorded in touching but gives no new
            // event, so resting contact is reported only once.
            if (I.collisionPairs.count(key)) continue;
            auto [it, inserted] = fresh.emplace(key, events.size());
            if (inserted) {
                Event e{Event::CollisionEnter, ca, cb, {}, {}};
                e.forA.collider = cb;
                e.forA.rigidbody = cb->attachedRigidbody();
                e.forA.gameObject = &cb->gameObject();
                e.forA.transform = &cb->transform();
                // Uses the velocities stored before the step, as the solver has already changed
                // the current ones. Each side gets the other's velocity minus its own, so the two
                // values are opposite.
                e.forA.relativeVelocity = ab->preStepVelocity - aa->preStepVelocity;
                e.forB.collider = ca;
                e.forB.rigidbody = ca->attachedRigidbody();
                e.forB.gameObject = &ca->gameObject();
                e.forB.transform = &ca->transform();
                e.forB.relativeVelocity = aa->preStepVelocity - ab->preStepVelocity;
                events.push_back(std::move(e));
            }
            Event& e = events[it->second];
            // A further point may name the two colliders in the other order. Points are turned to
            // match the event, or some normals would face the wrong way.
            const bool sameOrder = e.a.get() == ca;
            const Vector3 point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            const Vector3 towardsA = approxNormal(pt.m_normalWorldOnB);
            Collider* first = sameOrder ? ca : cb;
            Collider* second = sameOrder ? cb : ca;
            const Vector3 towardsFirst = sameOrder ? towardsA : -towardsA;
            e.forA.contacts.push_back(ContactPoint{point, towardsFirst, first, second, pt.getDistance()});
            e.forB.contacts.push_back(ContactPoint{point, -towardsFirst, second, first, pt.getDistance()});
        }
    }
    // Stored before the callbacks run, so that a collider removed or ignored in a callback is
    // erased from the new set and not from one about to be replaced.
    I.collisionPairs = std::move(touching);

    // Triggers: every trigger volume is tested against the world after the step.
    std::map<PairKey, PairRefs> inside;
    for (std::size_t t = 0; t < I.actors.size(); ++t) {
        Actor& trig = *I.actors[t];
        if (trig.kind != ActorKind::Trigger) continue;
        Collider* tc = trig.colliders.front();
        struct TriggerCallback : btCollisionWorld::ContactResultCallback {
            const Impl& impl;
            const Actor& trig;
            Collider* tc;
            std::vector<Collider*> found;
            TriggerCallback(const Impl& i, const Actor& a, Collider* c) : impl(i), trig(a), tc(c) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const Actor* o = actorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
                // Groups and masks play no part in this test, so the rules are checked by hand:
                // not its own object, at least one side that can move, and no ignored layer or
                // pair.
                if (!o || o == &trig || o->gameObject == trig.gameObject) return false;
                if (!trig.moves() && !o->moves()) return false;
                if (o->kind == ActorKind::Controller && !o->controller->detectCollisions) return false;
                return impl.actorsMayCollide(trig, *o);
            }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                     const btCollisionObjectWrapper* w1, int, int) override {
                if (cp.getDistance() > kTouch) return 0;
                const btCollisionObjectWrapper* other = w0->getCollisionObject() == trig.object.get() ? w1 : w0;
                const Actor* a = actorOf(other->getCollisionObject());
                Collider* c = a ? a->colliderAt(other->m_index) : nullptr;
                if (c && !Impl::ignoredPair(*tc, *c) && std::find(found.begin(), found.end(), c) == found.end())
                    found.push_back(c);
                return 0;
            }
        } cb(I, trig, tc);
        I.world.contactTest(trig.object.get(), cb);
        for (Collider* other : cb.found) {
            const PairKey key = Impl::keyOf(*tc, *other);
            // Two overlapping triggers find each other, once from each side. The shared key keeps
            // a single entry, so each gets one event.
            inside.emplace(key, PairRefs{tc->id_ < other->id_ ? tc : other, tc->id_ < other->id_ ? other : tc});
        }
    }
    std::vector<Event> triggerEvents;
    for (auto& [key, refs] : I.triggerPairs)
        if (!inside.count(key)) triggerEvents.push_back(Event{Event::TriggerExit, refs.a, refs.b, {}, {}});
    for (auto& [key, refs] : inside)
        if (!I.triggerPairs.count(key)) triggerEvents.push_back(Event{Event::TriggerEnter, refs.a, refs.b, {}, {}});
    I.triggerPairs = std::move(inside);

    // Calls each enabled component on the collider's object. The state is checked again before
    // every call, since an earlier callback may have destroyed a component or switched the object
    // off.
    auto deliver = [](Collider& self, const std::function<void(Component&)>& call) {
        GameObject& g = self.gameObject();
        if (!g.activeInHierarchy()) return;
        auto components = g.components();  // a callback may add or remove components
        for (auto& comp : components)
            if (!comp->isDestroyed() && comp->enabled() && g.activeInHierarchy()) call(*comp);
    };
    auto run = [&](Event& e) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) return;
        switch (e.kind) {
            case Event::TriggerExit:
                deliver(*a, [&](Component& c) { c.OnTriggerExit(*b); });
                // Both references are looked up again after the first side's callbacks, because
                // these may have destroyed either collider; the second side is then left out.
                if ((b = e.b.get()) && (a = e.a.get())) deliver(*b, [&](Component& c) { c.OnTriggerExit(*a); });
                break;
            case Event::TriggerEnter:
                deliver(*a, [&](Component& c) { c.OnTriggerEnter(*b); });
                if ((b = e.b.get()) && (a = e.a.get())) deliver(*b, [&](Component& c) { c.OnTriggerEnter(*a); });
                break;
            case Event::CollisionEnter:
                deliver(*a, [&](Component& c) { c.OnCollisionEnter(e.forA); });
                if ((b = e.b.get()) && (a = e.a.get())) deliver(*b, [&](Component& c) { c.OnCollisionEnter(e.forB); });
                break;
        }
    };
    // Exits come before enters, so an object that passes from one trigger straight into another
    // leaves the first before it enters the second. Collisions follow last.
    for (Event& e : triggerEvents)
        if (e.kind == Event::TriggerExit) run(e);
    for (Event& e : triggerEvents)
        if (e.kind == Event::TriggerEnter) run(e);
    for (Event& e : events) run(e);
}

// Works on copies of the lists, because remove changes the originals. An object stays when its
// root is marked to survive loads, so children follow their root.
void PhysicsWorld::dropScene() {
    auto colliders = colliders_;
    for (Collider* c : colliders)
        if (!c->gameObject().root().survivesLoads()) remove(*c);
    auto bodies = bodies_;
    for (Rigidbody* rb : bodies)
        if (!rb->gameObject().root().survivesLoads()) remove(*rb);
    auto flat = colliders2D_;
    for (BoxCollider2D* c : flat)
        if (!c->gameObject().root().survivesLoads()) remove(*c);
}

// Both lists are changed together, as ignoredPair looks at one side only. A collider cannot be
// made to ignore itself.
void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    if (&a == &b) return;
    const bool already = Impl::ignoredPair(a, b);
    if (ignore && !already) {
        a.ignored_.push_back(&b);
        b.ignored_.push_back(&a);
        // The filter is asked only when a pair forms, so an existing pair must be dropped by hand
        // or its contact would go on.
        if (a.actor_ && b.actor_) {
            btBroadphaseProxy* pa = a.actor_->object->getBroadphaseHandle();
            btBroadphaseProxy* pb = b.actor_->object->getBroadphaseHandle();
            if (pa && pb) impl_->world.getPairCache()->removeOverlappingPair(pa, pb, &impl_->dispatcher);
        }
        // Forgetting the contact lets a later touch count as new. A trigger pair is not erased, so
        // the next step finds it gone and reports an exit.
        impl_->collisionPairs.erase(Impl::keyOf(a, b));
    } else if (!ignore && already) {
        a.ignored_.erase(std::remove(a.ignored_.begin(), a.ignored_.end(), &b), a.ignored_.end());
        b.ignored_.erase(std::remove(b.ignored_.begin(), b.ignored_.end(), &a), b.ignored_.end());
        // Re-inserting one of them lets the broadphase find the pair again.
        if (a.world_.lock().get() == this) impl_->markDirty(a);
    }
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const { return Impl::ignoredPair(a, b); }

// Sets the bit in both rows so that the order of the layers does not matter: ignoring 3 and 5 sets
// bit 5 in row 3 and bit 3 in row 5. Layers outside 0 to 31 are left alone, as they have no row or
// bit.
void PhysicsWorld::IgnoreLayerCollision(int l1, int l2, bool ignore) {
    if (l1 < 0 || l1 > 31 || l2 < 0 || l2 > 31) return;
    if (ignore) {
        layerIgnore_[l1] |= 1u << l2;
        layerIgnore_[l2] |= 1u << l1;
    } else {
        layerIgnore_[l1] &= ~(1u << l2);
        layerIgnore_[l2] &= ~(1u << l1);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int l1, int l2) const {
    if (l1 < 0 || l1 > 31 || l2 < 0 || l2 > 31) return false;
    return (layerIgnore_[l1] >> l2) & 1u;
}

// Places pending colliders, then walks the broadphase for the nearest hit. Moved transforms are
// not picked up here; that takes a step or syncTransforms.
bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           int layerMask, QueryTriggerInteraction q) {
    Impl& I = *impl_;
    I.flushDirty();
    const Vector3 dir = direction.normalized();
    const float dist = std::min(maxDistance, kMaxQueryDistance);
    if (dir == Vector3::zero() || !(dist > 0)) return false;
    QueryFilter f;
    f.layerMask = layerMask;
    f.triggers = I.hitsTriggers(q);
    const btVector3 from = toBt(origin), to = toBt(origin + dir * dist);
    Impl::FastRay cb(I, f, from, to, false);
    // The broadphase cannot shorten a ray while it walks it, so long rays go out in growing
    // pieces and stop at the first piece that holds the nearest hit.
    for (float reach = std::min(dist, 16.0f);; reach = std::min(dist, reach * 4)) {
        // The pieces all start at the origin: for a distance of 100 they reach 16, 64 and then
        // 100.
        cb.m_lambda_max = reach;
        I.broadphase.rayTest(from, toBt(origin + dir * reach), cb);
        // A large object found in a short piece can be hit beyond that piece's end. Such a hit
        // does not end the search yet, because something nearer may lie between: a hit at 40 found
        // while reaching 16 still needs the piece to 64.
        if (reach >= dist || (cb.nearest.collider && cb.nearest.fraction * dist <= reach)) break;
    }
    if (!cb.nearest.collider) return false;
    hit = RaycastHit{};
    hit.distance = cb.nearest.fraction * dist;
    hit.point = origin + dir * hit.distance;
    hit.normal = approxNormal(cb.nearest.normal);
    hit.collider = cb.nearest.collider;
    hit.rigidbody = hit.collider->attachedRigidbody();
    hit.triangleIndex = cb.nearest.triangle;
    return true;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 int layerMask, QueryTriggerInteraction q) {
    Impl& I = *impl_;
    I.flushDirty();
    std::vector<RaycastHit> out;
    const Vector3 dir = direction.normalized();
    const float dist = std::min(maxDistance, kMaxQueryDistance);
    if (dir == Vector3::zero() || !(dist > 0)) return out;
    QueryFilter f;
    f.layerMask = layerMask;
    f.triggers = I.hitsTriggers(q);
    Impl::FastRay cb(I, f, toBt(origin), toBt(origin + dir * dist), true);
    // One walk over the full length is enough here, as every hit is wanted and nothing can be cut
    // short.
    I.broadphase.rayTest(toBt(origin), toBt(origin + dir * dist), cb);
    for (const auto& r : cb.hits) {
        RaycastHit h;
        h.distance = r.fraction * dist;
        h.point = origin + dir * h.distance;
        h.normal = approxNormal(r.normal);
        h.collider = r.collider;
        h.rigidbody = r.collider->attachedRigidbody();
        h.triangleIndex = r.triangle;
        out.push_back(h);
    }
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, int layerMask, QueryTriggerInteraction q) {
    // The smallest radius keeps a zero or negative one from producing an invalid shape; the cast
    // is then almost a ray.
    btSphereShape shape(std::max(radius, 0.0001f));
    return impl_->shapeCast(shape, Quaternion::identity(), origin, direction, hit, maxDistance, layerMask, q);
}

bool PhysicsWorld::CapsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                               RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction q) {
    const Vector3 axis = point2 - point1;
    const float length = axis.magnitude();
    // Bullet's capsule stands along y, so it is turned to the line between the points. Equal
    // points have no direction, and the capsule becomes a sphere without rotation.
    const Quaternion rot = length > 1e-6f ? Quaternion::FromToRotation(Vector3::up(), axis / length) : Quaternion::identity();
    // Bullet's height is the distance between the sphere centres, without the caps, and the shape
    // is placed by its middle. Points (0,0,0) and (0,2,0) give height 2 around (0,1,0).
    btCapsuleShape shape(std::max(radius, 0.0001f), length);
    return impl_->shapeCast(shape, rot, (point1 + point2) * 0.5f, direction, hit, maxDistance, layerMask, q);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                                   QueryTriggerInteraction q) {
    Impl& I = *impl_;
    I.flushDirty();
    std::vector<Collider*> out;
    if (!(radius >= 0)) return out;
    QueryFilter f;
    f.layerMask = layerMask;
    f.triggers = I.hitsTriggers(q);
    struct Candidates : btBroadphaseAabbCallback {
        std::vector<const Actor*> actors;
        bool process(const btBroadphaseProxy* proxy) override {
            actors.push_back(actorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
            return true;
        }
    } candidates;
    const btVector3 r(radius, radius, radius);
    // The broadphase tests a box around the sphere, so it can return objects near the corners that
    // the sphere misses; the distance check below removes them.
    I.broadphase.aabbTest(toBt(position) - r, toBt(position) + r, candidates);
    // A little slack for rounding. At radius 0 it still allows a distance of 0.0001, so a point
    // exactly on a surface is found.
    const float limit = radius * radius * (1.0f + 1e-5f) + 1e-8f;
    for (const Actor* a : candidates.actors) {
        if (!I.acceptActor(a, f)) continue;
        for (Collider* c : a->colliders)
            if (I.acceptCollider(c, f) && (c->ClosestPoint(position) - position).sqrMagnitude() <= limit) out.push_back(c);
    }
    return out;
}

bool PhysicsWorld::CheckSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction q) {
    return !OverlapSphere(position, radius, layerMask, q).empty();
}

// Moves the controller by sweeping its capsule, outside of Bullet's step. It first tries a step
// up, across and down, and falls back to a plain slide when that is not allowed. The resulting
// pose goes to the transform, the actor and Bullet together.
CollisionFlags PhysicsWorld::moveController(CharacterController& cc, const Vector3& motion, float dt) {
    Impl& I = *impl_;
    // Game code can change the controller's size between steps, so this one collider is checked
    // here and not left to noticeChanges.
    if (!cc.dirty_ && (cc.builtKey_ != cc.shapeKey() || cc.builtScale_ != cc.transform().lossyScale()))
        I.markDirty(cc);
    I.flushDirty();
    Actor* self = cc.actor_;
    if (!self || !cc.shape_) return CollisionNone;
    Transform& tr = cc.transform();
    const Vector3 startPos = tr.position();
    // A tiny move is skipped and the last flags are returned, so a controller standing still keeps
    // its grounded state.
    if (motion.magnitude() < cc.minMoveDistance) {
        cc.velocity_ = Vector3::zero();
        return cc.flags_;
    }
    // The sweeps work with the capsule's centre and the transform holds the object's position;
    // this difference converts between them.
    const Vector3 offset = cc.shapePosition() - startPos;
    const auto* shape = static_cast<const btConvexShape*>(cc.shape_.get());
    QueryFilter f;
    f.skipActor = self;
    // Leaves out colliders on the controller's object and its children, such as carried items,
    // which would block every move.
    f.skipHierarchy = &cc.gameObject();
    f.ignoreWith = &cc;
    f.layerOf = cc.gameObject().layer();
    f.approachOnly = true;
    const float skin = std::max(cc.skinWidth, 0.001f);
    // Comparing the normal's y with this cosine tests the slope without an angle: a limit of 45
    // degrees gives about 0.707, and flat ground has 1.
    const float cosLimit = std::cos(std::clamp(cc.slopeLimit, 0.0f, 90.0f) * kPi / 180.0f);

    const Vector3 p0 = I.depenetrate(*self, startPos + offset, f);
    const Vector3 horizontal(motion.x, 0, motion.z);
    const float vy = motion.y;
    MoveState st;
    Vector3 p = p0;
    bool stepped = false;
    // Steps are tried only from the ground and with some sideways motion, so a jump along a wall
    // does not climb ledges.
    if (cc.grounded_ && cc.stepOffset > 0 && horizontal.sqrMagnitude() > 1e-12f) {
        // Up by the step height, across, then down again: a ledge lower than the step is climbed.
        MoveState s;
        Vector3 q = I.slide(shape, p0, Vector3::up() * (cc.stepOffset + std::max(0.0f, vy)), Pass::Up, f, skin, cosLimit, s);
        // Without upward motion, a ceiling touched while lifting is a side effect of the attempt
        // and not something the caller ran into.
        if (vy <= 0) s.flags &= ~static_cast<unsigned>(CollidedAbove);
        const float lifted = q.y - p0.y;
        q = I.slide(shape, q, horizontal, Pass::Side, f, skin, cosLimit, s);
        // Takes back the lift and adds the wanted vertical motion. Lifted 0.3 with a fall of 0.1
        // gives a drop of 0.4, so without a ledge the net movement is the requested -0.1.
        const float drop = lifted - vy;
        if (drop > 0) q = I.slide(shape, q, Vector3::down() * drop, Pass::Down, f, skin, cosLimit, s);
        if (I.acceptStep(s, p0, cc, cosLimit, f)) {
            p = q;
            st = s;
            stepped = true;
        }
    }
    if (!stepped) {
        // Starts again from p0 with unused state, sideways first and then vertically, so nothing
        // of a rejected step carries over.
        p = I.slide(shape, p0, horizontal, Pass::Side, f, skin, cosLimit, st);
        p = I.slide(shape, p, Vector3::up() * vy, Pass::Vertical, f, skin, cosLimit, st);
    }
    const Vector3 newPos = p - offset;
    tr.setPosition(newPos);
    // Keeps the actor's record equal to what Bullet is given, since syncPoses compares against it.
    self->position = p;
    self->rotation = Quaternion::identity();
    self->object->setWorldTransform(toBt(p, Quaternion::identity()));
    // Refreshes the bounds at once so that queries and other controllers in the same frame find
    // this one in its new place.
    I.world.updateSingleAabb(self->object.get());
    // The velocity comes from the distance really covered, so it drops to zero against a wall
    // whatever motion was asked for.
    cc.velocity_ = dt > 0 ? (newPos - startPos) / dt : Vector3::zero();
    cc.flags_ = static_cast<CollisionFlags>(st.flags);
    cc.grounded_ = (st.flags & CollidedBelow) != 0;
    cc.groundNormal_ = cc.grounded_ ? st.groundNormal : Vector3::up();
    return cc.flags_;
}

}  // namespace bm
