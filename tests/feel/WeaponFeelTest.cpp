// How the shipped weapons feel in the hand: one knife press is one blow, no sequence of presses
// leaves a weapon unable to fire or reload, and a target touching the player is hit by every
// hitscan weapon and the knife.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "content/WeaponTuning.h"
#include "content/templates/PlayerTemplate.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "tests/feel/FeelRange.h"
#include "platform/physics/SphereCollider.h"
#include "weapons/Bullet.h"
#include "weapons/WeaponItem.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm::feel {
namespace {

class WeaponFeel : public ::testing::TestWithParam<int> {};

std::vector<std::string> carriedNames(FeelRange& range) {
    std::vector<std::string> names;
    for (const Ref<WeaponScript>& w : range.manager().allWeapons)
        if (w) names.push_back(w->weaponName);
    return names;
}

WeaponScript* carried(FeelRange& range, const std::string& name) {
    for (const Ref<WeaponScript>& w : range.manager().allWeapons)
        if (w && w->weaponName == name) return w.get();
    return nullptr;
}

TEST_P(WeaponFeel, OneKnifePressDealsOneBlow) {
    FeelRange range(GetParam());
    range.spawn();
    ASSERT_TRUE(range.select("Knife"));
    DamageCounter& target = range.target(Vector3(0, FeelRange::kFloorY + 1, 1.4f), Vector3(0.6f, 2, 0.4f));
    for (int press = 1; press <= 3; ++press) {
        range.hold(KeyCode::G, 0.15);
        range.run(1.0);
        std::printf("[feel] %d fps: after %d knife presses of 0.15 s, %zu blows, %.0f damage\n", range.fps, press,
                    target.hits.size(), target.total());
        EXPECT_EQ(target.hits.size(), static_cast<std::size_t>(press));
    }
}

// Every hitscan weapon and the knife hit a body-sized target right in front of the player: one
// touching his capsule, and ones nearer than the muzzle.
TEST_P(WeaponFeel, ATargetTouchingThePlayerIsHitByEveryHitscanWeaponAndTheKnife) {
    FeelRange range(GetParam());
    range.spawn();
    const float touching = 0.5f + 0.2f + 0.01f;  // capsule radius + half the target's depth
    int missed = 0, fired = 0;
    for (const std::string& name : carriedNames(range)) {
        WeaponScript* w = carried(range, name);
        if (w->kind == WeaponKind::GRENADE_LAUNCHER) continue;
        SCOPED_TRACE(name);
        ASSERT_TRUE(range.select(name));
        for (float distance : {touching, 0.84f, 1.0f, 1.16f}) {
            DamageCounter& target = range.target(Vector3(0, FeelRange::kFloorY + 1, distance), Vector3(0.6f, 2, 0.4f));
            range.frame();
            range.tap(KeyCode::G);
            range.run(w->kind == WeaponKind::KNIFE ? 0.7 : 0.5);
            ++fired;
            if (target.hits.empty()) {
                ++missed;
                ADD_FAILURE() << name << " misses a target " << distance << " from the player's centre";
            }
            range.app.Destroy(target.gameObject());
            range.run(std::max(1.0, static_cast<double>(w->machineGun.fireRate)));
        }
    }
    std::printf("[feel] %d fps: %d of %d point-blank shots hit\n", range.fps, fired - missed, fired);
}

// The keys of the random sequence: fire, reload, aim, next and previous weapon, pick up.
constexpr KeyCode kKeys[] = {KeyCode::G, KeyCode::R, KeyCode::Z, KeyCode::Alpha2, KeyCode::Alpha1, KeyCode::F};

// What a weapon has left to fire, clip and reserve together.
int ammunition(const WeaponScript& w) {
    switch (w.kind) {
        case WeaponKind::MACHINE_GUN: return w.machineGun.bulletsLeft + w.machineGun.clips;
        case WeaponKind::SHOTGUN: return w.ShotGun.bulletsLeft + w.ShotGun.clips;
        case WeaponKind::GRENADE_LAUNCHER: return w.grenadeLauncher.ammoCount;
        case WeaponKind::KNIFE: return 1;
    }
    return 0;
}

// The longest a ready player waits from fire and reload pressed to the shot: a reload and one
// interval of the weapon's kind.
double reloadAndShot(const WeaponScript& w) {
    switch (w.kind) {
        case WeaponKind::MACHINE_GUN: return w.machineGun.reloadTime + w.machineGun.fireRate;
        case WeaponKind::SHOTGUN: return w.ShotGun.reloadTime + w.ShotGun.fireRate;
        case WeaponKind::GRENADE_LAUNCHER:
            return w.grenadeLauncher.waitBeforeReload + 2.0 * w.grenadeLauncher.reloadTime;
        case WeaponKind::KNIFE: return w.knife.fireRate + w.knife.delayTime;
    }
    return 0;
}

// Refills what a long run of presses used up, as ammunition pickups would.
void topUp(WeaponScript& w, const content::WeaponTuning& t) {
    if (ammunition(w) > 0) return;
    if (w.kind == WeaponKind::MACHINE_GUN) w.machineGun.clips = t.clips;
    if (w.kind == WeaponKind::SHOTGUN) w.ShotGun.clips = t.clips;
    if (w.kind == WeaponKind::GRENADE_LAUNCHER) w.grenadeLauncher.ammoCount = t.ammoCount;
}

const content::WeaponTuning& tuningOf(const std::string& name) {
    for (const content::WeaponTuning& t : content::builtInWeapons())
        if (t.name == name) return t;
    throw std::logic_error("no tuning for " + name);
}

// With fire held (pressed again every other frame, so semi-automatic weapons fire too) and
// reload pressed once, seconds until the weapon releases a shot; -1 when none comes within
// `limit`.
double secondsToShot(FeelRange& range, WeaponScript& w, double limit) {
    const float lastShot = w.lastShot;
    range.app.input().tap(KeyCode::R);
    double waited = 0;
    bool down = false;
    while (waited <= limit) {
        down = !down;
        if (down) range.app.input().press(KeyCode::G);
        else range.app.input().release(KeyCode::G);
        range.frame();
        waited += range.dt;
        if (w.lastShot != lastShot) {
            range.app.input().release(KeyCode::G);
            range.frame();
            return waited;
        }
    }
    range.app.input().release(KeyCode::G);
    range.frame();
    return -1;
}

struct MashResult {
    int jams = 0;
    double worstWait = 0;
};

// Mashes `presses` seeded presses of the six keys with `name` selected at the start, and after
// every thousand brings `name` back and checks that it fires (reloading first if it must) within
// its reload time.
MashResult mash(FeelRange& range, const std::string& name, int presses) {
    constexpr int kCheckEvery = 1000;
    MashResult result;
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(name)));
    std::uniform_int_distribution<int> key(0, 5), hold(1, 3), perFrame(0, 6);
    EXPECT_TRUE(range.select(name));
    WeaponScript& w = *carried(range, name);
    int done = 0;
    while (done < presses) {
        // A burst of mashing: up to six presses a frame, each key held a frame or a few, a key
        // pressed again only once it is up.
        int held[std::size(kKeys)] = {};
        for (int n = 0; n < kCheckEvery;) {
            for (int k = perFrame(rng); k > 0 && n < kCheckEvery; --k) {
                const int i = key(rng);
                if (held[i] > 0) continue;
                range.app.input().press(kKeys[i]);
                held[i] = hold(rng);
                ++n;
            }
            range.frame();
            for (std::size_t i = 0; i < std::size(kKeys); ++i)
                if (held[i] > 0 && --held[i] == 0) range.app.input().release(kKeys[i]);
        }
        done += kCheckEvery;
        for (KeyCode k : kKeys) range.app.input().release(k);
        range.frame();
        EXPECT_TRUE(range.select(name));
        topUp(w, tuningOf(name));
        const double limit = reloadAndShot(w) + 3 * range.dt;
        const double waited = secondsToShot(range, w, limit);
        if (waited < 0) {
            ++result.jams;
            ADD_FAILURE() << name << " neither fired nor reloaded within " << limit << " s after " << done
                          << " presses (isReload " << w.isReload << ", canFire " << w.canFire << ", ammunition "
                          << ammunition(w) << ")";
            break;
        }
        result.worstWait = std::max(result.worstWait, waited);
    }
    return result;
}

