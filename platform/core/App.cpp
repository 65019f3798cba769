/*
 * Runs a scene of game objects: it owns the object tree, drives each frame through a fixed series
 * of phases, and creates, copies, finds and destroys objects. Raw component pointers sit in
 * several lists at once, so destruction has two steps: objects are marked, unlisted and parked in
 * a graveyard, and compaction later releases them. Hook lists sorted by creation order let a walk
 * continue after a hook has changed them. Scene loads are normally requested during a frame and
 * built at its end.
 */
#include "platform/core/App.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/store/CheatDetector.h"
#include "platform/store/PlainStore.h"
#include "platform/store/PreferenceDatabase.h"
#include "platform/store/SecureStore.h"

namespace bm {

namespace detail {

// Gathers, during one copy of an object tree, which original became which copy and which
// references need redirecting. The redirecting waits until the whole tree exists, because a
// reference may point to an object that is copied later.
class RefFixups {
public:
    std::unordered_map<const Object*, Object*> copies;
    std::vector<std::pair<void*, void (*)(void*, RefFixups*)>> refs;
};

namespace {
// Set only while Instantiate copies a tree; a copy made within another puts its own here and then
// restores the outer one.
thread_local RefFixups* tCurrentFixups = nullptr;
}

RefFixups* currentRefFixups() { return tCurrentFixups; }
void recordRefFixup(RefFixups* fixups, void* ref, void (*fix)(void*, RefFixups*)) { fixups->refs.emplace_back(ref, fix); }
// Null for anything that was not copied, such as an object outside the copied tree.
Object* lookupClone(RefFixups* fixups, const Object* original) {
    auto it = fixups->copies.find(original);
    return it == fixups->copies.end() ? nullptr : it->second;
}

}  // namespace detail

namespace {
// Slack for rounding in summed times: a fixed step or a destruction that falls short by less than
// this still counts as due.
constexpr double kTimeEpsilon = 1e-6;
}

App::App(AppOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      input_(std::make_unique<Input>()),
      routines_(log_) {
    screen_.width = options_.screenWidth;
    screen_.height = options_.screenHeight;
    input_->pushScreenSize(screen_.width, screen_.height);
    gui_ = std::make_unique<Gui>(*input_);
    if (options_.echoLog) log_.setEcho(true);
    if (options_.profileDir) profileDir_ = *options_.profileDir;
}

App::~App() {
    // Tear down in a defined order: routines first (their frames may hold Refs and values of
    // components), then the objects with their OnDisable/OnDestroy hooks, then the stores.
    routines_.stopEverything();
    // A copy, because destroyNow takes each root out of roots_.
    auto roots = roots_;
    suppressLifecycle_ = false;
    for (auto& r : roots) destroyNow(*r);
    // Releases the objects while the systems still exist, since a component's destructor may call
    // one, as AudioSource's does.
    compactComponents();
    systems_.clear();
    if (database_) flushStores();
}

// --- stores ---

const std::filesystem::path& App::profileDir() {
    // Looked up on first use unless the options named a directory, then kept for the App's
    // lifetime.
    if (!profileDir_) profileDir_ = PreferenceDatabase::resolveProfileDir(std::nullopt);
    return *profileDir_;
}

PlainStore& App::plainStore() {
    if (!plain_) {
        // Whichever store is asked for first opens the database; the other reuses it.
        if (!database_) database_ = std::make_unique<PreferenceDatabase>(profileDir(), log_);
        plain_ = std::make_unique<PlainStore>(*database_);
    }
    return *plain_;
}

SecureStore& App::secureStore() {
    if (!secure_) {
        if (!database_) database_ = std::make_unique<PreferenceDatabase>(profileDir(), log_);
        secure_ = std::make_unique<SecureStore>(*database_);
    }
    return *secure_;
}

CheatDetector& App::cheatDetector() {
    if (!cheat_) cheat_ = std::make_unique<CheatDetector>(&log_);
    return *cheat_;
}

void App::flushStores() {
    // Both stores share one database: one flush writes the changes of both in one transaction.
    if (database_) database_->flush();
}

// --- frame loop ---

void App::frames(int count, float dt) {
    for (int i = 0; i < count; ++i) frame(dt);
}

// Runs one whole frame. dt is real time in seconds and is capped, so after a long stall the game
// loses time instead of running a burst of fixed steps.
void App::frame(float dt) {
    // 1. clock and input
    dt = std::clamp(dt, 0.0f, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    // A negative scale counts as 0, so game time cannot run backwards; at 0 frames go on while
    // game time stands still.
    time_.deltaTime = dt * std::max(0.0f, time_.timeScale);
    time_.time += time_.deltaTime;
    ++time_.frameCount;
    routines_.setClock(time_.time, time_.frameCount);
    input_->beginFrame(dt);
    // Walked by index, so a system added during one of these calls does not invalidate the loop.
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->beginFrame(*this);

    // 2. fixed steps
    runStarts();
    fixedAccumulator_ += time_.deltaTime;
    // Without this floor a step size of zero would keep the loop below from ending.
    const float fixedDt = std::max(time_.fixedDeltaTime, 1e-4f);
    float frameDelta = time_.deltaTime;
    // With a fixed step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over to the next
    // frame.
    while (fixedAccumulator_ + kTimeEpsilon >= fixedDt) {
        fixedAccumulator_ -= fixedDt;
        time_.fixedTime += fixedDt;
        time_.inFixedStep = true;
        // Code that reads deltaTime within a step sees the step's length; the frame's own value
        // returns after each step, in time for Update.
        time_.deltaTime = fixedDt;
        runHook(fixedUpdaters_, &Component::FixedUpdate);
        for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(*this, fixedDt);
        routines_.runFixedStep();
        time_.inFixedStep = false;
        time_.deltaTime = frameDelta;
    }
    // The slack can take a step slightly early and leave a tiny negative rest, which is dropped.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    // 3. Start, then Update
    runStarts();
    runHook(updaters_, &Component::Update);

    // 4. routines and invokes
    routines_.runDue();

    // 5. LateUpdate
    runHook(lateUpdaters_, &Component::LateUpdate);

    // 6. the 3D view
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->render(*this);

    // 7. GUI
    guiPasses();

    // 8. end of frame. What this frame changed in the stores is committed before it is
    // presented, so nothing the player sees can be lost by a crash after it.
    routines_.runEndOfFrame();
    // An open transaction puts the flush off to a later frame.
    if (database_ && database_->hasPendingChanges() && !database_->inTransaction()) flushStores();
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame(*this);

    // 9. destructions and scene loads
    processDestroys();
    // A plain load is due at the end of the frame that asked for it. An async load asked for
    // during a frame waits for the end of the next one, and its operation shows 0.5 in between.
    if (pendingLoad_ && time_.frameCount >= pendingLoad_->notBeforeFrame) {
        // Taken out before building, so a scene whose builder requests another load leaves a new
        // pending entry that is not wiped here.
        PendingLoad load = std::move(*pendingLoad_);
        pendingLoad_.reset();
        buildScene(*load.scene);
        if (load.operation) load.operation->finish();
    } else if (pendingLoad_ && pendingLoad_->operation) {
        pendingLoad_->operation->setProgress(0.5f);
    }
}

void App::runHook(HookList& list, void (Component::*call)()) {
    // Components made during the calls wait for the next frame. A call may list more components
    // (one it enables) or compact the list (a scene load): the walk then finds its place again
    // by creation order.
    const std::uint64_t newest = componentOrder_;
    std::uint64_t changes = list.changes;
    for (std::size_t i = 0; i < list.items.size();) {
        Component* c = list.items[i];
        const std::uint64_t order = c->order_;
        // The list is sorted by creation order, so everything after this entry is newer as well.
        if (order > newest) break;
        // Unfit entries are only reported as stale, since erasing them here would shift the walk;
        // compactComponents removes them. A component whose Start has not run is passed over but
        // stays listed.
        if (!(c->hooks_ & list.hook) || !c->liveEnabled_ || c->isDestroyed()) list.stale = true;
        else if (c->started_) (c->*call)();
        if (list.changes == changes) {
            ++i;
            continue;
        }
        // Take orders 3, 5 and 9, where the call for 5 enables a component of order 4. The list
        // becomes 3, 4, 5, 9, and the search for the first order above 5 resumes at 9, so 5 does
        // not run twice.
        changes = list.changes;
        i = static_cast<std::size_t>(
            std::upper_bound(list.items.begin(), list.items.end(), order,
                             [](std::uint64_t o, const Component* item) { return o < item->order_; }) -
            list.items.begin());
    }
}

// Inserts by creation order even when a component is enabled late, because runHook and forget
// search the list by that order. The listed_ bit prevents a second entry.
void App::list(HookList& list, Component& c) {
    if ((c.listed_ & list.hook) || !(c.hooks_ & list.hook)) return;
    c.listed_ |= list.hook;
    auto at = std::upper_bound(list.items.begin(), list.items.end(), c.order_,
                               [](std::uint64_t o, const Component* item) { return o < item->order_; });
    list.items.insert(at, &c);
    ++list.changes;
}

void App::runStarts() {
    if (toStart_.empty()) return;
    // Start may create components; those start in the next pass.
    auto batch = std::move(toStart_);
    toStart_.clear();
    for (Component* c : batch) {
        // A component disabled and enabled again before its start is queued twice; started_ lets
        // only one entry through.
        if (c->isDestroyed() || c->started_) continue;
        if (!c->liveEnabled_) continue;  // re-queued when it becomes enabled again
        // Set before the call, so a component that disables and enables itself within Start is not
        // queued again.
        c->started_ = true;
        c->Start();
    }
}

void App::guiPasses() {
    // Components drawn in order of GUI depth, highest first, creation order among equals.
    std::vector<Component*> drawers;
    // Collected into a separate list, because OnGUI calls may change drawers_ while the passes
    // run.
    for (Component* c : drawers_.items) {
        if (!(c->hooks_ & Component::HookOnGUI) || !c->liveEnabled_ || c->isDestroyed()) drawers_.stale = true;
        else if (c->started_) drawers.push_back(c);
    }
    std::stable_sort(drawers.begin(), drawers.end(), [](Component* a, Component* b) { return a->guiDepth_ > b->guiDepth_; });
    gui_->beginFrame();
    for (EventType pass : {EventType::Layout, EventType::Repaint}) {
        gui_->beginPass(pass);
        for (Component* c : drawers) {
            // Tested again here, since an earlier OnGUI call may have destroyed or disabled this
            // component.
            if (c->isDestroyed() || !c->liveEnabled_ || !(c->hooks_ & Component::HookOnGUI)) continue;
            gui_->beginCall(c->guiDepth_);
            c->OnGUI();
            // The depth left by the call counts for sorting in the next frame; both passes of this
            // frame keep the order found above.
            c->guiDepth_ = gui_->endCall();
        }
        gui_->endPass();
    }
}

// --- objects ---

void App::registerComponent(Component& c) {
    // Order numbers only grow, so appending keeps components_ and the type indexes sorted by
    // creation. The slot lets forget clear the entry without a search.
    c.order_ = ++componentOrder_;
    c.slot_ = components_.size();
    components_.push_back(&c);
    for (const MessageHandler& h : c.handlers_) handled_.insert(h.name);
    for (auto& [type, index] : typeIndex_)
        if (index.is(&c)) index.items.push_back(&c);
}

// Leaves a null hole in components_, so the slots of the other components stay right until
// compaction. An entry in toStart_ also remains until compactComponents, which recognises it by
// its destroyed mark.
void App::forget(Component& c) {
    components_[c.slot_] = nullptr;
    ++holes_;
    // Every other list is in creation order.
    auto drop = [&c](std::vector<Component*>& items) {
        auto at = std::lower_bound(items.begin(), items.end(), c.order_,
                                   [](const Component* item, std::uint64_t o) { return item->order_ < o; });
        if (at == items.end() || *at != &c) return false;
        items.erase(at);
        return true;
    };
    for (auto& [type, index] : typeIndex_) drop(index.items);
    for (HookList* l : hookLists()) {
        if (!(c.listed_ & l->hook)) continue;
        drop(l->items);
        c.listed_ &= static_cast<std::uint8_t>(~l->hook);
        // Tells a runHook walk in progress that positions have shifted and it must find its place
        // again.
        ++l->changes;
    }
    componentsDirty_ = true;
}

void App::componentBecameLive(Component& c) {
    c.liveEnabled_ = true;
    for (HookList* l : hookLists()) list(*l, c);
    if (!c.started_) toStart_.push_back(&c);
    // Runs last, when the component is already listed and queued, because OnEnable may disable or
    // destroy it again.
    c.OnEnable();
}

GameObject& App::createObject(std::string name, GameObject* parent) {
    auto obj = std::make_shared<GameObject>(*this, std::move(name));
    GameObject& ref = *obj;
    named_[ref.name_].push_back(&ref);
    // A destroyed parent counts as none, so the new object becomes a root.
    if (parent && !parent->isDestroyed()) {
        obj->parent_ = parent;
        parent->children_.push_back(std::move(obj));
        ref.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        roots_.push_back(std::move(obj));
    }
    return ref;
}

// Moves ownership from the tree to the graveyard, so the object outlives the raw pointers that
// lists and running loops may still hold. Its parent_ is left as it was.
void App::detach(GameObject& object) {
    auto& list = object.parent_ ? object.parent_->children_ : roots_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &object) {
            graveyard_.push_back(*it);
            list.erase(it);
            break;
        }
}

void App::reparent(GameObject& object, GameObject* parent, bool worldPositionStays) {
    if (object.isDestroyed() || parent == object.parent_) return;
    // Walks up from the new parent. Meeting the object itself would close a ring that no root
    // leads to.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == &object) {
            log_.error("cannot make " + object.name() + " a child of its own descendant");
            return;
        }
    // The world pose depends on the old parent, so it is read before the move and written back
    // after it.
    Vector3 pos = object.transform().position();
    Quaternion rot = object.transform().rotation();
    auto& from = object.parent_ ? object.parent_->children_ : roots_;
    std::shared_ptr<GameObject> keep;
    for (auto it = from.begin(); it != from.end(); ++it)
        if (it->get() == &object) {
            keep = *it;
            from.erase(it);
            break;
        }
    if (!keep) return;
    object.parent_ = parent;
    if (parent) {
        parent->children_.push_back(keep);
        // Only roots carry the mark that spares them from a scene load, so an object loses it on
        // becoming a child.
        object.survives_ = false;
    } else {
        roots_.push_back(keep);
    }
    if (worldPositionStays) object.transform().SetPositionAndRotation(pos, rot);
    // Activity is inherited, so the move alone can switch the object on or off.
    object.refreshActive(parent ? parent->activeInHierarchy_ : true);
}

// Only queues the object, which lives on until processDestroys. Without a delay it is marked at
// once, which hides it from searches by name and tag. A delay counts in game time, so a time scale
// of 0.5 makes 2 s last 4 s of frame time.
void App::Destroy(GameObject& object, double delay) {
    object.pendingDestroy_ = object.pendingDestroy_ || delay <= 0;
    destroys_.push_back(PendingDestroy{object.weak_from_this(), time_.time + std::max(0.0, delay), time_.frameCount});
}

void App::Destroy(Component& component, double delay) {
    if (delay <= 0) component.pendingDestroy_ = true;
    destroys_.push_back(PendingDestroy{component.weak_from_this(), time_.time + std::max(0.0, delay), time_.frameCount});
}

void App::DontDestroyOnLoad(GameObject& object) {
    // A scene load spares or destroys whole trees by their root, so the mark goes there even when
    // a child is passed.
    GameObject& r = object.root();
    r.survives_ = true;
}

void App::processDestroys() {
    if (!destroys_.empty()) {
        // Handlers of OnDestroy may request more destructions; those due now happen in this pass.
        for (std::size_t i = 0; i < destroys_.size(); ++i) {
            if (destroys_[i].at > time_.time + kTimeEpsilon) continue;
            auto target = destroys_[i].target.lock();
            // An empty pointer marks the entry as handled, and the sweep below drops it along with
            // entries whose target has died otherwise. Erasing inside the loop would shift the
            // indices while handlers append more.
            destroys_[i].target.reset();
            if (!target || target->isDestroyed()) continue;
            if (auto* g = dynamic_cast<GameObject*>(target.get())) destroyNow(*g);
            else if (auto* c = dynamic_cast<Component*>(target.get())) destroyComponentNow(*c);
        }
        std::erase_if(destroys_, [](const PendingDestroy& d) { return d.target.expired(); });
    }
    // Needed even when nothing was destroyed, because disabling a component also leaves stale list
    // entries.
    compactComponents();
}

// Shuts one component down in a fixed order: OnDisable if it was live, then its routines and
// invokes stop, then OnDestroy if it ever awoke. Only after the hooks is it marked destroyed and
// taken out of the lists.
void App::destroyComponentNow(Component& c) {
    if (c.isDestroyed()) return;
    auto keep = c.shared_from_this();
    c.pendingDestroy_ = true;
    if (c.liveEnabled_) {
        // Cleared before the hook, so a nested destruction from inside OnDisable does not call
        // OnDisable again.
        c.liveEnabled_ = false;
        c.OnDisable();
    }
    routines_.stopAll(c);
    routines_.cancelInvokes(c);
    if (c.awoken_) c.OnDestroy();
    c.markDestroyed();
    forget(c);
    GameObject& g = *c.owner_;
    for (std::size_t i = 0; i < g.components_.size(); ++i)
        if (g.components_[i].get() == &c) {
            graveyard_.push_back(g.components_[i]);
            g.components_.erase(g.components_.begin() + static_cast<std::ptrdiff_t>(i));
            // Instantiate pairs cloners_ with components_ by index, so both must lose the same
            // position.
            g.cloners_.erase(g.cloners_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    componentsDirty_ = true;
}

// Destroys children before the object itself, so a parent's hooks run after those of its children.
// The components stay in the object's own list and go with it; only the App's lists forget them.
void App::destroyNow(GameObject& object) {
    if (object.isDestroyed()) return;
    auto keep = object.shared_from_this();
    object.pendingDestroy_ = true;
    // A copy, because each child's detach erases it from children_.
    auto kids = object.children_;
    for (auto& child : kids) destroyNow(*child);
    for (auto& c : object.components_) {
        if (c->isDestroyed()) continue;
        if (c->liveEnabled_) {
            c->liveEnabled_ = false;
            c->OnDisable();
        }
        routines_.stopAll(*c);
        routines_.cancelInvokes(*c);
        if (c->awoken_) c->OnDestroy();
        c->markDestroyed();
        forget(*c);
    }
    object.markDestroyed();
    // The tag and name indexes hold raw pointers, so both must drop this object before it can be
    // freed.
    untag(object, object.tag_);
    unindex(named_, object, object.name_);
    detach(object);
    componentsDirty_ = true;
}

// Clears up what hooks and destructions left behind: stale hook entries, destroyed components
// waiting for Start, and holes. The graveyard is emptied last, and this is the step that lets go
// of destroyed objects.
void App::compactComponents() {
    for (HookList* list : hookLists()) {
        if (!list->stale) continue;
        const Component::Hook hook = list->hook;
        std::erase_if(list->items, [hook](Component* c) {
            if ((c->hooks_ & hook) && c->liveEnabled_) return false;
            // Clearing the bit lets the component be listed again when it is next enabled.
            c->listed_ &= static_cast<std::uint8_t>(~hook);
            return true;
        });
        list->stale = false;
        ++list->changes;
    }
    if (componentsDirty_) {
        std::erase_if(toStart_, [](Component* c) { return c->isDestroyed(); });
        componentsDirty_ = false;
    }
    // Packs only once a quarter of the entries are holes: of 100 entries, 24 holes are left alone
    // and 25 are closed. This spreads the cost over many destructions.
    if (holes_ > 0 && holes_ * 4 >= components_.size()) {
        std::size_t kept = 0;
        for (Component* c : components_) {
            if (!c) continue;
            // Survivors get new slots, since forget writes to components_ by slot.
            c->slot_ = kept;
            components_[kept++] = c;
        }
        components_.resize(kept);
        holes_ = 0;
    }
    // Only now, with no raw pointer left to them, may destroyed objects be freed.
    graveyard_.clear();
}

// Copies a tree in three stages: it builds the copy inactive with lifecycle calls suppressed,
// redirects the recorded references, and then activates from the root. Awake and OnEnable
// therefore meet a complete tree.
GameObject& App::Instantiate(const GameObject& original, GameObject* parent) {
    detail::RefFixups fixups;
    auto* previous = detail::tCurrentFixups;
    bool previousSuppress = suppressLifecycle_;
    detail::tCurrentFixups = &fixups;
    suppressLifecycle_ = true;

    std::function<GameObject&(const GameObject&, GameObject*)> copyTree = [&](const GameObject& src, GameObject* into) -> GameObject& {
        GameObject& g = createObject(src.name_, into);
        g.setTag(src.tag_);
        g.layer_ = src.layer_;
        g.activeSelf_ = src.activeSelf_;
        g.activeInHierarchy_ = false;  // activated below, once the copy is complete
        g.transform_.localPosition = src.transform_.localPosition;
        g.transform_.localRotation = src.transform_.localRotation;
        g.transform_.localScale = src.transform_.localScale;
        fixups.copies[&src] = &g;
        for (std::size_t i = 0; i < src.components_.size(); ++i) {
            const auto& comp = src.components_[i];
            if (comp->isDestroyed()) continue;
            // A component without a cloner is left out with an error logged, and the rest of the
            // object is still copied.
            if (!src.cloners_[i]) {
                log_.error("cannot copy a component of " + src.name_ + ": its type is not copyable");
                continue;
            }
            auto copy = src.cloners_[i](*comp);
            fixups.copies[comp.get()] = copy.get();
            // The cloner goes along, so the copy can itself be copied later.
            g.attach(std::move(copy), src.cloners_[i]);
        }
        for (auto& child : src.children_)
            if (!child->isDestroyed()) copyTree(*child, &g);
        return g;
    };
    GameObject& root = copyTree(original, parent);

    detail::tCurrentFixups = previous;
    suppressLifecycle_ = previousSuppress;
    // Runs once the table is complete. Each fix receives its recorded reference and can look up
    // the copy of the object it pointed to.
    for (auto& [ref, fix] : fixups.refs) fix(ref, &fixups);

    root.activeInHierarchy_ = false;
    // Every object of the copy starts inactive; refreshing from the root runs Awake/OnEnable.
    root.visitMutable([](GameObject& g) {
        g.activeInHierarchy_ = false;
        return true;
    });
    root.refreshActive(parent ? parent->activeInHierarchy_ : true);
    return root;
}

GameObject& App::Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation) {
    // Awake and OnEnable run inside this call, so they still see the position copied from the
    // original, not the one passed in.
    GameObject& g = Instantiate(original, nullptr);
    g.transform().SetPositionAndRotation(position, rotation);
    return g;
}

// Here a template is a builder function that makes the object afresh in this App. An unknown name
// is logged and gives null, so callers must check the result.
GameObject* App::InstantiateTemplate(std::string_view name, const Vector3& position, const Quaternion& rotation) {
    const TemplateBuilder* build = templates_.find(name);
    if (!build) {
        log_.error("no object template named \"" + std::string(name) + "\"");
        return nullptr;
    }
    GameObject& g = (*build)(*this);
    g.transform().SetPositionAndRotation(position, rotation);
    return &g;
}

void App::forEachObject(const std::function<bool(GameObject&)>& fn) const {
    // The copied list keeps the walk valid and the roots alive if the callback adds or destroys
    // root objects.
    auto roots = roots_;
    for (auto& r : roots) r->visitMutable(fn);
}

GameObject* App::Find(std::string_view name) const {
    auto it = named_.find(std::string(name));
    return it == named_.end() ? nullptr : firstLive(it->second);
}

// Picks the candidate that stands first in the tree. The name index cannot tell, because it lists
// objects in the order they were named.
GameObject* App::firstLive(const std::vector<GameObject*>& candidates) const {
    // Placing an object in the tree costs a look through its siblings at every level; past a few
    // candidates one walk of the tree costs less.
    constexpr std::size_t kMostToPlace = 16;
    GameObject* first = nullptr;
    std::vector<std::size_t> firstPath;
    std::size_t live = 0;
    for (GameObject* g : candidates) {
        if (!g->activeInHierarchy() || g->pendingDestroy_ || g->isDestroyed()) continue;
        // The seventeenth live candidate ends the comparison and leaves the answer to the tree
        // walk below.
        if (++live > kMostToPlace) break;
        if (!first) {
            first = g;
            continue;
        }
        // Paths are worked out only when a second live candidate turns up, so a unique name costs
        // none.
        if (firstPath.empty()) firstPath = treePath(*first);
        std::vector<std::size_t> path = treePath(*g);
        // Vectors compare element by element: {0, 2} comes before {1}, and a parent {0} before its
        // child {0, 2}.
        if (path < firstPath) {
            first = g;
            firstPath = std::move(path);
        }
    }
    if (live <= kMostToPlace) return first;
    std::unordered_set<const GameObject*> wanted(candidates.begin(), candidates.end());
    GameObject* found = nullptr;
    forEachObject([&](GameObject& g) {
        if (found || !g.activeInHierarchy()) return false;
        if (wanted.count(&g) && !g.pendingDestroy_) found = &g;
        return !found;
    });
    return found;
}

GameObject* App::FindWithTag(std::string_view tag) const {
    // Objects with the default tag are not indexed, so only a search for that tag has to walk the
    // tree.
    if (tag != GameObject::kDefaultTag) {
        std::vector<GameObject*> live = taggedLive(tag);
        return live.empty() ? nullptr : live.front();
    }
    GameObject* found = nullptr;
    forEachObject([&](GameObject& g) {
        if (found || !g.activeInHierarchy()) return false;
        if (g.tag() == tag && !g.pendingDestroy_) found = &g;
        return !found;
    });
    return found;
}

std::vector<GameObject*> App::FindGameObjectsWithTag(std::string_view tag) const {
    if (tag != GameObject::kDefaultTag) return taggedLive(tag);
    std::vector<GameObject*> out;
    forEachObject([&](GameObject& g) {
        if (!g.activeInHierarchy()) return false;
        if (g.tag() == tag && !g.pendingDestroy_) out.push_back(&g);
        return true;
    });
    return out;
}

std::vector<GameObject*> App::taggedLive(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = tagged_.find(std::string(tag));
    if (it == tagged_.end()) return out;
    for (GameObject* g : it->second)
        if (g->activeInHierarchy() && !g->pendingDestroy_ && !g->isDestroyed()) out.push_back(g);
    // Tree order makes the result independent of when the objects got their tag; FindWithTag
    // relies on it when it takes the first.
    if (out.size() > 1) inTreeOrder(out, [](GameObject* g) { return g; });
    return out;
}

// The object already carries its new tag, so the old one is passed in to find the former entry.
// The default tag gets no entry.
void App::retag(GameObject& object, const std::string& old) {
    untag(object, old);
    if (object.tag_ != GameObject::kDefaultTag) tagged_[object.tag_].push_back(&object);
}

void App::untag(GameObject& object, const std::string& tag) {
    if (tag != GameObject::kDefaultTag) unindex(tagged_, object, tag);
}

void App::rename(GameObject& object, const std::string& old) {
    unindex(named_, object, old);
    named_[object.name_].push_back(&object);
}

// Removes an emptied key as well, so names and tags no longer in use do not pile up.
void App::unindex(std::unordered_map<std::string, std::vector<GameObject*>>& index, GameObject& object,
                  const std::string& key) {
    auto it = index.find(key);
    if (it == index.end()) return;
    std::erase(it->second, &object);
    if (it->second.empty()) index.erase(it);
}

// Gives the sibling positions from the root down: the third child of the first root is {0, 2}.
// They are gathered upwards and then reversed, so that comparing two paths compares places in the
// tree.
std::vector<std::size_t> App::treePath(const GameObject& object) const {
    std::vector<std::size_t> path;
    for (const GameObject* g = &object; g; g = g->parent_) {
        const auto& siblings = g->parent_ ? g->parent_->children_ : roots_;
        std::size_t i = 0;
        while (i < siblings.size() && siblings[i].get() != g) ++i;
        path.push_back(i);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// --- scenes ---

bool App::LoadScene(int buildIndex) {
    const SceneInfo* s = scenes_.find(buildIndex);
    if (!s) {
        log_.error("no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    // Only records the request; the running or next frame builds the scene at its end. A later
    // request before then replaces this one.
    pendingLoad_ = PendingLoad{s, std::nullopt, time_.frameCount};
    return true;
}

bool App::LoadScene(std::string_view name) {
    const SceneInfo* s = scenes_.find(name);
    if (!s) {
        log_.error("no scene named \"" + std::string(name) + "\"");
        return false;
    }
    pendingLoad_ = PendingLoad{s, std::nullopt, time_.frameCount};
    return true;
}

AsyncOperation App::LoadSceneAsync(int buildIndex) {
    AsyncOperation op;
    if (const SceneInfo* s = scenes_.find(buildIndex)) pendingLoad_ = PendingLoad{s, op, time_.frameCount + 1};
    else {
        log_.error("no scene with build index " + std::to_string(buildIndex));
        // Finished at once although nothing loads, so code waiting for the operation does not wait
        // forever.
        op.finish();
    }
    return op;
}

AsyncOperation App::LoadSceneAsync(std::string_view name) {
    AsyncOperation op;
    if (const SceneInfo* s = scenes_.find(name)) pendingLoad_ = PendingLoad{s, op, time_.frameCount + 1};
    else {
        log_.error("no scene named \"" + std::string(name) + "\"");
        op.finish();
    }
    return op;
}

// Builds during the call instead of at the end of a frame. The old scene's objects are destroyed
// and released before it returns, so the caller must not go on using pointers to them.
void App::LoadSceneNow(int buildIndex) {
    if (const SceneInfo* s = scenes_.find(buildIndex)) buildScene(*s);
    else log_.error("no scene with build index " + std::to_string(buildIndex));
}

void App::LoadSceneNow(std::string_view name) {
    if (const SceneInfo* s = scenes_.find(name)) buildScene(*s);
    else log_.error("no scene named \"" + std::string(name) + "\"");
}

// Replaces the current scene. Systems hear of it before the old objects go and again once the new
// ones stand; roots marked to survive stay with their whole tree.
void App::buildScene(const SceneInfo& info) {
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneUnloading(*this);
    auto roots = roots_;
    for (auto& r : roots)
        if (!r->survives_) destroyNow(*r);
    // Lets go of the old scene before the builder creates the new one.
    compactComponents();
    // Name and index are set first, so hooks that run while the scene is being built already see
    // the new ones.
    sceneName_ = info.name;
    sceneIndex_ = info.buildIndex;
    if (info.build) info.build(*this);
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneLoaded(*this);
}

}  // namespace bm
