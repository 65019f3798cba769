/*
 * Builds the complete player object tree in code and registers one template per team. buildPlayer
 * works outward from the root: controls and network components, then the skinned body with its hit
 * colliders, then the camera with one first-person weapon per tuning entry, then a third-person
 * model for each of those weapons. Both weapon views take their meshes from recipeOf, so they show
 * the same model. The weapon holder stays inactive while references are wired and is activated
 * last. The lists filled near the end tell the network controller what to switch off on the
 * owner's copy and on remote copies.
 */
#include "content/templates/PlayerTemplate.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>

#include "character/CameraBob.h"
#include "character/CharacterMotor.h"
#include "weapons/EnableHelper.h"
#include "character/FPSMouseLook.h"
#include "character/FPSSoundController.h"
#include "character/FPSinput.h"
#include "character/Flashlight.h"
#include "character/SlowMotionEffect.h"
#include "character/LadderPlayer.h"
#include "character/WalkSway.h"
#include "content/Content.h"
#include "content/ProceduralAssets.h"
#include "content/WeaponTuning.h"
#include "content/generator/WeaponRecipe.h"
#include "content/templates/CharacterModel.h"
#include "content/templates/EffectTemplates.h"
#include "content/templates/WeaponSkins.h"
#include "frontend/DesktopSettings.h"
#include "frontend/DrawPlayerName.h"
#include "match/CharacterAnimation.h"
#include "match/HeadLook.h"
#include "match/PlayerDamage.h"
#include "match/PlayerNetworkController.h"
#include "match/WeaponSync.h"
#include "match/WeaponShotRelay.h"
#include "platform/anim/Animation.h"
#include "platform/anim/AnimationMixer.h"
#include "platform/anim/ClipCurves.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/net/view/NetworkView.h"
#include "platform/physics/BoxCollider.h"
#include "profile/WeaponRoster.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "weapons/AmmoDeactivator.h"
#include "weapons/AmmoDisplay.h"
#include "weapons/SniperAnimation.h"
#include "weapons/SniperScope.h"
#include "weapons/WeaponAnimation.h"
#include "weapons/WeaponCrosshair.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponMotion.h"
#include "weapons/WeaponPickUp.h"
#include "weapons/WeaponScript.h"
#include "profile/SkinApplier.h"

