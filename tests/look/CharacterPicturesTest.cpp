// The soldier drawn in the real window (Xvfb, Mesa's software rasteriser) in each pose the game
// plays, against a flat background so his silhouette can be read: head, arms and legs where the
// skeleton puts them, the team's colour on the uniform, each pose with its own outline, the death
// ragdoll lying on the ground in the same body. The pictures are kept in $BM_SCREENSHOTS_DIR.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "content/Content.h"
#include "content/ProceduralAssets.h"
#include "content/templates/CharacterModel.h"
#include "match/CharacterAnimation.h"
#include "match/RagdollController.h"
#include "platform/anim/Animation.h"
#include "platform/anim/AnimationMixer.h"
#include "platform/core/App.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenCapture.h"
#include "tests/fixtures/TestApp.h"
#include "tests/look/Pictures.h"

namespace bm::content {
namespace {

using test::keep;

// The team test reads pixels up to these limits without a bounds check of its own, so the captured
// picture must be at least this large. It also splits the view into halves at kW / 2 = 640.
constexpr int kW = 1280, kH = 720;
// isBody holds this same colour as bytes, so the two must change together: 0.95 * 255 is about 242
// and 0.2 * 255 is 51.
const Color kBackground(0.95f, 0.2f, 0.95f, 1);  // a colour nothing on the soldier has

// Sums the differences over the three channels, so a slight shift still counts as background:
// (230, 60, 235) differs by 12 + 9 + 7 = 28 and is not body. The test knows nothing of what was
// drawn, only that it is far enough from the background.
bool isBody(Color32 p) {
    return std::abs(p.r - 242) + std::abs(p.g - 51) + std::abs(p.b - 242) > 60;
}

// The body's outline in one picture.
struct Silhouette {
    // A reference, so the bitmap must outlive the silhouette; the tests keep it in a named local
    // for that reason.
    const Bitmap& b;
    // Coordinates outside the picture give false, so a bone that projects off the screen counts as
    // not drawn and near() can search across the edges.
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < b.width && y < b.height && isBody(b.at(x, y)); }
    // Within a few pixels of (x, y).
    bool near(int x, int y, int r = 4) const {
        // Searches a square and not a circle: r = 4 covers 9 by 9 pixels around the point.
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (at(x + dx, y + dy)) return true;
        return false;
    }
    int top() const {
        // Rows are numbered from the top down, so bottom() is the larger number for a drawn body.
        // Both look at every second column, which is enough for anything at least two pixels wide.
        // With nothing drawn, top() gives the picture height and bottom() gives -1, so the height
        // worked out from them is negative.
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; x += 2)
                if (at(x, y)) return y;
        return b.height;
    }
    int bottom() const {
        for (int y = b.height - 1; y >= 0; --y)
            for (int x = 0; x < b.width; x += 2)
                if (at(x, y)) return y;
        return -1;
    }
    // Separate stretches of body along a row (gaps of at least 3 pixels split them).
    int runs(int y) const {
        // The gap starts at 3 so that the first body pixel opens a stretch. With body at x = 10 to
        // 12, 15 and 19, the two empty pixels before 15 do not split but the three before 19 do,
        // which gives 2.
        int n = 0, gap = 3;
        for (int x = 0; x < b.width; ++x) {
            if (at(x, y)) {
                if (gap >= 3) ++n;
                gap = 0;
            } else {
                ++gap;
            }
        }
        return n;
    }
    int width(int y) const {
        // Measures from the leftmost to the rightmost body pixel, gaps included, so a row through
        // the chest also takes in the arms. Body at x = 10 and x = 20 alone gives 11, and an empty
        // row gives 0.
        int lo = b.width, hi = -1;
        for (int x = 0; x < b.width; ++x)
            if (at(x, y)) lo = std::min(lo, x), hi = std::max(hi, x);
        return hi < lo ? 0 : hi - lo + 1;
    }
    int area() const {
        int n = 0;
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) n += at(x, y);
        return n;
    }
};

class CharacterPictures : public test::CloseUp {
protected:
    void SetUp() override { open(kBackground, Vector3(50, -30, 0), 1.1f); }

    // A soldier of `team` standing at `at`, turned by `yaw` (180: facing -z).
    struct Soldier {
        // The pointers are borrowed from the App, which owns the objects; none of them may be used
        // once the root has been destroyed.
        GameObject* root;
        CharacterRig rig;
        Animation* clips;
        animations set;
    };
    Soldier soldier(int team, Vector3 at, float yaw = 180) {
        Soldier s;
        s.root = &app->createObject("Soldier");
        s.root->transform().setPosition(at);
        s.root->transform().setRotation(Quaternion::Euler(0, yaw, 0));
        s.rig = buildCharacter(*app, *s.root, team);
        s.clips = &s.rig.model->AddComponent<Animation>();
        // Keeps a clip from starting by itself, so what plays is only what a test asks for.
        s.clips->playAutomatically = false;
        // Fills the set that characterClips reads on the next line, and from which the tests later
        // take the clip names, so it has to come first.
        makeCharacterClips(s.set);
        for (const auto& c : characterClips(s.set)) s.clips->AddClip(c);
        s.rig.model->AddComponent<AnimationMixer>();
        return s;
    }

