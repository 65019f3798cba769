#include "content/templates/ShotTemplates.h"

#include "content/Content.h"
#include "content/ProceduralAssets.h"
#include "content/WeaponTuning.h"
#include "content/templates/ImpactMark.h"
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

GameObject& bullet(App& app, const std::string& name, int speed, float life, int damage) {
    GameObject& g = app.createObject(name);
    auto& b = g.AddComponent<Bullet>();
    b.speed = speed;
    b.life = life;
    b.damage = damage;
    b.impactObjects = surfaceTags();
    return g;
}

GameObject& grenade(App& app, const std::string& name, const std::string& explosion) {
    GameObject& g = app.createObject(name);
    g.AddComponent<SphereCollider>(0.08f);
    g.AddComponent<Rigidbody>().mass = 0.3f;
    g.AddComponent<Projectile>().explosion = explosion;
    auto& assets = ProceduralAssets::of(app);
    g.transform().localScale = Vector3(0.16f, 0.16f, 0.16f);
    g.AddComponent<MeshRenderer>(assets.sphere(), assets.plain("grenade", Color(0.25f, 0.3f, 0.2f, 1)));
    return g;
}

GameObject& explosion(App& app, const std::string& name, const WeaponTuning* launcher, bool remote) {
    GameObject& g = app.createObject(name);
    auto& e = g.AddComponent<ExplosionDamage>();
    if (launcher) {
        e.explosionDamage = static_cast<float>(launcher->damage);
        e.explosionRadius = launcher->radius;
    }
    e.explosionPower = 300;
    e.isRemote = remote;
    GameObject& fire = app.createObject("Fireball", &g);
    fire.transform().localScale = Vector3(2, 2, 2);
    fire.AddComponent<MeshRenderer>(ProceduralAssets::of(app).sphere(), ProceduralAssets::of(app).flash());
    return g;
}

GameObject& mark(App& app, const std::string& surface) {
    GameObject& g = app.createObject(surface);
    g.AddComponent<ImpactMark>();
    GameObject& decal = app.createObject("Decal", &g);
    decal.transform().localScale = Vector3(0.12f, 0.12f, 0.12f);
    decal.transform().localPosition = Vector3(0, 0, 0.01f);
    decal.AddComponent<MeshRenderer>(ProceduralAssets::of(app).quad(),
                                     ProceduralAssets::of(app).plain("mark", Color(0.08f, 0.08f, 0.08f, 1)));
    return g;
}

GameObject& ragdoll(App& app) {
    GameObject& root = app.createObject(kRagdoll);
    auto& assets = ProceduralAssets::of(app);
    GameObject& cam = app.createObject("RagdollCamera", &root);
    cam.transform().localPosition = Vector3(0, 2.5f, -4);
    cam.transform().setLocalEulerAngles(Vector3(25, 0, 0));
    cam.AddComponent<Camera>();
    cam.setTag("MainCamera");
    struct Bone {
        const char* name;
        Vector3 at;
        Vector3 size;
    };
    for (const Bone& b : {Bone{"Hips", {0, 0.9f, 0}, {0.4f, 0.3f, 0.25f}}, Bone{"Chest", {0, 1.3f, 0}, {0.45f, 0.45f, 0.25f}},
                          Bone{"Head", {0, 1.7f, 0}, {0.25f, 0.25f, 0.25f}}, Bone{"LegL", {-0.12f, 0.4f, 0}, {0.15f, 0.8f, 0.15f}},
                          Bone{"LegR", {0.12f, 0.4f, 0}, {0.15f, 0.8f, 0.15f}}}) {
        GameObject& bone = app.createObject(b.name, &root);
        bone.transform().localPosition = b.at;
        bone.AddComponent<BoxCollider>(b.size);
        bone.AddComponent<Rigidbody>().mass = 5;
        GameObject& look = app.createObject("Mesh", &bone);
        look.transform().localScale = b.size;
        look.AddComponent<MeshRenderer>(assets.cube(), assets.plain("ragdoll", Color(0.35f, 0.3f, 0.3f, 1)));
    }
    auto& controller = root.AddComponent<RagdollController>();
    controller.cam = cam;
    controller.timer = 5;
    return root;
}

}  // namespace

void registerShotTemplates(App& app) {
    const WeaponTuning* launcher = nullptr;
    for (const WeaponTuning& w : builtInWeapons()) {
        const std::string name = w.shotTemplate();
        if (w.kind == gunType::GRENADE_LAUNCHER) {
            launcher = &w;
            app.templates().add(name, [name](App& a) -> GameObject& { return grenade(a, name, kExplosion); });
        } else {
            app.templates().add(name, [name, w](App& a) -> GameObject& { return bullet(a, name, w.speed, w.life, w.damage); });
        }
    }
    app.templates().add(kExplosion, [launcher](App& a) -> GameObject& { return explosion(a, kExplosion, launcher, false); });
    app.templates().add(kRemoteExplosion,
                        [launcher](App& a) -> GameObject& { return explosion(a, kRemoteExplosion, launcher, true); });
    app.templates().add(kRemoteGrenade, [](App& a) -> GameObject& { return grenade(a, kRemoteGrenade, kRemoteExplosion); });
    for (const std::string& surface : surfaceTags())
        app.templates().add(surface, [surface](App& a) -> GameObject& { return mark(a, surface); });
    app.templates().add(kRagdoll, [](App& a) -> GameObject& { return ragdoll(a); });
}

}  // namespace bm::content
