/*
 * Draws the scene for each camera into a given framebuffer with forward lighting. One walk gathers
 * meshes and lights, and the world matrices and boxes computed from it serve every camera. Each
 * camera then gets its own pass: sun shadow map, clear of its rectangle, opaque objects, sky,
 * transparent objects. The lit shader is compiled on demand in the form a quality level needs,
 * with a full-featured form as fallback. All cameras share one shadow texture, so a camera's
 * shadow pass has to come directly before its lit pass. The GL context must be current throughout,
 * including in the destructor.
 */
#include "platform/render/SceneRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/render/GlResources.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMesh.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderEnvironment.h"

namespace bm {
namespace {

// Must match the array sizes of uPointPosRange and uPointColor in the fragment shader; it also
// sizes the upload arrays in draw.
constexpr int kMaxPointLights = 8;

// With uWorldTiling above 0 the mesh's own texture coordinates are ignored and the texture repeats
// every 1 / uWorldTiling world units. A floor point at x = 3, z = 5 with tiling 0.5 gets (1.5,
// 2.5) before v is flipped. The normal's length does not matter here, because its components are
// merely compared with each other.
const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uLightViewProj;
uniform vec4 uUvScaleOffset;
uniform float uWorldTiling;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLightClip;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    // Engine texture space has v = 0 at the bottom row; uploads put the top row first.
    vec2 uv = aUv * uUvScaleOffset.xy + uUvScaleOffset.zw;
    if (uWorldTiling > 0.0) {
        // Lay the texture by world position along the face's main axis.
        vec3 n = abs(vNormal);
        vec2 p = n.y >= n.x && n.y >= n.z ? w.xz : (n.x >= n.z ? w.zy : w.xy);
        uv = p * uWorldTiling;
    }
    vUv = vec2(uv.x, 1.0 - uv.y);
    vLightClip = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
)";

// The lit surfaces. A quality level compiles its own form of it: SHADOW_TAPS depth comparisons per
// shadowed pixel (0 leaves the shadow code out), up to POINT_LIGHTS point lights (0 leaves their
// loop out) and, with HAZE, the fade into the horizon towards the draw distance.
const char* kLitFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLightClip;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec3 uEmission;
uniform int uUnlit;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uHasDir;
uniform vec3 uDirTowardsLight;
uniform vec3 uDirColor;
uniform int uPointCount;
uniform vec4 uPointPosRange[8];
uniform vec3 uPointColor[8];
uniform int uShadows;
uniform sampler2DShadow uShadowMap;
uniform vec3 uEye;
uniform vec4 uHaze;  // rgb: the horizon colour, a: the draw distance (0: no haze)
out vec4 fragColor;
#if POINT_LIGHTS > 0
float attenuation(float d, float range) {
    if (range <= 0.0 || d >= range) return 0.0;
    float t = d / range;
    float edge = clamp(1.0 - t * t, 0.0, 1.0);
    return edge * edge / (1.0 + 25.0 * t * t);
}
#endif
float shadowFactor(vec3 n) {
#if SHADOW_TAPS == 0
    return 1.0;
#else
    if (uShadows == 0) return 1.0;
    vec3 p = vLightClip.xyz / vLightClip.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float slope = 1.0 - max(dot(n, uDirTowardsLight), 0.0);
    float ref = p.z - (0.0015 + 0.004 * slope);
    // Each comparison is filtered over the 2 x 2 texels around it.
#if SHADOW_TAPS == 1
    return texture(uShadowMap, vec3(p.xy, ref));
#else
    vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
    float lit = 0.0;
    for (int x = -1; x <= 1; x += 2)
        for (int y = -1; y <= 1; y += 2)
            lit += texture(uShadowMap, vec3(p.xy + vec2(x, y) * texel * 0.75, ref));
    return lit * 0.25;
#endif
#endif
}
void main() {
    vec4 base = uColor * texture(uTex, vUv);
    if (uUnlit != 0) { fragColor = vec4(base.rgb + uEmission, base.a); return; }
    vec3 n = normalize(vNormal);
    vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    if (uHasDir != 0) light += uDirColor * max(dot(n, uDirTowardsLight), 0.0) * shadowFactor(n);
#if POINT_LIGHTS > 0
    for (int i = 0; i < min(uPointCount, POINT_LIGHTS); ++i) {
        vec3 d = uPointPosRange[i].xyz - vWorld;
        float dist = length(d);
        float a = attenuation(dist, uPointPosRange[i].w);
        if (a > 0.0) light += uPointColor[i] * a * max(dot(n, d / max(dist, 1e-4)), 0.0);
    }
#endif
    vec3 lit = base.rgb * light + uEmission;
#if HAZE
    if (uHaze.a > 0.0) {
        float d = length(vWorld - uEye);
        float h = 0.12 * min(d / uHaze.a, 1.0) + 0.88 * smoothstep(uHaze.a * 0.55, uHaze.a, d);
        lit = mix(lit, uHaze.rgb, h);
    }
#endif
    fragColor = vec4(lit, base.a);
}
)";

