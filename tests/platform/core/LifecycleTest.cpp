/*
 * Checks when the hooks of a component run, and how objects are switched, found, moved and
 * destroyed. Most tests let HookRecorder components write their hooks to one shared list, run a
 * frame and compare the list with the exact order expected. Two rules recur: Awake and OnEnable
 * run at once on an active object while Start waits for a frame, and Destroy takes effect at the
 * end of a frame. The lookup tests build small trees and compare the answers with a depth-first
 * walk.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/TestApp.h"

namespace bm {
namespace {

using test::HookRecorder;

struct LifecycleFixture : ::testing::Test {
    test::TempDir dir;
    std::vector<std::string> out;  // before the App: its teardown still records hooks
    App app{test::testOptions(dir.path())};
    // Empties the list as it returns it, so an expectation sees the hooks since the last take. A
    // bare call drops the hooks of the setup.
    std::vector<std::string> take() { return std::exchange(out, {}); }
    // Most tests here look at per-frame hooks only; the fixed step has its own tests.
    LifecycleFixture() { app.time().fixedDeltaTime = 100; }
};

TEST_F(LifecycleFixture, AwakeAndOnEnableAtCreationStartBeforeTheFirstStep) {
    // Brings back a step that one frame of 0.02 s fills exactly. The later frame of 0.01 s fills
    // half of it.
    app.time().fixedDeltaTime = 0.02f;
    GameObject& g = app.createObject("a");
    g.AddComponent<HookRecorder>(&out, "a");
    EXPECT_EQ(take(), (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    app.frame(0.02f);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    app.frame(0.01f);  // no fixed step this frame, and Start only once
    EXPECT_EQ(take(), (std::vector<std::string>{"a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleFixture, AComponentAddedDuringUpdateStartsInTheNextFrame) {
    // Creates an object in the middle of the Update pass. Its Awake and OnEnable run inside
    // AddComponent, but it gets neither Start nor Update before the next frame. The flag keeps
    // later frames from creating another.
    struct Spawner : Component {
        std::vector<std::string>* out;
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            app().createObject("late").AddComponent<HookRecorder>(out, "late");
        }
    };
    auto& s = app.createObject("s").AddComponent<Spawner>();
    s.out = &out;
    app.frame(0.01f);
    EXPECT_EQ(take(), (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    app.frame(0.01f);
    EXPECT_EQ(take(), (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleFixture, InactiveParentDeactivatesTheSubtreeAndHooksFollowTheEffectiveState) {
    GameObject& parent = app.createObject("p");
    GameObject& child = app.createObject("c", &parent);
    GameObject& grandchild = app.createObject("g", &child);
    parent.AddComponent<HookRecorder>(&out, "p");
    child.AddComponent<HookRecorder>(&out, "c");
    grandchild.AddComponent<HookRecorder>(&out, "g");
    app.frame(0.01f);
    take();

    // The child keeps its own flag but is no longer active in the hierarchy. The hooks run from
    // the parent downwards.
    parent.SetActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_EQ(take(), (std::vector<std::string>{"p.OnDisable", "c.OnDisable", "g.OnDisable"}));
    app.frame(0.01f);
    EXPECT_TRUE(take().empty());  // nothing of the subtree runs

    child.SetActive(false);  // no change of the effective state: no hooks
    EXPECT_TRUE(take().empty());
    // Only p wakes up: c is now switched off by its own flag, and g stays hidden below it. Both
    // follow when c is switched on.
    parent.SetActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"p.OnEnable"}));
    child.SetActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.OnEnable", "g.OnEnable"}));
}

TEST_F(LifecycleFixture, ComponentsOfAnInactiveObjectAwakeWhenItIsFirstActivated) {
    GameObject& g = app.createObject("g");
    // Switching off comes before adding the component, as it would otherwise awake at once.
    g.SetActive(false);
    g.AddComponent<HookRecorder>(&out, "g");
    EXPECT_TRUE(take().empty());
    app.frame(0.01f);
    EXPECT_TRUE(take().empty());
    g.SetActive(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"g.Awake", "g.OnEnable"}));
    app.frame(0.01f);
    EXPECT_EQ(take(), (std::vector<std::string>{"g.Start", "g.Update", "g.LateUpdate"}));
}

TEST_F(LifecycleFixture, DisablingAComponentBeforeItsStartDefersStart) {
    GameObject& g = app.createObject("g");
    auto& r = g.AddComponent<HookRecorder>(&out, "g");
    // Awake and OnEnable have already run inside AddComponent, so the component is disabled after
    // waking but before any frame. Its Start is not lost: it runs in the first frame that finds it
    // enabled, after the second OnEnable.
    r.setEnabled(false);
    app.frame(0.01f);
    EXPECT_EQ(take(), (std::vector<std::string>{"g.Awake", "g.OnEnable", "g.OnDisable"}));
    r.setEnabled(true);
    app.frame(0.01f);
    EXPECT_EQ(take(), (std::vector<std::string>{"g.OnEnable", "g.Start", "g.Update", "g.LateUpdate"}));
}

TEST_F(LifecycleFixture, DelayedDestructionTakesEffectAtTheEndOfTheDueFrame) {
    GameObject& g = app.createObject("victim");
    GameObject& child = app.createObject("child", &g);
    child.AddComponent<HookRecorder>(&out, "child");
    // A Ref turns false once its object is destroyed, so it can be asked afterwards, when the
    // plain references g and child must not be used.
    Ref<GameObject> ref(g);
    Ref<GameObject> childRef(child);
    app.frame(0.1f);
    take();
    // The delay counts from here. After the next frame 0.1 s has passed and the object lives; the
    // frame after that reaches 0.2 s and removes it together with its child.
    app.Destroy(g, 0.2);
    app.frame(0.1f);
    EXPECT_TRUE(ref);
    take();
    app.frame(0.1f);  // 0.2 s later: gone at the end of this frame
    auto hooks = take();
    EXPECT_EQ(hooks.back(), "child.OnDestroy");
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(app.Find("victim"), nullptr);
    EXPECT_EQ(app.componentCount(), 0u);
}

TEST_F(LifecycleFixture, ImmediateDestructionKeepsTheObjectUntilTheEndOfTheFrame) {
    struct Killer : Component {
        Ref<GameObject> target;
        bool sawIt = false;
        void Update() override {
            if (!target) return;
            app().Destroy(*target);
            // Destroy has been called, but the object stays valid for the rest of the frame, so
            // code that runs later in the same frame may still use it.
            sawIt = static_cast<bool>(target);
        }
    };
    GameObject& victim = app.createObject("victim");
    auto& k = app.createObject("k").AddComponent<Killer>();
    k.target = victim;
    app.frame(0.1f);
    EXPECT_TRUE(k.sawIt);
    EXPECT_FALSE(k.target);
}

TEST_F(LifecycleFixture, DestroyingOneComponentLeavesTheObject) {
    GameObject& g = app.createObject("g");
    auto& a = g.AddComponent<HookRecorder>(&out, "a");
    g.AddComponent<HookRecorder>(&out, "b");
    Ref<Component> ra(a);
    app.frame(0.1f);
    take();
    // The component goes through one more Update and LateUpdate, since it is removed at the end of
    // the frame. OnDisable comes before OnDestroy, and the hooks of b are not touched.
    app.Destroy(a);
    app.frame(0.1f);
    EXPECT_FALSE(ra);
    EXPECT_EQ(g.components().size(), 1u);
    auto hooks = take();
    EXPECT_EQ(hooks, (std::vector<std::string>{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleFixture, Lookups) {
    struct Marker : Component {};
    struct Other : Component {};
    GameObject& root = app.createObject("Player");
    GameObject& body = app.createObject("Body", &root);
    GameObject& hidden = app.createObject("Hidden", &root);
    hidden.SetActive(false);
    body.setTag("Remote");
    auto& m = body.AddComponent<Marker>();
    auto& hiddenOther = hidden.AddComponent<Other>();
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), &m);
    // A search among the children skips inactive objects unless it is called with true, as in the
    // next line.
    EXPECT_EQ(root.GetComponentInChildren<Other>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Other>(true), &hiddenOther);
    // The search for a parent's component begins at the object itself.
    EXPECT_EQ(m.GetComponentInParent<Marker>(), &m);
    EXPECT_EQ(app.FindWithTag("Remote"), &body);
    EXPECT_EQ(app.Find("Body"), &body);
    EXPECT_EQ(app.Find("Hidden"), nullptr);  // inactive objects are not found by name
    EXPECT_EQ(app.FindObjectOfType<Marker>(), &m);
    EXPECT_EQ(app.FindObjectsOfType<Other>().size(), 0u);
    EXPECT_EQ(root.transform().Find("Body"), &body.transform());
    // A path with a missing step gives null, even though an object of the last name exists.
    EXPECT_EQ(root.transform().Find("Nope/Body"), nullptr);
}

TEST_F(LifecycleFixture, TagAndTypeLookupsFollowRetagsActivityAndDestructionInTreeOrder) {
    struct Marker : Component {};
    GameObject& first = app.createObject("first");
    GameObject& second = app.createObject("second");
    GameObject& child = app.createObject("child", &first);  // a depth-first walk: first, child, second
    // Tagged and given components in another order than the walk's: the lookups answer in its.
    second.setTag("Team");
    child.setTag("Team");
    first.setTag("Team");
    auto& markSecond = second.AddComponent<Marker>();
    auto& markChild = child.AddComponent<Marker>();
    auto& markFirst = first.AddComponent<Marker>();
    using Objects = std::vector<GameObject*>;
    using Markers = std::vector<Marker*>;
    EXPECT_EQ(app.FindGameObjectsWithTag("Team"), (Objects{&first, &child, &second}));
    EXPECT_EQ(app.FindWithTag("Team"), &first);
    EXPECT_EQ(app.FindObjectsOfType<Marker>(), (Markers{&markFirst, &markChild, &markSecond}));
    EXPECT_EQ(app.FindObjectOfType<Marker>(), &markFirst);

    // Activity is taken from the whole chain of parents, so one switch removes two objects from
    // both lookups.
    first.SetActive(false);  // hides its child too
    EXPECT_EQ(app.FindGameObjectsWithTag("Team"), (Objects{&second}));
    EXPECT_EQ(app.FindObjectsOfType<Marker>(), (Markers{&markSecond}));
    first.SetActive(true);
    first.setTag("Leader");
    // Disabling a component hides it from the lookup by type, while its object is still found by
    // its tag.
    markChild.setEnabled(false);
    EXPECT_EQ(app.FindGameObjectsWithTag("Team"), (Objects{&child, &second}));
    EXPECT_EQ(app.FindWithTag("Leader"), &first);
    EXPECT_EQ(app.FindObjectsOfType<Marker>(), (Markers{&markFirst, &markSecond}));
    EXPECT_EQ(app.FindWithTag("Nobody"), nullptr);

    // Lookups drop the object at once, although it is removed at the end of the frame. The frame
    // below then checks that the answer stays the same after the removal.
    app.Destroy(child);
    EXPECT_EQ(app.FindGameObjectsWithTag("Team"), (Objects{&second})) << "an object on its way out is not found";
    app.frame(0.1f);
    EXPECT_EQ(app.FindGameObjectsWithTag("Team"), (Objects{&second}));
    GameObject& copy = app.Instantiate(second);
    EXPECT_EQ(app.FindGameObjectsWithTag("Team"), (Objects{&second, &copy})) << "a copy keeps the tag";
    // The default tag is found as before, by walking the tree.
    EXPECT_EQ(app.FindGameObjectsWithTag(GameObject::kDefaultTag), Objects{});
    // The answer above is empty because each object left has been given another tag. Setting the
    // default one back makes the copy the one match.
    copy.setTag(std::string(GameObject::kDefaultTag));
    EXPECT_EQ(app.FindWithTag(GameObject::kDefaultTag), &copy);
}

TEST_F(LifecycleFixture, ACallThatEnablesOrDisablesOthersSeesThemAsAWalkOverEveryComponentWould) {
    // Made in the order z, a, b, c; a's Update switches the others. One made earlier than a and
    // enabled by it waits for the next frame, one made later is called in the same pass, and a
    // disabled one is passed over, without a's own call running twice.
    struct Switcher : HookRecorder {
        using HookRecorder::HookRecorder;
        std::vector<Component*> enable, disable;
        void Update() override {
            // The recorder's own Update comes first, so a.Update stands in the list before the
            // hooks that the switching sets off.
            HookRecorder::Update();
            for (Component* c : enable) c->setEnabled(true);
            for (Component* c : disable) c->setEnabled(false);
            // Cleared after use, so a list set by the test acts in one frame and not again in the
            // next.
            enable.clear();
            disable.clear();
        }
    };
    auto& z = app.createObject("z").AddComponent<HookRecorder>(&out, "z");
    auto& a = app.createObject("a").AddComponent<Switcher>(&out, "a");
    auto& b = app.createObject("b").AddComponent<HookRecorder>(&out, "b");
    auto& c = app.createObject("c").AddComponent<HookRecorder>(&out, "c");
    app.frame(0.1f);
    z.setEnabled(false);
    c.setEnabled(false);
    app.frame(0.1f);
    take();

    // When a runs, the Update pass is already past z, so z misses it but joins the LateUpdate pass
    // that follows. c comes after a and gets both, while b is disabled before its turn and gets
    // neither.
    a.enable = {&z, &c};
    a.disable = {&b};
    app.frame(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.Update", "z.OnEnable", "c.OnEnable", "b.OnDisable", "c.Update",
                                                "z.LateUpdate", "a.LateUpdate", "c.LateUpdate"}));
    app.Destroy(c);
    // z has had its Update by the time a disables it, so it loses just its LateUpdate. c is marked
    // for destruction but takes part in both passes before it is removed.
    a.disable = {&z};
    app.frame(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"z.Update", "a.Update", "z.OnDisable", "c.Update", "a.LateUpdate",
                                                "c.LateUpdate", "c.OnDisable", "c.OnDestroy"}));
    app.frame(0.1f);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.Update", "a.LateUpdate"}));
    // Four components were made and c was destroyed. The disabled z and b still count.
    EXPECT_EQ(app.componentCount(), 4u - 1u);
}

TEST_F(LifecycleFixture, FindByNameFollowsRenamesActivityAndDestructionInTreeOrder) {
    GameObject& first = app.createObject("first");
    GameObject& second = app.createObject("Button");
    GameObject& child = app.createObject("Button", &first);  // the walk meets it before second
    EXPECT_EQ(app.Find("Button"), &child);
    first.SetActive(false);
    // Hiding the parent hides the first match, so the search goes on to the next one in the tree.
    EXPECT_EQ(app.Find("Button"), &second);
    first.SetActive(true);
    // A rename has to take effect for both names: the old one now leads to second, the new one to
    // child.
    child.setName("Label");
    EXPECT_EQ(app.Find("Button"), &second);
    EXPECT_EQ(app.Find("Label"), &child);
    app.Destroy(second);
    EXPECT_EQ(app.Find("Button"), nullptr) << "an object on its way out is not found";
    app.frame(0.1f);
    EXPECT_EQ(app.Find("Button"), nullptr);
    EXPECT_EQ(app.Instantiate(child).name(), "Label");
    // The copy bears the same name but is a root behind first, and the walk reaches the original
    // below first earlier.
    EXPECT_EQ(app.Find("Label"), &child) << "the copy is a root after the original's parent";

    // Many objects of one name, and then a few: the first in the tree is found all the same.
    std::vector<GameObject*> many;
    for (int i = 0; i < 40; ++i) many.push_back(&app.createObject("Crate"));
    // Placed below the crate at index 30, though created last. The walk enters the children of
    // that crate before it goes on to the one at index 31.
    GameObject& nested = app.createObject("Crate", many[30]);
    // The crates 0 to 9 are hidden, which makes index 10 the first match. Renaming 10 to 29 moves
    // it on to 30, and renaming that one leaves its child as the first.
    for (std::size_t i = 0; i < 10; ++i) many[i]->SetActive(false);
    EXPECT_EQ(app.Find("Crate"), many[10]);
    for (std::size_t i = 10; i < 30; ++i) many[i]->setName("Box");
    EXPECT_EQ(app.Find("Crate"), many[30]);
    many[30]->setName("Box");
    EXPECT_EQ(app.Find("Crate"), &nested);
}

TEST_F(LifecycleFixture, ReparentingKeepsTheWorldPoseAndFollowsTheNewParentsActiveState) {
    GameObject& a = app.createObject("a");
    GameObject& b = app.createObject("b");
    a.transform().setPosition({1, 2, 3});
    b.transform().setPosition({10, 0, 0});
    // The new parent is both moved and turned, so the local pose of a must be worked out anew for
    // its world position to stay at (1, 2, 3).
    b.transform().setRotation(Quaternion::Euler(0, 90, 0));
    a.transform().SetParent(&b.transform());
    EXPECT_EQ(a.parent(), &b);
    EXPECT_TRUE(a.transform().position() == Vector3(1, 2, 3));
    b.SetActive(false);
    EXPECT_FALSE(a.activeInHierarchy());
    // Without a parent the object is judged by its own flag again, which was not changed.
    a.transform().SetParent(nullptr);
    EXPECT_TRUE(a.activeInHierarchy());
    // A parent may not become its own descendant.
    b.SetActive(true);
    a.transform().SetParent(&b.transform());
    // a already hangs below b, so this would close a loop. The call is refused: b stays a root and
    // the App logs an error.
    b.transform().SetParent(&a.transform());
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_TRUE(app.log().contains(LogLevel::Error, "own descendant"));
}

TEST_F(LifecycleFixture, PerAppStateIsSeparateForEachApp) {
    struct Flags {
        bool exp100 = false;
    };
    test::TempDir other;
    App second(test::testOptions(other.path()));
    // State is looked up by its type and made with default values on first use, so the second App
    // answers false though nothing was set there.
    app.state<Flags>().exp100 = true;
    EXPECT_TRUE(app.state<Flags>().exp100);
    EXPECT_FALSE(second.state<Flags>().exp100);
}

}  // namespace
}  // namespace bm
