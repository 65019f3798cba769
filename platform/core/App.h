#pragma once
// One running game. The App owns the clock, input, GUI, scene tree, stores, room-service client,
// outside kits, log and random source; several Apps run side by side in one process (tests, bots,
// the embedded server beside a client), so nothing mutable is global.
//
// Frame order of App::frame(dt), decided here once:
//   1. input events are taken; systems deliver what arrived between frames (network callbacks)
//   2. fixed steps while the accumulator holds fixedDeltaTime: every FixedUpdate, then the
//      systems' fixed step (physics and its trigger and collision callbacks), then routines
//      waiting for a fixed step
//   3. Start of components that have not started yet, then every Update
//   4. routines and invokes that are due
//   5. every LateUpdate
//   6. the systems render the 3D view
//   7. the GUI passes (layout, then repaint with input): OnGUI of every component, components
//      with a higher GUI depth first, so the lowest depth ends on top
//   8. routines waiting for the end of the frame; what the frame changed in the stores is
//      committed; the systems present the frame
//   9. destructions and scene loads that were requested take effect
// The frame time is clamped to maximumDeltaTime and scaled by timeScale.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/AppSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SceneRegistry.h"
#include "platform/core/Time.h"

namespace bm {

class Input;
class Gui;
class PreferenceDatabase;
class PlainStore;
class SecureStore;
class CheatDetector;

struct AppOptions {
    std::string name = "app";                        // names the App in log lines of a multi-App process
    std::optional<std::filesystem::path> profileDir; // --profile DIR; otherwise $XDG_DATA_HOME/brakmoor
    std::uint64_t seed = 0x5eed;
    bool headless = true;
    int screenWidth = 1280;
    int screenHeight = 720;
    bool echoLog = false;
};

struct Screen {
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    bool cursorVisible = true;
    bool cursorLocked = false;
};

class App {
public:
    explicit App(AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const AppOptions& options() const { return options_; }
    Log& log() { return log_; }
    Random& random() { return random_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Screen& screen() { return screen_; }
    Input& input() { return *input_; }
    Gui& gui() { return *gui_; }
    RoutineScheduler& routines() { return routines_; }

    // The preference stores of this App's profile directory, opened on first use.
    const std::filesystem::path& profileDir();
    PlainStore& plainStore();
    SecureStore& secureStore();
    CheatDetector& cheatDetector();
    // Flushes both stores (done at the end of every frame that changed them, and when the App quits).
    void flushStores();

    // Per-App state for what the game keeps in "static" fields: one T per App, made on first use.
    template <typename T>
    T& state() {
        auto key = std::type_index(typeid(T));
        auto it = states_.find(key);
        if (it == states_.end()) it = states_.emplace(key, std::shared_ptr<void>(std::make_shared<T>())).first;
        return *static_cast<T*>(it->second.get());
    }

    // Systems join the frame loop at fixed points; found again by type.
    template <typename T>
    T& addSystem(std::unique_ptr<T> system) {
        T& ref = *system;
        systems_.push_back(std::move(system));
        return ref;
    }
    template <typename T>
    T* system() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Runs one frame of `dt` real seconds.
    void frame(float dt);
    // Runs `count` frames of `dt` seconds each.
    void frames(int count, float dt);

    // Objects.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // Destroys the object (with its children) or component at the end of this frame, or after
    // `delay` game seconds.
    void Destroy(GameObject& object, double delay = 0);
    void Destroy(Component& component, double delay = 0);
    // Keeps a root object alive across scene loads.
    void DontDestroyOnLoad(GameObject& object);
    // Copies a live object with its children and components; Refs inside the copy that point into
    // the original hierarchy point to the matching parts of the copy.
    GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject& Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation);
    // Builds a registered template at a position and rotation; null (and an error in the log)
    // for an unknown name.
    GameObject* InstantiateTemplate(std::string_view name, const Vector3& position = Vector3::zero(),
                                    const Quaternion& rotation = Quaternion::identity());

    // Lookups over the scene (and the survivors of earlier loads). Find and the tag lookups see
    // active objects only; the type lookups see enabled components of active objects. Find and
    // the tag lookups read indices of the objects by name and by tag and answer as a walk of the
    // tree would: the first match depth first.
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    // The type lookups read an index of components by type rather than walking the tree; the
    // order is still the tree's (depth first, an object's components in their order).
    template <typename T>
    T* FindObjectOfType() const {
        std::vector<T*> all = FindObjectsOfType<T>();
        return all.empty() ? nullptr : all.front();
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (Component* c : componentsOfType<T>()) {
            if (c->isDestroyed() || !c->enabled() || !c->gameObject().activeInHierarchy()) continue;
            out.push_back(static_cast<T*>(c));
        }
        if (out.size() > 1) inTreeOrder(out, [](T* t) { return &t->gameObject(); });
        return out;
    }
    const std::vector<std::shared_ptr<GameObject>>& rootObjects() const { return roots_; }
    // Walks every object depth first; the callback returns false to skip children.
    void forEachObject(const std::function<bool(GameObject&)>& fn) const;
    std::size_t componentCount() const { return components_.size() - holes_; }
    // False when no component of this App ever had a handler of the message, so sending it
    // anywhere calls nothing.
    bool mayHandle(std::string_view message) const { return handled_.find(message) != handled_.end(); }

    // Scenes.
    SceneRegistry& scenes() { return scenes_; }
    TemplateRegistry& templates() { return templates_; }
    // Requests a load; it takes effect at the end of this frame. False for an unknown scene.
    bool LoadScene(int buildIndex);
    bool LoadScene(std::string_view name);
    // The load happens at the end of the next frame; the operation reports progress and is done
    // once the new scene is built, so a routine can `co_await` it.
    AsyncOperation LoadSceneAsync(int buildIndex);
    AsyncOperation LoadSceneAsync(std::string_view name);
    // Builds a scene right away (used to start the App).
    void LoadSceneNow(int buildIndex);
    void LoadSceneNow(std::string_view name);
    const std::string& sceneName() const { return sceneName_; }
    int sceneBuildIndex() const { return sceneIndex_; }

    // Set by the game to stop its main loop.
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    void reparent(GameObject& object, GameObject* parent, bool worldPositionStays);
    // The name index: every object not destroyed, by name.
    void rename(GameObject& object, const std::string& old);
    static void unindex(std::unordered_map<std::string, std::vector<GameObject*>>& index, GameObject& object,
                        const std::string& key);
    // The first of `candidates` that a depth-first walk meets, of those active and not about to
    // be destroyed; null when none is.
    GameObject* firstLive(const std::vector<GameObject*>& candidates) const;
    // The tag index: every object not destroyed, by tag, except "Untagged" (the default, which
    // the lookups find by walking the tree).
    void retag(GameObject& object, const std::string& old);
    void untag(GameObject& object, const std::string& tag);
    std::vector<GameObject*> taggedLive(std::string_view tag) const;
    // The components that are a T, in creation order: read from components_ the first time a
    // type is asked for, then kept up as components come and go.
    struct TypeIndex {
        bool (*is)(Component*) = nullptr;
        std::vector<Component*> items;
    };
    template <typename T>
    const std::vector<Component*>& componentsOfType() const {
        auto [it, fresh] = typeIndex_.try_emplace(std::type_index(typeid(T)));
        if (fresh) {
            it->second.is = [](Component* c) { return dynamic_cast<T*>(c) != nullptr; };
            for (Component* c : components_)
                if (c && !c->isDestroyed() && it->second.is(c)) it->second.items.push_back(c);
        }
        return it->second.items;
    }
    // Where an object stands in a depth-first walk: its index under each ancestor from the root.
    std::vector<std::size_t> treePath(const GameObject& object) const;
    // Sorts what belongs to objects into the order of a depth-first walk (stable, so one object's
    // components keep theirs).
    template <typename T, typename ObjectOf>
    void inTreeOrder(std::vector<T>& items, ObjectOf objectOf) const {
        std::vector<std::pair<std::vector<std::size_t>, T>> keyed;
        keyed.reserve(items.size());
        for (auto& i : items) keyed.emplace_back(treePath(*objectOf(i)), i);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t n = 0; n < items.size(); ++n) items[n] = keyed[n].second;
    }
    void registerComponent(Component& c);
    // Takes a component that has just been destroyed out of the lists and indices, so that no
    // raw pointer to it is left once the frame frees it.
    void forget(Component& c);
    void componentBecameLive(Component& c);
    // The live components (enabled, on an active object) that still have one per-frame hook, in
    // creation order. A component joins when it becomes live; one that drops the hook, stops
    // being live or is destroyed is skipped and leaves when the frame's components are compacted.
    // So a frame's calls visit only components that have something to do, in the order and with
    // the checks of a walk over every component.
    struct HookList {
        Component::Hook hook;
        std::vector<Component*> items;
        bool stale = false;
        std::uint64_t changes = 0;  // counts insertions and compactions
    };
    void list(HookList& list, Component& c);
    void runHook(HookList& list, void (Component::*call)());
    void runStarts();
    void guiPasses();
    void processDestroys();
    void destroyNow(GameObject& object);
    void destroyComponentNow(Component& c);
    void detach(GameObject& object);
    void buildScene(const SceneInfo& info);
    void compactComponents();

