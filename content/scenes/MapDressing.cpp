/*
 * Dresses a map scene from its definition with sun and sky, single props and a looping ambience.
 * The functions keep no state between calls and create their objects in the App they are given.
 */
#include "content/scenes/MapDressing.h"

#include "content/ProceduralAssets.h"
#include "content/templates/ScreenSounds.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderEnvironment.h"

namespace bm::content {

void addMapLight(App& app, const MapDefinition& map) {
    const MapLook& look = map.look;
    GameObject& sun = app.createObject("Sun");
    sun.transform().setRotation(Quaternion::Euler(look.sunEuler));
    auto& light = sun.AddComponent<Light>(LightType::Directional);
    light.intensity = look.sunIntensity;
    light.color = look.sunColor;
    light.shadows = LightShadows::Soft;
    // The environment sits on the sun object, so destroying the sun takes the sky and ambient
    // colours with it.
    auto& env = sun.AddComponent<RenderEnvironment>();
    env.sky = true;
    env.haze = true;
    env.skyZenith = look.skyZenith;
    env.skyHorizon = look.skyHorizon;
    env.groundColor = look.skyGround;
    env.ambientSky = look.ambientSky;
    env.ambientGround = look.ambientGround;
}

// Compares whole names with their case, so Crate or an unknown model falls through to Concrete.
std::string surfaceOfModel(const std::string& model) {
    if (model == "crate" || model == "pallet") return "Wood";
    if (model == "barrel" || model == "container") return "Metal";
    if (model == "sandbags") return "Sand";
    if (model == "barrier") return "Concrete";
    return "Concrete";
}

GameObject* addProp(App& app, const MapProp& prop, int index) {
    auto model = ProceduralAssets::of(app).model(prop.model);
    // A missing model costs only this prop: the warning names its index and the caller gets null,
    // which it has to expect.
    if (!model) {
        app.log().warning("map prop " + std::to_string(index) + ": no model " + prop.model);
        return nullptr;
    }
    GameObject& g = app.createObject("Prop" + std::to_string(index) + " " + prop.model);
    g.transform().setPosition(prop.position);
    g.transform().setRotation(Quaternion::Euler(0, prop.yaw, 0));
    g.setTag(surfaceOfModel(prop.model));
    // One box around the whole model does the colliding, on the same object as the surface tag.
    // The child objects below carry only meshes and follow the prop's position and yaw.
    const Bounds b = model->bounds();
    g.AddComponent<BoxCollider>(b.size(), b.center);
    for (const ModelPiece& piece : model->pieces) {
        GameObject& child = app.createObject(piece.name, &g);
        child.AddComponent<MeshRenderer>(piece.mesh, piece.material);
    }
    return &g;
}

void addMapAmbience(App& app, const MapDefinition& map) {
    // An empty name means a map without ambience; going on would ask for a sound named just
    // ambience/.
    if (map.ambience.empty()) return;
    playLoop(app, "Ambience", "ambience/" + map.ambience, ChannelGroup::SFX, 0.35f);
}

}  // namespace bm::content