// A rifle to pick up where the player stands: the first F adds a slot.
void putRifleUnderFoot(FeelRange& range) {
    GameObject& pickup = range.app.createObject("SR25");
    pickup.transform().setPosition(range.player->transform().position());
    pickup.AddComponent<SphereCollider>(1.0f).isTrigger = true;
    pickup.AddComponent<WeaponItem>();
    range.frame();
}

// At every frame rate, a thousand presses per weapon; the full ten thousand per weapon run at
// the 60 frames per second the game is tuned for (below, one test per weapon).
TEST_P(WeaponFeel, NoSequenceOfPressesLeavesAWeaponUnableToFireOrReload) {
    FeelRange range(GetParam(), 7);
    range.spawn();
    putRifleUnderFoot(range);
    MashResult all;
    const std::vector<std::string> names = carriedNames(range);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const MashResult r = mash(range, name, 1000);
        all.jams += r.jams;
        all.worstWait = std::max(all.worstWait, r.worstWait);
    }
    std::printf("[feel] %d fps: %d jams in %zu weapons x 1000 presses; longest wait for a shot %.2f s\n", range.fps,
                all.jams, names.size(), all.worstWait);
}

class MashEachWeapon : public ::testing::TestWithParam<const char*> {};

TEST_P(MashEachWeapon, TenThousandPressesNeverLeaveItUnableToFireOrReload) {
    FeelRange range(60, 11);
    range.spawn();
    putRifleUnderFoot(range);
    const MashResult r = mash(range, GetParam(), 10000);
    std::printf("[feel] 60 fps, %s: %d jams in 10000 presses; longest wait for a shot %.2f s\n", GetParam(), r.jams,
                r.worstWait);
}

INSTANTIATE_TEST_SUITE_P(Carried, MashEachWeapon, ::testing::ValuesIn(content::startingWeapons()),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(FrameRates, WeaponFeel, ::testing::ValuesIn(kFrameRates),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

}  // namespace
}  // namespace bm::feel
