/*
 * Registers the templates for what a shot brings into the world: bullets, grenades, explosions,
 * surface marks and the ragdoll. Templates refer to one another by name: a weapon names its bullet
 * or grenade, a grenade names its explosion, and a bullet lists the surface tags whose marks it
 * can leave. Those strings must therefore match the registered keys. The owner's grenade and the
 * remote one differ only in name and in the explosion they lead to, and that explosion differs in
 * its isRemote flag.
 */
#include "content/templates/ShotTemplates.h"

#include "content/Content.h"
#include "content/ProceduralAssets.h"
#include "content/WeaponTuning.h"
#include "content/templates/CharacterModel.h"
#include "content/templates/EffectTemplates.h"
#include "content/templates/ImpactMark.h"
#include "platform/anim/Animation.h"
#include "platform/anim/AnimationMixer.h"
#include "match/RagdollController.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "weapons/Bullet.h"
#include "weapons/ExplosionDamage.h"
#include "weapons/Projectile.h"

namespace bm::content {

namespace {

GameObject& bullet(App& app, const std::string& name, int speed, float life, int damage, bool tracer) {
    GameObject& g = app.createObject(name);
    auto& b = g.AddComponent<Bullet>();
    b.speed = speed;
    b.life = life;
    b.damage = damage;
    // These tags are also the names of the mark templates, so a surface added to surfaceTags()
    // gets both its entry here and its template.
    b.impactObjects = surfaceTags();
    b.impactObjects.push_back(kFleshTag);
    if (tracer) {
        GameObject& streak = app.createObject("Tracer", &g);
        streak.transform().localScale = Vector3(0.02f, 0.02f, 0.01f);
        auto& r = streak.AddComponent<MeshRenderer>(ProceduralAssets::of(app).cube(), ProceduralAssets::of(app).tracer());
        r.castShadows = false;
        r.receiveShadows = false;
        // The streak starts hidden, and the bullet holds the reference it needs to show it.
        streak.SetActive(false);
        b.tracer = streak;
    }
    return g;
}

// The collider's radius of 0.08 is half the ball's scale of 0.16, so change both together. The
// scale sits on the child and leaves the root, with its collider, at 1.
GameObject& grenade(App& app, const std::string& name, const std::string& explosion) {
    GameObject& g = app.createObject(name);
    // The collider is the ball's own size (a scaled root would shrink it to a speck).
    g.AddComponent<SphereCollider>(0.08f);
    g.AddComponent<Rigidbody>().mass = 0.3f;
    auto& projectile = g.AddComponent<Projectile>();
    projectile.explosion = explosion;
    auto& assets = ProceduralAssets::of(app);
    GameObject& ball = app.createObject("Ball", &g);
    ball.transform().localScale = Vector3(0.16f, 0.16f, 0.16f);
    ball.AddComponent<MeshRenderer>(assets.sphere(), assets.plain("grenade", Color(0.25f, 0.3f, 0.2f, 1)));
    projectile.objectsToDestroy.push_back(ball);  // the ball goes with the grenade, not left like a trail
    return g;
}

GameObject& explosion(App& app, const std::string& name, const WeaponTuning* launcher, bool remote) {
    GameObject& g = app.createObject(name);
    auto& e = g.AddComponent<ExplosionDamage>();
    // With no launcher among the weapons, damage and radius keep the component's defaults.
    if (launcher) {
        e.explosionDamage = static_cast<float>(launcher->damage);
        e.explosionRadius = launcher->radius;
    }
    e.explosionPower = 300;
    e.isRemote = remote;
    addBlastEffect(app, g);
    return g;
}

GameObject& mark(App& app, const std::string& surface) {
    GameObject& g = app.createObject(surface);
    auto& m = g.AddComponent<ImpactMark>();
    if (surface == kFleshTag) m.lifetime = m.fadeTime = 1.2f;  // a puff, no mark stays on a body
    addImpactEffect(app, g, surface);
    return g;
}

GameObject& ragdoll(App& app) {
    // The player's own skeleton and skinned body on one rigid body shaped like him (the root sits
    // where his capsule's centre was, feet 1 below): it topples and slides as a whole, so the body
    // keeps its head and falls the way the player was going, while the limbs go slack from the
    // pose he died in. The parts are named like the player's, whose colours they take.
    GameObject& root = app.createObject(kRagdoll);
    GameObject& cam = app.createObject("RagdollCamera", &root);
    cam.transform().localPosition = Vector3(0, 2.5f, -4);
    cam.transform().setLocalEulerAngles(Vector3(25, 0, 0));
    cam.AddComponent<Camera>();
    cam.setTag("MainCamera");
    struct Part {
        Vector3 at;
        Vector3 size;
    };
    // In order: torso, head, two arms and two legs, all on the root so that they form one rigid
    // shape. The leg boxes are centred at -0.5 and 0.9 high, so they end at -0.95, just above the
    // feet at -1.
    for (const Part& p : {Part{{0, 0.4f, 0}, {0.5f, 0.6f, 0.28f}}, Part{{0, 0.8f, 0}, {0.28f, 0.3f, 0.28f}},
                          Part{{-0.28f, 0.35f, 0}, {0.12f, 0.55f, 0.12f}}, Part{{0.28f, 0.35f, 0}, {0.12f, 0.55f, 0.12f}},
                          Part{{-0.1f, -0.5f, 0}, {0.16f, 0.9f, 0.16f}}, Part{{0.1f, -0.5f, 0}, {0.16f, 0.9f, 0.16f}}})
        root.AddComponent<BoxCollider>(p.size, p.at);
    // Team 0 stands for neither side, as the colours are taken from the dead player afterwards.
    const CharacterRig rig = buildCharacter(app, root, 0);
    rig.model->transform().localPosition = Vector3(0, -1.0f, 0);
    auto& clips = rig.model->AddComponent<Animation>();
    clips.playAutomatically = false;
    rig.model->AddComponent<AnimationMixer>();
    auto& body = root.AddComponent<Rigidbody>();
    body.mass = 70;
    body.angularDrag = 0.5f;
    auto& controller = root.AddComponent<RagdollController>();
    controller.cam = cam;
    controller.timer = 5;
    controller.lifetime = 6;
    controller.model = *rig.model;
    controller.limpPose = limpPose();
    return root;
}

}  // namespace

void registerShotTemplates(App& app) {
    // Points into the built-in weapon list, which must outlive the templates. If there are several
    // launchers, the last one sets the damage and radius of both explosions.
    const WeaponTuning* launcher = nullptr;
    for (const WeaponTuning& w : builtInWeapons()) {
        const std::string name = w.shotTemplate();
        if (w.kind == WeaponKind::GRENADE_LAUNCHER) {
            launcher = &w;
            app.templates().add(name, [name](App& a) -> GameObject& { return grenade(a, name, kExplosion); });
        } else {
            // The tuning entry is copied into the function, so later bullets do not depend on the
            // loop variable. Knife hits travel as bullets too, but without a tracer.
            app.templates().add(name, [name, w](App& a) -> GameObject& {
                return bullet(a, name, w.speed, w.life, w.damage, w.kind != WeaponKind::KNIFE);
            });
        }
    }
    // Registered after the loop because the pointer is captured by value; any earlier, it could
    // still be null.
    app.templates().add(kExplosion, [launcher](App& a) -> GameObject& { return explosion(a, kExplosion, launcher, false); });
    app.templates().add(kRemoteExplosion,
                        [launcher](App& a) -> GameObject& { return explosion(a, kRemoteExplosion, launcher, true); });
    app.templates().add(kRemoteGrenade, [](App& a) -> GameObject& { return grenade(a, kRemoteGrenade, kRemoteExplosion); });
    for (const std::string& surface : surfaceTags())
        app.templates().add(surface, [surface](App& a) -> GameObject& { return mark(a, surface); });
    app.templates().add(kFleshTag, [](App& a) -> GameObject& { return mark(a, kFleshTag); });
    app.templates().add(kRagdoll, [](App& a) -> GameObject& { return ragdoll(a); });
}

}  // namespace bm::content
