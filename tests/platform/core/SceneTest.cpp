/*
 * Checks scene changes and object copying in an app with two scenes. The fixture registers a
 * builder for each scene and loads "Menu" immediately, while loads requested by the tests take
 * effect at the end of a frame and spare objects marked to survive. The copying tests instantiate
 * a small hierarchy and check that references into it lead to the copy's own objects, that
 * references out of it are kept, and that field values, handlers and the inactive state carry
 * over. The last test makes objects from builders registered by name.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

struct Hub : Component {
    std::vector<std::string> seen;
    Routine LoadLobby() {
        // The operation is a local of the coroutine, so it is still there to be asked for its
        // progress after the wait.
        AsyncOperation op = app().LoadSceneAsync("Lobby");
        seen.push_back("requested in " + app().sceneName());
        co_await op;
        // Progress is a fraction, so a finished load of 1.0 is recorded as 100.
        seen.push_back("done in " + app().sceneName() + " progress " + std::to_string(static_cast<int>(op.progress() * 100)));
    }
};

struct SceneFixture : ::testing::Test {
    test::TempDir dir;
    App app{test::testOptions(dir.path())};
    void SetUp() override {
        app.scenes().add(0, "Menu", [](App& a) {
            a.createObject("MenuCamera");
            a.createObject("MenuCanvas").setTag("Canvas");
        });
        app.scenes().add(1, "Lobby", [](App& a) { a.createObject("LobbyCamera"); });
        // Unlike LoadScene, this switches at once, so the menu objects exist before a test body
        // begins.
        app.LoadSceneNow(0);
    }
};

TEST_F(SceneFixture, LoadReplacesEverythingButSurvivors) {
    GameObject& hub = app.createObject("Hub");
    app.createObject("HubChild", &hub);
    app.DontDestroyOnLoad(hub);
    // A Ref tests false once its object has been destroyed, which a raw pointer could not show
    // after the scene change.
    Ref<GameObject> camera(app.Find("MenuCamera"));
    ASSERT_TRUE(camera);
    EXPECT_TRUE(app.LoadScene(1));
    EXPECT_TRUE(camera);  // takes effect at the end of the frame
    EXPECT_EQ(app.sceneName(), "Menu");
    app.frame(0.02f);
    EXPECT_FALSE(camera);
    EXPECT_EQ(app.sceneName(), "Lobby");
    EXPECT_EQ(app.sceneBuildIndex(), 1);
    EXPECT_NE(app.Find("LobbyCamera"), nullptr);
    EXPECT_EQ(app.Find("MenuCanvas"), nullptr);
    EXPECT_NE(app.Find("Hub"), nullptr);
    EXPECT_NE(app.Find("HubChild"), nullptr);
    // The roots are Hub and LobbyCamera; HubChild survives through its parent and is not a root
    // itself.
    EXPECT_EQ(app.rootObjects().size(), 2u);
}

TEST_F(SceneFixture, AsyncLoadIsAwaitableWithProgress) {
    GameObject& g = app.createObject("Hub");
    // The hub has to outlive Menu, because destroying a routine's object ends the routine before
    // it could record the finished load.
    app.DontDestroyOnLoad(g);
    auto& hub = g.AddComponent<Hub>();
    app.frame(0.02f);
    hub.StartCoroutine(hub.LoadLobby());  // requested between frames: after the frame just run
    EXPECT_EQ(app.sceneName(), "Menu");
    app.frame(0.02f);  // the load happens at the end of the next frame
    EXPECT_EQ(app.sceneName(), "Lobby");
    // The scene has changed, but the routine is still waiting, so only its "requested" entry
    // exists.
    EXPECT_EQ(hub.seen.size(), 1u);
    app.frame(0.02f);  // and the routine resumes in the frame after
    EXPECT_EQ(hub.seen, (std::vector<std::string>{"requested in Menu", "done in Lobby progress 100"}));
}

TEST_F(SceneFixture, UnknownScenesAreRefusedWithALogLine) {
    EXPECT_FALSE(app.LoadScene(42));
    EXPECT_FALSE(app.LoadScene("Nowhere"));
    AsyncOperation op = app.LoadSceneAsync("Nowhere");
    // A refused load gives an operation that is already done rather than one that stays pending.
    EXPECT_TRUE(op.isDone());
    app.frame(0.02f);
    EXPECT_EQ(app.sceneName(), "Menu");
    EXPECT_TRUE(app.log().contains(LogLevel::Error, "no scene with build index 42"));
    EXPECT_TRUE(app.log().contains(LogLevel::Error, "no scene named \"Nowhere\""));
}

struct Gun : Component {
    Ref<GameObject> muzzle;      // inside the hierarchy: remapped in a copy
    Ref<GameObject> world;       // outside: kept
    Ref<Component> ownDamage;    // a component inside: remapped
    std::vector<Ref<GameObject>> parts;
    int rounds = 30;
    int awakes = 0;
    void Awake() override {
        ++awakes;
        on("Fire", &Gun::Fire);
    }
    void Fire() { --rounds; }
};
struct DamageAmount : Component {
    float amount = 10;
};

// A component whose copy constructor assigns its references, and one reference of a base type made
// from a derived one: both are remapped in a copy as plain copies are.
struct Sight : Component {
    Sight() = default;
    Sight(const Sight& other) : Component(other) {
        muzzle = other.muzzle;
        // Taken from damage, not from other.anyDamage, which the test never sets. A filled
        // anyDamage in the copy can thus only come from this derived-to-base conversion.
        anyDamage = other.damage;
        damage = other.damage;
    }
    Ref<GameObject> muzzle;
    Ref<DamageAmount> damage;
    Ref<Component> anyDamage;
};

TEST_F(SceneFixture, AssignedAndConvertedReferencesAreRemappedToo) {
    GameObject& gunObj = app.createObject("Gun");
    GameObject& muzzle = app.createObject("Muzzle", &gunObj);
    auto& dmg = muzzle.AddComponent<DamageAmount>();
    auto& sight = gunObj.AddComponent<Sight>();
    sight.muzzle = muzzle;
    sight.damage = dmg;
    GameObject& copy = app.Instantiate(gunObj, nullptr);
    auto* copied = copy.GetComponent<Sight>();
    ASSERT_NE(copied, nullptr);
    // Found through the copy's own transform, so the expected target does not depend on the
    // references being tested.
    GameObject* copiedMuzzle = &copy.transform().Find("Muzzle")->gameObject();
    EXPECT_EQ(copied->muzzle.get(), copiedMuzzle);
    EXPECT_EQ(copied->damage.get(), copiedMuzzle->GetComponent<DamageAmount>());
    EXPECT_EQ(copied->anyDamage.get(), copiedMuzzle->GetComponent<DamageAmount>());
    EXPECT_EQ(sight.muzzle.get(), &muzzle);  // the original keeps its own
}

TEST_F(SceneFixture, CopyingAHierarchyRemapsItsInnerReferences) {
    GameObject& world = app.createObject("World");
    GameObject& gunObj = app.createObject("Gun");
    GameObject& muzzle = app.createObject("Muzzle", &gunObj);
    GameObject& barrel = app.createObject("Barrel", &gunObj);
    muzzle.transform().localPosition = {0, 0, 1};
    auto& dmg = barrel.AddComponent<DamageAmount>();
    dmg.amount = 42;
    auto& gun = gunObj.AddComponent<Gun>();
    gun.muzzle = muzzle;
    gun.world = world;
    gun.ownDamage = dmg;
    // Mixes inner and outer targets in one vector: elements 0 and 1 must be remapped, while
    // element 2 must still point at World.
    gun.parts = {Ref<GameObject>(muzzle), Ref<GameObject>(barrel), Ref<GameObject>(world)};
    // Differs from the default of 30, so a 7 in the copy shows that the value was copied and not
    // set afresh.
    gun.rounds = 7;

    GameObject& copy = app.Instantiate(gunObj, Vector3{5, 0, 0}, Quaternion::identity());
    auto* copiedGun = copy.GetComponent<Gun>();
    ASSERT_NE(copiedGun, nullptr);
    EXPECT_NE(copiedGun, &gun);
    EXPECT_EQ(copiedGun->rounds, 7);
    EXPECT_EQ(copiedGun->awakes, 2);  // copied count plus its own Awake
    EXPECT_EQ(copiedGun->muzzle.get(), copy.transform().Find("Muzzle") ? &copy.transform().Find("Muzzle")->gameObject() : nullptr);
    EXPECT_NE(copiedGun->muzzle.get(), &muzzle);
    EXPECT_EQ(copiedGun->world.get(), &world);
    auto* copiedDamage = copy.transform().Find("Barrel")->gameObject().GetComponent<DamageAmount>();
    EXPECT_EQ(copiedGun->ownDamage.get(), copiedDamage);
    EXPECT_FLOAT_EQ(copiedDamage->amount, 42);
    ASSERT_EQ(copiedGun->parts.size(), 3u);
    EXPECT_EQ(copiedGun->parts[0].get(), copiedGun->muzzle.get());
    EXPECT_EQ(copiedGun->parts[2].get(), &world);
    // The copy's root stands at (5, 0, 0) without rotation and Muzzle keeps its local (0, 0, 1),
    // which gives (5, 0, 1).
    EXPECT_TRUE(copy.transform().Find("Muzzle")->position() == Vector3(5, 0, 1));
    // The original's references are untouched, and handlers were copied.
    EXPECT_EQ(gun.muzzle.get(), &muzzle);
    copy.SendMessage("Fire");
    // One send takes 7 to 6: the copied handler and the one registered by the copy's own Awake
    // must not both fire.
    EXPECT_EQ(copiedGun->rounds, 6);
    EXPECT_EQ(gun.rounds, 7);
}

TEST_F(SceneFixture, AnInactiveTemplateObjectCopiesInactive) {
    GameObject& card = app.createObject("Card");
    card.AddComponent<DamageAmount>();
    card.SetActive(false);
    GameObject& copy = app.Instantiate(card);
    EXPECT_FALSE(copy.activeSelf());
    // The original's component woke while Card was still active. That state must not carry over,
    // because the copy's Awake is held back until the copy is activated.
    EXPECT_FALSE(copy.GetComponent<DamageAmount>()->awoken());
    copy.SetActive(true);
    EXPECT_TRUE(copy.GetComponent<DamageAmount>()->awoken());
}

TEST_F(SceneFixture, TemplatesByName) {
    app.templates().add("Bullet", [](App& a) -> GameObject& {
        GameObject& g = a.createObject("Bullet");
        // Replaces the default of 10, so the 25 checked below shows that the builder's settings
        // reach the new object.
        g.AddComponent<DamageAmount>().amount = 25;
        return g;
    });
    GameObject* b = app.InstantiateTemplate("Bullet", {1, 2, 3}, Quaternion::Euler(0, 90, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->transform().position() == Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(b->GetComponent<DamageAmount>()->amount, 25);
    // An unknown name gives null and a log line, so callers have to check the pointer before using
    // it.
    EXPECT_EQ(app.InstantiateTemplate("Rocket"), nullptr);
    EXPECT_TRUE(app.log().contains(LogLevel::Error, "no object template named \"Rocket\""));
}

}  // namespace
}  // namespace bm