    Bitmap shot(float seconds = 0.5f) {
        // The two extra frames guarantee that something is drawn even for a tiny wait: 0.02 s
        // gives 1 + 2 = 3 frames, 0.5 s gives 32. The clips go on playing meanwhile, so a pose is
        // captured slightly after the time it was set to.
        app->frames(static_cast<int>(seconds * 60) + 2, 1.0f / 60.0f);
        return ScreenCapture::CaptureScreenshotAsImage(*app);
    }

    Vector3 boneAt(const Soldier& s, const char* bone, Vector3 offset = Vector3::zero()) const {
        // The offset is in the bone's own space and turns with it. The result is where the bone is
        // now, so call this after shot() to compare with the picture it returned.
        return s.rig.bone(bone)->transform().TransformPoint(offset);
    }
};

// A pose: the movement clip and, mixed over it from the shoulders down, an upper-body clip.
struct PoseCase {
    const char* name;
    // Given the soldier's clip set, returns the name under which the Animation component holds the
    // clip.
    std::function<std::string(const animations&)> legs;
    std::function<std::string(const animations&)> arms;  // empty: none
    float at;                                            // seconds into the clips
};

TEST_F(CharacterPictures, EveryPoseShowsHeadArmsAndLegsWhereTheSkeletonPutsThem) {
    Soldier s = soldier(1, Vector3::zero());
    ASSERT_GE(s.rig.bones.size(), 15u);
    auto name = [](const animations::Clip animations::*c) {
        // Turns a pointer to a member of the clip set into a function that reads that clip's name,
        // so the table below can name clips by member.
        return [c](const animations& a) { return (a.*c)->name(); };
    };
    // The idle pose has to stay first: the crouch and aim checks compare with the height and area
    // it records, which are 0 until then.
    const std::vector<PoseCase> poses = {
        {"idle", name(&animations::stayIdle), {}, 0.5f},
        {"walk", name(&animations::walkFront), {}, 0.25f},
        {"run", name(&animations::runFront), {}, 0.175f},
        {"jump", name(&animations::jumpPose), {}, 0.3f},
        {"crouch", name(&animations::crouchIdle), name(&animations::gunIdle), 0.3f},
        {"prone", name(&animations::proneIdle), {}, 0.3f},
        {"aim", name(&animations::stayIdle), name(&animations::gunIdle), 0.3f},
        {"fire", name(&animations::stayIdle), name(&animations::fire), 0.05f},
        {"reload", name(&animations::stayIdle), name(&animations::reload), 0.65f},
    };
    int standingHeight = 0, idleArea = 0;
    for (const PoseCase& p : poses) {
        SCOPED_TRACE(p.name);
        // Ends the previous pose, whose upper-body clip would otherwise still play over a pose
        // that has none.
        s.clips->Stop();
        AnimationState* legs = s.clips->state(p.legs(s.set));
        ASSERT_TRUE(legs);
        legs->layer = 0;
        legs->wrapMode = WrapMode::Loop;
        s.clips->Play(legs->name());
        // Set after Play, so the chosen moment is the last word on where in the clip the pose
        // starts.
        legs->time = p.at;
        if (p.arms) {
            AnimationState* arms = s.clips->state(p.arms(s.set));
            ASSERT_TRUE(arms);
            arms->layer = 1;
            // Holds the last frame if the captured frames run past the end, where a loop would
            // jump back to the start.
            arms->wrapMode = WrapMode::ClampForever;
            arms->AddMixingTransform(s.rig.bone("ShoulderR")->transform());
            arms->AddMixingTransform(s.rig.bone("ShoulderL")->transform());
            s.clips->Play(arms->name());
            arms->time = p.at;
        }
        // The front view for standing poses, the side for lying down and for the step poses.
        const bool side = std::string(p.name) == "prone" || std::string(p.name) == "walk" || std::string(p.name) == "run";
        if (side) look({-4.2f, 1.0f, 0.2f}, {0, 0.7f, 0.2f});
        else look({0.6f, 1.3f, -3.6f}, {0, 1.0f, 0});
        const Bitmap b = shot(0.02f);
        keep(b, std::string("character-") + p.name);
        const Silhouette sil{b};

        // The head, both hands and both feet are drawn where their bones are.
        for (auto [bone, offset] : {std::pair{"HeadBone", Vector3(0, 0.12f, 0)}, {"HandL", Vector3(0, -0.06f, 0)},
                                    {"HandR", Vector3(0, -0.06f, 0)}, {"FootL", Vector3(0, -0.03f, 0.05f)},
                                    {"FootR", Vector3(0, -0.03f, 0.05f)}}) {
            // The offsets move the point from the joint into the part it carries, such as 0.12 up
            // from the head bone, so that a pixel of that part is looked for.
            auto [x, y] = pixel(boneAt(s, bone, offset));
            EXPECT_TRUE(sil.near(x, y)) << bone << " is not drawn at " << x << "," << y;
        }
        const int height = sil.bottom() - sil.top();
        if (std::string(p.name) == "idle") {
            standingHeight = height;
            idleArea = sil.area();
            // Seen from the front, the legs stand apart, the arms hang clear of the torso, and the
            // head is narrower than the shoulders.
            auto [kx, ky] = pixel(boneAt(s, "KneeL"));
            EXPECT_GE(sil.runs(ky), 2) << "two legs";
            auto [ex, ey] = pixel(boneAt(s, "ElbowL", Vector3(0, 0.05f, 0)));
            EXPECT_GE(sil.runs(ey), 3) << "two arms beside the torso";
            auto [hx, hy] = pixel(boneAt(s, "HeadBone", Vector3(0, 0.12f, 0)));
            auto [cx, cy] = pixel(boneAt(s, "Chest", Vector3(0, 0.1f, 0)));
            // The chest row spans both arms, so the head must be less than half as wide as the
            // torso and arms together.
            EXPECT_LT(sil.width(hy) * 2, sil.width(cy)) << "a head above the shoulders";
            // The uniform is the team's blue; the face is not.
            const Color32 chest = b.at(cx, cy);
            EXPECT_GT(chest.b, chest.r + 60) << "team colour on the chest";
            const Color32 face = b.at(hx, hy + 4);
            EXPECT_GT(face.r, face.b) << "skin on the face";
            EXPECT_GT(height, kH / 2);
        } else if (std::string(p.name) == "crouch") {
            // Both poses are seen by the same front camera, so their heights in pixels can be
            // compared directly.
            EXPECT_LT(height, standingHeight) << "crouched lower than standing";
            EXPECT_LT(boneAt(s, "HeadBone").y, 1.3f) << "the head comes down with the knees bent";
        } else if (std::string(p.name) == "prone") {
            EXPECT_LT(boneAt(s, "HeadBone").y, 0.8f) << "lying down";
        } else if (std::string(p.name) == "jump") {
            EXPECT_GT(boneAt(s, "FootL").y, 0.25f) << "the legs tucked up";
        } else if (std::string(p.name) == "walk" || std::string(p.name) == "run") {
            EXPECT_GT(std::fabs(boneAt(s, "FootL").z - boneAt(s, "FootR").z), 0.3f) << "a stride";
            auto [fx, fy] = pixel(boneAt(s, "KneeL"));
            EXPECT_GE(sil.runs(fy), 2) << "the legs apart seen from the side";
        } else if (std::string(p.name) == "aim") {
            const Vector3 reach = boneAt(s, "HandR") - boneAt(s, "Chest");
            // The dot product with the facing direction is how far the hand is ahead of the chest,
            // whatever its sideways offset: 0.45 ahead and 0.2 aside gives 0.45.
            EXPECT_GT(Vector3::Dot(reach, s.root->transform().forward()), 0.3f) << "the arms forward holding the rifle";
            EXPECT_NE(sil.area(), idleArea);
        } else if (std::string(p.name) == "reload") {
            EXPECT_LT(boneAt(s, "HandL").y, boneAt(s, "HandR").y - 0.1f) << "the left hand down at the magazine";
        } else if (std::string(p.name) == "fire") {
            EXPECT_GT(boneAt(s, "HandR").y, 1.0f) << "the rifle up at the shoulder";
        }
    }
}

