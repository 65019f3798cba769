/*
 * Builds a soldier's bone objects and skinned parts, and makes in code the animation clips that
 * pose those bones. Both halves rest on one shared recipe: its bone order sets the order of the
 * rig's bones, and its bone paths address the clips' curves. Helpers turn a phase from 0 to 1 into
 * bone angles, `sampled` turns those into timed keys, and makeClipSet fills the set once, on first
 * request. Movement clips key the hips as well, while the arm clips leave them alone.
 */
#include "content/templates/CharacterModel.h"

#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "content/ProceduralAssets.h"
#include "content/generator/CharacterRecipe.h"
#include "match/CharacterAnimation.h"
#include "platform/anim/ClipCurves.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMesh.h"

namespace bm::content {
namespace {

constexpr float kTau = 6.2831853f;
using Clip = std::shared_ptr<const AnimationClip>;

// The recipe is the same for every character; it is made once and shared.
const std::vector<art::CharacterPart>& parts() {
    static const std::vector<art::CharacterPart> made = art::makeCharacter();
    return made;
}
// The first part's skin stands for all of them, so the recipe must yield at least one part and its
// parts must agree on bone order.
const SkinData& skeleton() { return *parts().front().skin; }

// Looks up a table built on first use. An unknown name makes `at` throw std::out_of_range, so a
// misspelt bone stops clip making instead of leaving a limb still.
const std::string& path(const std::string& bone) {
    static const std::map<std::string, std::string> paths = [] {
        std::map<std::string, std::string> m;
        const SkinData& s = skeleton();
        for (std::size_t i = 0; i < s.boneNames.size(); ++i) m[s.boneNames[i]] = art::bonePath(s, i);
        return m;
    }();
    return paths.at(bone);
}

// A pose: bone name to local Euler angles (degrees).
using Angles = std::vector<std::pair<const char*, Vector3>>;

struct Posture {
    Vector3 hips;
    Vector3 hipsEuler;
};
const Posture kStand{{0, 0.95f, 0}, {0, 0, 0}};
const Posture kCrouch{{0, 0.48f, 0}, {0, 0, 0}};
const Posture kProne{{0, 0.25f, 0}, {80, 0, 0}};

// A clip sampled from `pose(phase)` at `keys` evenly spaced keys over `length` seconds; with a
// posture the hips are keyed too (every movement clip carries its posture, so the body and the
// hit colliders on its bones take it). A looping clip's last key repeats its first.
Clip sampled(const char* name, float length, const Posture* posture, const std::function<Angles(float)>& pose,
             int keys = 8, float hipsBob = 0) {
    // Writes keys + 1 keys, both ends included. The last one takes pose(0) rather than pose(1),
    // because sin(kTau) in floats is not exactly 0 and a loop would jump slightly. It also means a
    // one-shot clip made here ends in the pose it began with.
    auto curves = std::make_shared<ClipCurves>();
    for (int k = 0; k <= keys; ++k) {
        const float phase = static_cast<float>(k) / static_cast<float>(keys);
        const float t = phase * length;
        for (const auto& [bone, euler] : pose(phase == 1.0f ? 0.0f : phase)) curves->SetRotation(path(bone), t, Quaternion::Euler(euler));
        if (posture) {
            // The hips dip twice per cycle: with 0.025 and kStand they are at 0.925 at phases 0
            // and 0.5, and at 0.95 at 0.25 and 0.75. Played backwards the curve is the same.
            const float bob = hipsBob * std::fabs(std::cos(kTau * phase));
            curves->SetPosition(path("Hips"), t, posture->hips - Vector3(0, bob, 0));
            curves->SetRotation(path("Hips"), t, Quaternion::Euler(posture->hipsEuler));
        }
    }
    return AnimationClip::CreateWithCurves(name, curves, length);
}

Clip held(const char* name, const Posture* posture, Angles pose) {
    return sampled(name, 1.0f, posture, [pose](float) { return pose; }, 1);
}

// Legs, knees and feet of a step cycle: `swing` degrees each way, feet kept level.
void legs(Angles& a, float phase, float swing, float knee, float baseThigh = 0, float baseKnee = 0, bool sideways = false) {
    // The sine swings the thighs in opposition; the cosine, a quarter cycle away, bends one knee
    // at a time as the thighs pass the middle. For walkFront, phase 0 puts both thighs at 0, the
    // left knee at 41 and the right at 6; phase 0.25 puts the thighs at -25 and 25 and both knees
    // at 6.
    const float s = std::sin(kTau * phase), c = std::cos(kTau * phase);
    const float thighL = baseThigh - swing * s, thighR = baseThigh + swing * s;
    const float kneeL = baseKnee + knee * std::max(0.0f, c), kneeR = baseKnee + knee * std::max(0.0f, -c);
    // A sidestep puts the swing on the z axis with the same sign for both legs, and lifts the
    // bending leg's thigh by 0.4 of its knee bend. The feet take the roll back in full.
    if (sideways) {
        a.push_back({"LegL", {baseThigh - 0.4f * knee * std::max(0.0f, c), 0, swing * s}});
        a.push_back({"LegR", {baseThigh - 0.4f * knee * std::max(0.0f, -c), 0, swing * s}});
        a.push_back({"KneeL", {kneeL, 0, 0}});
        a.push_back({"KneeR", {kneeR, 0, 0}});
        a.push_back({"FootL", {-(baseThigh + kneeL) * 0.7f, 0, -swing * s}});
        a.push_back({"FootR", {-(baseThigh + kneeR) * 0.7f, 0, -swing * s}});
        return;
    }
    a.push_back({"LegL", {thighL, 0, 0}});
    a.push_back({"LegR", {thighR, 0, 0}});
    a.push_back({"KneeL", {kneeL, 0, 0}});
    a.push_back({"KneeR", {kneeR, 0, 0}});
    a.push_back({"FootL", {-(thighL + kneeL) * 0.8f, 0, 0}});
    a.push_back({"FootR", {-(thighR + kneeR) * 0.8f, 0, 0}});
}

// Arms swinging against the legs.
void arms(Angles& a, float phase, float swing, float elbow) {
    // Needs the same phase as `legs`, since each shoulder takes the opposite sign to the thigh on
    // its side. An elbow bends further only in the half cycle where its own shoulder angle is
    // positive.
    const float s = std::sin(kTau * phase);
    a.push_back({"ShoulderL", {swing * s, 0, -6}});
    a.push_back({"ShoulderR", {-swing * s, 0, 6}});
    a.push_back({"ElbowL", {-elbow - 0.3f * swing * std::max(0.0f, s), 0, 0}});
    a.push_back({"ElbowR", {-elbow - 0.3f * swing * std::max(0.0f, -s), 0, 0}});
}

Clip walk(const char* name, float length, float swing, float knee, float direction, bool sideways) {
    return sampled(name, length, &kStand, [=](float p) {
        // Only the sign of `direction` counts: a negative one runs the cycle from end to start, so
        // one set of angles serves both ways.
        const float q = direction > 0 ? p : 1 - p;
        Angles a;
        legs(a, q, swing, knee, 0, 6, sideways);
        arms(a, q, sideways ? 6 : swing * 0.7f, 12);
        a.push_back({"Spine", {3, 4 * std::sin(kTau * q), 0}});
        return a;
    }, 8, 0.025f);
}

Clip crouchWalk(const char* name, float direction, bool sideways) {
    return sampled(name, 1.2f, &kCrouch, [=](float p) {
        const float q = direction > 0 ? p : 1 - p;
        Angles a;
        // The legs work around a folded position, so a front step moves each thigh between -92 and
        // -64. The neck takes back 22 of the spine's 28 degrees, keeping the head up.
        legs(a, q, sideways ? 8 : 14, 20, -78, 116, sideways);
        a.push_back({"Spine", {28, 0, 0}});
        a.push_back({"Neck", {-22, 0, 0}});
        arms(a, q, 8, 30);
        return a;
    });
}

Clip crawl(const char* name, float direction, bool sideways) {
    return sampled(name, 1.6f, &kProne, [=](float p) {
        const float q = direction > 0 ? p : 1 - p;
        // Arm and leg of one side work in the same half cycle: at s = 1 the left shoulder is at
        // -135, its elbow at -60, the left leg spread to -20 and its knee at 25, while the right
        // knee is straight. Sideways only adds shoulder yaw.
        const float s = std::sin(kTau * q);
        Angles a;
        a.push_back({"Neck", {-55, 0, 0}});
        a.push_back({"ShoulderL", {-150 + 15 * s, sideways ? 10 * s : 0, -10}});
        a.push_back({"ShoulderR", {-150 - 15 * s, sideways ? -10 * s : 0, 10}});
        a.push_back({"ElbowL", {-40 - 20 * std::max(0.0f, s), 0, 0}});
        a.push_back({"ElbowR", {-40 - 20 * std::max(0.0f, -s), 0, 0}});
        a.push_back({"LegL", {0, 0, -8 - 12 * std::max(0.0f, s)}});
        a.push_back({"LegR", {0, 0, 8 + 12 * std::max(0.0f, -s)}});
        a.push_back({"KneeL", {25 * std::max(0.0f, s), 0, 0}});
        a.push_back({"KneeR", {25 * std::max(0.0f, -s), 0, 0}});
        a.push_back({"FootL", {60, 0, 0}});
        a.push_back({"FootR", {60, 0, 0}});
        return a;
    });
}

// The rifle held at the shoulder: the right forearm level along the barrel, the left hand under
// the fore-end.
Angles rifleHold(float kick = 0) {
    // The kick turns both shoulders by the same amount, so the arms move together. With no kick
    // this is gunIdle, and fire and reload begin and end in it, so they join without a jump.
    return {{"ShoulderR", {-60 + kick, -8, 8}}, {"ElbowR", {-32, 0, 0}}, {"HandR", {0, 0, 0}},
            {"ShoulderL", {-72 + kick, 38, -4}}, {"ElbowL", {-22, 0, 0}}, {"HandL", {0, 0, 0}}};
}

// Replaces the bone's entry or appends one, so the bone is not keyed twice. Names are compared as
// text because equal literals need not share an address; the pointer itself is kept, so pass
// literals.
void put(Angles& pose, const char* bone, Vector3 e) {
    for (auto& [name, euler] : pose)
        if (std::string_view(name) == bone) {
            euler = e;
            return;
        }
    pose.push_back({bone, e});
}

}  // namespace

GameObject* CharacterRig::bone(const std::string& name) const {
    // Gives null for a name the recipe lacks and for a rig whose bone list is still empty.
    const SkinData& s = skeleton();
    const int i = art::boneIndex(s, name);
    return i >= 0 && static_cast<std::size_t>(i) < bones.size() ? bones[static_cast<std::size_t>(i)] : nullptr;
}

CharacterRig buildCharacter(App& app, GameObject& parent, int team) {
    auto& assets = ProceduralAssets::of(app);
    CharacterRig rig;
    rig.model = &app.createObject("Model", &parent);
    const SkinData& s = skeleton();
    // Parents must come before their children in the recipe, because a bone's parent is read from
    // rig.bones, which holds only those made so far. The order also keeps indices equal to the
    // skins'.
    for (std::size_t b = 0; b < s.boneNames.size(); ++b) {
        const int up = s.parents[b];
        GameObject& holder = up < 0 ? *rig.model : *rig.bones[static_cast<std::size_t>(up)];
        GameObject& bone = app.createObject(s.boneNames[b], &holder);
        const Vector3 at = s.bindPoses[b].GetPosition();
        const Vector3 from = up < 0 ? Vector3::zero() : s.bindPoses[static_cast<std::size_t>(up)].GetPosition();
        // Bind positions are taken relative to the model, so the parent's is subtracted: a bone at
        // height 1.4 under one at 1.2 gets 0.2. Rotation is ignored, which fits only a bind pose
        // with unrotated bones.
        bone.transform().localPosition = at - from;
        rig.bones.push_back(&bone);
    }
    for (const art::CharacterPart& p : parts()) {
        std::shared_ptr<Material> material;
        if (p.name == "Uniform")
            material = team == 1 || team == 2 ? assets.team(team) : assets.plain("uniform", Color(0.45f, 0.45f, 0.45f, 1));
        else if (p.name == "Skin")
            material = assets.plain("skin", Color(0.86f, 0.68f, 0.52f, 1));
        else
            material = assets.plain("gear", Color(0.2f, 0.21f, 0.18f, 1));
        GameObject& g = app.createObject(p.name, rig.model);
        // The cast drops const from a mesh the recipe shares among all characters, so changing it
        // through one renderer would change every soldier.
        auto& renderer = g.AddComponent<MeshRenderer>(std::const_pointer_cast<Mesh>(p.skin->bindMesh), material);
        auto& skin = g.AddComponent<SkinnedMesh>();
        skin.skin = p.skin;
        for (GameObject* b : rig.bones) skin.bones.emplace_back(b);
        rig.parts.push_back(&renderer);
    }
    return rig;
}

namespace {
void makeClipSet(animations& a);
}  // namespace

void makeCharacterClips(animations& a) {
    // Clips are immutable: one set serves every character.
    static const animations made = [] {
        animations set;
        makeClipSet(set);
        return set;
    }();
    // Overwrites the whole of `a`, so a caller's own changes must come after this call.
    a = made;
}

namespace {
void makeClipSet(animations& a) {
    a.stayIdle = sampled("stayIdle", 2.0f, &kStand, [](float p) {
        const float s = std::sin(kTau * p);
        return Angles{{"Spine", {1.5f * s, 0, 0}}, {"Chest", {1.0f * s, 0, 0}}, {"ShoulderL", {-4, 0, -5}},
                      {"ShoulderR", {-4, 0, 5}},  {"ElbowL", {-12, 0, 0}},     {"ElbowR", {-12, 0, 0}},
                      {"LegL", {0, 0, -3}},       {"LegR", {0, 0, 3}},         {"KneeL", {3, 0, 0}},
                      {"KneeR", {3, 0, 0}},       {"FootL", {0, 0, 3}},        {"FootR", {0, 0, -3}}};
    });
    a.walkFront = walk("walkFront", 1.0f, 25, 35, 1, false);
    a.walkBack = walk("walkBack", 1.0f, 20, 30, -1, false);
    a.walkLeft = walk("walkLeft", 1.0f, 14, 25, -1, true);
    a.walkRight = walk("walkRight", 1.0f, 14, 25, 1, true);
    a.runFront = sampled("runFront", 0.7f, &kStand, [](float p) {
        Angles a;
        legs(a, p, 42, 75, -5, 10);
        arms(a, p, 35, 70);
        a.push_back({"Spine", {12, 6 * std::sin(kTau * p), 0}});
        a.push_back({"Neck", {-8, 0, 0}});
        return a;
    }, 8, 0.05f);
    a.jumpPose = held("jumpPose", &kStand,
                      {{"LegL", {-50, 0, -4}}, {"LegR", {-20, 0, 4}}, {"KneeL", {75, 0, 0}}, {"KneeR", {50, 0, 0}},
                       {"FootL", {-15, 0, 0}}, {"FootR", {-20, 0, 0}}, {"ShoulderL", {-35, 0, -30}},
                       {"ShoulderR", {-35, 0, 30}}, {"ElbowL", {-40, 0, 0}}, {"ElbowR", {-40, 0, 0}}, {"Spine", {8, 0, 0}}});
    a.crouchIdle = held("crouchIdle", &kCrouch,
                        {{"LegL", {-80, 0, -6}}, {"LegR", {-70, 0, 6}}, {"KneeL", {118, 0, 0}}, {"KneeR", {112, 0, 0}},
                         {"FootL", {-38, 0, 0}}, {"FootR", {-42, 0, 0}}, {"Spine", {28, 0, 0}}, {"Neck", {-22, 0, 0}},
                         {"ShoulderL", {-20, 0, -8}}, {"ShoulderR", {-20, 0, 8}}, {"ElbowL", {-30, 0, 0}},
                         {"ElbowR", {-30, 0, 0}}});
    a.crouchFront = crouchWalk("crouchFront", 1, false);
    a.crouchBack = crouchWalk("crouchBack", -1, false);
    a.crouchLeft = crouchWalk("crouchLeft", -1, true);
    a.crouchRight = crouchWalk("crouchRight", 1, true);
    a.proneIdle = held("proneIdle", &kProne,
                       {{"Neck", {-55, 0, 0}}, {"ShoulderL", {-150, 15, -10}}, {"ShoulderR", {-150, -10, 10}},
                        {"ElbowL", {-45, 0, 0}}, {"ElbowR", {-50, 0, 0}}, {"LegL", {0, 0, -10}}, {"LegR", {0, 0, 10}},
                        {"FootL", {60, 0, 0}}, {"FootR", {60, 0, 0}}});
    a.proneFront = crawl("proneFront", 1, false);
    a.proneBack = crawl("proneBack", -1, false);
    a.proneLeft = crawl("proneLeft", -1, true);
    a.proneRight = crawl("proneRight", 1, true);
    // Upper-body clips: the arms only (they are mixed from the shoulders down).
    a.gunIdle = held("gunIdle", nullptr, rifleHold());
    a.pistolIdle = held("pistolIdle", nullptr,
                        {{"ShoulderR", {-84, -12, 0}}, {"ElbowR", {-6, 0, 0}}, {"ShoulderL", {-80, 32, 0}},
                         {"ElbowL", {-14, 0, 0}}});
    a.knifeIdle = held("knifeIdle", nullptr,
                       {{"ShoulderR", {-40, 0, 12}}, {"ElbowR", {-70, 0, 0}}, {"HandR", {0, 0, 0}},
                        {"ShoulderL", {-25, 10, -10}}, {"ElbowL", {-45, 0, 0}}});
    // A shot: the rifle kicks up and back and settles.
    a.fire = sampled("fire", 0.15f, nullptr, [](float p) {
        return rifleHold(9 * std::sin(3.14159265f * std::min(1.0f, p * 1.6f)));
    }, 4);
    // A reload: the left hand goes to the magazine, down, back to the well, then to the bolt.
    {
        // Made without `sampled` because the keys are unevenly spaced. Each pose lists the same
        // six bones, so each bone is keyed at all seven times.
        auto curves = std::make_shared<ClipCurves>();
        const Angles aim = rifleHold();
        Angles low = rifleHold();
        put(low, "ShoulderR", {-45, -5, 12});
        put(low, "ElbowR", {-45, 0, 0});
        // Copied after the right arm has been lowered, so that arm stays put through these poses
        // and only the left one moves.
        Angles grab = low, drop = low, insert = low, bolt = low;
        put(grab, "ShoulderL", {-40, 30, -2});
        put(grab, "ElbowL", {-75, 0, 0});
        put(drop, "ShoulderL", {-10, 10, -12});
        put(drop, "ElbowL", {-40, 0, 0});
        put(insert, "ShoulderL", {-45, 30, -2});
        put(insert, "ElbowL", {-80, 0, 0});
        put(bolt, "ShoulderL", {-75, 55, 0});
        put(bolt, "ElbowL", {-75, 0, 0});
        const std::pair<float, const Angles*> keys[] = {{0, &aim},       {0.2f, &low},  {0.4f, &grab}, {0.65f, &drop},
                                                        {0.9f, &insert}, {1.15f, &bolt}, {1.5f, &aim}};
        for (const auto& [t, pose] : keys)
            for (const auto& [bone, euler] : *pose) curves->SetRotation(path(bone), t, Quaternion::Euler(euler));
        a.reload = AnimationClip::CreateWithCurves("reload", curves, 1.5f);
    }
}
}  // namespace

// Empty slots are skipped, so an unfilled set gives an empty list. A clip added to the set must be
// listed here too.
std::vector<Clip> characterClips(const animations& a) {
    std::vector<Clip> all;
    for (const Clip& c : {a.jumpPose, a.stayIdle, a.crouchIdle, a.proneIdle, a.walkFront, a.walkBack, a.walkLeft,
                          a.walkRight, a.runFront, a.crouchFront, a.crouchLeft, a.crouchRight, a.crouchBack, a.proneFront,
                          a.proneLeft, a.proneRight, a.proneBack, a.pistolIdle, a.knifeIdle, a.gunIdle, a.fire, a.reload})
        if (c) all.push_back(c);
    return all;
}

std::shared_ptr<const AnimationClip> limpPose() {
    // Made anew on each call, unlike the shared set. Without a posture, the hips are not keyed.
    return held("limp", nullptr,
                {{"Spine", {14, 0, 6}},      {"Chest", {8, 0, 0}},         {"Neck", {28, 0, 10}},
                 {"HeadBone", {12, 15, 0}},  {"ShoulderL", {-25, 0, -55}}, {"ShoulderR", {-10, 0, 70}},
                 {"ElbowL", {-35, 0, 0}},    {"ElbowR", {-15, 0, 0}},      {"HandL", {0, 0, 0}},
                 {"HandR", {0, 0, 0}},       {"LegL", {-25, 0, -12}},      {"LegR", {-5, 0, 10}},
                 {"KneeL", {40, 0, 0}},      {"KneeR", {15, 0, 0}},        {"FootL", {20, 0, 0}},
                 {"FootR", {25, 0, 0}}});
}

std::vector<std::string> characterBonePaths() {
    std::vector<std::string> out;
    const SkinData& s = skeleton();
    // Same order as CharacterRig::bones, so index i means the same bone in both.
    for (std::size_t i = 0; i < s.boneNames.size(); ++i) out.push_back(art::bonePath(s, i));
    return out;
}

}  // namespace bm::content
