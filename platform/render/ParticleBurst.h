#pragma once
// A burst of small flat-shaded pieces thrown out at once from the object's origin: sparks, dust,
// splinters, splashes, fire, smoke or debris, depending on its settings. All pieces are born
// together, so they share their age: their size and colour follow it from the start values to the
// end values (an alpha below 1 draws them blended), and the burst is over `lifetime` after it
// shows (`delay` after Start: smoke that rises once the fire has burnt). The
// pieces leave in a cone of `spread` degrees around the object's up axis (a surface's normal for
// an impact), slow down by `drag` per second, fall by `gravity` (world space) and stop on the
// plane through the origin across the up axis when `stopAtSurface` is set (they come to rest on
// the surface they were knocked off). The whole burst is one mesh in one draw call, rebuilt each
// frame on the CPU from `count` pieces, so its cost is bounded by `count`.
//
// The variation comes from the burst's own seed, never from the App's random stream, so seeded
// matches play the same with or without a window. Without a window nothing is built.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace bm {

class MeshRenderer;

class ParticleBurst : public Component {
public:
    int count = 10;
    float speedMin = 1.0f, speedMax = 3.0f;
    float spread = 60.0f;          // half-angle of the cone around up, degrees (180: every way)
    float lifetime = 0.5f;
    float delay = 0.0f;            // seconds after Start before the pieces show and move
    float sizeStart = 0.05f, sizeEnd = 0.02f;
    float stretch = 0.0f;          // extra length along the flight per m/s of speed (sparks, splinters)
    float spin = 0.0f;             // degrees per second the pieces tumble at most
    float drag = 0.0f;             // share of the speed lost per second
    float rise = 0.0f;             // upward pull in m/s² (smoke, heat)
    float startRadius = 0.0f;      // pieces start anywhere within this of the origin
    Vector3 gravity = Vector3(0, -9.81f, 0);
    bool stopAtSurface = false;
    Color colorStart = Color::white(), colorEnd = Color::white();
    bool unlit = false;            // glowing (fire, sparks) rather than lit by the scene
    std::uint32_t seed = 1;

    // The live pieces' centres in world space (what is drawn, for tests and budgets).
    std::vector<Vector3> positions() const;
    float age() const { return age_; }
    bool finished() const { return age_ >= delay + lifetime; }

    void Start() override;
    void LateUpdate() override;

private:
    struct Piece {
        Vector3 position;  // in the object's space
        Vector3 velocity;
        Vector3 axis;      // tumble axis
        float spinRate = 0;
        float scale = 1;
        bool resting = false;
    };
    float random();
    void rebuild();

    std::vector<Piece> pieces_;
    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
    MeshRenderer* renderer_ = nullptr;
    Vector3 localGravity_;
    float age_ = 0;
    std::uint32_t state_ = 0;
};

}  // namespace bm