TEST_F(CharacterPictures, TheDeadBodyFallsInTheSameSkeletonAndLiesOnTheGround) {
    GameObject& floor = app->createObject("Floor");
    // The slab is 1 thick and centred at y = -0.5, so its top is the ground at y = 0.
    floor.transform().setPosition(Vector3(0, -0.5f, 0));
    floor.AddComponent<BoxCollider>(Vector3(20, 1, 20));
    floor.transform().localScale = Vector3(20, 1, 20);
    floor.AddComponent<MeshRenderer>(ProceduralAssets::of(*app).cube(), ProceduralAssets::of(*app).plain("floor", Color(0.5f, 0.5f, 0.45f, 1)));
    // The object's scale already stretches the cube to 20 by 1 by 20. The collider goes back to
    // unit size so that scale and size do not multiply to 400 a side.
    floor.GetComponent<BoxCollider>()->size = Vector3::one();

    Soldier s = soldier(2, Vector3(0, 0, 0));
    // Raises the root by 1 and lowers the model by 1, so the feet stay on the ground while the
    // root, whose position the ragdoll is created at, sits at mid-body.
    s.root->transform().setPosition(Vector3(0, 1.0f, 0));
    s.rig.model->transform().localPosition = Vector3(0, -1, 0);
    // Ten frames of running put the limbs in mid-stride, so the comparison below is with a pose
    // that differs from standing still.
    s.clips->Play(s.set.runFront->name());
    app->frames(10, 1.0f / 60.0f);

    GameObject* body = app->InstantiateTemplate(kRagdoll, s.root->transform().position(), s.root->transform().rotation());
    ASSERT_TRUE(body);
    auto* controller = body->GetComponent<RagdollController>();
    ASSERT_TRUE(controller);
    // The same bones as the player, in the pose he died in.
    for (const std::string& path : characterBonePaths()) {
        Transform* mine = body->transform().Find("Model/" + path);
        Transform* his = s.root->transform().Find("Model/" + path);
        ASSERT_TRUE(mine && his) << path;
    }
    // Needs the player alive, so it comes before Destroy. No frame runs between it and the
    // comparison, so physics has not yet moved the bones.
    controller->fallFrom(*s.root);
    for (const std::string& path : characterBonePaths()) {
        const Quaternion a = body->transform().Find("Model/" + path)->localRotation;
        const Quaternion b = s.root->transform().Find("Model/" + path)->localRotation;
        // For unit quaternions this is the cosine of half the angle between them, so 0.999 allows
        // about 5 degrees. The absolute value is needed because q and -q are the same rotation.
        EXPECT_GT(std::fabs((a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w)), 0.999f) << path << " starts in the player's pose";
    }
    // His colours: the red uniform.
    MeshRenderer* uniform = body->transform().Find("Model/Uniform")->gameObject().GetComponent<MeshRenderer>();
    EXPECT_GT(uniform->material->color.r, uniform->material->color.b + 0.5f);
    app->Destroy(*s.root);
    body->GetComponent<RagdollController>()->clearCamera();

    const Bitmap b = [&] {
        // 150 frames are 2.5 seconds of falling. The position is read only afterwards, so the
        // camera is aimed at where the body has come to lie.
        app->frames(150, 1.0f / 60.0f);
        const Vector3 at = body->transform().position();
        look(at + Vector3(2.5f, 2.2f, -2.5f), at + Vector3(0, -0.6f, 0), 50);
        return shot(0.02f);
    }();
    keep(b, "character-death");
    // The head is taken by its place in the path list, index 4, so a change in the order of that
    // list breaks the checks below.
    Transform* head = body->transform().Find("Model/" + characterBonePaths()[4]);
    ASSERT_TRUE(head);
    EXPECT_LT(head->position().y, 0.7f) << "the head is down on the ground";
    const Silhouette sil{b};
    auto [x, y] = pixel(head->TransformPoint(Vector3(0, 0.12f, 0)));
    EXPECT_TRUE(sil.near(x, y, 6)) << "the head is drawn where it lies";
    // The limbs went slack: the knees bend.
    Transform* knee = body->transform().Find("Model/Hips/LegL/KneeL");
    // The rotation is relative to LegL, so it measures the bend of the knee and not how the whole
    // body lies.
    EXPECT_GT(std::fabs(knee->localRotation.eulerAngles().x), 20.0f);
}