    AppOptions options_;
    Log log_;
    Random random_;
    Time time_;
    Screen screen_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Gui> gui_;
    RoutineScheduler routines_;
    SceneRegistry scenes_;
    TemplateRegistry templates_;

    std::optional<std::filesystem::path> profileDir_;
    std::unique_ptr<PreferenceDatabase> database_;
    std::unique_ptr<PlainStore> plain_;
    std::unique_ptr<SecureStore> secure_;
    std::unique_ptr<CheatDetector> cheat_;

    std::vector<std::shared_ptr<GameObject>> roots_;
    // Every live component, in creation order; a destroyed one leaves a null behind (`holes_`
    // of them), and the nulls are squeezed out once they are a quarter of the list.
    std::vector<Component*> components_;
    std::size_t holes_ = 0;
    HookList fixedUpdaters_{Component::HookFixedUpdate, {}}, updaters_{Component::HookUpdate, {}},
        lateUpdaters_{Component::HookLateUpdate, {}}, drawers_{Component::HookOnGUI, {}};
    std::array<HookList*, 4> hookLists() { return {&fixedUpdaters_, &updaters_, &lateUpdaters_, &drawers_}; }
    std::unordered_map<std::string, std::vector<GameObject*>> named_;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The names of every message handler a component of this App has had.
    std::unordered_set<std::string, NameHash, std::equal_to<>> handled_;
    std::unordered_map<std::string, std::vector<GameObject*>> tagged_;
    mutable std::unordered_map<std::type_index, TypeIndex> typeIndex_;
    std::vector<Component*> toStart_;
    std::uint64_t componentOrder_ = 0;
    bool componentsDirty_ = false;
    double fixedAccumulator_ = 0;

    struct PendingDestroy {
        std::weak_ptr<Object> target;
        double at;
        std::uint64_t frame;
    };
    std::vector<PendingDestroy> destroys_;
    struct PendingLoad {
        const SceneInfo* scene;
        std::optional<AsyncOperation> operation;
        std::uint64_t notBeforeFrame;
    };
    std::optional<PendingLoad> pendingLoad_;
    std::string sceneName_;
    int sceneIndex_ = -1;
    bool quitRequested_ = false;
    bool suppressLifecycle_ = false;  // while a copy is assembled, before its Refs are remapped
    std::vector<std::shared_ptr<Object>> graveyard_;  // destroyed this frame, freed after compaction

    std::vector<std::unique_ptr<AppSystem>> systems_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace bm