// The lit fragment shader's features for one quality level and scene.
struct LitForm {
    // With 4, the lookups sit 0.75 texel out on the diagonals and count a quarter each. Whatever
    // the count, the reference depth is first pulled towards the light, by 0.0015 on a surface
    // facing the sun and up to 0.0055 on one edge-on to it, so that surfaces do not shadow
    // themselves.
    int shadowTaps = 0;   // 0, 1 or 4
    int pointLights = 0;  // 0 to kMaxPointLights
    bool haze = false;
    // Unique within the ranges above, as the last two parts add up to at most 17: 4 taps, 8 lights
    // and haze give 417, the same without haze 416. Raising the light limit to 50 would make keys
    // collide.
    int key() const { return shadowTaps * 100 + pointLights * 2 + (haze ? 1 : 0); }
    // GLSL wants #version ahead of everything else and the defines ahead of the #if lines that
    // test them, which is why kLitFs carries no version line of its own.
    std::string fragmentSource() const {
        return "#version 330 core\n#define SHADOW_TAPS " + std::to_string(shadowTaps) + "\n#define POINT_LIGHTS " +
               std::to_string(pointLights) + "\n#define HAZE " + (haze ? "1" : "0") + "\n" + kLitFs;
    }
};

// The sky: a full-screen triangle whose view rays pick a gradient from the ground colour through
// the horizon to the zenith, with the sun's disc and glow.
const char* kSkyVs = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vec4 near = uInvViewProj * vec4(p, -1.0, 1.0);
    vRay = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The exponent below 1 makes the zenith colour take over quickly: at r.y = 0.5 the mix is already
// about 0.68. Below the horizon the ground colour is complete at r.y = -1/6. The high power of s
// gives the small disc, the low one the wide glow; uSunDir must have unit length for both.
const char* kSkyFs = R"(#version 330 core
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec3 r = normalize(vRay);
    vec3 c = r.y >= 0.0 ? mix(uHorizon, uZenith, pow(r.y, 0.55)) : mix(uHorizon, uGround, min(1.0, -r.y * 6.0));
    float s = max(dot(r, uSunDir), 0.0);
    c += uSunColor * (pow(s, 900.0) * 3.0 + pow(s, 12.0) * 0.18);
    fragColor = vec4(c, 1.0);
}
)";

const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPos, 1.0); }
)";

const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// The upper-left 3 x 3 of the inverse transpose, column-major, for normals under non-uniform scale.
void normalMatrix(const Matrix4x4& model, float out[9]) {
    // Under a scale of (2, 1, 1) a sloped normal has to shrink in x, not grow, to stay
    // perpendicular to its surface; the inverse transpose does that. The result is not unit
    // length, so the fragment shader normalizes it.
    Matrix4x4 inv = model.inverse().transpose();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv(r, c);
}