namespace bm::content {

namespace {

// These three values are tuned together. By the balance noted in buildWeapon, 0.1 x 3 x 0.08 =
// 0.024, so the muzzle trails by roughly two and a half centimetres; raising one of them widens
// that unless another comes down.
constexpr float kAimSmoothTime = 0.08f;
constexpr float kLagMaxAmount = 0.1f;
constexpr int kLagSmooth = 3;
constexpr float kWeaponSwayAmount = 0.03f;

// Hands back the renderer rather than the object, since callers need either one: the object is
// reached through gameObject(), but the renderer would have to be looked up again.
MeshRenderer& meshChild(App& app, GameObject& parent, const char* name, std::shared_ptr<Mesh> mesh,
                        std::shared_ptr<Material> material, Vector3 at, Vector3 scale) {
    GameObject& g = app.createObject(name, &parent);
    g.transform().localPosition = at;
    g.transform().localScale = scale;
    return g.AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
}

// The clips get only a name and a length here. Automatic play is off, so none of them starts until
// something asks for it by name.
void addViewModelClips(Animation& anim, bool sniper) {
    anim.playAutomatically = false;
    // The one spelled-out std::pair gives the list its element type; the bare braces after it
    // could not be deduced without it.
    for (auto [name, length] : {std::pair{"Idle", 1.0f}, {"Fire", 0.15f}, {"Reload", 1.5f}, {"TakeIn", 0.4f}, {"TakeOut", 0.4f}})
        anim.AddClip(AnimationClip::Create(name, length));
    // A sniper rifle gets its three staged reload clips on top of the five common ones, so the
    // plain "Reload" clip exists for it too.
    if (sniper)
        for (auto [name, length] : {std::pair{"Reload_1_3", 0.5f}, {"Reload_2_3", 0.6f}, {"Reload_3_3", 0.5f}})
            anim.AddClip(AnimationClip::Create(name, length));
}

// Recipes are made once per weapon and shared by every player (their meshes are never edited).
const art::WeaponRecipe& recipeOf(const std::string& name, WeaponKind kind, bool sniper) {
    // The lock is held while a recipe is being made, so two callers asking for the same new weapon
    // cannot build it twice. The name alone is the key: kind and sniper count only on the first
    // call, so callers must pass the same values for a given name.
    static std::mutex lock;
    // A std::map keeps its elements in place when others are inserted, which is why references
    // handed out earlier stay valid as more recipes are made.
    static std::map<std::string, art::WeaponRecipe> made;
    std::lock_guard<std::mutex> hold(lock);
    auto it = made.find(name);
    if (it == made.end()) it = made.emplace(name, art::makeWeapon(name, std::string(weaponKindName(kind)), sniper)).first;
    return it->second;
}
const art::WeaponRecipe& recipeOf(const WeaponTuning& t) { return recipeOf(t.name, t.kind, t.sniper); }

std::shared_ptr<Material> partMaterial(ProceduralAssets& assets, const art::PartMaterial& m) {
    auto material = assets.plain("weapon " + m.name, m.color);
    // The texture is set only when the material has none yet, so one that is already textured
    // keeps what it has.
    if (!m.texture.empty() && !material->mainTexture) material->mainTexture = assets.tilingTexture(m.texture);
    return material;
}

// The weapon's model under `holder`: one object per part at its pivot. `body` (when given) takes
// the skinnable body's material; the returned objects are the parts in the recipe's order.
std::vector<GameObject*> buildWeaponModel(App& app, GameObject& holder, const art::WeaponRecipe& recipe,
                                          const std::shared_ptr<Material>& body) {
    // Callers rely on one object per recipe part, with none skipped or reordered: buildWeapon
    // pairs the result with recipe.parts by index. Shadows are off for the first-person view, and
    // the third-person caller turns them back on.
    auto& assets = ProceduralAssets::of(app);
    std::vector<GameObject*> made;
    for (const art::WeaponPart& p : recipe.parts) {
        GameObject& g = app.createObject(p.piece.name, &holder);
        g.transform().localPosition = p.pivot;
        // Only the part named "Receiver" can take the skin material. With a null `body` it gets
        // its own recipe material like the other parts.
        auto material = body && p.piece.name == "Receiver" ? body : partMaterial(assets, p.piece.material);
        auto& r = g.AddComponent<MeshRenderer>(p.piece.mesh, material);
        r.castShadows = false;
        made.push_back(&g);
    }
    return made;
}

// Makes one first-person weapon under the holder from its tuning entry. `body` is an optional
// output, written only when the recipe has a "Receiver" part, so the caller must set its pointer
// to null beforehand.
WeaponScript& buildWeapon(App& app, GameObject& holder, const WeaponTuning& t, MeshRenderer** body) {
    auto& assets = ProceduralAssets::of(app);
    GameObject& w = app.createObject(t.name, &holder);
    // Switched off before any component goes on, and this function never switches it back on.
    // Which weapon is shown is decided elsewhere, even after the holder becomes active.
    w.SetActive(false);
    w.transform().localPosition = Vector3(0.25f, -0.25f, 0.45f);
    GameObject& firePoint = app.createObject("FirePoint", &w);
    const art::WeaponRecipe& recipe = recipeOf(t);
    firePoint.transform().localPosition = recipe.muzzle;
    w.AddComponent<AudioSource>().playOnAwake = false;
    addViewModelClips(w.AddComponent<Animation>(), t.sniper);
    if (t.sniper) w.AddComponent<SniperAnimation>();
    else w.AddComponent<WeaponAnimation>();
    // The relay first, so the weapon finds it when it wakes.
    w.AddComponent<WeaponShotRelay>();
    auto& ws = w.AddComponent<WeaponScript>();
    ws.weaponName = t.name;
    ws.kind = t.kind;
    ws.singleFire = t.singleFire;
    // Recoil is on only for a positive power, so a tuning entry with recoilPower 0 switches it off
    // altogether.
    ws.Recoil = t.recoilPower > 0;
    ws.CameraRecoil.recoilPower = t.recoilPower;
    ws.firePoint = firePoint;
    // Compared with the resting place (0.25, -0.25, 0.45), the aimed position is 0.25 to the left,
    // 0.1 higher and 0.1 nearer, which brings the weapon onto the centre line of the view.
    ws.Aim.aimPosition = Vector3(0, -0.15f, 0.35f);
    ws.Aim.toFov = t.toFov;
    // Tuned for a desktop player at 60 fps: the sights come up in about a fifth of a second, and
    // the lag and the walk sway keep the muzzle within a few centimetres of where it rests in
    // the view (the lag's balance against the aim blend is maxAmount x Smooth x smoothTime).
    ws.Aim.smoothTime = kAimSmoothTime;
    ws.SmoothMovement.maxAmount = kLagMaxAmount;
    ws.SmoothMovement.Smooth = kLagSmooth;
    // This is the name of a template, not an object. registerShotTemplates registers its bullets
    // and grenades under the same shotTemplate() string, so both sides must keep using that call.
    const std::string shot = t.shotTemplate();
    // Only the settings block that matches the weapon's kind is filled; the blocks of the other
    // kinds keep their defaults.
    switch (t.kind) {
    case WeaponKind::MACHINE_GUN: {
        ws.machineGun.bullet = shot;
        ws.machineGun.fireRate = t.fireRate;
        ws.machineGun.bulletsPerClip = t.bulletsPerClip;
        ws.machineGun.clips = t.clips;
        ws.machineGun.reloadTime = t.reloadTime;
        ws.machineGun.NoAimErrorAngle = t.noAimErrorAngle;
        ws.machineGun.AimErrorAngle = t.aimErrorAngle;
        ws.machineGun.fireSound = assets.shot(t.name);
        ws.machineGun.reloadSound = assets.reload();
        // The flash sits 0.05 ahead of the muzzle so that the barrel does not hide it. Its light
        // is a component of the same object, so switching that object on or off governs both, and
        // it starts switched off.
        MeshRenderer& flash = meshChild(app, w, "MuzzleFlash", assets.sphere(), assets.flash(), recipe.muzzle + Vector3(0, 0, 0.05f),
                                        Vector3(0.1f, 0.1f, 0.1f));
        flash.gameObject().SetActive(false);
        ws.machineGun.muzzleFlash = flash.gameObject();
        auto& light = flash.gameObject().AddComponent<Light>(LightType::Point);
        light.color = Color::yellow();
        light.range = 4;
        ws.machineGun.pointLight = light;
        break;
    }
    case WeaponKind::SHOTGUN:
        ws.ShotGun.bullet = shot;
        ws.ShotGun.fractions = t.fractions;
        ws.ShotGun.errorAngle = t.errorAngle;
        ws.ShotGun.fireRate = t.fireRate;
        ws.ShotGun.reloadTime = t.reloadTime;
        ws.ShotGun.bulletsPerClip = t.bulletsPerClip;
        ws.ShotGun.clips = t.clips;
        ws.ShotGun.fireSound = assets.shot(t.name);
        ws.ShotGun.reloadSound = assets.reload();
        break;
    case WeaponKind::GRENADE_LAUNCHER: {
        ws.grenadeLauncher.projectile = shot;
        ws.grenadeLauncher.initialSpeed = t.initialSpeed;
        ws.grenadeLauncher.reloadTime = t.reloadTime;
        ws.grenadeLauncher.waitBeforeReload = t.waitBeforeReload;
        ws.grenadeLauncher.ammoCount = t.ammoCount;
        ws.grenadeLauncher.fireSound = assets.shot(t.name);
        ws.grenadeLauncher.reloadSound = assets.reload();
        // The grenade sitting in the barrel disappears when none is left.
        MeshRenderer& loaded = meshChild(app, w, "LoadedGrenade", assets.sphere(),
                                         assets.plain("grenade", Color(0.25f, 0.3f, 0.2f, 1)), Vector3(0, 0.03f, 0.5f),
                                         Vector3(0.09f, 0.09f, 0.09f));
        w.AddComponent<AmmoDeactivator>().objectsToDeactivate.push_back(loaded.gameObject());
        break;
    }
    case WeaponKind::KNIFE:
        ws.knife.bullet = shot;
        ws.knife.fireRate = t.fireRate;
        ws.knife.delayTime = t.delayTime;
        ws.knife.fireSound = assets.shot(t.name);
        break;
    }
    // The view model, its moving parts, and what a shot throws out.
    const int skinnable = WeaponSkins::skinnableIndex(t.name);
    // A skinnable weapon's body is white with the default look as its texture, so each skin's
    // texture shows in its own colours.
    auto bodyMaterial = skinnable >= 0 ? WeaponSkins::of(app).defaultMaterial(static_cast<std::size_t>(skinnable)) : nullptr;
    const std::vector<GameObject*> parts = buildWeaponModel(app, w, recipe, bodyMaterial);
    auto& motion = w.AddComponent<WeaponMotion>();
    // The motion component gets the finished weapon and the same reload time, so parts that move
    // on a reload can keep to the weapon's own timing.
    motion.weapon = ws;
    motion.reloadTime = t.reloadTime;
    // parts[i] is the object built from recipe.parts[i], so the index links each object to its
    // motion data.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const art::WeaponPart& p = recipe.parts[i];
        // The body is reported before unmoving parts are skipped; the other way round, a receiver
        // with no motion would never reach the caller and its skin would not be applied.
        if (p.piece.name == "Receiver" && body) *body = parts[i]->GetComponent<MeshRenderer>();
        if (p.motion == art::PartMotion::None) continue;
        MovingPart m;
        m.part = *parts[i];
        // Cycle parts move on a shot; any other moving kind is treated as a reload part, so a new
        // PartMotion value would land there unless it is handled here.
        m.when = p.motion == art::PartMotion::Cycle ? MovingPart::When::Shot : MovingPart::When::Reload;
        m.travel = p.travel;
        m.turn = p.turn;
        m.from = p.from;
        m.to = p.to;
        motion.parts.push_back(m);
    }
    // A pump is worked by hand: slower than a bolt.
    motion.cycleTime = t.kind == WeaponKind::SHOTGUN || t.kind == WeaponKind::GRENADE_LAUNCHER ? 0.45f : std::min(0.09f, std::max(0.04f, t.fireRate * 0.8f));
    // Without ejected cases no port object is made and the port, mesh and material of the motion
    // stay unset, so a caseless weapon throws nothing out.
    if (recipe.ejectsCases) {
        GameObject& port = app.createObject("EjectionPort", &w);
        port.transform().localPosition = recipe.ejectPort;
        motion.ejectPort = port;
        motion.caseMesh = assets.cube();
        motion.caseMaterial = t.kind == WeaponKind::SHOTGUN ? assets.plain("shell", Color(0.7f, 0.12f, 0.1f, 1))
                                                         : assets.plain("brass", Color(0.8f, 0.62f, 0.25f, 1));
    }
    // These two kinds flash through WeaponMotion. The machine gun already has a flash in its own
    // settings block, so adding it here would give it two, and a knife gets none.
    if (t.kind == WeaponKind::SHOTGUN || t.kind == WeaponKind::GRENADE_LAUNCHER) {
        MeshRenderer& flash = meshChild(app, w, "MuzzleFlash", assets.sphere(), assets.flash(),
                                        recipe.muzzle + Vector3(0, 0, 0.06f), Vector3(0.16f, 0.16f, 0.2f));
        motion.flash = flash.gameObject();
    }
    if (t.sniper) {
        auto& scope = w.AddComponent<SniperScope>();
        scope.scopeTexture = assets.guiTexture("scope");
        scope.weapon = ws;
    }
    return ws;
}

}  // namespace

