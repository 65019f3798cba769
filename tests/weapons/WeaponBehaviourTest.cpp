// What the bots, the display and the network relay ask of a weapon, per kind, and the one
// magazine rule both clip-fed kinds reload by.
#include <gtest/gtest.h>

#include <string>

#include "weapons/WeaponBehaviour.h"
#include "weapons/WeaponScript.h"

namespace bm {
namespace {

struct KindCase {
    WeaponKind kind;
    bool singleFire;
    int inClip;   // machine gun or shotgun clip, or the launcher's pool
    int reserve;  // clip-fed reserve
    bool clipEmpty, hasReserve, loaded, automatic, melee, aimable, reloads;
    std::string counter;  // "clip | reserve", "pool", or "" for endless
};

WeaponScript weaponOf(const KindCase& c) {
    WeaponScript w;
    w.kind = c.kind;
    w.singleFire = c.singleFire;
    // The records of the other kinds keep their defaults, which must not leak into the answers.
    if (c.kind == WeaponKind::MACHINE_GUN) {
        w.machineGun.bulletsLeft = c.inClip;
        w.machineGun.clips = c.reserve;
    } else if (c.kind == WeaponKind::SHOTGUN) {
        w.ShotGun.bulletsLeft = c.inClip;
        w.ShotGun.clips = c.reserve;
    } else if (c.kind == WeaponKind::GRENADE_LAUNCHER) {
        w.grenadeLauncher.ammoCount = c.inClip;
    }
    return w;
}

std::string counterOf(const AmmoCount& a) {
    if (!a.counted) return "";
    if (!a.clipFed) return std::to_string(a.reserve);
    return std::to_string(a.inClip) + " | " + std::to_string(a.reserve);
}

TEST(WeaponBehaviour, EachKindAnswersFromItsOwnRecord) {
    using K = WeaponKind;
    const KindCase cases[] = {
        // kind              single clip res  empty  reserve loaded auto   melee  aim    reloads counter
        {K::MACHINE_GUN, false, 30, 90, false, true, true, true, false, true, true, "30 | 90"},
        {K::MACHINE_GUN, true, 0, 12, true, true, false, false, false, true, true, "0 | 12"},
        {K::MACHINE_GUN, false, 0, 0, true, false, false, true, false, true, true, "0 | 0"},
        {K::SHOTGUN, false, 0, 0, true, false, false, false, false, true, true, "0 | 0"},
        {K::SHOTGUN, true, 4, 8, false, true, true, false, false, true, true, "4 | 8"},
        {K::GRENADE_LAUNCHER, true, 0, 0, false, false, false, false, false, true, true, "0"},
        {K::GRENADE_LAUNCHER, false, 3, 0, false, false, true, false, false, true, true, "3"},
        {K::KNIFE, true, 0, 0, false, false, true, false, true, false, false, ""},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        SCOPED_TRACE(c.counter);
        const WeaponScript w = weaponOf(c);
        EXPECT_EQ(w.clipEmpty(), c.clipEmpty);
        EXPECT_EQ(w.hasReserve(), c.hasReserve);
        EXPECT_EQ(w.loaded(), c.loaded);
        EXPECT_EQ(w.automatic(), c.automatic);
        EXPECT_EQ(w.melee(), c.melee);
        EXPECT_EQ(w.behaviour().aimable(), c.aimable);
        EXPECT_EQ(w.behaviour().reloads(), c.reloads);
        EXPECT_EQ(counterOf(w.ammo()), c.counter);
    }
}

TEST(WeaponBehaviour, AShotIsDescribedOnceWithWhatItsKindReplays) {
    struct Recorder final : ShotReceiver {
        std::string seen;
        void machineGunShot(float a) override { seen += "mg " + std::to_string(static_cast<int>(a)) + ";"; }
        void shotgunShot(std::int32_t n) override { seen += "sg " + std::to_string(n) + ";"; }
        void grenadeLauncherShot(float v) override { seen += "gl " + std::to_string(static_cast<int>(v)) + ";"; }
        void knifeStab() override { seen += "knife;"; }
    };
    const std::pair<WeaponKind, std::string> cases[] = {
        {WeaponKind::MACHINE_GUN, "mg 3;"},
        {WeaponKind::SHOTGUN, "sg 7;"},
        {WeaponKind::GRENADE_LAUNCHER, "gl 22;"},
        {WeaponKind::KNIFE, "knife;"},
    };
    for (const auto& [kind, expected] : cases) {
        WeaponScript w;
        w.kind = kind;
        w.errorAngle = 3;
        w.ShotGun.fractions = 7;
        w.grenadeLauncher.initialSpeed = 22;
        Recorder r;
        w.behaviour().describeShot(w, r);
        EXPECT_EQ(r.seen, expected);
    }
}

TEST(WeaponBehaviour, PickupsFillOnlyTheReserveOfTheirKind) {
    WeaponScript mg;
    mg.machineGun.bulletsPerClip = 30;
    mg.machineGun.clips = 30;
    EXPECT_TRUE(mg.behaviour().takeAmmo(mg, 2, 1));  // below two clips' worth: one clip more
    EXPECT_EQ(mg.machineGun.clips, 60);
    EXPECT_FALSE(mg.behaviour().takeAmmo(mg, 2, 1));  // full
    EXPECT_EQ(mg.machineGun.clips, 60);
    EXPECT_EQ(mg.ShotGun.clips, shotGun{}.clips);

    WeaponScript launcher;
    launcher.kind = WeaponKind::GRENADE_LAUNCHER;
    launcher.grenadeLauncher.ammoCount = 4;
    EXPECT_TRUE(launcher.behaviour().takeAmmo(launcher, 5, 2));
    EXPECT_EQ(launcher.grenadeLauncher.ammoCount, 6);
    EXPECT_FALSE(launcher.behaviour().takeAmmo(launcher, 5, 2));

    WeaponScript knife;
    knife.kind = WeaponKind::KNIFE;
    EXPECT_FALSE(knife.behaviour().takesAmmo());
    EXPECT_FALSE(knife.behaviour().takeAmmo(knife, 5, 2));
}

TEST(Magazine, ARefillMovesWhatTheClipLacksOrWhatIsLeft) {
    struct Case {
        int perClip, left, reserve, leftAfter, reserveAfter;
    };
    const Case cases[] = {
        {30, 0, 90, 30, 60},   // a full clip's worth
        {30, 12, 90, 30, 72},  // only what is missing
        {30, 0, 10, 10, 0},    // the last of the reserve
        {30, 0, 30, 30, 0},    // exactly one clip left
        {30, 29, 0, 29, 0},    // nothing to move
    };
    for (const Case& c : cases) {
        Magazine m;
        m.bulletsPerClip = c.perClip;
        m.bulletsLeft = c.left;
        m.clips = c.reserve;
        m.refill();
        EXPECT_EQ(m.bulletsLeft, c.leftAfter) << c.left << " + " << c.reserve;
        EXPECT_EQ(m.clips, c.reserveAfter) << c.left << " + " << c.reserve;
    }
}

}  // namespace
}  // namespace bm