// Lives for one draw call. The renderer is borrowed from the scene, and its mesh is known to be
// non-null with at least one triangle.
struct DrawItem {
    MeshRenderer* renderer;
    Matrix4x4 model;
    Bounds bounds;
};

// The six planes of a view-projection's clip volume (x, y, z: the inward normal, w: the offset),
// from its rows as clip space is -w..w on every axis.
struct Frustum {
    float planes[6][4];
    // Clip space keeps x >= -w and x <= w, that is w + x >= 0 and w - x >= 0. Even planes add the
    // row and odd ones subtract it, so 0 and 1 bound x, 2 and 3 y, 4 and 5 z. The planes are not
    // normalized, so the sign of a result has meaning but its size is not a distance.
    explicit Frustum(const Matrix4x4& m) {
        for (int i = 0; i < 6; ++i) {
            const int row = i / 2;
            const float sign = i % 2 ? -1.0f : 1.0f;
            for (int c = 0; c < 4; ++c) planes[i][c] = m(3, c) + sign * m(row, c);
        }
    }
    // False only when the box lies wholly outside one plane.
    bool touches(const Bounds& b) const {
        const Vector3 lo = b.min(), hi = b.max();
        for (const auto& p : planes) {
            // Takes the box corner lying farthest along the plane's inward normal; if even that
            // one is outside, so is the whole box. For the plane x >= -1 (normal 1, 0, 0, offset
            // 1) and a box from x = -5 to -2, it tests -2 + 1 < 0 and rejects. A box outside near
            // a frustum edge may still pass, which costs a draw but loses no object.
            const float x = p[0] >= 0 ? hi.x : lo.x, y = p[1] >= 0 ? hi.y : lo.y, z = p[2] >= 0 ? hi.z : lo.z;
            if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
        }
        return true;
    }
};

// The world box of a mesh's bounds under a model matrix.
Bounds worldBounds(const Matrix4x4& m, const Bounds& local) {
    const Vector3 lo = local.min(), hi = local.max();
    // Starts as a zero-sized box at the first corner; starting from an empty box at the origin
    // would stretch the result to include the origin.
    Bounds out(m.MultiplyPoint3x4(lo), Vector3::zero());
    // The bits of i choose low or high per axis: 5 is high x, low y, high z. All eight corners are
    // needed because a rotation can make any of them the extreme one.
    for (int i = 1; i < 8; ++i)
        out.Encapsulate(m.MultiplyPoint3x4({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}));
    return out;
}

