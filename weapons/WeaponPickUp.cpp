/*
 * Links pickups in the world to the weapon slots of WeaponManager. AssignWeapon, called by the
 * pickup's trigger, works out which weapon the pickup stands for and settles ammunition at once; a
 * weapon not yet carried stays in newWeapon until Update sees the key and calls takeNewWeapon.
 * That changes the manager's slots and starts its switch routine. The messages live in actionsList
 * and timer, two parallel lists that must be added to and erased from together.
 */
#include "weapons/WeaponPickUp.h"

#include <algorithm>

#include "platform/core/App.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "weapons/WeaponManager.h"
#include "weapons/WeaponScript.h"

namespace bm {

WeaponPickUp::WeaponPickUp(const WeaponPickUp& other) = default;

namespace {
constexpr float kPromptOpacity = 1.0f;  // faded in to full strength, to be read over a bright scene
constexpr float kPromptFade = 10.0f;
constexpr float kListOpacity = 1.0f;
constexpr float kListWidth = 300.0f;
constexpr float kListRowHeight = 30.0f;
constexpr float kListPitch = 33.0f;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a two-byte letter counts
// once in the prompt's width.
int characters(const std::string& s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
}  // namespace

void WeaponPickUp::Start() {
    if (!weapManager) weapManager = gameObject().GetComponentInChildren<WeaponManager>(true);
    // A copy taken once: WeaponManager::Awake must have filled availableWeapons before this, and
    // later changes there do not show up here.
    if (weapManager) playerWeapons = weapManager->availableWeapons;
}

// Compares object identity against the occupied slots, not names or the wider availableWeapons.
bool WeaponPickUp::carries(const WeaponScript* weapon) const {
    if (!weapon || !weapManager) return false;
    const auto& all = weapManager->allWeapons;
    return std::any_of(all.begin(), all.end(), [&](const Ref<WeaponScript>& w) { return w.get() == weapon; });
}

void WeaponPickUp::addMessage(std::string message) {
    actionsList.push_back(std::move(message));
    timer.push_back(messageTimeOut);
}

void WeaponPickUp::AssignWeapon(GameObject& pickup) {
    WeaponToPick = &pickup;
    // Cleared first, so a pickup whose name matches no known weapon gives neither ammunition nor a
    // prompt.
    newWeapon = nullptr;
    for (auto& w : playerWeapons)
        if (w && w->weaponName == pickup.name()) newWeapon = w;
    weaponToThrow = nullptr;
    WeaponScript* selected = weapManager ? weapManager->SelectedWeapon.get() : nullptr;
    if (selected)
        for (auto& model : weapons)
            if (model && model->name() == selected->weaponName) weaponToThrow = model;

    WeaponScript* w = newWeapon.get();
    // A weapon not carried stops here and waits for the key in Update.
    if (!w || !carries(w)) return;
    const bool added = w->behaviour().takeAmmo(*w, reserveAmmoLimit, pickAmmoMultiply);
    if (added) {
        app().Destroy(pickup);
        addMessage("Picked ammo for | " + w->weaponName);
    } else if (w->behaviour().takesAmmo()) {
        text = "Full Ammo    ";
    }
}

// Relies on the checks in Update: newWeapon, weapManager and WeaponToPick are set, no switch is
// running and the weapon is not carried.
void WeaponPickUp::takeNewWeapon() {
    WeaponManager& m = *weapManager;
    const int count = static_cast<int>(m.allWeapons.size());
    if (pickUpStyle == PickUpStyle::Replace) {
        // Leaves before anything has changed, so the pickup stays in the world.
        if (m.index < 0 || m.index >= count) return;
        if (weaponToThrow && spawnObject) {
            Transform& at = spawnObject->transform();
            GameObject& thrown = app().Instantiate(*weaponToThrow, at.position(), at.rotation());
            thrown.setName(weaponToThrow->name());
            thrown.SetActive(true);
            if (auto* body = thrown.GetComponent<Rigidbody>()) body->AddForce(-at.up() * throwForce);
        }
        // Must come before the slot is overwritten, because the outgoing weapon is read from that
        // slot.
        m.StartCoroutine(m.SwitchWeapons(m.allWeapons[m.index], newWeapon));
        m.allWeapons[m.index] = newWeapon;
    } else {
        // Read before index moves to the new slot. With no valid slot it stays empty, which
        // SwitchWeapons accepts.
        Ref<WeaponScript> former = (m.index >= 0 && m.index < count) ? m.allWeapons[m.index] : Ref<WeaponScript>();
        m.allWeapons.push_back(newWeapon);
        m.index = static_cast<int>(m.allWeapons.size()) - 1;
        m.StartCoroutine(m.SwitchWeapons(former, newWeapon));
    }
    const std::string name = newWeapon->weaponName;
    app().Destroy(*WeaponToPick);
    // Ends the offer, so another key press cannot take the same pickup again.
    WeaponToPick = nullptr;
    addMessage("Picked | " + name);
}

void WeaponPickUp::Update() {
    // While a switch runs a second one would leave two weapons out, so the pickup waits.
    if (WeaponToPick && app().input().touch().GetKeyDown(KeyCode::F) && newWeapon && weapManager &&
        weapManager->canSwitch && !carries(newWeapon.get()))
        takeNewWeapon();
    const float dt = app().time().deltaTime;
    // The index moves on only when nothing was erased, since an erase shifts the next entry into
    // place i.
    for (std::size_t i = 0; i < timer.size();) {
        timer[i] -= dt;
        if (timer[i] < 0) {
            timer.erase(timer.begin() + static_cast<std::ptrdiff_t>(i));
            actionsList.erase(actionsList.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Drops the oldest message, at most one per frame: with a limit of 5, a sixth pushes out the
    // first.
    if (static_cast<int>(actionsList.size()) > actionsToDisplay) {
        actionsList.erase(actionsList.begin());
        timer.erase(timer.begin());
    }
}

void WeaponPickUp::OnGUI() {
    Gui& g = gui();
    if (guiStyle) g.skin = guiStyle;
    const float W = static_cast<float>(app().screen().width);
    const float H = static_cast<float>(app().screen().height);
    // The fade advances once per frame, in the pass that draws.
    if (g.isRepaint()) {
        // A 0.02 s frame gives k = 0.2, so the opacity climbs 0, 0.2, 0.36; frames of 0.1 s or
        // longer jump straight to the target.
        const float k = Mathf::Clamp01(kPromptFade * app().time().deltaTime);
        if (WeaponToPick) {
            weapName = WeaponToPick->name();
            color = Mathf::Lerp(color, kPromptOpacity, k);
        } else {
            color = Mathf::Lerp(color, 0.0f, k);
        }
    }
    // Tests newWeapon rather than WeaponToPick, so after the player leaves the trigger the prompt
    // can fade out with its last name.
    if (newWeapon && !carries(newWeapon.get())) {
        const std::string prompt = std::string(kPrompt) + weapName;
        // Allows 10 units per character: 30 characters give a width of 300, which on a 1280 wide
        // screen starts at 490.
        const float width = 10.0f * static_cast<float>(characters(prompt));
        g.color = Color(1, 1, 1, color);
        g.Box(Rect(static_cast<float>(static_cast<int>(W / 2 - width / 2)), H - 105, width, 45), prompt);
    }
    g.color = Color(1, 1, 1, kListOpacity);
    // The list grows upwards from the bottom edge with the newest entry lowest: at height 720, two
    // entries sit at 644 and 677.
    const float top = H - kListPitch * static_cast<float>(actionsList.size()) - 10;
    for (std::size_t i = 0; i < actionsList.size(); ++i)
        g.Box(Rect(10, top + kListPitch * static_cast<float>(i), kListWidth, kListRowHeight), actionsList[i]);
}

}  // namespace bm