const std::vector<const char*>& startingWeapons() {
    // Views of the roster's names, which live as long as the process.
    static const std::vector<const char*> names = [] {
        // The pointers lead into the roster's own strings, so they hold only while that list is
        // not changed. The static initialiser runs once, even when several threads make the first
        // call.
        std::vector<const char*> out;
        for (const std::string& n : WeaponRoster::builtIn().starting) out.push_back(n.c_str());
        return out;
    }();
    return names;
}

// Builds one player and returns its root. Later steps use objects made by earlier ones (the
// skeleton before the hit colliders, the first-person weapons before their third-person twins), so
// blocks cannot be moved around freely.
GameObject& buildPlayer(App& app, int team) {
    auto& assets = ProceduralAssets::of(app);
    auto teamMaterial = assets.team(team);
    // Any team number other than 2 gets the first team's name.
    GameObject& root = app.createObject(team == 2 ? kPlayerTeam2 : kPlayerTeam1);
    root.setTag("Player");
    auto& view = root.AddComponent<NetworkView>();
    auto& pnc = root.AddComponent<PlayerNetworkController>();
    // The view observes the network controller, which makes that component the one whose state is
    // streamed between the copies.
    view.observed.push_back(Ref<Component>(pnc));
    auto& controller = root.AddComponent<CharacterController>();
    auto& motor = root.AddComponent<CharacterMotor>();
    auto& bodyLook = root.AddComponent<FPSMouseLook>();
    // Turning is split in two: the root takes the sideways part, so the whole body turns, and the
    // camera holder takes the up and down part, so looking up does not tilt the body or its
    // capsule.
    bodyLook.axes = RotationAxes::MouseX;
    auto& input = root.AddComponent<FPSinput>();
    auto& ladder = root.AddComponent<LadderPlayer>();
    auto& feet = root.AddComponent<AudioSource>();
    feet.playOnAwake = false;
    feet.spatialBlend = 1;  // placed: centred for the own player, from their side for the others
    auto& steps = root.AddComponent<FPSSoundController>();
    // Steps sound of what is underfoot; dirt sounds like sand, plaster like concrete.
    steps.walkSounds = {assets.sound("step/concrete")};
    for (auto [tag, sound] : {std::pair{"Concrete", "step/concrete"}, {"Plaster", "step/concrete"}, {"Metal", "step/metal"},
                              {"Wood", "step/wood"}, {"Grass", "step/grass"}, {"Sand", "step/sand"}, {"Dirt", "step/sand"},
                              {"Water", "step/water"}})
        steps.surfaceSounds[tag] = {assets.sound(sound)};
    auto& slowMotion = root.AddComponent<SlowMotionEffect>();  // Q

    // Third person: the skinned soldier on its skeleton, in the team's colour.
    const CharacterRig rig = buildCharacter(app, root, team);
    GameObject& model = *rig.model;
    // The root is at the capsule's centre and the feet are 1 below it. The ragdoll lowers its
    // model by the same amount, so the two must change together or the body would jump at death.
    model.transform().localPosition = Vector3(0, -1.0f, 0);
    // The bones are dereferenced straight away, so each name asked for here must exist in the
    // skeleton that buildCharacter makes.
    GameObject& hips = *rig.bone("Hips");
    GameObject& spine = *rig.bone("Spine");
    GameObject& shoulderR = *rig.bone("ShoulderR");
    GameObject& shoulderL = *rig.bone("ShoulderL");
    GameObject& headBone = *rig.bone("HeadBone");

    // Hit colliders: triggers on the owner's copy, made solid on remote copies by PlayerDamage.
    // They ride on the bones, so crouching or lying down (on any copy, from the clip it plays)
    // takes them down with the body.
    GameObject& body = app.createObject("Body", &spine);
    body.transform().localPosition = Vector3(0, 0.15f, 0);
    auto& bodyBox = body.AddComponent<BoxCollider>(Vector3(0.55f, 0.8f, 0.35f));
    bodyBox.isTrigger = true;
    GameObject& legs = app.createObject("Legs", &hips);
    // Half the box's height of 0.9 is 0.45, so with this offset its top is level with the hip bone
    // and its bottom 0.9 below it.
    legs.transform().localPosition = Vector3(0, -0.45f, 0);
    auto& legsBox = legs.AddComponent<BoxCollider>(Vector3(0.45f, 0.9f, 0.3f));
    legsBox.isTrigger = true;
    GameObject& head = app.createObject("Head", &headBone);
    head.transform().localPosition = Vector3(0, 0.13f, 0);
    auto& headBall = head.AddComponent<SphereCollider>(0.16f);
    headBall.isTrigger = true;
    for (GameObject* box : {&body, &legs, &head}) box->setTag(kFleshTag);  // bullets leave their puff
    auto& damage = root.AddComponent<PlayerDamage>();
    // This is a template name, registered by registerShotTemplates, rather than an object.
    damage.ragdoll = kRagdoll;
    damage.bloodyScreen = assets.guiTexture("blood");
    damage.hitMarkTexture = assets.guiTexture("hitmark");
    // Each entry pairs a collider with its extra damage: 5 for the body, none for the legs and 60
    // for the head. A new hit collider needs three things: the trigger flag, the flesh tag and an
    // entry here.
    damage.hitBoxes.emplace_back(&bodyBox, kBodyExtraDamage);
    damage.hitBoxes.emplace_back(&legsBox, kLegsExtraDamage);
    damage.hitBoxes.emplace_back(&headBall, kHeadExtraDamage);

    GameObject& look = app.createObject("LookTarget", &root);
    // At the same height as the camera holder and 5 ahead, so a head turned towards it in this
    // starting position looks level and straight forward.
    look.transform().localPosition = Vector3(0, 0.7f, 5);

    // First person.
    GameObject& cameraHolder = app.createObject("CameraHolder", &root);
    cameraHolder.transform().localPosition = Vector3(0, 0.7f, 0);
    auto& viewLook = cameraHolder.AddComponent<FPSMouseLook>();
    viewLook.axes = RotationAxes::MouseY;
    cameraHolder.AddComponent<CameraBob>();
    GameObject& cam = app.createObject("MainCamera", &cameraHolder);
    cam.setTag("MainCamera");
    auto& eye = cam.AddComponent<Camera>();
    // The weapon's origin lies only 0.35 to 0.45 ahead of the eye, so a larger near distance would
    // start to cut into the view model.
    eye.nearClipPlane = 0.05f;
    eye.fieldOfView = DesktopSettings::playerFieldOfView(app);  // the player's setting
    // The flashlight: a point light a little ahead of the eye, switched with the fire key (G) as
    // the touch controls' fire button also is, with a click.
    GameObject& lamp = app.createObject("Flashlight", &cam);
    lamp.transform().localPosition = Vector3(0, 0, 1.5f);
    auto& lampLight = lamp.AddComponent<Light>(LightType::Point);
    lampLight.color = Color(1, 0.95f, 0.8f, 1);
    lampLight.range = 12;
    cam.AddComponent<AudioSource>().playOnAwake = false;
    auto& flashlight = cam.AddComponent<Flashlight>();
    flashlight.flashLight = lampLight;
    // The flashlight's click borrows the reload sound.
    flashlight.OnOffAudio = assets.reload();
    GameObject& weapons = app.createObject("WeaponHolder", &cameraHolder);
    // Inactive until the very end, so the manager and the other components on it do not wake
    // before their references, such as the carried weapons, are set.
    weapons.SetActive(false);
    weapons.AddComponent<WalkSway>().bobbingAmount = kWeaponSwayAmount;
    weapons.AddComponent<AudioSource>().playOnAwake = false;
    // Holds the weapons in tuning order. It is used three times below: to pick the carried ones,
    // to sort them by how they are held, and to make the third-person models.
    std::vector<WeaponScript*> built;
    std::map<std::size_t, MeshRenderer*> skinnedBodies;
    for (const WeaponTuning& t : builtInWeapons()) {
        MeshRenderer* body = nullptr;
        WeaponScript& w = buildWeapon(app, weapons, t, &body);
        built.push_back(&w);
        // A body is recorded under its skin index only when the weapon is skinnable and its recipe
        // had a receiver.
        if (const int skinnable = WeaponSkins::skinnableIndex(t.name); skinnable >= 0 && body)
            skinnedBodies[static_cast<std::size_t>(skinnable)] = body;
    }
    // The names drive the outer loop, so slots follow the starting list and not the build order.
    // With weapons A, B, C built and a list of B, A, the result is B, A; C stays under the holder
    // but is not carried. A name with no matching weapon is passed over.
    std::vector<Ref<WeaponScript>> carried;
    for (const char* name : startingWeapons())
        for (WeaponScript* w : built)
            if (w->weaponName == name) carried.push_back(w);
    auto& sharedSkins = root.AddComponent<SharedWeaponSkins>();
    // Covers the first-person bodies; the third-person ones are added to sharedSkins.models when
    // those models are built further down.
    sharedSkins.worn = addSkinApplier(app, weapons, skinnedBodies);
    auto& manager = weapons.AddComponent<WeaponManager>();
    manager.allWeapons = carried;
    manager.takeInAudio = assets.takeIn();
    weapons.AddComponent<AmmoDisplay>().weaponManager = manager;
    auto& crosshair = weapons.AddComponent<WeaponCrosshair>();
    crosshair.crosshairTexture = assets.guiTexture("crosshair");
    auto& pickUp = root.AddComponent<WeaponPickUp>();
    pickUp.weapManager = manager;
    pickUp.pickUpStyle = PickUpStyle::Add;
    auto& enable = root.AddComponent<EnableHelper>();
    enable.motor = motor;
    enable.weaponManager = manager;
    enable.bodyLook = bodyLook;
    enable.viewLook = viewLook;

    std::vector<MeshRenderer*> bodyMeshes = rig.parts;
    auto& clips = model.AddComponent<Animation>();
    clips.playAutomatically = false;
    auto& chooser = model.AddComponent<CharacterAnimation>();
    // Fills the chooser's animation entries first, because the clips added in the next step are
    // made from them.
    makeCharacterClips(chooser.Animations);
    for (const auto& c : characterClips(chooser.Animations)) clips.AddClip(c);
    chooser.weaponManager = manager;
    chooser.characterMotor = motor;
    // Each weapon goes into exactly one list. Shotguns and sniper rifles count as two-handed along
    // with the machine guns.
    for (WeaponScript* w : built) {
        if (w->kind == WeaponKind::KNIFE || w->kind == WeaponKind::GRENADE_LAUNCHER) chooser.knivesNades.push_back(w);
        else chooser.twoHandedWeapons.push_back(w);
    }
    model.AddComponent<AnimationMixer>();
    auto& headLook = model.AddComponent<HeadLook>();
    headLook.head = headBone;
    headLook.target = look;

    // One third-person weapon model per weaponName; it replays the owner's shots on copies.
    // In the right hand, the barrel along the forearm.
    GameObject& models = app.createObject("ThirdPersonWeapons", rig.bone("HandR"));
    models.transform().localPosition = Vector3(0, -0.06f, 0);
    models.transform().setLocalEulerAngles(Vector3(90, 0, 0));
    for (WeaponScript* w : built) {
        GameObject& m = app.createObject(w->weaponName, &models);
        auto& voice = m.AddComponent<AudioSource>();
        voice.playOnAwake = false;
        voice.spatialBlend = 1;  // another player's shots are heard from where they stand
        // The same model as the first-person one, in the skin its owner publishes.
        bool sniper = false;
        for (const WeaponTuning& t : builtInWeapons())
            if (t.name == w->weaponName) sniper = t.sniper;
        // buildWeapon has already made this recipe under the same name, so the stored one comes
        // back and both views share its meshes.
        const art::WeaponRecipe& recipe = recipeOf(w->weaponName, w->kind, sniper);
        const int skinnable = WeaponSkins::skinnableIndex(w->weaponName);
        auto bodyMaterial = skinnable >= 0 ? WeaponSkins::of(app).defaultMaterial(static_cast<std::size_t>(skinnable)) : nullptr;
        for (GameObject* part : buildWeaponModel(app, m, recipe, bodyMaterial)) {
            auto* r = part->GetComponent<MeshRenderer>();
            r->castShadows = true;
            // The receiver is recognised by its material, as it is the only part that was given
            // bodyMaterial. Its renderer is stored under the skin index so that the published skin
            // can be put on it.
            if (bodyMaterial && r->material == bodyMaterial) sharedSkins.models[static_cast<std::size_t>(skinnable)] = r;
        }
        // One object marks the muzzle for both uses: the shot's starting point and the parent of
        // the flash.
        GameObject& muzzle = app.createObject("Muzzle", &m);
        muzzle.transform().localPosition = recipe.muzzle;
        MeshRenderer& flash =
            meshChild(app, muzzle, "Flash", assets.sphere(), assets.flash(), Vector3::zero(), Vector3(0.12f, 0.12f, 0.12f));
        auto& sync = m.AddComponent<WeaponSync>();
        sync.firstPersonWeapon = w;
        sync.firePoint = muzzle;
        sync.muzzleFlash = flash;
        // Starts from the first tuning entry's shot, which needs a list that is not empty, and is
        // then replaced by the weapon's own. A grenade launcher keeps the first entry's, because
        // its own template is a grenade and not a bullet; its shots use `projectile` instead.
        sync.bullet = builtInWeapons().front().shotTemplate();
        for (const WeaponTuning& t : builtInWeapons())
            if (t.name == w->weaponName && t.kind != WeaponKind::GRENADE_LAUNCHER) sync.bullet = t.shotTemplate();
        // The remote grenade blows up into the remote explosion, whose isRemote flag tells it
        // apart from the owner's.
        sync.projectile = kRemoteGrenade;
        sync.fireAudio = assets.shot(w->weaponName);
    }

    auto& tag = root.AddComponent<DrawPlayerName>();
    tag.hpLine = assets.guiTexture("hpline");
    tag.positionDisplay = headBone;
    tag.pd = damage;

    pnc.lookTarget = look;
    pnc.cc = controller;
    pnc.thirdPersonWeapons = models;
    pnc.shoulderR = shoulderR;
    pnc.shoulderL = shoulderL;
    pnc.characterAnimation = chooser;
    pnc.animationSpeed.walkSpeed = 1.5f;
    pnc.animationSpeed.runSpeed = 2.0f;
    pnc.drawPlayerName = Ref<Component>(tag);
    pnc.playerDamage = damage;
    pnc.headLook = headLook;
    // The owner sees through his own eyes: no body, no third-person weapons, no name tag.
    pnc.localObjectsToDeactivate.push_back(models);
    pnc.localScriptsToDeactivate.push_back(Ref<Component>(tag));
    // Only the renderers go on the list, not the model object, so the owner's skeleton stays
    // active and goes on carrying the hit colliders.
    for (MeshRenderer* m : bodyMeshes) pnc.localScriptsToDeactivate.push_back(Ref<Component>(*m));
    // A copy is moved by the stream: no camera, no first-person weapons, no controls.
    pnc.remoteObjectsToDeactivate.push_back(cameraHolder);
    // The list's type is spelled out because the pointers are of different classes. Animation, the
    // mixer, HeadLook and PlayerDamage are left off it, since a copy still has to move its body
    // and take hits.
    for (Component* c : std::initializer_list<Component*>{&controller, &motor, &bodyLook, &input, &ladder, &steps, &pickUp,
                                                           &enable, &chooser, &slowMotion})
        pnc.remoteScriptsToDeactivate.push_back(Ref<Component>(*c));

    // Must come after all the wiring above. The weapons under the holder were switched off one by
    // one, so this does not bring them all into view.
    weapons.SetActive(true);
    return root;
}

void registerPlayerTemplates(App& app) {
    // Each key is the name buildPlayer gives the root for that team number, so the two have to be
    // kept in step.
    app.templates().add(kPlayerTeam1, [](App& a) -> GameObject& { return buildPlayer(a, 1); });
    app.templates().add(kPlayerTeam2, [](App& a) -> GameObject& { return buildPlayer(a, 2); });
}

}  // namespace bm::content