// Distance from a point to a box (0 inside).
float distanceTo(const Bounds& b, Vector3 p) {
    Vector3 lo = b.min(), hi = b.max();
    // At most one of the two differences is positive, and inside the slab 0 wins. For a box from 0
    // to 2 and p.x = 5 the candidates are -5, 0 and 3, so dx is 3.
    float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
    float dy = std::max({lo.y - p.y, 0.0f, p.y - hi.y});
    float dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Holds a reference, so the resources must outlive this object.
SceneRenderer::SceneRenderer(GlResources& resources) : res_(resources) {}

SceneRenderer::~SceneRenderer() {
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
}

bool SceneRenderer::init(std::string* error) {
    // The form with every feature, which any level can fall back on.
    const LitForm full{4, kMaxPointLights, true};
    // Built at start-up so that a failure is reported here; litProgram relies on lit_ being
    // usable.
    if (!lit_.build(kLitVs, full.fragmentSource().c_str(), error)) return false;
    if (!depth_.build(kDepthVs, kDepthFs, error)) return false;
    if (!sky_.build(kSkyVs, kSkyFs, error)) return false;
    // The sky has no vertex data, but a core profile context still requires a bound vertex array
    // for any draw.
    glGenVertexArrays(1, &skyVao_);
    return true;
}

// Returns the program for one feature set, compiling it on first use, so the first frame with a
// new combination pays for the compile. The reference stays good as the map grows, since the
// programs live on the heap.
GlProgram& SceneRenderer::litProgram(int shadowTaps, int pointLights, bool haze) {
    const LitForm form{shadowTaps, pointLights, haze};
    auto it = litForms_.find(form.key());
    // A null entry records a form that failed to build; it answers with the full form instead of
    // compiling again every frame.
    if (it != litForms_.end()) return it->second ? *it->second : lit_;
    auto program = std::make_unique<GlProgram>();
    std::string error;
    if (!program->build(kLitVs, form.fragmentSource().c_str(), &error)) program.reset();  // the full form serves
    GlProgram* built = program.get();
    litForms_.emplace(form.key(), std::move(program));
    return built ? *built : lit_;
}

// Makes the depth texture and its framebuffer on first use and reallocates the storage when the
// size changes. It leaves shadowFbo_ bound when it does work, so the caller must bind the
// framebuffer it wants afterwards.
void SceneRenderer::ensureShadowMap(int size) {
    if (shadowTex_ && shadowSize_ == size) return;
    if (!shadowTex_) {
        glGenTextures(1, &shadowTex_);
        glGenFramebuffers(1, &shadowFbo_);
    }
    shadowSize_ = size;
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // Sampled with comparison: each lookup returns how much of the 2 x 2 texels around it is lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    // A lookup counts as lit where the reference depth is less than or equal to the stored one,
    // meaning nothing nearer to the sun covers the point.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // The outer lookups near the border repeat the edge texel instead of wrapping to the opposite
    // side of the map.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // There is no colour attachment; with a draw or read buffer still naming one, the framebuffer
    // would be incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
}

SceneStats SceneRenderer::draw(App& app, int width, int height, unsigned target) {
    SceneStats stats;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    // glClear obeys the scissor box, so one left enabled would keep part of the target from being
    // cleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    std::vector<Camera*> cameras = Camera::allCameras(app);
    // Without a camera the target has still been cleared, so the result is a black picture and
    // zero counts.
    if (cameras.empty()) return stats;

    // One walk over the scene for what it draws and what lights it.
    std::vector<SkinnedMesh*> skins;
    std::vector<MeshRenderer*> renderers;
    std::vector<Light*> lights;
    app.forEachObject([&](GameObject& g) {
        if (!g.activeInHierarchy()) return false;
        for (const auto& c : g.components()) {
            if (!c->enabled() || c->isDestroyed()) continue;
            if (auto* r = dynamic_cast<MeshRenderer*>(c.get())) renderers.push_back(r);
            else if (auto* s = dynamic_cast<SkinnedMesh*>(c.get())) skins.push_back(s);
            else if (auto* l = dynamic_cast<Light*>(c.get())) lights.push_back(l);
        }
        return true;
    });
    // Skinned meshes take the pose their bones have now, after every update of the frame.
    for (SkinnedMesh* s : skins) s->deform();
    // The opaque and transparent lists below hold pointers into this vector, so it has to be
    // complete before the first camera and must not grow afterwards.
    std::vector<DrawItem> items;
    items.reserve(renderers.size());
    for (MeshRenderer* r : renderers)
        if (r->mesh && !r->mesh->triangles.empty()) {
            const Matrix4x4 model = r->transform().localToWorldMatrix();
            items.push_back({r, model, worldBounds(model, r->mesh->bounds())});
        }
    const RenderEnvironment& env = RenderEnvironment::of(app);
    std::vector<Light*> points;
    Light* sun = nullptr;
    for (Light* l : lights) {
        // Such a light adds nothing, and dropping it here keeps it from taking one of the limited
        // point light places.
        if (l->intensity <= 0.0f) continue;
        if (l->type == LightType::Directional) {
            // The strongest directional light becomes the sun and the others are ignored. On equal
            // intensity the first one found stays, so the choice does not flip within an unchanged
            // scene.
            if (!sun || l->intensity > sun->intensity) sun = l;
        } else {
            points.push_back(l);
        }
    }
    const QualityLevel& quality = QualitySettings::current(app);

    glEnable(GL_DEPTH_TEST);
    // Less-or-equal, not less: the sky is drawn at depth 1.0, exactly the cleared value, and would
    // fail a strict test everywhere.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The Z flip of the view matrix comes with a view direction flip, so what is clockwise seen from
    // the front in the world is still clockwise on the screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    for (Camera* cam : cameras) {
        Matrix4x4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();

        // Shadow map of the sun over the region around the camera.
        bool shadows = sun && quality.shadows && sun->shadows != LightShadows::None;
        // Uploaded even without shadows, so it needs a defined value.
        Matrix4x4 lightViewProj = Matrix4x4::identity();
        if (shadows) {
            // Comes before the texel size is computed, because that reads shadowSize_.
            ensureShadowMap(std::max(256, quality.shadowMapSize));
            // The region around the camera that gets shadows: wider for a camera high above the
            // ground (an overview), so the shadows reach as far as it sees the map.
            const float radius = std::clamp(cam->transform().position().y * 1.5f + 30.0f, 40.0f, 90.0f);
            // A camera at height 10 gets a radius of 45; at or below about 6.7 it is held at 40,
            // and from 40 upwards at 90. The centre lies half a radius ahead of the camera, so
            // more of the region falls in view than behind it.
            Vector3 dir = sun->transform().forward().normalized();
            Vector3 center = cam->transform().position() + cam->transform().forward() * (radius * 0.5f);
            // Snap the centre to shadow-map texels so the shadow edges do not crawl as the camera moves.
            float texel = 2.0f * radius / static_cast<float>(shadowSize_);
            center = {std::floor(center.x / texel) * texel, std::floor(center.y / texel) * texel,
                      std::floor(center.z / texel) * texel};
            // For a sun almost straight up or down, the usual up vector would be nearly parallel
            // to the view direction and leave the rotation undefined, so another axis is taken.
            Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
            // The light's eye stands two radii before the centre and the box is four radii deep,
            // which puts the centre midway. With radius 45 the eye is 90 back and depth runs to
            // 180, leaving room for casters between the sun and the region.
            Matrix4x4 lightPose = Matrix4x4::TRS(center - dir * (radius * 2.0f), Quaternion::LookRotation(dir, up), Vector3::one());
            lightViewProj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.1f, radius * 4.0f) * toGLView(lightPose);
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
            glViewport(0, 0, shadowSize_, shadowSize_);
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pushes the stored depths slightly away from the light, working together with the
            // shader's own bias against self-shadowing.
            glPolygonOffset(1.5f, 2.0f);
            // Both sides of a surface cast, so an open or single-sided mesh throws a shadow
            // whichever way it faces the sun.
            glDisable(GL_CULL_FACE);
            depth_.use();
            int mvpLoc = depth_.uniform("uMvp");
            // Only what lies in the light's box can throw a shadow into the region.
            const Frustum lightBox(lightViewProj);
            for (const DrawItem& it : items) {
                if (!it.renderer->castShadows || !lightBox.touches(it.bounds)) continue;
                const GlMesh& m = res_.mesh(it.renderer->mesh);
                Matrix4x4 mvp = lightViewProj * it.model;
                glUniformMatrix4fv(mvpLoc, 1, GL_FALSE, mvp.m);
                glBindVertexArray(m.vao);
                glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
                // Shadow draws count as draw calls, but their triangles are left out of
                // stats.triangles.
                ++stats.shadowCasters;
                ++stats.drawCalls;
            }
            // Undoes the shadow pass's state so that the lit pass gets plain depths and culled
            // back faces again. The viewport is set anew below.
            glDisable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_CULL_FACE);
            glBindFramebuffer(GL_FRAMEBUFFER, target);
        }

        // The camera's share of the target, which may be smaller than the screen.
        const Rect& r = cam->rect;
        const float fw = static_cast<float>(width), fh = static_cast<float>(height);
        int vx = static_cast<int>(r.x * fw), vy = static_cast<int>(r.y * fh);
        // At least one pixel each way, however small the camera's rectangle is.
        int vw = std::max(1, static_cast<int>(r.width * fw)), vh = std::max(1, static_cast<int>(r.height * fh));
        glViewport(vx, vy, vw, vh);
        glScissor(vx, vy, vw, vh);
        // The viewport does not limit glClear; without the scissor, clearing for one camera would
        // wipe what the others have drawn.
        glEnable(GL_SCISSOR_TEST);
        if (cam->clearFlags == CameraClearFlags::SolidColor) {
            Color bg = cam->backgroundColor;
            glClearColor(bg.r, bg.g, bg.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (cam->clearFlags == CameraClearFlags::Depth) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        const Vector3 eye = cam->transform().position();
        // Serves both the culling of objects and the haze, so an object has faded out by the
        // distance at which it is dropped.
        const float drawDistance = std::min(cam->farClipPlane, quality.drawDistance);
        const int pointLimit = std::min(kMaxPointLights, quality.pixelLightCount);
        // The light loop is compiled either for the maximum or not at all, which keeps the number
        // of forms small; the quality level's lower limit takes effect through uPointCount.
        GlProgram& lit = litProgram(shadows ? quality.shadowTaps : 0, pointLimit > 0 && !points.empty() ? kMaxPointLights : 0,
                                    env.haze);
        lit.use();
        glUniformMatrix4fv(lit.uniform("uViewProj"), 1, GL_FALSE, viewProj.m);
        glUniformMatrix4fv(lit.uniform("uLightViewProj"), 1, GL_FALSE, lightViewProj.m);
        glUniform3f(lit.uniform("uAmbientSky"), env.ambientSky.r, env.ambientSky.g, env.ambientSky.b);
        glUniform3f(lit.uniform("uAmbientGround"), env.ambientGround.r, env.ambientGround.g, env.ambientGround.b);
        glUniform3f(lit.uniform("uEye"), eye.x, eye.y, eye.z);
        // With a draw distance of 100 the shader mixes in 6% haze at 50, about 53% at 77.5 and
        // 100% at 100. An alpha of 0 turns it off even in the full fallback form.
        glUniform4f(lit.uniform("uHaze"), env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b, env.haze ? drawDistance : 0.0f);
        glUniform1i(lit.uniform("uTex"), 0);
        // The two samplers differ in type, and GL rejects a draw in which both refer to the same
        // texture unit.
        glUniform1i(lit.uniform("uShadowMap"), 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadows ? shadowTex_ : 0);
        // drawItem binds its texture to whichever unit is active, so unit 0 has to be selected
        // again here.
        glActiveTexture(GL_TEXTURE0);
        if (sun) {
            // A light shines along its forward axis, while the shader wants the direction back to
            // it.
            Vector3 towards = -sun->transform().forward().normalized();
            glUniform1i(lit.uniform("uHasDir"), 1);
            glUniform3f(lit.uniform("uDirTowardsLight"), towards.x, towards.y, towards.z);
            glUniform3f(lit.uniform("uDirColor"), sun->color.r * sun->intensity, sun->color.g * sun->intensity,
                        sun->color.b * sun->intensity);
        } else {
            glUniform1i(lit.uniform("uHasDir"), 0);
        }
        const int modelLoc = lit.uniform("uModel"), normalLoc = lit.uniform("uNormalMat");
        const int colorLoc = lit.uniform("uColor"), uvLoc = lit.uniform("uUvScaleOffset");
        const int emissionLoc = lit.uniform("uEmission"), unlitLoc = lit.uniform("uUnlit");
        const int shadowsLoc = lit.uniform("uShadows"), pointCountLoc = lit.uniform("uPointCount");
        const int tilingLoc = lit.uniform("uWorldTiling");
        const int pointPosLoc = lit.uniform("uPointPosRange"), pointColorLoc = lit.uniform("uPointColor");
        std::vector<std::pair<float, Light*>> near;

        // Draws one object with the lit program, which must be the current one: the locations used
        // here belong to it. It sets each per-object uniform on every call, since values persist
        // from the object before.
        auto drawItem = [&](const DrawItem& it) {
            MeshRenderer* r = it.renderer;
            const Material* mat = r->material.get();
            static const Material plain;
            if (!mat) mat = &plain;
            const GlMesh& m = res_.mesh(r->mesh);
            float nm[9];
            normalMatrix(it.model, nm);
            glUniformMatrix4fv(modelLoc, 1, GL_FALSE, it.model.m);
            glUniformMatrix3fv(normalLoc, 1, GL_FALSE, nm);
            glUniform4f(colorLoc, mat->color.r, mat->color.g, mat->color.b, mat->color.a);
            glUniform4f(uvLoc, mat->mainTextureScale.x, mat->mainTextureScale.y, mat->mainTextureOffset.x, mat->mainTextureOffset.y);
            glUniform3f(emissionLoc, mat->emission.r, mat->emission.g, mat->emission.b);
            glUniform1i(unlitLoc, mat->unlit ? 1 : 0);
            glUniform1f(tilingLoc, mat->worldTiling);
            glUniform1i(shadowsLoc, shadows && r->receiveShadows ? 1 : 0);
            unsigned tex = mat->mainTexture ? res_.texture(mat->mainTexture) : 0;
            // White leaves the material's colour unchanged in the shader's multiplication.
            glBindTexture(GL_TEXTURE_2D, tex ? tex : res_.whiteTexture());
            // The nearest point lights that reach the object's position.
            near.clear();
            Vector3 pos = it.model.GetPosition();
            for (Light* l : points) {
                float d = Vector3::Distance(l->transform().position(), pos);
                // Distance is measured to the object's origin, so 2 units of slack admit lights
                // that fall just short of it but may touch its surface. A light of range 10 is
                // considered below distance 12; the shader still cuts it off per pixel at 10.
                if (d < l->range + 2.0f) near.emplace_back(d, l);
            }
            std::sort(near.begin(), near.end(), [](auto& a, auto& b) { return a.first < b.first; });
            // With a limit of 4 and 6 lights in reach, the 4 nearest are used. pointLimit never
            // exceeds kMaxPointLights, so the arrays below cannot overflow.
            int count = std::min(pointLimit, static_cast<int>(near.size()));
            float posRange[kMaxPointLights * 4];
            float colors[kMaxPointLights * 3];
            for (int i = 0; i < count; ++i) {
                Light* l = near[static_cast<std::size_t>(i)].second;
                Vector3 p = l->transform().position();
                posRange[i * 4] = p.x;
                posRange[i * 4 + 1] = p.y;
                posRange[i * 4 + 2] = p.z;
                // The range travels in w. At half of it the shader's falloff gives 0.75 squared
                // over 7.25, about 0.08, and at the full range exactly 0.
                posRange[i * 4 + 3] = l->range;
                colors[i * 3] = l->color.r * l->intensity;
                colors[i * 3 + 1] = l->color.g * l->intensity;
                colors[i * 3 + 2] = l->color.b * l->intensity;
            }
            // Sent even when it is 0, or the object would keep the previous one's lights.
            glUniform1i(pointCountLoc, count);
            if (count > 0) {
                glUniform4fv(pointPosLoc, count, posRange);
                glUniform3fv(pointColorLoc, count, colors);
            }
            glBindVertexArray(m.vao);
            glDrawElements(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.drawCalls;
            stats.triangles += m.indexCount / 3;
        };

        // Opaque first, front to back so hidden pixels fail the depth test before they are
        // shaded, then the sky, then transparent materials back to front with blending.
        std::vector<const DrawItem*> opaque, transparent;
        const Frustum view(viewProj);
        for (const DrawItem& it : items) {
            // Measured to the nearest point of the box, so a large object stays while any part of
            // its box is within the distance, and one surrounding the eye counts as 0.
            if (distanceTo(it.bounds, eye) > drawDistance || !view.touches(it.bounds)) continue;
            // An object without a material is drawn with the default one and goes into the opaque
            // pass.
            if (it.renderer->material && it.renderer->material->color.a < 0.999f) transparent.push_back(&it);
            else opaque.push_back(&it);
        }
        // Distances are worked out once per object instead of in each comparison. The slot is the
        // object's index in items, recovered by pointer subtraction; slots of objects not in the
        // opaque list stay 0 and are not read.
        std::vector<float> away(items.size());
        for (const DrawItem* it : opaque) away[static_cast<std::size_t>(it - items.data())] = distanceTo(it->bounds, eye);
        // Stable, so that objects at equal distance, such as several boxes around the eye, keep
        // their scene order from frame to frame.
        std::stable_sort(opaque.begin(), opaque.end(), [&](const DrawItem* a, const DrawItem* b) {
            return away[static_cast<std::size_t>(a - items.data())] < away[static_cast<std::size_t>(b - items.data())];
        });
        for (const DrawItem* it : opaque) drawItem(*it);
        // A camera with another clear mode is meant to keep the picture beneath it, which a
        // full-screen sky would cover.
        if (env.sky && cam->clearFlags == CameraClearFlags::SolidColor) {
            Matrix4x4 inv = viewProj.inverse();
            sky_.use();
            glUniformMatrix4fv(sky_.uniform("uInvViewProj"), 1, GL_FALSE, inv.m);
            glUniform3f(sky_.uniform("uZenith"), env.skyZenith.r, env.skyZenith.g, env.skyZenith.b);
            glUniform3f(sky_.uniform("uHorizon"), env.skyHorizon.r, env.skyHorizon.g, env.skyHorizon.b);
            glUniform3f(sky_.uniform("uGround"), env.groundColor.r, env.groundColor.g, env.groundColor.b);
            // Without a sun the direction is arbitrary but still of unit length, and the black
            // colour makes the disc and glow add nothing.
            Vector3 towards = sun ? -sun->transform().forward().normalized() : Vector3(0, 1, 0);
            Color sc = sun ? sun->color : Color::black();
            glUniform3f(sky_.uniform("uSunDir"), towards.x, towards.y, towards.z);
            glUniform3f(sky_.uniform("uSunColor"), sc.r, sc.g, sc.b);
            // At the far plane behind what is drawn: only the pixels nothing covers are shaded.
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            glBindVertexArray(skyVao_);
            // The vertex shader makes the corners (-1, -1), (3, -1) and (-1, 3) from the vertex
            // index alone; that one triangle covers the whole viewport.
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glEnable(GL_CULL_FACE);
            glDepthMask(GL_TRUE);
            ++stats.drawCalls;
        }

        // The sky may have switched programs, and glUniform calls act on the current one. The
        // camera's values set earlier are still stored in the lit program.
        lit.use();
        if (!transparent.empty()) {
            // Farthest first, because blending mixes each surface with what is already behind it;
            // the distance is taken to the object's origin.
            std::sort(transparent.begin(), transparent.end(), [&](const DrawItem* a, const DrawItem* b) {
                return Vector3::Distance(a->model.GetPosition(), eye) > Vector3::Distance(b->model.GetPosition(), eye);
            });
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent surfaces are still hidden by opaque ones but do not hide each other.
            glDepthMask(GL_FALSE);
            for (const DrawItem* it : transparent) drawItem(*it);
            // Has to be on again before the next camera or shadow pass, since glClear leaves depth
            // untouched while the mask is off.
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
    }
    glBindVertexArray(0);
    // Gives back the full viewport in place of the last camera's rectangle.
    glViewport(0, 0, width, height);
    return stats;
}

}  // namespace bm