TEST_F(CharacterPictures, TheTeamsColoursReadAtFiftyMetres) {
    // The camera looks along +z from the origin, so the soldier at x = -1 appears in the left half
    // and the one at x = +1 in the right. The default yaw turns both towards the camera.
    Soldier blue = soldier(1, Vector3(-1.0f, 0, 50));
    Soldier red = soldier(2, Vector3(1.0f, 0, 50));
    for (Soldier* s : {&blue, &red}) s->clips->Play(s->set.stayIdle->name());
    look({0, 1.7f, 0}, {0, 1.0f, 50}, 60);
    const Bitmap b = shot(0.1f);
    keep(b, "character-teams-50m");
    int bluePixels = 0, redPixels = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Color32 p = b.at(x, y);
            if (!isBody(p)) continue;
            bluePixels += x < kW / 2 && p.b > p.r + 60;
            // Red must also lead green, or yellowish tones would count: (200, 190, 100) beats blue
            // by 100 but green by only 10. Each colour is counted only in its own soldier's half,
            // so swapped uniforms fail.
            redPixels += x >= kW / 2 && p.r > p.b + 60 && p.r > p.g + 60;
        }
    EXPECT_GT(bluePixels, 25) << "blue uniform pixels";
    EXPECT_GT(redPixels, 25) << "red uniform pixels";
}

}  // namespace
}  // namespace bm::content
